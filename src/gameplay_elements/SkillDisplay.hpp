// What the live shows of the band skills: the notice of a skill that is ready and waiting (its
// card's thumbnail), the title of the skill that fires, and the member's picture crossing the
// stage, left to right for the lanes on the left and right to left for those on the right.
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
    explicit SkillDisplay(engine::Renderer& renderer);

    // Shows the waiting skill's thumbnail and restarts the notice's "show".
    void show_ready(engine::TexturePtr thumb);
    void set_title(const std::string& title);
    std::string title() const;
    // Plays "show_card_character_L_to_R" for lanes "N1" to "N3", "show_card_character_R_to_L"
    // for the others; a null picture plays the crossing with the title alone.
    void show_character(engine::TexturePtr art_or_null, const std::string& lane);
    void set_character_alpha(float alpha);
    float character_alpha() const;

    bool ready_notice_playing() const;
    bool character_playing() const;
    std::string last_character_animation() const { return m_last_character_anim; }
    engine::Sprite* character() const { return m_character; }
    engine::Sprite* ready_thumb() const { return m_thumb; }

private:
    void build_ready_notice(engine::Renderer& r);
    void build_character();

    engine::Node* m_ready = nullptr;
    engine::Node* m_ready_pop = nullptr;
    engine::Sprite* m_ready_ring = nullptr;
    engine::Sprite* m_thumb = nullptr;
    engine::AnimationPlayer* m_ready_anim = nullptr;

    engine::Node* m_character_layer = nullptr;  // carries the skill_char_alpha opacity
    engine::Sprite* m_character = nullptr;
    engine::Node* m_banner = nullptr;
    engine::Label* m_title = nullptr;
    engine::AnimationPlayer* m_character_anim = nullptr;
    std::string m_last_character_anim;
};
