// The options screen, the controls and mapping screens, the audio offset calibration, the lane
// keys and the fullscreen key, on a headless game.
#include "engine/Automation.hpp"
#include "engine/Drawables.hpp"
#include "engine/Error.hpp"
#include "engine/Ini.hpp"
#include "engine/Input.hpp"
#include "engine/ui/Button.hpp"
#include "engine/ui/CheckBox.hpp"
#include "engine/ui/LineEdit.hpp"
#include "engine/ui/Slider.hpp"
#include "screens/Options.hpp"
#include "screens/Options_AddMapping.hpp"
#include "screens/Options_Calibration.hpp"
#include "screens/Options_Controls.hpp"
#include "screens/Scenario_preview_on_options.hpp"
#include "screens/SceneChanger.hpp"
#include "screens/UniversalErrorMsg.hpp"
#include "screens/element_btn_icon.hpp"
#include "scripts/AudioOffset.hpp"
#include "scripts/Config.hpp"
#include "scripts/KeyBindings.hpp"
#include "scripts/PlayerRecord.hpp"
#include "scripts/SaveData.hpp"
#include "support/CaseNames.hpp"
#include "support/GameFixture.hpp"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <set>
#include <sstream>

namespace fs = std::filesystem;
using test_support::GameFixture;

namespace {

// Binary mode keeps the bytes as they are, so two reads of the settings file compare equal only if
// nothing in it changed, not even a line end. A file that cannot be opened gives an empty string,
// not a failure.
std::string read_all(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Every text the screen can show, hidden sections included, in tree order.
void collect_texts(const engine::Node* n, std::vector<std::string>& out)
{
    // A node adds its own text before its children's, so two lists match only when both trees hold
    // the same texts in the same order. For a line edit the placeholder is taken, since that is
    // the screen's wording, while the typed content belongs to the player.
    if (auto* l = dynamic_cast<const engine::Label*>(n)) out.push_back(l->text);
    if (auto* b = dynamic_cast<const engine::Button*>(n)) out.push_back(b->text);
    if (auto* e = dynamic_cast<const engine::LineEdit*>(n)) out.push_back(e->placeholder);
    for (const auto& c : n->children()) collect_texts(c.get(), out);
}

// Visibility is not looked at, so hidden icons are collected too, which the check of the "hidden"
// layout relies on. The pointers are borrowed from the tree: once a screen is replaced, clear the
// list and collect again.
void collect_icons(engine::Node* n, std::vector<element_btn_icon*>& out)
{
    if (auto* i = dynamic_cast<element_btn_icon*>(n)) out.push_back(i);
    for (const auto& c : n->children()) collect_icons(c.get(), out);
}

// Builds a bare key event and leaves its stroke number at the default. keyboard_key() sets that
// number afterwards, because it has to tie the key to an action.
engine::InputEvent key_event(SDL_Keycode key, bool pressed, double time)
{
    engine::InputEvent e;
    e.type = engine::InputEvent::Type::Key;
    e.key = key;
    e.pressed = pressed;
    e.time = time;
    return e;
}

}  // namespace

// Common ground for the tests that need a running game. Each test calls start() itself instead of
// leaving it to a SetUp(), so it can first write a settings file or pass its own game options.
class OptionsTest : public GameFixture {
protected:
    // The Documents folder is made before the boot and the player record after it. A fresh folder
    // must report that no save exists; the save then made gives the player the name "Options
    // Tester", which later tests expect to read back.
    void start(const std::function<void(GameOptions&)>& configure = {})
    {
        fs::create_directories(dir / "Documents");
        boot(configure);
        SaveData save(game->vars, &game->resources);
        ASSERT_EQ(save.check_data(), engine::ERR_FILE_NOT_FOUND);
        ASSERT_EQ(save.make_savedata("Options Tester"), engine::OK);
    }
    fs::path cfg() const { return dir / "config" / "settings.cfg"; }
    // A key as the keyboard sends it: the key event, then the action it raises, one stroke.
    void keyboard_key(SDL_Keycode k, const std::string& action)
    {
        // Static, so the numbers go on rising from one call to the next and a press never shares
        // its number with a release. The first call uses 1000001 for the press and 1000002 for the
        // release.
        static std::uint64_t strokes = 1000000;
        engine::InputEvent down = key_event(k, true, app->now());
        down.stroke = ++strokes;
        engine::InputEvent act = engine::InputEvent::make_action(action, true, app->now());
        // The action carries the key's own number, which marks the two events as one press. A
        // screen that has used up the key can then tell that the action after it is not a new
        // request.
        act.stroke = down.stroke;
        app->inject(down);
        app->inject(act);
        frames(1);
        engine::InputEvent up = key_event(k, false, app->now());
        up.stroke = ++strokes;
        engine::InputEvent rel = engine::InputEvent::make_action(action, false, app->now());
        rel.stroke = up.stroke;
        app->inject(up);
        app->inject(rel);
        frames(1);
    }
    // Sends the key event alone, with no action beside it; use keyboard_key() where the action
    // matters as well. Press and release go into separate frames, so the press is dealt with
    // before the release arrives.
    void key(SDL_Keycode k)
    {
        app->inject(key_event(k, true, app->now()));
        frames(1);
        app->inject(key_event(k, false, app->now()));
        frames(1);
    }
};

// The note travel time's bonus label, with the slider given its range before its value.
struct BonusCase {
    double travel;
    const char* label;
};
// GoogleTest finds this overload through the type's namespace and uses it to print the parameter,
// so a case reads "0.3 s" and not as raw bytes. It has to stay in the same namespace as BonusCase.
void PrintTo(const BonusCase& c, std::ostream* os) { *os << c.travel << " s"; }
class OptionsBonus : public OptionsTest, public ::testing::WithParamInterface<BonusCase> {};

TEST_P(OptionsBonus, TravelTimeShowsItsBonus)
{
    start();
    // Written before the screen opens, so the value reaches the slider and the label through the
    // screen's own filling and not through a move of the slider.
    game->config->set_conf_value("live", "notes_velocity", GetParam().travel);
    auto* o = open<Options>("Options");
    ASSERT_NE(o, nullptr);
    EXPECT_DOUBLE_EQ(o->slider("notes_velocity")->value(), GetParam().travel);
    EXPECT_EQ(o->bonus_label(), GetParam().label);
}

// The values 0.646 and 0.65 pin the edge of the bonus: it is still 80 % at the first and gone at
// the second, so it ends in one step instead of fading to zero. 1.8 checks that a slow travel time
// still fits the slider unchanged.
INSTANTIATE_TEST_SUITE_P(Speeds, OptionsBonus,
                         ::testing::Values(BonusCase{0.3, "bonus 100 %"}, BonusCase{0.6, "bonus 82 %"},
                                           BonusCase{0.646, "bonus 80 %"}, BonusCase{0.65, "no bonus"},
                                           BonusCase{0.9, "no bonus"}, BonusCase{1.8, "no bonus"}),
                         test_support::CaseName());

// Giving a control its value can set off the same handler as a player's change. This test proves
// that opening the screen writes nothing back, neither to the settings file nor to the player
// record.
TEST_F(OptionsTest, FillingTheControlsChangesNoSetting)
{
    start();
    // Values a hand may write: off the keyboard steps, a travel time above the volume range,
    // effects off with the camera on, the straight pads, Spanish.
    Config& c = *game->config;
    c.set_conf_value("audio", "effects_ui", 0.735);
    c.set_conf_value("live", "notes_velocity", 1.85);
    c.set_conf_value("live", "visual_fx_disabled", true);
    c.set_conf_value("live", "dinamic_camera", true);
    c.set_conf_value("live", "area_pad_mode", std::string("rect"));
    c.set_conf_value("live", "audio_offset_ms", -42.0);
    c.set_conf_value("misc", "lang", std::string("es"));
    game->translation.set_locale("es");
    // A record without the email entry must show an empty field, and the entry must not be added
    // just by opening the screen. The comparison of the two dumps would show it.
    game->vars.player.erase("email");
    // Both copies are taken after the last hand-made change and before the screen opens, so a
    // difference can only come from opening it.
    const std::string before = read_all(cfg());
    const std::string record = game->vars.player.dump();
    auto* o = open<Options>("Options");
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(read_all(cfg()), before);
    EXPECT_EQ(game->vars.player.dump(), record);
    EXPECT_EQ(o->email_field()->text(), "");
    EXPECT_DOUBLE_EQ(o->slider("effects_ui")->value(), 0.735);
    EXPECT_DOUBLE_EQ(o->slider("audio_offset")->value(), -42);
    // A stored camera setting is shown as it is, ticked but locked, while effects are off. Only
    // switching the effects off on the screen clears it, as
    // VisualEffectsOffClearsAndLocksTheCamera checks.
    EXPECT_TRUE(o->camera_box()->is_checked());
    EXPECT_TRUE(o->camera_box()->disabled);
    EXPECT_TRUE(o->pad_area_button("rect")->button_pressed());
    EXPECT_FALSE(o->pad_area_button("curve")->button_pressed());
    EXPECT_EQ(o->language_button()->text, "Idioma: ES");
}

TEST_F(OptionsTest, SlidersWriteAtOnceAndVolumesReachTheirBus)
{
    start();
    auto* o = open<Options>("Options");
    ASSERT_NE(o, nullptr);
    // Each slider is moved once and its setting read straight away, with no frame run and no
    // leaving of the screen in between. The volume must also arrive at the mixer in decibels: 0.5
    // gives 20 * log10(0.5), about -6.02 dB.
    o->slider("music_live")->set_value(0.5);
    EXPECT_DOUBLE_EQ(game->config->get_real("audio", "music_live"), 0.5);
    EXPECT_NEAR(game->mixer.bus_volume_db("Music_live"), 20 * std::log10(0.5), 1e-4);
    o->slider("alpha_char")->set_value(0.25);
    EXPECT_DOUBLE_EQ(game->config->get_real("live", "skill_char_alpha"), 0.25);
    EXPECT_DOUBLE_EQ(o->preview()->character_alpha(), 0.25);
    o->slider("stage_alpha")->set_value(0.8);
    EXPECT_DOUBLE_EQ(game->config->get_real("live", "stage_alpha"), 0.8);
    EXPECT_NEAR(o->preview()->stage_alpha(), 0.8, 1e-6);
    o->slider("notes_velocity")->set_value(0.3);
    EXPECT_DOUBLE_EQ(game->config->get_real("live", "notes_velocity"), 0.3);
    EXPECT_EQ(o->bonus_label(), "bonus 100 %");
    // The offset is clamped and whole.
    o->slider("audio_offset")->set_value(-12);
    EXPECT_DOUBLE_EQ(game->config->get_real("live", "audio_offset_ms"), -12);
    // The pad buttons: one pressed at a time, the mode written.
    o->pad_area_button("rect")->set_button_pressed(true);
    EXPECT_EQ(game->config->get_string("live", "area_pad_mode"), "rect");
    EXPECT_FALSE(o->pad_area_button("curve")->button_pressed());
    // The preview shows a member of the selected band.
    ASSERT_TRUE(o->preview()->member().has_value());
    // The test does not fix which member is shown, only that it is one of the band, so it holds
    // whichever the preview picks.
    const auto band = player_record::selected_band_members(game->vars.player);
    EXPECT_NE(std::find(band.begin(), band.end(), *o->preview()->member()), band.end());
}

// The lock works one way. Switching effects off clears the camera box and stores false; switching
// them on again unlocks the box but does not bring back the earlier tick. The camera returns only
// when the player ticks it, which the last two lines check.
TEST_F(OptionsTest, VisualEffectsOffClearsAndLocksTheCamera)
{
    start();
    auto* o = open<Options>("Options");
    ASSERT_NE(o, nullptr);
    ASSERT_TRUE(o->camera_box()->is_checked());
    o->visual_fx_box()->set_checked(true);
    EXPECT_TRUE(game->config->get_bool("live", "visual_fx_disabled"));
    EXPECT_FALSE(o->camera_box()->is_checked());
    EXPECT_TRUE(o->camera_box()->disabled);
    EXPECT_FALSE(game->config->get_bool("live", "dinamic_camera"));
    o->visual_fx_box()->set_checked(false);
    EXPECT_FALSE(game->config->get_bool("live", "visual_fx_disabled"));
    EXPECT_FALSE(o->camera_box()->disabled);
    EXPECT_FALSE(o->camera_box()->is_checked());
    EXPECT_FALSE(game->config->get_bool("live", "dinamic_camera"));
    o->camera_box()->set_checked(true);
    EXPECT_TRUE(game->config->get_bool("live", "dinamic_camera"));
}

TEST_F(OptionsTest, LanguageButtonSwitchesEveryTextAtOnce)
{
    start();
    // Both directions are tried. In each pass the target language is opened first to learn the
    // expected texts, then the screen is opened in the starting language and switched with its
    // button. The texts are copied, so the first screen may go away when the second opens.
    for (const char* from : {"es", "en"}) {
        SCOPED_TRACE(from);
        const std::string to = std::string(from) == "en" ? "es" : "en";
        // What a screen opened in the target language shows.
        game->config->set_conf_value("misc", "lang", to);
        game->translation.set_locale(to);
        auto* fresh = open<Options>("Options");
        ASSERT_NE(fresh, nullptr);
        std::vector<std::string> expected;
        collect_texts(fresh, expected);

        game->config->set_conf_value("misc", "lang", std::string(from));
        game->translation.set_locale(from);
        auto* o = open<Options>("Options");
        ASSERT_NE(o, nullptr);
        EXPECT_EQ(o->language_button()->text, std::string(from) == "es" ? "Idioma: ES" : "Language: EN");
        std::vector<std::string> before;
        collect_texts(o, before);
        // Guards the final comparison: if both languages gave the same texts, a button that did
        // nothing would pass too.
        EXPECT_NE(before, expected);
        // The same screen object is read again right after the press, with no reopening and no
        // frame run, so every text must have been replaced in place, those of hidden sections
        // included.
        o->language_button()->pressed.emit();
        std::vector<std::string> after;
        collect_texts(o, after);
        EXPECT_EQ(after, expected);
        EXPECT_EQ(game->config->get_string("misc", "lang"), to);
        EXPECT_EQ(game->translation.language(), to);
    }
}

// Each text goes through both rules, so the two flags are independent: "Abcde" is a good name but
// no email address, while the empty text is no name but is accepted as an email.
struct NameCase {
    const char* text;
    bool name_ok;
    bool email_ok;
};
// Spelled out, so texts that differ only in blanks or signs get names of their own.
void PrintTo(const NameCase& c, std::ostream* os)
{
    std::string t = c.text;
    if (t.empty()) *os << "empty";
    for (char ch : t) {
        switch (ch) {
        case ' ': *os << " blank "; break;
        case '\t': *os << " tab "; break;
        case '/': *os << " slash "; break;
        case '%': *os << " percent "; break;
        case '@': *os << " at "; break;
        case '.': *os << " dot "; break;
        case ':': *os << " colon "; break;
        default: *os << ch;
        }
    }
}
// Derives from the plain GoogleTest class and not from GameFixture: both rules are static
// functions of Options and need no game.
class OptionsNames : public ::testing::TestWithParam<NameCase> {};

TEST_P(OptionsNames, NameAndEmailRules)
{
    EXPECT_EQ(Options::is_valid_name(GetParam().text), GetParam().name_ok);
    EXPECT_EQ(Options::is_valid_email(GetParam().text), GetParam().email_ok);
}

// "Abcd" and "Abcde" mark the shortest name, five characters. A blank is accepted inside a name
// but not at either end, and the slash, percent sign and colon are refused. An email needs both an
// at sign and a dot after it: "me@homees" lacks the dot, "me.home.es" the at sign. A trailing tab
// fails both rules.
INSTANTIATE_TEST_SUITE_P(Texts, OptionsNames,
                         ::testing::Values(NameCase{"Abcd", false, false}, NameCase{"Abcde", true, false},
                                           NameCase{"Ab cde", true, false}, NameCase{"Abcde ", false, false},
                                           NameCase{" Abcde", false, false}, NameCase{"Ab/cde", false, false},
                                           NameCase{"Ab%cde", false, false}, NameCase{"", false, true},
                                           NameCase{"me@home.es", true, true}, NameCase{"me@homees", true, false},
                                           NameCase{"me.home.es", true, false}, NameCase{"a@b.c", true, true},
                                           NameCase{"me@ho:me.es", false, false},
                                           NameCase{"me@home.es\t", false, false}),
                         test_support::CaseName());

// go_back() returns false and shows a message while a field is wrong, and the screen stays. The
// fields are kept together or not at all: with a good name and a bad email, the record still holds
// the old name.
TEST_F(OptionsTest, BackChecksTheFieldsThenSavesThem)
{
    start();
    auto* o = open<Options>("Options");
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(o->name_field()->text(), "Options Tester");
    o->name_field()->set_text("Abcd");
    EXPECT_FALSE(o->go_back());
    EXPECT_EQ(game->error_msg->text(), game->tr("INVALIDNAME1"));
    game->error_msg->close();
    o->name_field()->set_text("New Name");
    o->email_field()->set_text("no-at-sign.es");
    EXPECT_FALSE(o->go_back());
    EXPECT_EQ(game->error_msg->text(), game->tr("INVALIDNAME2"));
    game->error_msg->close();
    EXPECT_EQ(game->current_screen_name(), "Options");
    EXPECT_EQ(game->vars.player["name"], "Options Tester");
    o->email_field()->set_text("me@home.es");
    EXPECT_TRUE(o->go_back());
    EXPECT_EQ(after_change(), "MainScr");
    // What the save file holds now.
    game->vars.player = nlohmann::json::object();
    ASSERT_EQ(SaveData(game->vars, &game->resources).load_savedata(), engine::OK);
    EXPECT_EQ(game->vars.player["name"], "New Name");
    EXPECT_EQ(game->vars.player["email"], "me@home.es");
}

TEST_F(OptionsTest, ControlsButtonLeavesWithoutKeepingTheFields)
{
    start();
    auto* o = open<Options>("Options");
    ASSERT_NE(o, nullptr);
    // "x" is too short to pass the name rule. Leaving through the controls button must raise no
    // error, because that way out neither checks nor keeps the fields, and the reopened screen
    // shows the stored name again.
    o->name_field()->set_text("x");
    o->section_button("controls")->pressed.emit();
    EXPECT_EQ(after_change(), "Options_Controls");
    EXPECT_FALSE(game->error_msg->is_shown());
    auto* again = open<Options>("Options");
    EXPECT_EQ(again->name_field()->text(), "Options Tester");
}

TEST_F(OptionsTest, SectionsShowOneAtATime)
{
    start();
    auto* o = open<Options>("Options");
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(o->visible_section(), "audio");
    EXPECT_TRUE(o->section_button("audio")->has_focus());
    // "audio" comes last although it is the section shown at the start, so the loop also proves
    // that a section can be returned to.
    for (const char* s : {"live", "data", "audio"}) {
        o->section_button(s)->pressed.emit();
        EXPECT_EQ(o->visible_section(), s);
    }
    EXPECT_NE(o->folder_text().find(Options::shown_folder(game->vars.user_path_root, false)), std::string::npos);
}

TEST_F(OptionsTest, KeysReachEveryControlOfTheLiveSectionAndTheControlsPage)
{
    start();
    auto* o = open<Options>("Options");
    ASSERT_NE(o, nullptr);
    press("ui_down");
    press("ui_accept");
    ASSERT_EQ(o->visible_section(), "live");
    // Gives the name of the focused control, or "(none)" when there is none, so that lost focus
    // shows up as a readable mismatch and not as a null pointer.
    auto focused = [&] {
        auto* n = app->tree().focus_owner();
        return n ? n->name() : std::string("(none)");
    };
    press("ui_right");
    EXPECT_EQ(focused(), "Slider_alpha_char");
    // The list is the order of the controls from top to bottom. Each step starts where the last
    // one ended, so one wrong neighbour makes the later steps fail as well; look at the first
    // failure.
    for (const char* next : {"Slider_stage_alpha", "Slider_notes_velocity", "Slider_audio_offset", "VisualFx",
                             "DynamicCamera", "PadArea_curve"}) {
        press("ui_down");
        EXPECT_EQ(focused(), next);
    }
    press("ui_right");
    EXPECT_EQ(focused(), "PadArea_rect");
    // And on the controls page, from the layouts down to the gamepad button.
    open<Options_Controls>("Options_Controls");
    EXPECT_EQ(focused(), "Layout_key");
    const char* steps[][2] = {{"ui_down", "Key_n1"}, {"ui_down", "ResetKeys"}, {"ui_up", "Key_n1"}};
    for (const auto& step : steps) {
        press(step[0]);
        EXPECT_EQ(focused(), step[1]);
    }
    // Six steps to the right lead from n1 over n2 to n6 and on to the pause key, the end of the
    // row. From there, down goes to the gamepad button and not to the reset button reached from
    // n1.
    for (int i = 0; i < 6; ++i) press("ui_right");
    EXPECT_EQ(focused(), "Key_pause");
    press("ui_down");
    EXPECT_EQ(focused(), "GamepadProblem");
}

// The flag alone chooses the slash, not the system the test runs on, so both results can be
// checked anywhere. The first two inputs mix both kinds of slash, and the result must use one kind
// throughout.
TEST(OptionsFolder, SlashesFollowTheSystem)
{
    EXPECT_EQ(Options::shown_folder("C:\\Users\\me/Documents/Encore", false), "C:/Users/me/Documents/Encore");
    EXPECT_EQ(Options::shown_folder("C:\\Users\\me/Documents/Encore", true), "C:\\Users\\me\\Documents\\Encore");
    EXPECT_EQ(Options::shown_folder("/home/me/Documents/Encore", false), "/home/me/Documents/Encore");
}

TEST_F(OptionsTest, AndroidHasNoFullscreenNorControls)
{
    // The system name is replaced before the boot, so the game takes itself for an Android build
    // from its first step.
    start([](GameOptions& o) { o.os_override = "android"; });
    auto* o = open<Options>("Options");
    ASSERT_NE(o, nullptr);
    EXPECT_FALSE(o->fullscreen_box()->visible);
    EXPECT_FALSE(o->section_button("controls")->visible);
    EXPECT_TRUE(o->section_button("audio")->visible);
}

TEST_F(OptionsTest, FullscreenBoxAndKeysSwitchTheWindowAndStoreIt)
{
    start();
    auto* o = open<Options>("Options");
    ASSERT_NE(o, nullptr);
    // The starting state is read, not assumed, and every later check is relative to it. The
    // expected run is: box to !first, F11 back to first, Enter alone no change, Alt+Enter to
    // !first, Enter alone no change.
    const bool first = app->fullscreen();
    o->fullscreen_box()->set_checked(!first);
    EXPECT_EQ(app->fullscreen(), !first);
    EXPECT_EQ(game->config->get_bool("video", "fullscreen"), !first);
    // F11 on any screen; the box follows without writing on its own.
    key(SDLK_F11);
    EXPECT_EQ(app->fullscreen(), first);
    EXPECT_EQ(game->config->get_bool("video", "fullscreen"), first);
    EXPECT_EQ(o->fullscreen_box()->is_checked(), first);
    // Alt+Enter too; Enter alone does not.
    key(SDLK_RETURN);
    EXPECT_EQ(app->fullscreen(), first);
    // Alt goes down and comes up in frames of its own around the Enter key, so it counts as held
    // during the press. The last Enter, after Alt is released, proves that the held state does not
    // stick.
    app->inject(key_event(SDLK_LALT, true, app->now()));
    frames(1);
    key(SDLK_RETURN);
    app->inject(key_event(SDLK_LALT, false, app->now()));
    frames(1);
    EXPECT_EQ(app->fullscreen(), !first);
    EXPECT_EQ(game->config->get_bool("video", "fullscreen"), !first);
    key(SDLK_RETURN);
    EXPECT_EQ(app->fullscreen(), !first);
}

// Choosing a layout loads the controls screen anew, which is why the pointer is fetched again
// after each change. A pointer from before the change must not be used.
TEST_F(OptionsTest, ChoosingALayoutStoresItAndRedrawsEveryIcon)
{
    start();
    auto* c = open<Options_Controls>("Options_Controls");
    ASSERT_NE(c, nullptr);
    EXPECT_TRUE(c->layout_button("key")->button_pressed());
    EXPECT_TRUE(c->keyboard_picture_shown());
    c->layout_button("xbox")->pressed.emit();
    EXPECT_EQ(after_change(), "Options_Controls");
    EXPECT_EQ(game->config->get_string("controls", "layout"), "xbox");
    c = dynamic_cast<Options_Controls*>(game->current_screen());
    ASSERT_NE(c, nullptr);
    EXPECT_TRUE(c->layout_button("xbox")->button_pressed());
    EXPECT_TRUE(c->layout_button("xbox")->has_focus());
    EXPECT_TRUE(c->gamepad_picture_shown());
    EXPECT_FALSE(c->keyboard_picture_shown());
    // The error message belongs to the game and not to the screen, so its icon is not rebuilt with
    // the new screen. It shows that icons already there are redrawn too.
    EXPECT_EQ(game->error_msg->close_icon()->shown_name(), "LB");

    c->layout_button("hidden")->pressed.emit();
    EXPECT_EQ(after_change(), "Options_Controls");
    c = dynamic_cast<Options_Controls*>(game->current_screen());
    EXPECT_FALSE(c->gamepad_picture_shown());
    EXPECT_FALSE(c->keyboard_picture_shown());
    std::vector<element_btn_icon*> icons;
    collect_icons(game->app.tree().root(), icons);
    // Without this check the loop below would pass on an empty list and prove nothing.
    ASSERT_GT(icons.size(), 1u);
    for (auto* i : icons) EXPECT_FALSE(i->visible) << i->action;

    c->layout_button("key")->pressed.emit();
    EXPECT_EQ(after_change(), "Options_Controls");
    // The collected pointers may belong to the screen that was just replaced, so the list is
    // emptied before the tree is walked again.
    icons.clear();
    collect_icons(game->app.tree().root(), icons);
    for (auto* i : icons) EXPECT_TRUE(i->visible) << i->action;
    EXPECT_EQ(game->error_msg->close_icon()->shown_name(), "S");
}

// Leaving the screen drops what was typed; only the apply button writes the setting. An empty text
// can be applied too, and that is how a stored mapping is removed.
TEST_F(OptionsTest, MappingIsStoredOnlyWhenApplied)
{
    start();
    game->config->set_conf_value("controls", "mapping", std::string("old line"));
    auto* m = open<Options_AddMapping>("Options_AddMapping");
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->field()->text(), "old line");
    m->field()->set_text("typed but not applied");
    m->go_back();
    EXPECT_EQ(after_change(), "Options_Controls");
    EXPECT_EQ(game->config->get_string("controls", "mapping"), "old line");
    m = open<Options_AddMapping>("Options_AddMapping");
    // The line has the form of SDL's game controller mappings: a device id, a name, then pairs
    // that tie each button to an input.
    const std::string line = "03000000aaaa0000bbbb000000000000,Test Pad,a:b0,b:b1,x:b2,y:b3";
    m->field()->set_text(line);
    m->apply_button()->pressed.emit();
    EXPECT_EQ(game->config->get_string("controls", "mapping"), line);
    m->field()->set_text("");
    m->apply_button()->pressed.emit();
    EXPECT_EQ(game->config->get_string("controls", "mapping"), "");
}

