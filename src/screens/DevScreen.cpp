/*
 * Two screens for trying out parts of the game by hand. DevScreen lays out three columns: buttons
 * that open screens, buttons for the message box, language and music, and a grid of sound cues.
 * DevIcons shows the button icons under a selectable controls layout. Handlers that alter a
 * setting write it first and then change to the same screen again, so that ready() builds
 * everything from the new value. The two file-local helpers give both screens the same buttons and
 * backdrop.
 */
#include "screens/DevScreen.hpp"

#include "Game.hpp"
#include "engine/App.hpp"
#include "engine/Drawables.hpp"
#include "engine/ui/Button.hpp"
#include "screens/SceneChanger.hpp"
#include "screens/ScreenDecor.hpp"
#include "screens/UniversalErrorMsg.hpp"
#include "screens/element_btn_icon.hpp"
#include "scripts/Audio.hpp"
#include "scripts/ButtonLooks.hpp"
#include "scripts/Config.hpp"
#include "scripts/SaveData.hpp"

using namespace engine;

namespace {

// A free function rather than a method, because DevIcons needs it too and is not a DevScreen;
// make_button() only passes the game along.
Button* styled_button(Game& game, Node* parent, const std::string& name, const std::string& text, Vec2 pos, Vec2 size)
{
    Renderer& r = game.app.renderer();
    auto* b = apply_button_looks(r, parent->add<Button>(name, text, size));
    b->position = pos;
    b->font_size = 20;
    return b;
}

void add_background(Game& game, Node* parent, const std::string& title)
{
    add_backdrop(*parent, game.app.renderer(), Color{8, 8, 20, 200});
    auto* t = parent->add<Label>("Title", title, 34);
    t->bold = true;
    t->position = {40, 24};
    t->shadow = {0, 0, 0, 180};
}

}  // namespace

DevScreen::DevScreen(Game& game) : Screen(game, "DevScreen") {}

Button* DevScreen::make_button(Node* parent, const std::string& name, const std::string& text, Vec2 pos, Vec2 size)
{
    return styled_button(game(), parent, name, text, pos, size);
}

void DevScreen::ready()
{
    Game& g = game();
    // Without the start-up screens, the development screen loads the save (or makes one) once a run.
    if (!g.save_checked) {
        // Set before the result is known, so a failed load is reported once and not tried again
        // each time this screen is opened.
        g.save_checked = true;
        SaveData save(g.vars, &g.resources);
        int r = save.check_data();
        // Both branches test the result of check_data(), so a load that itself returns 7 does not
        // go on to make a new save. r is reused, which lets the message below report a failure
        // from any of the three calls.
        if (r == 0) r = save.load_savedata();
        else if (r == 7) r = save.make_savedata();
        if (r != 0) g.error_msg->show_msg("Error on data: " + std::to_string(r));
    }
    add_background(g, this, "Encore - development screen");
    auto* note =
        add<Label>("Note", "Screens built so far, the message box, screen changes, button icons and sound cues.", 18);
    note->position = {40, 72};
    note->color = {200, 200, 220, 255};

    auto* screens_title = add<Label>("ScreensTitle", "Screens", 24);
    screens_title->position = {40, 112};
    float y = 150;
    // Buttons are 50 high and step by 62. These two stand at 150 and 212, and the list of screens
    // below carries on from 274 with the same y.
    for (const char* mode : {"live", "custom_songs"}) {
        // As a std::string, m can be compared with "live" by content; comparing the char pointers
        // would test addresses. It also gives the handler its own copy.
        std::string m = mode;
        auto* b = make_button(this, std::string("Songs_") + mode, m == "live" ? "Built-in songs" : "Custom songs",
                              {40, y}, {260, 50});
        // g refers to the Game itself, so capturing it by reference stays valid after ready()
        // returns, for as long as the Game lives.
        b->pressed.connect(*this, [&g, m] {
            g.audio->play_sfx("btn_accept");
            // The mode is set before the change so that the song screen finds it already in place.
            g.vars.current_mode = m;
            g.scene_changer->change_scene("SelectSongScr");
        });
        if (!m_first) m_first = b;
        y += 62;
    }
    for (const auto& name : g.screens.names()) {
        // Leaves out this screen, and the song screen because it needs a mode, which the two
        // buttons above supply.
        if (name == "DevScreen" || name == "SelectSongScr") continue;
        auto* b = make_button(this, "Open" + name, name, {40, y}, {260, 50});
        b->pressed.connect(*this, [&g, name] {
            g.audio->play_sfx("btn_accept");
            g.scene_changer->change_scene(name);
        });
        if (!m_first) m_first = b;
        y += 62;
    }

    auto* box_title = add<Label>("BoxTitle", "Message box", 24);
    box_title->position = {340, 112};
    auto* key_msg = make_button(this, "MsgKey", "Message key", {340, 150}, {260, 50});
    key_msg->pressed.connect(*this, [&g] { g.error_msg->show_msg("NOPERMISSION_NOTICE"); });
    auto* plain_msg = make_button(this, "MsgPlain", "Plain text", {340, 212}, {260, 50});
    plain_msg->pressed.connect(*this, [&g] { g.error_msg->show_msg("Error on data: 7"); });
    auto* reload = make_button(this, "Reload", "Change screen", {340, 274}, {260, 50});
    reload->pressed.connect(*this, [&g] {
        g.audio->play_sfx("btn_accept");
        g.scene_changer->change_scene("DevScreen");
    });
    auto* lang = make_button(this, "Language", "Language: " + g.translation.locale(), {340, 336}, {260, 50});
    lang->pressed.connect(*this, [&g] {
        // Spanish switches to English, and any other locale switches to Spanish. The choice is
        // stored in the config as well as applied, and reopening the screen renews the label made
        // from the locale.
        std::string next = g.translation.locale() == "es" ? "en" : "es";
        g.config->set_conf_value("misc", "lang", next);
        g.translation.set_locale(next);
        g.audio->play_sfx("btn_change");
        g.scene_changer->change_scene("DevScreen");
    });
    auto* music = make_button(this, "Music", "Menu music", {340, 398}, {260, 50});
    music->pressed.connect(*this, [&g] {
        if (g.audio->bgm_playing()) g.audio->stop_bgm();
        else g.audio->play_random_bgm();
    });

    auto* cues_title = add<Label>("CuesTitle", "Sound cues", 24);
    cues_title->position = {640, 112};
    int i = 0;
    for (const auto& cue : Audio::cue_names()) {
        // Fills three columns row by row. Cue 4 falls in column 1, row 1, at 845, 206; the steps
        // of 205 and 56 leave gaps of 9 and 10 around buttons of 196 by 46.
        Vec2 pos{640.f + float(i % 3) * 205.f, 150.f + float(i / 3) * 56.f};
        auto* b = make_button(this, "Cue_" + cue, cue, pos, {196, 46});
        b->font_size = 14;
        b->pressed.connect(*this, [&g, cue] { g.audio->play_sfx(cue); });
        ++i;
    }
    if (m_first) m_first->grab_focus();
}

