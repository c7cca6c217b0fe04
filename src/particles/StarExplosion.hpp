// The burst of stars where a note is hit; the flick look uses the second star picture.
#pragma once

#include "engine/Node.hpp"

namespace engine {
class Renderer;
class AnimationPlayer;
}

class StarExplosion : public engine::Node {
public:
    static constexpr double kLifetime = 0.7;
    StarExplosion(engine::Renderer& r, bool flicker);
    void ready() override;
    bool flicker() const { return m_flicker; }

private:
    bool m_flicker;
};