// Lane keys: one key per slot, a key taken from another slot swaps, reserved keys refused.
TEST(KeyBindings, AssignSwapsAndNeverLosesAKey)
{
    using namespace key_bindings;
    Keys k = defaults();
    // D belongs to n2 and S to n1 at this point, so giving D to n1 must hand S to n2. Had n2 just
    // lost its key, one lane could no longer be played.
    ASSERT_TRUE(assign(k, slot_index("n1"), SDL_SCANCODE_D));
    EXPECT_EQ(k[slot_index("n1")], SDL_SCANCODE_D);
    EXPECT_EQ(k[slot_index("n2")], SDL_SCANCODE_S);
    ASSERT_TRUE(assign(k, slot_index("pause"), SDL_SCANCODE_Q));
    EXPECT_EQ(k[slot_index("pause")], SDL_SCANCODE_Q);
    ASSERT_TRUE(assign(k, slot_index("n3"), SDL_SCANCODE_F));
    EXPECT_EQ(k[slot_index("n3")], SDL_SCANCODE_F);
    // A refused key must leave the whole set as it was, so the set is compared with a copy taken
    // before the call and not just at slot 0.
    for (SDL_Scancode bad : {SDL_SCANCODE_ESCAPE, SDL_SCANCODE_RETURN, SDL_SCANCODE_F11, SDL_SCANCODE_UNKNOWN}) {
        Keys before = k;
        EXPECT_FALSE(assign(k, 0, bad));
        EXPECT_EQ(k, before);
    }
    // Index 7 names no slot, so the call is refused as well.
    EXPECT_FALSE(assign(k, 7, SDL_SCANCODE_Z));
    // A set drops repeats, so equal sizes mean that no two slots share a key after all the changes
    // above.
    std::set<SDL_Scancode> distinct(k.begin(), k.end());
    EXPECT_EQ(distinct.size(), k.size());
}