DevIcons::DevIcons(Game& game) : Screen(game, "DevIcons") {}

void DevIcons::ready()
{
    Game& g = game();
    add_background(g, this, "Button icons");
    std::string layout = g.config->get_string("controls", "layout");
    auto* cur = add<Label>("Layout", "Controls layout: " + layout, 22);
    cur->position = {40, 76};
    float x = 40;
    for (const char* l : {"key", "play", "xbox", "hidden"}) {
        auto* b = styled_button(g, this, std::string("Layout_") + l, l, {x, 120}, {180, 50});
        std::string name = l;
        b->toggle_mode = true;
        // Only the button of the stored layout starts pressed. The others need no clearing on a
        // press, because the screen is opened again and sets them all anew.
        b->set_button_pressed(name == layout);
        b->pressed.connect(*this, [&g, name] {
            g.audio->play_sfx("btn_accept");
            g.config->set_conf_value("controls", "layout", name);
            // The close icon belongs to the shared message box, not to this screen, so reopening
            // the screen would not renew it. The config must already hold the new layout at this
            // point.
            g.error_msg->close_icon()->refresh();
            g.scene_changer->change_scene("DevIcons");
        });
        if (name == layout) m_focus = b;
        x += 200;
    }
    const char* actions[] = {"A",  "B",  "X",  "Y",  "L",    "R",    "N1",    "N2",    "N3",
                             "N4", "N5", "N6", "UP", "DOWN", "LEFT", "RIGHT", "ENTER", "ESC"};
    int i = 0;
    for (const char* a : actions) {
        // Six icons to a row, so the 18 actions fill three rows. N2 has index 7 and lands in
        // column 1, row 1, at 290, 380.
        Vec2 pos{100.f + float(i % 6) * 190.f, 250.f + float(i / 6) * 130.f};
        auto* icon = add<element_btn_icon>(g, a, std::string("Icon_") + a);
        icon->position = pos;
        auto* lbl = add<Label>(std::string("Name_") + a, a, 16);
        // Moving left by 40, half the label's width of 80, centres the name on the icon's
        // position.
        lbl->position = pos + Vec2{-40, 34};
        lbl->width = 80;
        lbl->align = Align::Center;
        lbl->color = {190, 190, 210, 255};
        ++i;
    }
    auto* back = styled_button(g, this, "Back", "Back", {1040, 640}, {200, 50});
    // The ui_cancel action triggers the same handler as a press, so the screen can be left without
    // moving the focus here.
    back->shortcut_action = "ui_cancel";
    back->pressed.connect(*this, [&g] {
        g.audio->play_sfx("btn_back");
        g.scene_changer->change_scene("DevScreen");
    });
    // m_focus stays null when the stored layout is none of the four names, and then no button
    // takes the focus.
    if (m_focus) m_focus->grab_focus();
}
