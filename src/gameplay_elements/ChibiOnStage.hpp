// A band member's small figure on the stage, named by its lane: shows the member's look
// ("normal", "good", "fail") over a shadow and reacts to hits, skills and stamina with short hops.
// A chibi in the "fail" look never jumps, and a switched-off chibi stays off.
#pragma once

#include "engine/Node.hpp"
#include "engine/Renderer.hpp"

#include <algorithm>
#include <map>
#include <optional>
#include <string>

namespace engine {
class AnimationPlayer;
class Sprite;
}  // namespace engine

class ChibiOnStage : public engine::Node {
public:
    // The figure's pictures are 200x240; on the stage it is drawn at this scale, feet at the origin.
    static constexpr float kStageScale = 0.56f;
    // How far above its feet the big jump lifts the figure, at full hop, and how long it rises.
    static constexpr float kHighestJump = 84.f;
    static constexpr double kJumpRise = 0.22;

    // `hop` scales how high the hops and jumps go (1: their full height).
    ChibiOnStage(engine::Renderer& renderer, std::string lane, float hop = 1.f);
    // How far the figure can rise within `seconds`, in its parent's coordinates.
    float rise_within(double seconds) const
    {
        return kHighestJump * m_hop * scale.y * float(std::min(1.0, seconds / kJumpRise));
    }

    // Loads the card's three looks and shows the current one; null or "" hides the chibi.
    void set_textures(const std::optional<std::string>& card_id);
    // Shows the picture of the current `status`.
    void change_sprite();
    void change_anim(const std::string& name);
    // Switches the chibi off for the rest of its life: hidden, pictures dropped, deaf to its animations.
    void disable_chibi();

    std::string status = "normal";
    bool disabled_chibi = false;
    std::map<std::string, engine::TexturePtr> chibis_texture;

    const std::string& lane() const { return name(); }
    engine::AnimationPlayer* anim() const { return m_anim; }
    engine::Sprite* sprite() const { return m_sprite; }
    engine::Sprite* shadow() const { return m_shadow; }
    const std::optional<std::string>& card_id() const { return m_card; }

private:
    void build_animations(float hop);
    void on_anim_started(const std::string& name);
    void on_anim_finished(const std::string& name);

    engine::Renderer& m_renderer;
    float m_hop;
    engine::Node* m_figure = nullptr;  // moved and squashed by the animations
    engine::Sprite* m_sprite = nullptr;
    engine::Sprite* m_shadow = nullptr;
    engine::AnimationPlayer* m_anim = nullptr;
    std::optional<std::string> m_card;
    int m_started_conn = 0;
    int m_finished_conn = 0;
};