TEST_F(OptionsTest, DamagedKeySettingsLoadAsDistinctKeys)
{
    start();
    Config& c = *game->config;
    // n1 may keep D, because it is a valid key, although it is the default of n2. That leaves n2,
    // whose own name is unknown, unable to fall back to D, so load() has to find it a different
    // key. The checks fix only n1 and ask that the rest be distinct and not reserved.
    c.set_conf_value("controls", "key_n1", std::string("D"));        // another slot's default
    c.set_conf_value("controls", "key_n2", std::string("no such"));  // unknown
    c.set_conf_value("controls", "key_n3", std::string("D"));        // repeated
    c.set_conf_value("controls", "key_n4", std::string("Escape"));   // reserved
    const auto k = key_bindings::load(c);
    EXPECT_EQ(k[0], SDL_SCANCODE_D);
    std::set<SDL_Scancode> distinct(k.begin(), k.end());
    EXPECT_EQ(distinct.size(), k.size());
    for (auto sc : k) EXPECT_FALSE(key_bindings::is_reserved(sc));
}

TEST_F(OptionsTest, RebindingALaneSwapsStoresAndPlaysWithTheNewKey)
{
    start();
    auto* c = open<Options_Controls>("Options_Controls");
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->key_button("n1")->text, "S");
    // Pressing a slot's button starts the wait; the next key event decides. A reserved key leaves
    // the wait open with a hint, an accepted key ends it and stores both slots of a swap, and Esc
    // ends it with nothing changed.
    c->key_button("n1")->pressed.emit();
    EXPECT_EQ(c->waiting_for(), "n1");
    // Keys kept for the menus are refused and the slot keeps waiting.
    key(SDLK_RETURN);
    EXPECT_EQ(c->waiting_for(), "n1");
    EXPECT_EQ(c->hint_text(), game->tr("CTRL_KEY_RESERVED"));
    EXPECT_EQ(game->current_screen_name(), "Options_Controls");
    key(SDLK_d);
    EXPECT_TRUE(c->waiting_for().empty());
    EXPECT_EQ(c->key_button("n1")->text, "D");
    EXPECT_EQ(c->key_button("n2")->text, "S");
    EXPECT_EQ(game->config->get_string("controls", "key_n1"), "D");
    EXPECT_EQ(game->config->get_string("controls", "key_n2"), "S");
    // Esc gives up waiting and does not leave the screen.
    c->key_button("pause")->pressed.emit();
    // The action has to be sent along with the key here. The screen ends the wait on the key
    // event, and the ui_cancel of the same stroke must not then be taken as a wish to leave.
    keyboard_key(SDLK_ESCAPE, "ui_cancel");
    EXPECT_TRUE(c->waiting_for().empty());
    EXPECT_FALSE(game->scene_changer->changing_scene);
    EXPECT_EQ(game->config->get_string("controls", "key_pause"), "Tab");

    // A real key of the keyboard now raises the lane it was given.
    SDL_Event ev{};
    ev.type = SDL_KEYDOWN;
    ev.key.keysym.scancode = SDL_SCANCODE_D;
    ev.key.keysym.sym = SDLK_d;
    std::vector<engine::InputEvent> out;
    app->input().translate(ev, 0, out);
    // The translation may also give the raw key event, so only actions are kept. The list must be
    // exactly n1: a leftover binding of D to n2 would add a second entry.
    std::vector<std::string> actions;
    for (const auto& e : out)
        if (e.type == engine::InputEvent::Type::Action) actions.push_back(e.action);
    EXPECT_EQ(actions, std::vector<std::string>{"n1"});
    // The lane icons show the bound keys.
    auto* icon = game->screen_layer->add<element_btn_icon>(*game, "N2");
    EXPECT_EQ(icon->shown_name(), "S");
    EXPECT_EQ(element_btn_icon::shown_name_for("N1", "key", &app->input()), "D");

    // The reset acts on the settings and on the live input together: S is stored for n1 again, and
    // D raises n2 with no restart.
    c->reset_button()->pressed.emit();
    EXPECT_EQ(game->config->get_string("controls", "key_n1"), "S");
    EXPECT_EQ(app->input().keys_of("n2"), std::vector<SDL_Scancode>{SDL_SCANCODE_D});
}

