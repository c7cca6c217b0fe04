/*
 * Follows one finger from a touch inside the rectangle until the drag passes the threshold or the
 * finger lifts. m_start holds where that touch began and is empty while no swipe is followed.
 */
#include "engine/SwipeDetector.hpp"

#include "engine/Input.hpp"

#include <cmath>

namespace engine {

std::string SwipeDetector::direction_of(Vec2 d, float threshold)
{
    // With a threshold of 40, a drag of (90, -50) gives "up", although it is longer sideways.
    if (std::abs(d.y) > threshold) return d.y > 0 ? "down" : "up";
    if (std::abs(d.x) > threshold) return d.x > 0 ? "right" : "left";
    return {};
}

void SwipeDetector::input(InputEvent& ev)
{
    // Forgets a half-made swipe, so it cannot finish after the node is enabled again.
    if (!enabled || !is_visible_in_tree()) {
        m_start.reset();
        return;
    }
    switch (ev.type) {
    case InputEvent::Type::TouchDown: {
        Vec2 local = global_transform().inverse().apply(ev.pos);
        if (local.x >= 0 && local.y >= 0 && local.x < size.x && local.y < size.y) {
            m_start = ev.pos;
            m_finger = ev.finger;
        }
        break;
    }
    case InputEvent::Type::TouchMove:
        if (m_start && ev.finger == m_finger) {
            std::string dir = direction_of(ev.pos - *m_start, threshold);
            if (!dir.empty()) {
                m_start.reset();  // one report per swipe
                swiped.emit(dir);
            }
        }
        break;
    case InputEvent::Type::TouchUp:
        if (ev.finger == m_finger) m_start.reset();
        break;
    default: break;
    }
}

}  // namespace engine
