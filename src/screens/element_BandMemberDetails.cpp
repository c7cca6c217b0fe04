/*
 * Shows the six slots of a band as a fixed grid of rows. The constructor builds the rows with
 * empty texts and keeps pointers to their parts; update_details() then refills them from the
 * player's record and the card data. It can be called again for another band, because each row is
 * either filled anew or hidden.
 */
#include "screens/element_BandMemberDetails.hpp"

#include "Game.hpp"
#include "engine/App.hpp"
#include "engine/Drawables.hpp"
#include "scripts/Cards.hpp"
#include "scripts/PlayerRecord.hpp"

using namespace engine;

element_BandMemberDetails::element_BandMemberDetails(Game& game) : Node("element_BandMemberDetails"), m_game(game)
{
    Renderer& r = game.app.renderer();
    for (int i = 0; i < 6; ++i) {
        Row row;
        row.root = add<Node>("Row" + std::to_string(i + 1));
        // Two columns and three rows: slot index 3 lands at (600, 150) and index 4 at (0, 300).
        row.root->position = {float(i % 2) * 600.f, float(i / 2) * 150.f};
        row.root->add<NinePatch>("Panel", r.texture("assets/ui/panel.png"), Vec2{584, 138}, 20);
        row.thumb = row.root->add<Sprite>("Thumb");
        row.thumb->centered = false;
        row.thumb->position = {14, 14};
        row.thumb->size = {110, 110};
        row.name = row.root->add<Label>("Name", "", 24);
        row.name->bold = true;
        row.name->position = {140, 12};
        row.skill = row.root->add<Label>("Skill", "", 17);
        row.skill->position = {140, 44};
        row.skill->width = 430;
        row.skill->color = {225, 215, 245, 255};
        row.time = row.root->add<Label>("Time", "", 16);
        row.time->position = {140, 108};
        row.time->color = {255, 190, 225, 255};
        row.cooldown = row.root->add<Label>("Cooldown", "", 16);
        row.cooldown->position = {330, 108};
        row.cooldown->color = {255, 190, 225, 255};
        // Copies only the pointers; the nodes themselves hang under this panel.
        m_rows[std::size_t(i)] = row;
    }
}

// Reads the band's cards afresh on each call, so it has to be called again after the band or the
// language changes.
void element_BandMemberDetails::update_details(int idx_band)
{
    Cards cards(m_game.translation);
    const player_record::BandCards band = player_record::band_cards(m_game.vars.player, idx_band);
    for (int i = 0; i < 6; ++i) {
        Row& row = m_rows[std::size_t(i)];
        const std::optional<std::string>& id = band[std::size_t(i)];
        Json data = cards.get_card_data(id);
        // A record without a member name stands for a slot with nothing to show. The row is hidden
        // and its old texts stay in it unseen.
        if (!data.contains("name_member") || data["name_member"].is_null()) {
            row.root->visible = false;
            continue;
        }
        // Needed because an earlier call may have hidden this row.
        row.root->visible = true;
        row.name->text = data["name_member"].get<std::string>();
        row.skill->text = data.value("skill_description", std::string());
        row.time->text = m_game.translation.tr_format("SKILL_TIME_LINE", {data.value("skill_time", std::string())});
        row.cooldown->text =
            m_game.translation.tr_format("SKILL_COOLDOWN_LINE", {data.value("skill_cooldown", std::string())});
        // Dereferencing the id relies on the check above: a slot without a card must yield no
        // member name and so never get here.
        row.thumb->texture = m_game.app.renderer().texture("character_cards/" + *id + "/thumb.png");
    }
}