// Common keys are named in the player's language wherever a key is shown; the settings keep SDL's
// names, and keys the table does not name keep their short SDL name.
TEST_F(OptionsTest, KeyNamesFollowTheLanguageWhileTheSettingsKeepSdlNames)
{
    start();
    struct Case {
        SDL_Scancode key;
        const char* en;
        const char* es;
    };
    // Three kinds of key are mixed: names that differ by language, arrows that are the same sign
    // in both, and keys shown by a short SDL name, such as KP5 for the keypad's 5.
    const Case cases[] = {
        {SDL_SCANCODE_SPACE, "Space", "Espacio"},
        {SDL_SCANCODE_RETURN, "Enter", "Intro"},
        {SDL_SCANCODE_BACKSPACE, "Backspace", "Retroceso"},
        {SDL_SCANCODE_LSHIFT, "L Shift", "Mayús izq."},
        {SDL_SCANCODE_RCTRL, "R Ctrl", "Ctrl dcha."},
        {SDL_SCANCODE_UP, "↑", "↑"},
        {SDL_SCANCODE_LEFT, "←", "←"},
        {SDL_SCANCODE_PAGEDOWN, "Page Down", "Av Pág"},
        {SDL_SCANCODE_S, "S", "S"},
        {SDL_SCANCODE_F5, "F5", "F5"},
        {SDL_SCANCODE_KP_5, "KP5", "KP5"},
        {SDL_SCANCODE_SEMICOLON, ";", ";"},
    };
    // Spanish comes last on purpose: the locale stays set after the loop, and the checks on the
    // screen and icons below expect Spanish names.
    for (const char* locale : {"en", "es"}) {
        game->translation.set_locale(locale);
        for (const Case& c : cases)
            EXPECT_EQ(key_bindings::key_label(c.key, game->translation),
                      std::string(std::string(locale) == "es" ? c.es : c.en))
                << locale << " " << SDL_GetScancodeName(c.key);
        // Every key the table names has its own text in each language, not a fallback.
        for (const auto& k : key_bindings::named_keys())
            EXPECT_FALSE(game->translation.own_text(k.message).empty()) << locale << " " << k.message;
    }

    // A lane given Left Shift in Spanish: the options and the lane's keycap read the Spanish name,
    // the settings the SDL one.
    auto* c = open<Options_Controls>("Options_Controls");
    ASSERT_NE(c, nullptr);
    c->key_button("n1")->pressed.emit();
    key(SDLK_LSHIFT);
    EXPECT_EQ(c->key_button("n1")->text, "Mayús izq.");
    EXPECT_EQ(game->config->get_string("controls", "key_n1"), "Left Shift");
    auto* lane = game->screen_layer->add<element_btn_icon>(*game, "N1");
    EXPECT_EQ(lane->caption(), "Mayús izq.");
    // The length of the caption picks the label: "Mayús izq." needs the small one, while the
    // single sign of the arrow key below uses the big one.
    EXPECT_TRUE(lane->small_label_shown());
    c->key_button("n6")->pressed.emit();
    key(SDLK_RIGHT);
    auto* arrow = game->screen_layer->add<element_btn_icon>(*game, "N6");
    EXPECT_EQ(arrow->caption(), "→");
    EXPECT_TRUE(arrow->big_label_shown()) << "a one-sign name is drawn large";
    auto* accept = game->screen_layer->add<element_btn_icon>(*game, "B");
    EXPECT_EQ(accept->shown_name(), "Enter") << "the press animation still matches the English id";
    EXPECT_EQ(accept->caption(), "Intro");
    // Goes through the bindings without a screen. The store must write SDL's "Space" although the
    // locale is still Spanish, where the same key is labelled "Espacio"; otherwise the settings
    // would depend on the language.
    key_bindings::Keys keys = key_bindings::defaults();
    key_bindings::assign(keys, key_bindings::slot_index("pause"), SDL_SCANCODE_SPACE);
    key_bindings::store(*game->config, keys);
    EXPECT_EQ(game->config->get_string("controls", "key_pause"), "Space");
}

