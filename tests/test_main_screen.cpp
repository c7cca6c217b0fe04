// The main screen, the help screen and the about screen on a headless game.
#include "engine/Drawables.hpp"
#include "engine/Error.hpp"
#include "engine/Os.hpp"
#include "engine/Timer.hpp"
#include "engine/ui/Button.hpp"
#include "screens/About.hpp"
#include "screens/Help.hpp"
#include "screens/MainScr.hpp"
#include "screens/SceneChanger.hpp"
#include "screens/UniversalErrorMsg.hpp"
#include "screens/element_HelpScreen.hpp"
#include "screens/help_tuto/Tutorial.hpp"
#include "scripts/Audio.hpp"
#include "scripts/Cards.hpp"
#include "scripts/SaveData.hpp"
#include "support/GameFixture.hpp"

#include <algorithm>
#include <set>

namespace fs = std::filesystem;
using test_support::GameFixture;

// Drives the screens through their buttons and input actions, then looks at the mode, the player
// record, the focus and the screen reached. A test calls start() to boot a game with a new player,
// puts the values it needs into game->vars and then opens the screen, which picks them up as it
// opens. Presses are made either by emitting a button's signal or with press(), which acts on
// whatever has the focus, so in the focus tests the order of the presses matters.
class MainScreenTest : public GameFixture {
protected:
    // Has to come first in a test, since it boots the game that open and game->vars rely on.
    void start()
    {
        boot_with_new_player("Main Tester");
        // The song selection help would cover the songs screen.
        game->vars.player["tutos"]["selectsong"] = true;
    }
};

TEST_F(MainScreenTest, EveryModeButtonSetsItsModeAndGoesWhereTheTableSays)
{
    struct Row {
        const char* option;
        const char* mode;
        const char* screen;
        const char* lands = nullptr;  // where a screen that only hands on leaves the player
    };
    // The event button shares the mode "story" with the story button but goes straight to the
    // chapters. The story button names SelectStory, which hands the player on to the same chapter
    // screen.
    const Row rows[] = {
        {"live", "live", "SelectSongScr"},
        {"custom_songs", "custom_songs", "SelectSongScr"},
        {"band", "edit_band", "EditBand"},
        {"album", "album_cards", "AlbumCards"},
        {"story", "story", "SelectStory", "SelectStory_Chapter"},
        {"event", "story", "SelectStory_Chapter"},
        {"gacha", "gacha", "Gacha"},
        {"options", "options", "Options"},
        {"store", "store", "Store"},
        {"help", "help", "Help"},
        {"about", "about", "About"},
    };
    start();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.option);
        // Neither value appears as a result in the table, so a button that sets nothing can be
        // told from one that does. They are set again for each row because the row before may have
        // changed them.
        game->vars.current_mode = "unchanged";
        game->vars.selected_story = 5;
        auto* m = open<MainScr>("MainScr");
        ASSERT_NE(m, nullptr);
        engine::Button* b = m->button(row.option);
        ASSERT_NE(b, nullptr);
        b->pressed.emit();
        // What is expected depends on whether the screen is registered, so a row moves to the
        // first branch by itself once its screen is added.
        if (game->screens.has(row.screen)) {
            EXPECT_EQ(game->vars.current_mode, row.mode);
            // The event button selects story 1. The other buttons must leave the selection of 5
            // alone.
            EXPECT_EQ(game->vars.selected_story, std::string(row.option) == "event" ? 1 : 5);
            EXPECT_FALSE(game->error_msg->is_shown());
            EXPECT_EQ(after_change(), row.lands ? row.lands : row.screen);
        } else {
            // A screen that a later version brings: the message box says so and nothing changes.
            EXPECT_TRUE(game->error_msg->is_shown());
            EXPECT_EQ(game->error_msg->text(), game->tr("COMINGSOON"));
            EXPECT_FALSE(game->scene_changer->changing_scene);
            EXPECT_EQ(game->vars.current_mode, "unchanged");
            EXPECT_EQ(game->vars.selected_story, 5);
            // Closes the box so that the next row does not find it still open and take it for its
            // own.
            game->error_msg->close();
        }
    }
}

