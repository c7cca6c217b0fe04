/*
 * Holds the circle test, the layer filter and the overlap lists of areas; an overlap is kept in
 * both areas' lists, and beginning or ending one edits both before a signal goes out.
 */
#include "engine/Area.hpp"

#include "engine/SceneTree.hpp"

#include <algorithm>

namespace engine {

Area::~Area()
{
    // The others hold raw pointers to this area, so it must leave their lists here; no exit signal
    // is emitted.
    for (Area* o : m_overlaps) std::erase(o->m_overlaps, this);
}

void Area::entered_tree() { tree()->register_area(this); }

bool Area::is_overlapping(const Area* other) const
{
    return std::find(m_overlaps.begin(), m_overlaps.end(), other) != m_overlaps.end();
}

float Area::global_radius() const { return radius * std::abs(global_transform().scale().x); }

bool Area::overlaps_shape(const Area& other) const
{
    // Squared values avoid a root, and touching counts: radii 3 and 2 at distance 5 give 25 <= 25.
    float r = global_radius() + other.global_radius();
    Vec2 d = global_position() - other.global_position();
    return d.x * d.x + d.y * d.y <= r * r;
}

bool Area::detects(const Area& other) const
{
    if (mask.empty()) return true;
    return std::find(mask.begin(), mask.end(), other.layer) != mask.end();
}

void Area::begin_overlap(Area* a, Area* b)
{
    a->m_overlaps.push_back(b);
    b->m_overlaps.push_back(a);
    // A handler of the first signal may free either area, so both are checked again before the
    // second.
    NodeRef<Area> ra(a), rb(b);
    if (a->detects(*b)) a->area_entered.emit(b);
    if (ra.get() && rb.get() && b->detects(*a)) b->area_entered.emit(a);
}

void Area::end_overlap(Area* a, Area* b)
{
    std::erase(a->m_overlaps, b);
    std::erase(b->m_overlaps, a);
    NodeRef<Area> ra(a), rb(b);
    if (a->detects(*b)) a->area_exited.emit(b);
    if (ra.get() && rb.get() && b->detects(*a)) b->area_exited.emit(a);
}

// An area leaving the tree ends its overlaps: the others see it exit.
void Area::leave_all_overlaps()
{
    auto overlaps = m_overlaps;
    m_overlaps.clear();
    for (Area* o : overlaps) {
        std::erase(o->m_overlaps, this);
        if (o->is_inside_tree() && o->detects(*this)) o->area_exited.emit(this);
    }
}

}  // namespace engine