TEST_F(OptionsTest, ScriptKeysGoThroughTheBindings)
{
    start();
    auto keys = key_bindings::defaults();
    key_bindings::assign(keys, key_bindings::slot_index("n1"), SDL_SCANCODE_Q);
    // Applied straight to the input, so the settings still hold the old keys. The script must
    // follow what the input has now.
    key_bindings::apply(app->input(), keys);
    engine::Automation script(*app, {});
    // Commands are carried out as frames pass: Q goes down, two frames are waited, then Q comes up
    // and S goes down. S is never released, so if it still raised a lane, that lane would be found
    // pressed at the end.
    ASSERT_TRUE(script.load("key_down Q\nwait_frames 2\nkey_up Q\nkey_down S\n", nullptr));
    frames(2);
    EXPECT_TRUE(app->input().is_action_pressed("n1"));
    frames(4);
    EXPECT_FALSE(app->input().is_action_pressed("n1"));
    // S no longer belongs to any lane.
    for (const char* lane : {"n1", "n2", "n3", "n4", "n5", "n6"}) EXPECT_FALSE(app->input().is_action_pressed(lane));
}

TEST_F(OptionsTest, StoredKeysAreAppliedAtStart)
{
    // The settings file is written before start(), so the boot itself has to read it; nothing in
    // the test applies the keys. The pause slot drives the action ui_select, which is why Space is
    // looked up under that name.
    fs::create_directories(dir / "config");
    std::ofstream(cfg()) << "[controls]\nkey_n6 = \"P\"\nkey_pause = \"Space\"\n";
    start();
    EXPECT_EQ(app->input().keys_of("n6"), std::vector<SDL_Scancode>{SDL_SCANCODE_P});
    EXPECT_EQ(app->input().keys_of("ui_select"), std::vector<SDL_Scancode>{SDL_SCANCODE_SPACE});
    EXPECT_EQ(app->input().keys_of("n1"), std::vector<SDL_Scancode>{SDL_SCANCODE_S});
    // A removed key comes back with its default, like every other setting.
    EXPECT_EQ(game->config->get_string("controls", "key_n1"), "S");
}

