// What the live shows of the band skills: the notice of a skill that is ready and waiting (its
// card's thumbnail), and the cut-in of the skill that fires: a card with the member's picture and
// the skill's title that slides in from her side of the stage, from the left for the lanes on the
// left and from the right for those on the right. Both keep to the margins beside and above the
// lanes, so the notes stay in sight while they play.
#pragma once

#include "engine/Node.hpp"
#include "engine/Renderer.hpp"

#include <string>

namespace engine {
class AnimationPlayer;
class Label;
class Sprite;
}  // namespace engine

class SkillDisplay : public engine::Node {
public:
    // The card's slot on each side, in the screen's coordinates: the title plate and the portrait
    // below the top panels, in the corners the lanes leave free.
    static constexpr engine::Rect kLeftPlate{18, 104, 300, 92};
    static constexpr engine::Rect kRightPlate{962, 104, 300, 92};
    static constexpr engine::Vec2 kPortraitSize{112, 156};

    // `left_neighbour` (may be null) holds the left slot while no card shows there: it slides out
    // of the way while a left card shows and comes back after it.
    explicit SkillDisplay(engine::Renderer& renderer, engine::Node* left_neighbour = nullptr);

    // Shows the waiting skill's thumbnail and restarts the notice's "show".
    void show_ready(engine::TexturePtr thumb);
    // The title of the cut-in that shows next (both cards carry it).
    void set_title(const std::string& title);
    std::string title() const;
    // Plays "show_card_character_L_to_R" for lanes "N1" to "N3", "show_card_character_R_to_L"
    // for the others; a null picture plays the cut-in with the title alone.
    void show_character(engine::TexturePtr art_or_null, const std::string& lane);
    void set_character_alpha(float alpha);
    float character_alpha() const;

    bool ready_notice_playing() const;
    bool character_playing() const;
    std::string last_character_animation() const { return m_last_character_anim; }
    // The card of the last cut-in, and its member's picture.
    engine::Node* card() const { return m_last_left ? m_cards[0].holder : m_cards[1].holder; }
    engine::Sprite* character() const { return m_last_left ? m_cards[0].art : m_cards[1].art; }
    engine::Sprite* ready_thumb() const { return m_thumb; }

private:
    struct Card {
        engine::Node* holder = nullptr;
        engine::Node* art_layer = nullptr;  // carries the skill_char_alpha opacity
        engine::Sprite* art = nullptr;
        engine::Label* title = nullptr;
    };
    void build_ready_notice(engine::Renderer& r);
    Card build_card(engine::Renderer& r, bool left);
    void build_cut_ins(engine::Node* left_neighbour);
    void place_title(Card& card);

    engine::Renderer& m_renderer;
    engine::Node* m_ready = nullptr;
    engine::Node* m_ready_pop = nullptr;
    engine::Sprite* m_ready_ring = nullptr;
    engine::Sprite* m_thumb = nullptr;
    engine::AnimationPlayer* m_ready_anim = nullptr;

    Card m_cards[2];
    engine::AnimationPlayer* m_character_anim = nullptr;
    std::string m_last_character_anim;
    bool m_last_left = true;
    float m_character_alpha = 1;
};
