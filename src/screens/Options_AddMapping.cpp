/*
 * Builds the panel for a controller mapping line and stores what is typed there. ready() fills the
 * field with the saved line; submitting the field and pressing the button both run apply(), which
 * reads the field back. The edited line lives nowhere but in the field, so leaving through
 * go_back() without applying drops the edit.
 */
#include "screens/Options_AddMapping.hpp"

#include "Game.hpp"
#include "engine/App.hpp"
#include "engine/Drawables.hpp"
#include "engine/Input.hpp"
#include "engine/ui/Button.hpp"
#include "engine/ui/LineEdit.hpp"
#include "screens/SceneChanger.hpp"
#include "screens/ScreenDecor.hpp"
#include "screens/element_ScreenTitle.hpp"
#include "scripts/Audio.hpp"
#include "scripts/ButtonLooks.hpp"
#include "scripts/Config.hpp"

using namespace engine;

Options_AddMapping::Options_AddMapping(Game& game) : Screen(game, "Options_AddMapping") {}

void Options_AddMapping::ready()
{
    Game& g = game();
    Renderer& r = g.app.renderer();
    add_backdrop(*this, r, Color{10, 6, 26, 170});
    auto* panel = add<NinePatch>("Panel", r.texture("assets/ui/panel.png"), Vec2{1160, 440}, 24);
    panel->position = {60, 130};
    auto* help = panel->add<Label>("Help", g.tr("MAP_HELP"), 21);
    help->position = {40, 36};
    help->width = 1080;
    auto* example = panel->add<Label>("Example", g.tr("MAP_EXAMPLE"), 17);
    example->position = {40, 150};
    example->width = 1080;
    example->color = {205, 195, 230, 255};
    m_field = panel->add<LineEdit>("Mapping", Vec2{1080, 56});
    m_field->position = {40, 226};
    m_field->font_size = 18;
    m_field->max_length = 1024;
    m_field->placeholder = g.tr("MAP_PLACEHOLDER");
    m_field->set_text(g.config->get_string("controls", "mapping"));
    m_field->text_submitted.connect(*this, [this](const std::string&) { apply(); });
    m_apply = apply_button_looks(r, panel->add<Button>("Apply", g.tr("MAP_APPLY"), Vec2{260, 60}));
    m_apply->position = {450, 330};
    m_apply->font_size = 24;
    m_apply->bold = true;
    m_apply->pressed.connect(*this, [this] { apply(); });
    auto* title = add<element_ScreenTitle>(g, "MAP_TITLE");
    title->back.connect(*this, [this] { go_back(); });
    if (!g.is_android()) m_field->grab_focus();
}

void Options_AddMapping::apply()
{
    Game& g = game();
    g.audio->play_sfx("btn_accept");
    // The gamepad layer judges the line; it is kept as typed whatever it says.
    const std::string line = m_field->text();
    // An empty line is not handed to the gamepad layer but is still written below, so clearing the
    // field and applying empties the setting. A mapping handed over earlier in this run is not
    // taken back here.
    if (!line.empty()) g.app.input().add_controller_mapping(line);
    g.config->set_conf_value("controls", "mapping", line);
}

void Options_AddMapping::go_back()
{
    // The first call wins: a second press of back while the scene is changing must not ask for
    // another change.
    if (m_leaving) return;
    m_leaving = true;
    game().scene_changer->change_scene("Options_Controls");
}
