// The burst of stars where a note is hit; the flick look uses the second star picture.
#pragma once

#include "engine/Node.hpp"

#include <cstdint>

namespace engine {
class Renderer;
class AnimationPlayer;
}  // namespace engine

class StarExplosion : public engine::Node {
public:
    static constexpr double kLifetime = 0.7;
    // The seed scatters the stars.
    StarExplosion(engine::Renderer& r, bool flicker, std::uint32_t seed);
    void ready() override;
    bool flicker() const { return m_flicker; }

private:
    bool m_flicker;
    std::uint32_t m_seed;
};