TEST_F(MainScreenTest, TheLivePanelOpensWithItsFirstButtonFocusedAndGivesTheFocusBack)
{
    start();
    game->vars.current_mode = "unchanged";
    auto* m = open<MainScr>("MainScr");
    engine::Button* live = m->button("show_live_modes");
    EXPECT_TRUE(live->has_focus());
    press("ui_accept");
    EXPECT_TRUE(m->live_modes_shown());
    EXPECT_TRUE(m->button("live")->has_focus());
    // Opening the panel is not a choice of mode yet; the mode changes only when a button inside
    // the panel is pressed.
    EXPECT_EQ(game->vars.current_mode, "unchanged");
    m->close_live_modes();
    EXPECT_FALSE(m->live_modes_shown());
    EXPECT_TRUE(live->has_focus());

    // The mode buttons are reached with the direction keys.
    press("ui_down");
    EXPECT_TRUE(m->button("band")->has_focus());
    press("ui_right");
    EXPECT_TRUE(m->button("album")->has_focus())
        << (app->tree().focus_owner() ? app->tree().focus_owner()->name() : "none");
    press("ui_up");
    EXPECT_TRUE(live->has_focus());

    // Inside the panel, cancel closes the panel; the game goes on.
    press("ui_accept");
    press("ui_cancel");
    EXPECT_FALSE(m->live_modes_shown());
    EXPECT_FALSE(app->quitting());
    // Cancel gave the focus back to the button that opens the panel, so accept opens it again with
    // "live" focused, and one step to the right reaches the custom songs.
    press("ui_accept");
    press("ui_right");
    EXPECT_TRUE(m->button("custom_songs")->has_focus());
    press("ui_accept");
    EXPECT_EQ(game->vars.current_mode, "custom_songs");
    EXPECT_EQ(after_change(), "SelectSongScr");
}

TEST_F(MainScreenTest, BackAndCancelEndTheGame)
{
    for (bool by_cancel : {true, false}) {
        SCOPED_TRACE(by_cancel ? "cancel" : "back button");
        if (!by_cancel) {
            // The first round leaves the app quitting, which would make the second pass without
            // doing anything. Taking the fixture down and setting it up again gives a new app, and
            // the assert below confirms that it is not quitting yet.
            TearDown();
            SetUp();
        }
        start();
        auto* m = open<MainScr>("MainScr");
        ASSERT_FALSE(app->quitting());
        if (by_cancel) press("ui_cancel");
        else m->go_back();
        EXPECT_TRUE(app->quitting());
    }
}

TEST_F(MainScreenTest, EventPointsAreCappedAndStampedWithTheRunningEvent)
{
    struct Row {
        int event;
        long long points;
        std::string shown;
        long long kept;
    };
    // Points are capped at 20000 in the record as well as on the label. With event 0 the label
    // says there is no event, yet 25000 is still cut to 20000 in the record.
    const Row rows[] = {
        {1, 25000, "20000", 20000},     {1, 20000, "20000", 20000}, {1, 150, "150", 150},
        {0, 25000, "No event.", 20000}, {0, 7, "No event.", 7},
    };
    start();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.points);
        game->vars.current_event = row.event;
        // The record holds an event number and the points. 9 is not the running event in any row,
        // so the check after opening shows that the number was replaced while the points were
        // carried over, up to the cap.
        game->vars.player["event_points"] = Json::array({9, row.points});
        auto* m = open<MainScr>("MainScr");
        EXPECT_EQ(m->event_points_text(), row.shown);
        // Opening the screen changes the player record itself, not just what is shown.
        EXPECT_EQ(game->vars.player["event_points"], Json::array({row.event, row.kept}));
    }
}

TEST_F(MainScreenTest, NameAndHoldingsComeFromThePlayerRecord)
{
    start();
    game->vars.player["star_coins"] = 12345;
    game->vars.player["gacha_stickers"] = 67;
    auto* m = open<MainScr>("MainScr");
    EXPECT_EQ(m->name_text(), "Main Tester");
    EXPECT_EQ(m->coins_text(), "12345");
    EXPECT_EQ(m->stickers_text(), "67");
    EXPECT_TRUE(game->audio->bgm_playing());
}

