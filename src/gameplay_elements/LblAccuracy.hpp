// The judgement label of the live: the name of each judgement, in its own colour, popping in
// and fading out.
#pragma once

#include "engine/Math.hpp"
#include "engine/Node.hpp"

#include <string>

namespace engine {
class AnimationPlayer;
class Label;
}  // namespace engine

class LblAccuracy : public engine::Node {
public:
    LblAccuracy();

    // 0..3 PERFECT, GREAT, GOOD, BAD; anything else MISS. Restarts "show" from its beginning.
    void show_judgement(int code);
    const std::string& text() const;
    engine::Color color() const;
    engine::AnimationPlayer* anim() const { return m_anim; }

    static const char* judgement_text(int code);
    static engine::Color judgement_color(int code);

private:
    engine::Node* m_pop = nullptr;  // scaled around the label's centre
    engine::Label* m_outline[4] = {};
    engine::Label* m_label = nullptr;
    engine::AnimationPlayer* m_anim = nullptr;
};
