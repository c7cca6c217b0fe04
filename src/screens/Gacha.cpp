#include "screens/Gacha.hpp"

#include "Game.hpp"
#include "engine/App.hpp"
#include "engine/Console.hpp"
#include "engine/Drawables.hpp"
#include "engine/Error.hpp"
#include "engine/Http.hpp"
#include "engine/ui/Button.hpp"
#include "screens/SceneChanger.hpp"
#include "screens/ScrDownloadData.hpp"
#include "screens/ScreenDecor.hpp"
#include "screens/UniversalErrorMsg.hpp"
#include "screens/elementNewMemberObtained.hpp"
#include "screens/element_ScreenTitle.hpp"
#include "screens/element_btn_icon.hpp"
#include "scripts/Audio.hpp"
#include "scripts/ButtonLooks.hpp"
#include "scripts/CardDraw.hpp"
#include "scripts/Cards.hpp"
#include "scripts/Functions.hpp"
#include "scripts/PlayerRecord.hpp"
#include "scripts/SaveData.hpp"

using namespace engine;
using player_record::Holding;

namespace {

// An answer of the draw is a few dozen bytes; anything far larger is refused by the client.
constexpr std::size_t kMaxAnswerBytes = 64 * 1024;

}  // namespace

Gacha::Gacha(Game& game) : Screen(game, "Gacha") {}

// The request stops (and its thread ends) before the screen's nodes go, so no answer outlives it.
Gacha::~Gacha() { m_http.reset(); }

std::string Gacha::draw_url(const Game& game) { return game.service_url("gachapon.php"); }

