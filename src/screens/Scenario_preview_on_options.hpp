// A small live stage on the options screen: the stage with its darkness layer and a few pads, and
// one member of the selected band as the skill character crosses it, so the player sees what the
// two opacity settings do before a live.
#pragma once

#include "engine/Node.hpp"

#include <optional>
#include <string>

namespace engine {
class Sprite;
}
class Game;

class Scenario_preview_on_options : public engine::Node {
public:
    static constexpr float kWidth = 290;
    static constexpr float kHeight = 520;

    explicit Scenario_preview_on_options(Game& game);

    void set_character_alpha(double alpha = 1);
    void set_stage_alpha(double alpha = 1);

    double character_alpha() const;
    double stage_alpha() const;
    // The card shown, or none when the band has no member.
    const std::optional<std::string>& member() const { return m_member; }

private:
    std::optional<std::string> m_member;
    engine::Sprite* m_character;
    engine::Sprite* m_darkness;
};
