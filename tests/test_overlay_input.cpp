// The press that closes an overlay (the message box, a help pager, a panel) is spent on it: the
// screen beneath must not act on it too, in that frame or the next.
#include "engine/Error.hpp"
#include "engine/ui/Button.hpp"
#include "engine/ui/Control.hpp"
#include "engine/ui/LineEdit.hpp"
#include "screens/CheckSaveData.hpp"
#include "screens/Help.hpp"
#include "screens/LiveClearedRewards.hpp"
#include "screens/MainScr.hpp"
#include "screens/SceneChanger.hpp"
#include "screens/ScrDownloadData.hpp"
#include "screens/SelectBandToPlay.hpp"
#include "screens/SelectSongScr.hpp"
#include "screens/SongResults.hpp"
#include "screens/SplashScreen.hpp"
#include "screens/UniversalErrorMsg.hpp"
#include "screens/element_HelpScreen.hpp"
#include "screens/help_tuto/Tutorial.hpp"
#include "scripts/SaveData.hpp"
#include "support/CaseNames.hpp"
#include "support/GameFixture.hpp"
#include "support/SongFolderBuilder.hpp"

#include <functional>
#include <ostream>

namespace fs = std::filesystem;
using test_support::GameFixture;

namespace {
struct OverlayCase;
}

class OverlayInputTest : public GameFixture {
public:
    using GameFixture::app;
    using GameFixture::frames;
    using GameFixture::game;
    using GameFixture::press;

    // A game with a fresh save whose tutorials are all seen; a case unsets the one it needs.
    void start()
    {
        boot_with_new_player("Overlay Tester");
        for (const char* flag : {"selectsong", "beforeselectsong", "howplay"}) game->vars.player["tutos"][flag] = true;
        game->vars.player["live_pass"] = 3;
    }
    template <class T>
    T* open(const std::string& name)
    {
        EXPECT_EQ(game->replace_screen(name), engine::OK);
        frames(2);
        return dynamic_cast<T*>(game->current_screen());
    }
    // Custom songs: an ordinary one and one locked behind a story chapter, the locked one first.
    void custom_songs_with_a_locked_one()
    {
        game->vars.current_mode = "custom_songs";
        test_support::SongFolderBuilder b(game->vars.user_path_root + "/songs");
        std::string locked = test_support::song_ini("locked", "Locked Song");
        locked.insert(locked.find("[diff]"), "lock_id = \"1_3\"\n");
        b.song("a_locked", locked);
        b.song("b_open", test_support::song_ini("open", "Open Song", 1, 2, 3, 4));
    }
    // The keyboard key bound to an action, down and up as SDL reports them: the key event first,
    // then the action it makes.
    void press_key(const std::string& action)
    {
        const std::pair<const char*, SDL_Scancode> keys[] = {{"ui_accept", SDL_SCANCODE_RETURN},
                                                             {"ui_cancel", SDL_SCANCODE_ESCAPE},
                                                             {"ui_right", SDL_SCANCODE_RIGHT},
                                                             {"n1", SDL_SCANCODE_S}};
        SDL_Scancode sc = SDL_SCANCODE_UNKNOWN;
        for (const auto& [a, k] : keys)
            if (action == a) sc = k;
        ASSERT_NE(sc, SDL_SCANCODE_UNKNOWN) << action;
        for (Uint32 type : {SDL_KEYDOWN, SDL_KEYUP}) {
            SDL_Event e{};
            e.type = type;
            e.key.keysym.scancode = sc;
            e.key.keysym.sym = SDL_GetKeyFromScancode(sc);
            ASSERT_EQ(SDL_PushEvent(&e), 1);
            frames(1);
        }
    }
    // Steps a shown pager to its last page with the right key.
    void to_last_page(element_HelpScreen* help)
    {
        for (int i = 0; i < 10 && help->is_shown() && !help->last_page(); ++i) press("ui_right");
        ASSERT_TRUE(help->last_page());
    }
    // Every overlay shown now, by name: the message box, help pagers, modal panels.
    std::vector<std::string> overlays_shown() const
    {
        std::vector<std::string> out;
        if (game->error_msg->is_shown()) out.push_back("message box " + game->error_msg->text());
        for (engine::Node* n : app->tree().nodes_in_group(engine::Control::kFocusScopeGroup))
            if (n->is_visible_in_tree()) out.push_back(n->parent()->name() + "/" + n->name());
        return out;
    }
    // Shows the case's overlay, closes it with its press (injected, or from the keyboard) and
    // checks that the screen beneath did nothing with it.
    void close_and_check(const OverlayCase& c, bool by_keyboard);
    // What a press on the screen beneath could have changed.
    std::string screen_state() const
    {
        const Json& p = game->vars.player;
        Json s = {{"screen", game->current_screen_name()},
                  {"changing", game->scene_changer->changing_scene},
                  {"quitting", app->quitting()},
                  {"mode", game->vars.current_mode},
                  {"song", game->vars.song_to_play_data.id},
                  {"diff", p.value("selected_diff", Json())},
                  {"band", p.value("selected_band", Json())},
                  {"passes", p.value("live_pass", Json())},
                  {"custom index", p.value("custom_songs_index_selected", Json())},
                  {"live index", p.value("live_index_selected", Json())}};
        return s.dump();
    }
};