void Gacha::ready()
{
    Game& g = game();
    Renderer& r = g.app.renderer();
    add_backdrop(*this, r, Color{10, 6, 26, 170});

    HttpSettings settings;
    settings.ca_bundle = ScrDownloadData::ca_bundle(g);
    settings.max_body_bytes = kMaxAnswerBytes;
    settings.https_only = true;
    m_http = std::make_unique<HttpRequest>(g.app.tasks(), settings);
    m_http->request_completed.connect(*this, [this](const HttpResult& res) { on_answer(res); });

    star_coins_required = card_draw::kBeforeChoice.price;
    data_send = card_draw::request_body(card_draw::kBeforeChoice.type_gacha, g.vars.version_game);

    m_balance = add_balance_panel(*this, r);

    auto draw_panel = [&](const char* name, const char* key, const char* desc, const card_draw::Kind& kind, float x) {
        auto* panel =
            add<NinePatch>(std::string("Panel_") + name, r.texture("assets/ui/panel.png"), Vec2{560, 330}, 24);
        panel->position = {x, 190};
        auto* heading = panel->add<Label>("Heading", g.tr(key), 30);
        heading->bold = true;
        heading->position = {32, 24};
        heading->width = 496;
        auto* d = panel->add<Label>("Desc", g.tr(desc), 19);
        d->position = {32, 76};
        d->width = 496;
        d->color = {225, 215, 245, 255};
        auto* b = apply_button_looks(
            r,
            panel->add<Button>(name, g.translation.tr_format("GACHA_PRICE", {std::to_string(kind.price)}),
                               Vec2{496, 86}),
            {.big = true});
        b->position = {32, 214};
        b->font_size = 28;
        b->bold = true;
        b->focusable = true;
        b->icon = r.texture("assets/star_coin_icon.png");
        b->icon_size = {48, 48};
        const std::string type = kind.type_gacha;
        b->pressed.connect(*this, [this, type] { choose_kind(type); });
        return b;
    };
    m_normal = draw_panel("Normal", "GACHA_NORMAL", "GACHA_NORMAL_DESC", card_draw::kNormal, 60);
    m_special = draw_panel("Special", "GACHA_SPECIAL", "GACHA_SPECIAL_DESC", card_draw::kSpecial, 660);

    auto* tickets = add<NinePatch>("Tickets", r.texture("assets/ui/panel.png"), Vec2{1160, 130}, 24);
    tickets->position = {60, 548};
    auto* caption = tickets->add<Label>("Caption", g.tr("GACHA_TICKETS_HELD"), 22);
    caption->position = {32, 20};
    caption->color = {225, 215, 245, 255};
    m_ticket3 = add_balance_count(*tickets, r, "Ticket3", "assets/gacha_ticket_3.png", {32, 62});
    m_ticket4 = add_balance_count(*tickets, r, "Ticket4", "assets/gacha_ticket_4.png", {232, 62});
    m_tickets = apply_button_looks(r, tickets->add<Button>("UseTickets", g.tr("GACHA_USE_TICKETS"), Vec2{420, 76}));
    m_tickets->position = {708, 28};
    m_tickets->font_size = 24;
    m_tickets->focusable = true;
    m_tickets->pressed.connect(*this, [this] { open_tickets(); });
    // The ticket button lies under the special draw; down from the normal one leads there too.
    m_normal->set_focus_neighbor(FocusDirection::Down, m_tickets);
    m_tickets->set_focus_neighbor(FocusDirection::Up, m_special);

    m_title = add<element_ScreenTitle>(g, "GACHA_TITLE");
    m_title->back.connect(*this, [this] {
        if (m_leaving) return;
        m_leaving = true;
        m_http->cancel();
        game().scene_changer->change_scene("MainScr");
    });

    auto [croot, cpanel] = add_modal_panel(*this, r, "Confirmation", {760, 330}, {260, 190});
    m_confirm_root = croot;
    m_confirm_root->visible = false;
    m_confirm_text = cpanel->add<Label>("Text", "", 28);
    m_confirm_text->bold = true;
    m_confirm_text->position = {40, 40};
    m_confirm_text->width = 680;
    m_confirm_text->align = Align::Center;
    m_coins_text = cpanel->add<Label>("Coins", "", 22);
    m_coins_text->position = {40, 130};
    m_coins_text->width = 680;
    m_coins_text->align = Align::Center;
    m_coins_text->color = {255, 214, 92, 255};
    m_confirm = apply_button_looks(r, cpanel->add<Button>("Confirm", g.tr("GACHA_DRAW"), Vec2{300, 70}), {.big = true});
    m_confirm->position = {400, 226};
    m_confirm->font_size = 26;
    m_confirm->bold = true;
    m_confirm->focusable = true;
    m_confirm->pressed.connect(*this, [this] { confirm(); });
    m_confirm->add<element_btn_icon>(g, "B", "IconAccept")->position = {324, 35};
    m_cancel = apply_button_looks(r, cpanel->add<Button>("Cancel", g.tr("CARDVIEW_CANCEL"), Vec2{300, 70}));
    m_cancel->position = {60, 226};
    m_cancel->font_size = 24;
    m_cancel->focusable = true;
    m_cancel->shortcut_action = "ui_cancel";
    m_cancel->pressed.connect(*this, [this] { cancel(); });

    auto [lroot, lpanel] = add_modal_panel(*this, r, "Loading", {520, 150}, {380, 285});
    m_loading = lroot;
    m_loading->visible = false;
    auto* wait = lpanel->add<Label>("Text", g.tr("GACHA_LOADING"), 28);
    wait->bold = true;
    wait->position = {20, 54};
    wait->width = 480;
    wait->align = Align::Center;

    m_reveal = add<elementNewMemberObtained>(g);
    m_reveal->closed.connect(*this, [this] { on_reveal_closed(); });

    show_balances();
    if (!g.is_android()) m_normal->grab_focus();
}

void Gacha::show_balances()
{
    const Json& p = game().vars.player;
    m_balance.show(p);
    m_ticket3->text = std::to_string(player_record::holding(p, Holding::GachaTicket3));
    m_ticket4->text = std::to_string(player_record::holding(p, Holding::GachaTicket4));
}

void Gacha::choose_kind(const std::string& type_gacha)
{
    if (m_leaving || m_waiting) return;
    const card_draw::Kind& kind =
        type_gacha == card_draw::kSpecial.type_gacha ? card_draw::kSpecial : card_draw::kNormal;
    data_send["type_gacha"] = kind.type_gacha;
    star_coins_required = kind.price;
    open_confirmation();
}

