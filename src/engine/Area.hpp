// Circular zones with enter and exit events: two areas overlap when their circles touch and one
// of them looks for the other's layer.
#pragma once

#include "engine/Node.hpp"

#include <string>
#include <vector>

namespace engine {

class Area : public Node {
public:
    explicit Area(std::string name = {}, float radius = 10) : Node(std::move(name)), radius(radius) {}
    ~Area() override;

    float radius;                   // in the area's own coordinates, scaled by its global scale
    bool monitoring = true;         // a switched-off area neither sees nor is seen
    std::string layer;              // what this area is
    std::vector<std::string> mask;  // the layers it looks for; empty: every layer

    Signal<Area*> area_entered;
    Signal<Area*> area_exited;

    bool is_overlapping(const Area* other) const;
    const std::vector<Area*>& overlapping() const { return m_overlaps; }
    float global_radius() const;
    bool overlaps_shape(const Area& other) const;
    bool detects(const Area& other) const;
    bool active() const { return monitoring && is_inside_tree(); }

    void entered_tree() override;

private:
    friend class SceneTree;
    static void begin_overlap(Area* a, Area* b);
    static void end_overlap(Area* a, Area* b);
    void leave_all_overlaps();

    std::vector<Area*> m_overlaps;
};

}  // namespace engine