TEST_F(MainScreenTest, AMemberOfTheSelectedBandTypesAWelcomePhraseOneCharacterATick)
{
    start();
    const std::vector<std::string> band = {"reded_live",       "darozo_live",     "satanya_highwaytohell",
                                           "darozo_schoolday", "reded_schoolday", "dud_schoolday"};
    game->vars.player["bands"][3] = band;
    game->vars.player["selected_band"] = 3;
    std::set<std::string> greeted;
    // The member is drawn at random on each visit, so one visit proves little. All twelve check
    // the member, the picture and the phrase; the typing is followed on the first alone.
    for (int visit = 0; visit < 12; ++visit) {
        auto* m = open<MainScr>("MainScr");
        ASSERT_TRUE(m->greeting_member());
        const std::string member = *m->greeting_member();
        greeted.insert(member);
        EXPECT_NE(std::find(band.begin(), band.end(), member), band.end()) << member;
        ASSERT_NE(m->character()->texture, nullptr);

        Cards cards(game->translation);
        const auto& phrases = cards.phrases(cards.get_card_data(member)["name_member"].get<std::string>(), "welcome");
        EXPECT_NE(std::find(phrases.begin(), phrases.end(), m->phrase()), phrases.end()) << m->phrase();
        if (visit > 0) continue;

        // Counted from the first character, which shows at once.
        const int n = engine::utf8_length(m->phrase());
        ASSERT_GT(n, 1);
        int ticks = 0;
        m->typing_timer()->timeout.connect([&] { ++ticks; });
        EXPECT_TRUE(m->typing());
        // The limit of 2000 frames ends the loop if the typing never finishes, and the checks
        // after it then fail instead of the test hanging.
        for (int i = 0; i < 2000 && m->typing(); ++i) {
            const int shown = engine::utf8_length(m->dialog_text());
            // One character shows before the first tick, so after k ticks k + 1 are visible, up to
            // the whole phrase. A phrase of 10 characters needs 9 ticks, which is the n - 1
            // checked after the loop.
            EXPECT_EQ(shown, std::min(n, ticks + 1));
            frames(1);
        }
        EXPECT_EQ(ticks, n - 1);
        EXPECT_EQ(m->dialog_text(), m->phrase());
    }
    // Each visit draws anew: twelve visits do not all meet the same member.
    EXPECT_GT(greeted.size(), 1u);
}

TEST_F(MainScreenTest, HelpShowsTheTutorialsAgainAndSavesTheirFlags)
{
    start();
    const std::pair<const char*, const char*> tutorials[] = {
        {"how_play", "howplay"}, {"select_song_screen", "selectsong"}, {"select_song_after", "beforeselectsong"}};
    auto* h = open<Help>("Help");
    ASSERT_NE(h, nullptr);
    for (const auto& [option, flag] : tutorials) {
        SCOPED_TRACE(option);
        // Seen before: showing it again sets the flag and writes the save again.
        game->vars.player["tutos"][flag] = false;
        // With the old save gone, the file found after the press must have been written by showing
        // the tutorial.
        fs::remove(game->vars.savedata_path());
        h->button(option)->pressed.emit();
        Tutorial* t = h->tutorial(option);
        ASSERT_NE(t, nullptr);
        EXPECT_TRUE(t->help()->is_shown());
        EXPECT_TRUE(game->vars.player["tutos"][flag].get<bool>());
        ASSERT_TRUE(fs::exists(game->vars.savedata_path()));
        // Loads the save into a separate set of variables, which proves that the flag is on disk
        // and not just in the running game. The root path has to be copied first so that both use
        // the same file.
        Vars stored;
        stored.user_path_root = game->vars.user_path_root;
        ASSERT_EQ(SaveData(stored, &game->resources).load_savedata(), engine::OK);
        EXPECT_TRUE(stored.player["tutos"][flag].get<bool>());
        press("ui_cancel");  // closes the pager, not the screen
        EXPECT_FALSE(t->help()->is_shown());
        EXPECT_EQ(game->current_screen_name(), "Help");
        EXPECT_TRUE(h->button(option)->has_focus());
    }
    // The links are checked for their form only; no browser is opened.
    EXPECT_TRUE(engine::Os::is_openable_url(Help::download_songs_url()));
    EXPECT_TRUE(engine::Os::is_openable_url(Help::make_songs_url()));
    EXPECT_NE(Help::download_songs_url(), Help::make_songs_url());
    // With no pager open any more, the same cancel now leaves the help screen.
    press("ui_cancel");
    EXPECT_EQ(after_change(), "MainScr");
}

TEST_F(MainScreenTest, AboutHasSevenDistinctLinksAndTheFuturePlans)
{
    start();
    std::set<std::string> urls;
    for (const auto& l : About::links()) {
        EXPECT_TRUE(engine::Os::is_openable_url(l.url)) << l.url;
        // A set drops duplicates, so a size of seven means seven different addresses; two links to
        // the same place would make it smaller.
        urls.insert(l.url);
    }
    EXPECT_EQ(urls.size(), 7u);
    auto* a = open<About>("About");
    ASSERT_NE(a, nullptr);
    for (const auto& l : About::links()) EXPECT_NE(a->button(l.option), nullptr) << l.option;
    a->button("future_plans")->pressed.emit();
    EXPECT_EQ(game->error_msg->text(), game->tr("FUTUREPLANSINFO"));
    press("n1");
    press("ui_cancel");
    EXPECT_EQ(after_change(), "MainScr");
}
