/*
 * Builds a small fixed picture of a stage out of sprites: backdrop, darkness layer, three pads and
 * one character. The constructor does all the building and picks the character; afterwards the
 * setters only write the opacity of the character and darkness sprites, and the getters read it
 * back from there, so the sprites themselves hold the two values.
 */
#include "screens/Scenario_preview_on_options.hpp"

#include "Game.hpp"
#include "engine/App.hpp"
#include "engine/Drawables.hpp"
#include "scripts/PlayerRecord.hpp"

using namespace engine;

Scenario_preview_on_options::Scenario_preview_on_options(Game& g) : Node("Scenario_preview_on_options")
{
    Renderer& r = g.app.renderer();
    auto* stage = add<Sprite>("Stage", r.texture("assets/stage_bg.jpg"));
    stage->centered = false;
    stage->size = {kWidth, kHeight};
    // The middle of the stage picture, where the pads stand in a live.
    stage->has_region = true;
    stage->region = {400, 0, 480, 720};
    m_darkness = add<Sprite>("Darkness", r.texture("assets/stage_dark.png"));
    m_darkness->centered = false;
    m_darkness->size = {kWidth, kHeight};
    for (int i = 0; i < 3; ++i) {
        auto* pad = add<Sprite>("Pad" + std::to_string(i + 1), r.texture("assets/pad.png"));
        pad->size = {72, 72};
        // The pads are 88 apart around the middle, the outer two 14 higher: centres (57, 436),
        // (145, 450) and (233, 436).
        pad->position = {kWidth / 2 + float(i - 1) * 88.f, kHeight - 70.f - (i == 1 ? 0.f : 14.f)};
    }
    m_character = add<Sprite>("Character");
    m_character->size = {kHeight * 0.53f, kHeight};
    m_character->position = {kWidth / 2, kHeight / 2};

    const std::vector<std::string> members = player_record::selected_band_members(g.vars.player);
    // With an empty band the character sprite stays without a texture and m_member stays empty;
    // the opacity setters still work, as the sprite exists.
    if (members.empty()) return;
    m_member = members[g.random.index("options_preview", members.size())];
    m_character->texture = r.texture("character_cards/" + *m_member + "/character.png");
}

void Scenario_preview_on_options::set_character_alpha(double alpha) { m_character->opacity = float(alpha); }
void Scenario_preview_on_options::set_stage_alpha(double alpha) { m_darkness->opacity = float(alpha); }
double Scenario_preview_on_options::character_alpha() const { return m_character->opacity; }
double Scenario_preview_on_options::stage_alpha() const { return m_darkness->opacity; }
