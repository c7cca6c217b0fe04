// Reports the direction of a swipe that starts inside its rectangle: one report per swipe, when
// the drag passes the threshold on one axis (the vertical axis is tested first).
#pragma once

#include "engine/Node.hpp"

#include <optional>
#include <string>

namespace engine {

class SwipeDetector : public Node {
public:
    explicit SwipeDetector(std::string name = {}, Vec2 size = {}) : Node(std::move(name)), size(size) {}

    Vec2 size;             // the area, from the node's position
    float threshold = 40;  // stage pixels
    bool enabled = true;

    // "up", "down", "left" or "right".
    Signal<const std::string&> swiped;

    // The direction of a drag vector, or empty while it stays within the threshold.
    static std::string direction_of(Vec2 drag, float threshold);

    void input(InputEvent& event) override;

private:
    std::optional<Vec2> m_start;
    int m_finger = -1;
};

}  // namespace engine