namespace {

struct OverlayCase {
    const char* screen;
    const char* overlay;
    const char* closing_action;
    // Opens the screen and shows the overlay, ready for its closing press.
    std::function<void(OverlayInputTest&)> show;
};

void PrintTo(const OverlayCase& c, std::ostream* os)
{
    *os << c.screen << " " << c.overlay << " closed by " << c.closing_action;
}

// The song list with its selection help shown, stepped to the last page, on Hard.
void song_list_help_on_last_page(OverlayInputTest& t)
{
    t.custom_songs_with_a_locked_one();
    t.game->vars.player["tutos"]["selectsong"] = false;
    t.game->vars.player["selected_diff"] = 2;
    t.game->vars.player["custom_songs_index_selected"] = 1;  // the open song: accept would confirm it
    auto* s = t.open<SelectSongScr>("SelectSongScr");
    ASSERT_NE(s, nullptr);
    auto* help = t.game->current_screen()->find_as<element_HelpScreen>("SelectSong/element_HelpScreen");
    ASSERT_NE(help, nullptr);
    ASSERT_TRUE(help->is_shown());
    t.to_last_page(help);
}

// A message over the song list with the locked song shown, whose accept beneath would lead to the story.
void song_list_message(OverlayInputTest& t)
{
    t.custom_songs_with_a_locked_one();
    auto* s = t.open<SelectSongScr>("SelectSongScr");
    ASSERT_NE(s, nullptr);
    ASSERT_TRUE(s->lock_notice_shown());
    t.game->error_msg->show_msg("COMINGSOON");
    ASSERT_TRUE(t.game->error_msg->is_shown());
}

// The band choice's first help, stepped to its last page; the second band is not complete.
void band_help_on_last_page(OverlayInputTest& t)
{
    t.game->vars.player["tutos"]["beforeselectsong"] = false;
    t.game->vars.player["bands"][1] = t.game->vars.player["bands"][0];
    t.game->vars.player["bands"][1][2] = nullptr;
    auto* s = t.open<SelectBandToPlay>("SelectBandToPlay");
    ASSERT_NE(s, nullptr);
    ASSERT_TRUE(s->start_enabled());
    auto* help = s->find_as<element_HelpScreen>("BeforeSelectSong/element_HelpScreen");
    ASSERT_NE(help, nullptr);
    ASSERT_TRUE(help->is_shown());
    t.to_last_page(help);
}

// The band choice's help with the how-to-play pages still unseen: Start would show them.
void band_help_before_how_to_play(OverlayInputTest& t)
{
    t.game->vars.player["tutos"]["howplay"] = false;
    band_help_on_last_page(t);
}

void splash_message(OverlayInputTest& t)
{
    auto* s = t.open<SplashScreen>("SplashScreen");
    ASSERT_NE(s, nullptr);
    for (int i = 0; i < 600 && s->animation_playing(); ++i) t.frames(1);
    ASSERT_FALSE(s->animation_playing());
    ASSERT_TRUE(s->start_button()->has_focus());
    t.game->error_msg->show_msg("Error on data: 7");
}

// A cleared live of the built-in example song, as the results and rewards screens expect.
void cleared_live(OverlayInputTest& t)
{
    t.game->vars.song_to_play_data.id = "example_song000";
    t.game->vars.current_mode = "live";
    t.game->vars.reset_live_vars();
    t.game->vars.live["score"] = 5000;
}

void results_message(OverlayInputTest& t)
{
    cleared_live(t);
    auto* s = t.open<SongResults>("SongResults");
    ASSERT_NE(s, nullptr);
    for (int i = 0; i < 1200 && !s->continue_enabled(); ++i) t.frames(1);
    ASSERT_TRUE(s->continue_enabled());
    t.game->error_msg->show_msg("Error on data: 7");
}

void rewards_message(OverlayInputTest& t)
{
    cleared_live(t);
    ASSERT_NE(t.open<LiveClearedRewards>("LiveClearedRewards"), nullptr);
    t.game->error_msg->show_msg("Error on data: 7");
}

// A message over the main screen, over a mode button whose accept beneath would leave the screen.
void main_message(OverlayInputTest& t)
{
    auto* m = t.open<MainScr>("MainScr");
    ASSERT_NE(m, nullptr);
    ASSERT_TRUE(m->button("story")->grab_focus());
    t.game->error_msg->show_msg("COMINGSOON");
    ASSERT_TRUE(t.game->error_msg->is_shown());
}

void main_live_modes(OverlayInputTest& t)
{
    auto* m = t.open<MainScr>("MainScr");
    ASSERT_NE(m, nullptr);
    t.press("ui_accept");
    ASSERT_TRUE(m->live_modes_shown());
}

void main_live_modes_on_close(OverlayInputTest& t)
{
    main_live_modes(t);
    t.press("ui_down");
    ASSERT_EQ(t.app->tree().focus_owner()->name(), "Close");
}

void help_screen_pager(OverlayInputTest& t)
{
    auto* h = t.open<Help>("Help");
    ASSERT_NE(h, nullptr);
    ASSERT_TRUE(h->button("how_play")->has_focus());
    t.press("ui_accept");
    element_HelpScreen* help = h->tutorial("how_play")->help();
    ASSERT_TRUE(help->is_shown());
    t.to_last_page(help);
}

// The save check of a first start, with its terms panel open over the name entry.
void save_check_terms(OverlayInputTest& t)
{
    fs::remove(t.game->vars.savedata_path());
    auto* s = t.open<CheckSaveData>("CheckSaveData");
    ASSERT_NE(s, nullptr);
    t.press("n1");  // the notice that no save was found
    ASSERT_FALSE(t.game->error_msg->is_shown());
    s->show_terms();
    ASSERT_TRUE(s->terms_shown());
}

// The data pack download screen with its "Having trouble?" help shown.
void download_help(OverlayInputTest& t)
{
    auto* s = t.open<ScrDownloadData>("ScrDownloadData");
    ASSERT_NE(s, nullptr);
    s->show_problem_help();
    ASSERT_TRUE(s->help_shown());
}

class ClosingPress : public OverlayInputTest, public ::testing::WithParamInterface<OverlayCase> {};

}  // namespace

