// One offer of the store: what it gives and what it costs, with their icons, and the button
// that asks to buy it. Its purchase is judged on the balances it would leave.
#pragma once

#include "engine/ui/Button.hpp"
#include "scripts/StoreOffers.hpp"
#include "scripts/Vars.hpp"

class Game;

class element_StoreItem : public engine::Button {
public:
    static constexpr engine::Vec2 kSize{356, 200};

    element_StoreItem(Game& game, std::string name, store::Offer offer);

    long long item_val = 0;
    std::string item_type;
    long long cost = 0;
    std::string cost_type;
    // `name`, `value`, `type`, `cost`, `cost_type`, `name_cost`.
    Json item;

    engine::Signal<element_StoreItem*, const Json&> btn_pressed;
    engine::Signal<bool> bought;

    // Disables the button when the price is above the balance that pays it; never enables it.
    void update_btn_status();
    void buy();

    void draw(engine::Renderer& r, const engine::Transform2D& xf, float opacity) const override;

private:
    Game& m_game;
    engine::TexturePtr m_item_icon;
    engine::TexturePtr m_cost_icon;
    std::string m_amount_text;
    std::string m_name_text;
    std::string m_cost_text;
};