// The calibration's median of tap errors.
TEST(AudioOffset, SummaryIsTheMedianWithItsSpread)
{
    // Fifteen taps are too few for a result; the sixteenth gives one. With one stray of 250 among
    // fifteen values of 30, the median stays 30 and the spread 0, where a mean would give 700 / 16
    // = 43.75.
    std::vector<double> e(15, 30.0);
    EXPECT_FALSE(audio_offset::summarize(e).has_value());
    e.push_back(30.0);
    e[3] = 250;  // a stray tap
    auto s = audio_offset::summarize(e);
    ASSERT_TRUE(s);
    EXPECT_DOUBLE_EQ(s->offset_ms, 30);
    EXPECT_DOUBLE_EQ(s->spread_ms, 0);
    // An even count takes the mean of the two middle values, (2 + 3) / 2 = 2.5. An odd count takes
    // the middle one of the sorted values, here 3.
    EXPECT_DOUBLE_EQ(audio_offset::median({4, 1, 3, 2}), 2.5);
    EXPECT_DOUBLE_EQ(audio_offset::median({5, -1, 3}), 3);
    // Errors are measured from the nearest click, after the lead-in.
    EXPECT_NEAR(*audio_offset::tap_error(1.0 + 3 * 0.6 + 0.04, 1.0, 0.6), 0.04, 1e-9);
    EXPECT_NEAR(*audio_offset::tap_error(1.0 + 3 * 0.6 - 0.05, 1.0, 0.6), -0.05, 1e-9);
    EXPECT_FALSE(audio_offset::tap_error(0.5, 1.0, 0.6).has_value());
    // The offset is held within 300 ms and rounded to a whole number: -512.4 becomes -300 and 12.6
    // becomes 13.
    EXPECT_DOUBLE_EQ(audio_offset::clamp_ms(-512.4), -300);
    EXPECT_DOUBLE_EQ(audio_offset::clamp_ms(12.6), 13);
}