void OverlayInputTest::close_and_check(const OverlayCase& c, bool by_keyboard)
{
    start();
    c.show(*this);
    if (HasFatalFailure()) return;
    ASSERT_EQ(overlays_shown().size(), 1u);
    const std::string before = screen_state();
    if (by_keyboard) press_key(c.closing_action);
    else press(c.closing_action);
    EXPECT_EQ(overlays_shown(), std::vector<std::string>{});
    EXPECT_EQ(screen_state(), before);
    // Nothing waits for a later frame either.
    frames(3);
    EXPECT_EQ(overlays_shown(), std::vector<std::string>{});
    EXPECT_EQ(screen_state(), before);
}

TEST_P(ClosingPress, ClosesTheOverlayAndNothingBeneathIt) { close_and_check(GetParam(), false); }

// The same press from the keyboard, where the key event and its action both reach the tree.
TEST_P(ClosingPress, FromTheKeyboardClosesTheOverlayAndNothingBeneathIt) { close_and_check(GetParam(), true); }

INSTANTIATE_TEST_SUITE_P(
    EveryOverlay, ClosingPress,
    ::testing::Values(OverlayCase{"song list", "message box", "ui_accept", song_list_message},
                      OverlayCase{"song list", "message box", "n1", song_list_message},
                      OverlayCase{"song list", "help last page", "ui_right", song_list_help_on_last_page},
                      OverlayCase{"song list", "help last page", "ui_accept", song_list_help_on_last_page},
                      OverlayCase{"song list", "help last page", "ui_cancel", song_list_help_on_last_page},
                      OverlayCase{"band choice", "help last page", "ui_right", band_help_on_last_page},
                      OverlayCase{"band choice", "help last page", "ui_accept", band_help_on_last_page},
                      OverlayCase{"band choice", "help last page", "ui_cancel", band_help_on_last_page},
                      OverlayCase{"band choice before how to play", "help last page", "ui_accept",
                                  band_help_before_how_to_play},
                      OverlayCase{"splash", "message box", "ui_accept", splash_message},
                      OverlayCase{"results", "message box", "ui_accept", results_message},
                      OverlayCase{"rewards", "message box", "ui_accept", rewards_message},
                      OverlayCase{"main", "message box", "ui_accept", main_message},
                      OverlayCase{"main", "message box", "ui_cancel", main_message},
                      OverlayCase{"song list", "message box", "ui_cancel", song_list_message},
                      OverlayCase{"results", "message box", "ui_cancel", results_message},
                      OverlayCase{"download", "trouble help", "ui_cancel", download_help},
                      OverlayCase{"main", "live modes", "ui_cancel", main_live_modes},
                      OverlayCase{"main", "live modes close button", "ui_accept", main_live_modes_on_close},
                      OverlayCase{"save check", "terms", "ui_accept", save_check_terms},
                      OverlayCase{"help", "pager last page", "ui_accept", help_screen_pager},
                      OverlayCase{"help", "pager last page", "ui_right", help_screen_pager}),
    test_support::CaseName());

