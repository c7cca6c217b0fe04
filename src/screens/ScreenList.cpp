#include "screens/DevScreen.hpp"
#include "screens/LiveClearedRewards.hpp"
#include "screens/Screen.hpp"
#include "screens/SelectBandToPlay.hpp"
#include "screens/SelectSongScr.hpp"
#include "screens/SongResults.hpp"

void register_screens(ScreenRegistry& r)
{
    r.add("DevScreen", [](Game& g) { return std::make_unique<DevScreen>(g); });
    r.add("DevIcons", [](Game& g) { return std::make_unique<DevIcons>(g); });
    r.add("SelectSongScr", [](Game& g) { return std::make_unique<SelectSongScr>(g); });
    r.add("SelectBandToPlay", [](Game& g) { return std::make_unique<SelectBandToPlay>(g); });
    r.add("SongResults", [](Game& g) { return std::make_unique<SongResults>(g); });
    r.add("LiveClearedRewards", [](Game& g) { return std::make_unique<LiveClearedRewards>(g); });
}