TEST_F(OptionsTest, CalibrationFindsTheOffsetOfScriptedTaps)
{
    start();
    auto* cal = open<Options_Calibration>("Options_Calibration");
    ASSERT_NE(cal, nullptr);
    EXPECT_TRUE(cal->apply_button()->disabled);
    cal->start_button()->pressed.emit();
    ASSERT_TRUE(cal->running());
    // Twenty taps 37 ms after their clicks, one of them a stray 180 ms later still.
    std::vector<double> plan;
    // The plan is in track time. Tap 6 comes 37 + 180 = 217 ms after its click; it is recorded
    // like the others, but the median must ignore it.
    for (int k = 0; k < 20; ++k)
        plan.push_back(Options_Calibration::kLeadIn + k * Options_Calibration::period() + 0.037 + (k == 6 ? 0.18 : 0));
    std::size_t next = 0;
    // The limit of 1200 frames ends the loop if the track does not move, so the test fails at the
    // count below instead of hanging.
    for (int f = 0; f < 60 * 20 && next < plan.size(); ++f) {
        frames(1);
        const double pos = cal->track_position();
        while (next < plan.size() && pos >= plan[next]) {
            // The track advances a frame at a time, so a planned tap is noticed a little late. Its
            // time stamp is set back by that delay: with a plan of 2.037 and a position of 2.045,
            // the event is dated 8 ms before the frame. Without this the frame length would enter
            // the measured offset. The lanes take turns from n1 to n6.
            app->inject(engine::InputEvent::make_action("n" + std::to_string(1 + next % 6), true,
                                                        app->frame_time() - (pos - plan[next])));
            ++next;
        }
    }
    // The last tap may have been injected after its frame was already run, so it needs further
    // frames to be counted.
    frames(2);
    ASSERT_EQ(cal->errors_ms().size(), plan.size());
    ASSERT_TRUE(cal->result().has_value());
    EXPECT_NEAR(cal->result()->offset_ms, 37, 1.0);
    EXPECT_LT(cal->result()->spread_ms, 1.0);
    EXPECT_FALSE(cal->apply_button()->disabled);
    cal->apply_button()->pressed.emit();
    EXPECT_DOUBLE_EQ(game->config->get_real("live", "audio_offset_ms"), 37);
}

TEST_F(OptionsTest, ApplyAudioOffsetClampsAndStores)
{
    start();
    // The limit and the rounding are applied on the way into the settings, so 1000 is stored as
    // 300 and -18.4 reads back as -18. A caller may pass a raw measurement.
    EXPECT_EQ(apply_audio_offset(*game->config, 1000), engine::OK);
    EXPECT_DOUBLE_EQ(game->config->get_real("live", "audio_offset_ms"), 300);
    apply_audio_offset(*game->config, -18.4);
    EXPECT_DOUBLE_EQ(audio_offset::current_ms(*game->config), -18);
}