// Return in the name entry submits a refused name; that one key must not also close the message
// box the refusal brings up, or the player never reads it.
TEST_F(OverlayInputTest, TheReturnThatBringsUpTheBoxDoesNotCloseIt)
{
    fs::create_directories(dir / "Documents");
    boot([](GameOptions& o) { o.data_pack_url = "https://127.0.0.1:1/data.zip"; });
    auto* s = open<CheckSaveData>("CheckSaveData");
    ASSERT_NE(s, nullptr);
    press("n1");  // the notice that no save was found
    ASSERT_FALSE(game->error_msg->is_shown());
    ASSERT_TRUE(s->name_entry()->has_focus());
    s->name_entry()->set_text("Abc/de");
    press_key("ui_accept");
    EXPECT_TRUE(game->error_msg->is_shown());
    EXPECT_EQ(game->error_msg->text(), game->tr("NAMEREQUERIMENT_NOTICE"));
    // The next Return closes it and gives the entry back.
    press_key("ui_accept");
    EXPECT_FALSE(game->error_msg->is_shown());
    EXPECT_TRUE(s->name_entry()->has_focus());
    EXPECT_EQ(s->name_entry()->text(), "Abc/de");
    EXPECT_EQ(game->current_screen_name(), "CheckSaveData");
}
