/*
 * Draws the bar at the top of a screen and turns its back button into a signal. A click or the
 * cancel action reaches press_back(), which plays the sound and emits back; what follows depends
 * on who is connected. The label stays empty until ready() translates title, so a title assigned
 * before then is picked up, while later changes must go through set_title() to be seen.
 */
#include "screens/element_ScreenTitle.hpp"

#include "Game.hpp"
#include "engine/App.hpp"
#include "engine/Drawables.hpp"
#include "engine/ui/Button.hpp"
#include "screens/SceneChanger.hpp"
#include "screens/element_btn_icon.hpp"
#include "scripts/Audio.hpp"
#include "scripts/ButtonLooks.hpp"

using namespace engine;

element_ScreenTitle::element_ScreenTitle(Game& game, std::string t)
    : Node("element_ScreenTitle"), title(std::move(t)), m_game(game)
{
    Renderer& r = game.app.renderer();
    add<ColorRect>("Bar", Vec2{1280, 78}, Color{14, 12, 30, 215});
    add<ColorRect>("Line", Vec2{1280, 3}, Color{255, 112, 178, 255})->position = {0, 78};
    m_back = apply_button_looks(r, add<Button>("Back", "", Vec2{70, 56}));
    m_back->position = {18, 11};
    m_back->text = "\xE2\x97\x80";  // a left-pointing triangle
    m_back->shortcut_action = "ui_cancel";
    m_back->pressed.connect(*this, [this] { press_back(); });
    auto* icon = m_back->add<element_btn_icon>(game, "A");
    icon->position = {92, 28};
    icon->scale = {0.8f, 0.8f};
    m_label = add<Label>("Title", "", 34);
    m_label->bold = true;
    m_label->position = {150, 18};
    m_label->shadow = {0, 0, 0, 160};
}

const std::string& element_ScreenTitle::shown_title() const { return m_label->text; }

void element_ScreenTitle::ready() { m_label->text = m_game.tr(title); }

void element_ScreenTitle::set_title(const std::string& t)
{
    title = t;
    m_label->text = m_game.tr(title);
}

void element_ScreenTitle::press_back()
{
    m_game.audio->play_sfx("btn_back");
    back.emit();
}

void element_ScreenTitle::connect_default_back()
{
    // The scene changer is read from the game at the moment of the press, not when this connection
    // is made.
    back.connect(*this, [this] { m_game.scene_changer->change_scene("MainScr"); });
}