void Gacha::open_confirmation()
{
    Game& g = game();
    const long long coins = player_record::holding(g.vars.player, Holding::StarCoins);
    m_confirm_text->text = g.translation.tr_format("GACHACONFIRMTEXT", {std::to_string(star_coins_required)});
    m_coins_text->text = g.translation.tr_format("GACHAYOUHAVENUMCOINS", {std::to_string(coins)});
    m_confirm->disabled = star_coins_required > coins;
    g.audio->play_sfx("btn_accept");
    m_confirm_root->visible = true;
    if (!g.is_android()) (m_confirm->disabled ? m_cancel : m_confirm)->grab_focus();
}

void Gacha::cancel()
{
    if (!m_confirm_root->visible) return;
    Game& g = game();
    g.audio->play_sfx("btn_back");
    m_confirm_root->visible = false;
    if (!g.is_android())
        (data_send["type_gacha"] == card_draw::kSpecial.type_gacha ? m_special : m_normal)->grab_focus();
}

void Gacha::confirm()
{
    Game& g = game();
    if (!m_confirm_root->visible || m_confirm->disabled || m_waiting || m_leaving) return;
    m_confirm_root->visible = false;
    m_loading->visible = true;
    g.audio->play_sfx("skill_activated_oneshot_bus_sfx");
    m_confirmed_price = star_coins_required;
    const int sent = Functions::make_post_request(draw_url(g), Json(data_send), *m_http);
    if (sent != OK) {
        // Not sent at all (an address the client refuses): told as a request that failed.
        m_loading->visible = false;
        g.error_msg->show_msg(
            g.translation.tr_format("NEEDINTERNETFOREXCHANGE", {std::to_string(REQUEST_FAILED), "0"}));
        return;
    }
    m_waiting = true;
}

void Gacha::on_answer(const HttpResult& res)
{
    Game& g = game();
    if (!m_waiting || m_leaving) return;
    m_waiting = false;
    m_loading->visible = false;
    const card_draw::Answer answer = card_draw::read_answer(res.result, res.status, res.body);
    switch (answer.kind) {
    case card_draw::Answer::Kind::NotAnswered:
        g.error_msg->show_msg(g.translation.tr_format("NEEDINTERNETFOREXCHANGE",
                                                      {std::to_string(answer.result), std::to_string(answer.status)}));
        return;
    case card_draw::Answer::Kind::VersionRefused:
        g.error_msg->show_msg(g.translation.tr_format(
            "VERSIONDONTMATCH", {card_draw::version_text(g.vars.version_game), answer.current_version}));
        return;
    case card_draw::Answer::Kind::Unreadable: g.error_msg->show_msg("GACHABADANSWER"); return;
    case card_draw::Answer::Kind::Drawn: break;
    }
    const card_draw::Outcome out = card_draw::apply_draw(g.vars.player, answer.id_card, m_confirmed_price);
    card_repeated = out.repeated;
    if (out.repeated) {
        gacha_stickers_add = out.stickers;
        print_line("carta repetida");
    } else {
        print_line("nueva carta");
    }
    print_line(answer.id_card);
    SaveData(g.vars, &g.resources).save_savedata();
    show_balances();
    m_reveal->set_card_info(Cards(g.translation).get_card_data(answer.id_card));
}

void Gacha::on_reveal_closed()
{
    Game& g = game();
    if (card_repeated)
        g.error_msg->show_msg(g.translation.tr_format("OBTAINEDREPEATEDCARD", {std::to_string(gacha_stickers_add)}));
    if (!g.is_android())
        (data_send["type_gacha"] == card_draw::kSpecial.type_gacha ? m_special : m_normal)->grab_focus();
}

void Gacha::open_tickets()
{
    if (m_leaving || m_waiting) return;
    m_leaving = true;
    game().audio->play_sfx("btn_accept");
    game().scene_changer->change_scene("GachaTicket");
}

bool Gacha::confirmation_shown() const { return m_confirm_root->visible; }
bool Gacha::loading_shown() const { return m_loading->visible; }
const std::string& Gacha::confirm_text() const { return m_confirm_text->text; }
const std::string& Gacha::coins_text() const { return m_coins_text->text; }
bool Gacha::request_busy() const { return m_http && m_http->busy(); }

const std::string& Gacha::ticket_text(int stars) const { return stars == 4 ? m_ticket4->text : m_ticket3->text; }
