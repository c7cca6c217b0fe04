/*
 * Fills the table that turns a screen's name into a new screen. Only factories are stored here: a
 * screen is constructed when ScreenRegistry::create() is called with its name, and a name without
 * an entry gives null there. Screens refer to each other by these strings alone, so a name changed
 * here must also change wherever it is passed to change_scene() or has().
 */
#include "screens/About.hpp"
#include "screens/AlbumCards.hpp"
#include "screens/CheckSaveData.hpp"
#include "screens/DevScreen.hpp"
#include "screens/DevStage.hpp"
#include "screens/EventGifts.hpp"
#include "screens/EditBand.hpp"
#include "screens/Gacha.hpp"
#include "screens/GachaTicket.hpp"
#include "screens/Help.hpp"
#include "screens/LiveClearedRewards.hpp"
#include "screens/MainScr.hpp"
#include "screens/Options.hpp"
#include "screens/Options_AddMapping.hpp"
#include "screens/Options_Calibration.hpp"
#include "screens/Options_Controls.hpp"
#include "screens/Scenario.hpp"
#include "screens/ScrDownloadData.hpp"
#include "screens/Screen.hpp"
#include "screens/SelectBandToPlay.hpp"
#include "screens/SelectSongScr.hpp"
#include "screens/SelectStory.hpp"
#include "screens/SelectStory_Chapter.hpp"
#include "screens/SongResults.hpp"
#include "screens/SplashScreen.hpp"
#include "screens/story_events_vn_scenes/story1/Chapter.hpp"
#include "screens/Store.hpp"

// Adding a name twice keeps only the later factory, because add() assigns into a map. The order of
// the lines therefore has no effect, and names() lists the screens in the map's sorted order. Some
// callers test has() first: the song list falls back to DevScreen when MainScr has no entry here.
void register_screens(ScreenRegistry& r)
{
    r.add("DevScreen", [](Game& g) { return std::make_unique<DevScreen>(g); });
    r.add("DevIcons", [](Game& g) { return std::make_unique<DevIcons>(g); });
    r.add("DevStage", [](Game& g) { return std::make_unique<DevStage>(g); });
    r.add("SplashScreen", [](Game& g) { return std::make_unique<SplashScreen>(g); });
    r.add("CheckSaveData", [](Game& g) { return std::make_unique<CheckSaveData>(g); });
    r.add("ScrDownloadData", [](Game& g) { return std::make_unique<ScrDownloadData>(g); });
    r.add("MainScr", [](Game& g) { return std::make_unique<MainScr>(g); });
    r.add("Help", [](Game& g) { return std::make_unique<Help>(g); });
    r.add("About", [](Game& g) { return std::make_unique<About>(g); });
    r.add("SelectSongScr", [](Game& g) { return std::make_unique<SelectSongScr>(g); });
    r.add("SelectBandToPlay", [](Game& g) { return std::make_unique<SelectBandToPlay>(g); });
    r.add("SongResults", [](Game& g) { return std::make_unique<SongResults>(g); });
    r.add("LiveClearedRewards", [](Game& g) { return std::make_unique<LiveClearedRewards>(g); });
    r.add("Scenario", [](Game& g) { return std::make_unique<Scenario>(g); });
    r.add("SelectStory", [](Game& g) { return std::make_unique<SelectStory>(g); });
    r.add("SelectStory_Chapter", [](Game& g) { return std::make_unique<SelectStory_Chapter>(g); });
    r.add("EventGifts", [](Game& g) { return std::make_unique<EventGifts>(g); });
    // One class serves seven names, story1/Chapter1 to story1/Chapter7, and the number tells the
    // instances apart. It is captured by value because the factory runs long after the loop
    // variable is gone; a reference would dangle.
    for (int c = 1; c <= 7; ++c)
        r.add("story1/Chapter" + std::to_string(c), [c](Game& g) { return std::make_unique<Chapter>(g, c); });
    r.add("EditBand", [](Game& g) { return std::make_unique<EditBand>(g); });
    r.add("AlbumCards", [](Game& g) { return std::make_unique<AlbumCards>(g); });
    r.add("Gacha", [](Game& g) { return std::make_unique<Gacha>(g); });
    r.add("GachaTicket", [](Game& g) { return std::make_unique<GachaTicket>(g); });
    r.add("Store", [](Game& g) { return std::make_unique<Store>(g); });
    r.add("Options", [](Game& g) { return std::make_unique<Options>(g); });
    r.add("Options_Controls", [](Game& g) { return std::make_unique<Options_Controls>(g); });
    r.add("Options_AddMapping", [](Game& g) { return std::make_unique<Options_AddMapping>(g); });
    r.add("Options_Calibration", [](Game& g) { return std::make_unique<Options_Calibration>(g); });
}
