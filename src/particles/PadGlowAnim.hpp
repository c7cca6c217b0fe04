// Glows over a pad: the full glow of a hit and the quick glow of a press that hits nothing.
#pragma once

#include "engine/Node.hpp"

namespace engine {
class Renderer;
}

class PadGlowAnim : public engine::Node {
public:
    explicit PadGlowAnim(engine::Renderer& r, double length = 0.35, float grow = 1.45f,
                         std::string name = "PadGlowAnim");
    void ready() override;
};

class PadGlowAnimQuick : public PadGlowAnim {
public:
    explicit PadGlowAnimQuick(engine::Renderer& r) : PadGlowAnim(r, 0.16, 1.15f, "PadGlowAnimQuick") {}
};
