/*
 * Builds one panel per ticket rarity from the player's holdings and turns a ticket into a chosen
 * card. A use button opens the card viewer through use_ticket, the viewer's signal comes back to
 * on_member_confirmed, and a successful exchange is revealed and saved. Closing the reveal opens
 * this same screen again, which is how the counts get refreshed. The back button and the reveal's
 * closing share m_leaving, so one scene change is requested however many signals arrive.
 */
#include "screens/GachaTicket.hpp"

#include "Game.hpp"
#include "engine/App.hpp"
#include "engine/Drawables.hpp"
#include "engine/ui/Button.hpp"
#include "screens/SceneChanger.hpp"
#include "screens/ScreenDecor.hpp"
#include "screens/elementNewMemberObtained.hpp"
#include "screens/element_CardsViewer.hpp"
#include "screens/element_ScreenTitle.hpp"
#include "scripts/Audio.hpp"
#include "scripts/ButtonLooks.hpp"
#include "scripts/CardCollection.hpp"
#include "scripts/PlayerRecord.hpp"
#include "scripts/SaveData.hpp"

using namespace engine;
using player_record::Holding;
namespace cc = card_collection;

GachaTicket::GachaTicket(Game& game) : Screen(game, "GachaTicket") {}

void GachaTicket::ready()
{
    Game& g = game();
    Renderer& r = g.app.renderer();
    add_backdrop(*this, r, Color{10, 6, 26, 170});
    const Json& p = g.vars.player;

    // count and use are references to the member pointers, so each call fills in the label and
    // button that the rest of the screen works with. The count starts blank and is written after
    // both columns exist.
    auto column = [&](int stars, float x, Label*& count, Button*& use) {
        const std::string n = std::to_string(stars);
        auto* panel = add<NinePatch>("Panel" + n, r.texture("assets/ui/panel.png"), Vec2{540, 460}, 24);
        panel->position = {x, 130};
        auto* heading = panel->add<Label>("Heading", g.translation.tr_format("TICKET_KIND", {n}), 30);
        heading->bold = true;
        heading->position = {32, 24};
        heading->width = 476;
        auto* icon = panel->add<Sprite>("Icon", r.texture("assets/gacha_ticket_" + n + ".png"));
        icon->centered = false;
        icon->size = {128, 128};
        icon->position = {40, 90};
        auto* caption = panel->add<Label>("Caption", g.tr("TICKET_HELD"), 20);
        caption->position = {200, 100};
        caption->color = {225, 215, 245, 255};
        count = panel->add<Label>("Count", "", 56);
        count->bold = true;
        count->position = {200, 130};
        count->color = {255, 214, 92, 255};
        auto* d = panel->add<Label>("Desc", g.tr("TICKET_DESC_" + n), 19);
        d->position = {32, 240};
        d->width = 476;
        d->color = {225, 215, 245, 255};
        use = apply_button_looks(r, panel->add<Button>("Use" + n, g.tr("TICKET_USE"), Vec2{476, 80}), {.big = true});
        use->position = {32, 350};
        use->font_size = 28;
        use->bold = true;
        use->focusable = true;
        // stars is captured by value because the handler runs long after this lambda's arguments
        // are gone.
        use->pressed.connect(*this, [this, stars] { use_ticket(stars); });
    };
    // A panel is 540 wide, so the left one ends at 620 and the right one starts 40 further on.
    column(3, 80, m_count3, m_use3);
    column(4, 660, m_count4, m_use4);
    const long long t3 = player_record::holding(p, Holding::GachaTicket3);
    const long long t4 = player_record::holding(p, Holding::GachaTicket4);
    m_count3->text = std::to_string(t3);
    m_count4->text = std::to_string(t4);
    m_use3->disabled = t3 < 1;
    m_use4->disabled = t4 < 1;

    auto* title = add<element_ScreenTitle>(g, "TICKET_TITLE");
    title->back.connect(*this, [this] {
        if (m_leaving) return;
        m_leaving = true;
        game().scene_changer->change_scene("Gacha");
    });
    m_viewer = add<element_CardsViewer>(g);
    m_viewer->member_confirmed.connect(*this, [this](const std::string& res) { on_member_confirmed(res); });
    m_reveal = add<elementNewMemberObtained>(g);
    m_reveal->closed.connect(*this, [this] {
        if (m_leaving) return;
        m_leaving = true;
        // Opened anew, so the counts and buttons show what is left.
        game().scene_changer->change_scene("GachaTicket");
    });
    // Focus goes to the first button that can be used: three stars, then four, then back when the
    // player holds neither ticket.
    if (!g.is_android()) {
        if (!m_use3->disabled) m_use3->grab_focus();
        else if (!m_use4->disabled) m_use4->grab_focus();
        else title->back_button()->grab_focus();
    }
}

void GachaTicket::use_ticket(int stars)
{
    if (m_leaving) return;
    Button* b = use_button(stars);
    // The method is public and can be called without a click, so the disabled state is checked
    // here too.
    if (b->disabled) return;
    game().audio->play_sfx("btn_accept");
    // Any value other than 4 counts as three stars, the same rule as in use_button. Mode and
    // return focus are set before the list is loaded.
    m_viewer->mode = stars == 4 ? cc::kSelect4StarsToGet : cc::kSelect3StarsToGet;
    m_viewer->list_closed_focus = b;
    m_viewer->load_list(0);
}

void GachaTicket::on_member_confirmed(const std::string& result)
{
    Game& g = game();
    if (result != "OK" || m_leaving || !m_viewer->card.is_object()) return;
    // A card without an id yields a null value here instead of an exception, and the string check
    // below then drops it.
    const Json id = m_viewer->card.value("id_card", Json());
    if (!id.is_string()) return;
    // The ticket, the album and the save change together; a card that cannot be bought is not shown.
    if (!cc::exchange_ticket(g.vars.player, id.get<std::string>())) return;
    // Reached after the exchange has changed the player record, so the save that follows writes
    // the new state.
    m_reveal->set_card_info(m_viewer->card);
    SaveData(g.vars, &g.resources).save_savedata();
}

// The reference points into the label itself, so ready must have run and the screen must outlive
// its use.
const std::string& GachaTicket::count_text(int stars) const { return stars == 4 ? m_count4->text : m_count3->text; }
