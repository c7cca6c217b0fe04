/*
 * Presents one store offer as a button and carries out its purchase on request. A press only plays
 * a sound and emits btn_pressed with the offer as JSON; the purchase itself waits until buy() is
 * called. Texts, icons and that JSON are made once in the constructor, so changing the public
 * fields later alters what buy() charges but not what is drawn or reported.
 */
#include "screens/element_StoreItem.hpp"

#include "Game.hpp"
#include "engine/App.hpp"
#include "scripts/Audio.hpp"
#include "scripts/ButtonLooks.hpp"
#include "scripts/PlayerRecord.hpp"

#include <cstdio>

using namespace engine;

element_StoreItem::element_StoreItem(Game& game, std::string name, store::Offer offer)
    : Button(std::move(name), "", kSize),
      item_val(offer.item_val),
      item_type(offer.item_type),
      cost(offer.cost),
      cost_type(offer.cost_type),
      m_game(game)
{
    Renderer& r = game.app.renderer();
    apply_button_looks(r, this, {.big = true});
    focusable = true;
    // The longest long long takes 20 characters with its sign, so with "x " and the terminator 23
    // of the 32 bytes are used.
    char amount[32];
    std::snprintf(amount, sizeof amount, "x %lld", item_val);
    m_amount_text = amount;
    m_cost_text = std::to_string(cost);
    m_cost_icon = r.texture(store::icon_path(cost_type));
    m_item_icon = r.texture(store::icon_path(item_type));
    m_name_text = game.tr(store::display_name_key(item_type));
    item = Json{{"name", m_name_text},    {"value", item_val},
                {"type", item_type},      {"cost", cost},
                {"cost_type", cost_type}, {"name_cost", game.tr(store::display_name_key(cost_type))}};
    pressed.connect(*this, [this] {
        m_game.audio->play_sfx("btn_accept");
        btn_pressed.emit(this, item);
    });
}

void element_StoreItem::update_btn_status()
{
    const Json& p = m_game.vars.player;
    // Any cost type other than "gacha_stickers" is paid from the star coins. A balance equal to
    // the price is enough: a cost of 100 disables the button at 99 but not at 100.
    const long long balance = cost_type == "gacha_stickers"
        ? player_record::holding(p, player_record::Holding::GachaStickers)
        : player_record::holding(p, player_record::Holding::StarCoins);
    if (cost > balance) disabled = true;
}

void element_StoreItem::buy()
{
    // The result of store::buy goes out through bought, so listeners hear of a refused purchase as
    // well as a completed one.
    bought.emit(store::buy(m_game.vars.player, store::Offer{item_val, item_type, cost, cost_type}));
}

void element_StoreItem::draw(Renderer& r, const Transform2D& xf, float opacity) const
{
    draw_frame(r, xf, opacity);
    // A disabled offer is dimmed to 55% of the opacity it was given, icons and texts alike.
    const float o = disabled ? opacity * 0.55f : opacity;
    const Color white{245, 240, 252, 255}, gold{255, 214, 92, 255};
    if (m_item_icon)
        r.draw_texture(*m_item_icon, xf * Transform2D::make({24, 26}, 0, {1, 1}), o, {}, false, nullptr, {96, 96});
    // Two lines of name fit above the amount in either language.
    r.text(xf * Transform2D::make({136, 22}, 0, {1, 1}), m_name_text, 20, white, o, Align::Left, true, 206);
    r.text(xf * Transform2D::make({136, 92}, 0, {1, 1}), m_amount_text, 32, gold, o, Align::Left, true, 206);
    if (m_cost_icon)
        r.draw_texture(*m_cost_icon, xf * Transform2D::make({24, 140}, 0, {1, 1}), o, {}, false, nullptr, {40, 40});
    r.text(xf * Transform2D::make({74, 144}, 0, {1, 1}), m_cost_text, 28, white, o, Align::Left, true, 0);
}
