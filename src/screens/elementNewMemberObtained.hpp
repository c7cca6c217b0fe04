// The reveal of a card won: a short show before it, which a tap cuts short, then the card's
// illustration, its member with the rarity's stars and the member's three stage figures, and
// Continue. Used by the card draw and the ticket exchange.
#pragma once

#include "engine/Node.hpp"
#include "scripts/Vars.hpp"

#include <array>

namespace engine {
class AnimationPlayer;
class Button;
class Label;
class Sprite;
struct InputEvent;
}  // namespace engine
class Game;

class elementNewMemberObtained : public engine::Node {
public:
    static constexpr double kShowLength = 3.0;

    explicit elementNewMemberObtained(Game& game);

    // Shows the card of this card data record and starts the show.
    void set_card_info(const Json& card);
    void tap();
    void continue_pressed();

    engine::Signal<> closed;

    // While shown the reveal keeps the menu keys: the screen beneath cannot be left through it.
    void input(engine::InputEvent& event) override;

    bool tap_area_shown() const;
    bool continue_enabled() const;
    int stars_shown() const;
    bool pre_show_shown() const;
    const std::string& member_text() const;
    engine::Button* continue_button() const { return m_continue; }
    engine::Button* tap_area() const { return m_tap; }

private:
    Game& m_game;
    Json m_card;
    engine::Node* m_pre_show = nullptr;
    engine::Label* m_pre_text = nullptr;
    engine::AnimationPlayer* m_anim = nullptr;
    engine::Button* m_tap = nullptr;
    engine::Sprite* m_art = nullptr;
    engine::Label* m_member = nullptr;
    std::array<engine::Label*, 4> m_stars{};
    std::array<engine::Sprite*, 3> m_figures{};
    engine::Button* m_continue = nullptr;
};
