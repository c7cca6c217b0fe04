// What many screens lay under and over their contents: the stage picture with a shade over it, and
// the shade behind a panel that keeps touches from what lies under the panel.
#pragma once

#include "engine/Drawables.hpp"

namespace engine {
class Renderer;
struct InputEvent;
}  // namespace engine

// The shade behind a panel: touches stop here, so nothing under the panel reacts.
class ModalShade : public engine::ColorRect {
public:
    using ColorRect::ColorRect;
    void input(engine::InputEvent& ev) override;
};

// Adds the stage picture ("Background", the whole screen) and a shade of `shade` over it ("Shade")
// as the next children of `parent`. Returns the shade.
engine::ColorRect* add_backdrop(engine::Node& parent, engine::Renderer& r, engine::Color shade);
