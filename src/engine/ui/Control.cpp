/*
 * Decides which control holds the focus, moves it by direction and tests whether a point lies on a
 * control. The tree stores the one focus owner, while each control keeps a flag of what it last
 * announced; sync_focus compares the two and raises the signals when they differ. Both input and
 * process start with it, so a change made directly on the tree is noticed there. A direction
 * action that gui_input leaves unhandled goes through find_focus_neighbor to grab_focus.
 */
#include "engine/ui/Control.hpp"

#include "engine/Input.hpp"
#include "engine/SceneTree.hpp"
#include "engine/ui/UiDraw.hpp"

#include <algorithm>
#include <cmath>

namespace engine {
namespace {

// Ends a walk through unusable neighbours that link to each other in a loop without leading back
// to the start.
constexpr int kMaxNeighborHops = 32;

Vec2 axis_of(FocusDirection dir)
{
    switch (dir) {
    case FocusDirection::Left: return {-1, 0};
    case FocusDirection::Up: return {0, -1};
    case FocusDirection::Right: return {1, 0};
    default: return {0, 1};
    }
}

void collect_controls(Node* node, std::vector<Control*>& out)
{
    if (auto* c = dynamic_cast<Control*>(node)) out.push_back(c);
    for (const auto& child : node->children()) collect_controls(child.get(), out);
}

// The node whose descendants the geometric search may visit: the nearest focus scope, or the root.
Node* search_scope(const Control& from)
{
    Node* top = const_cast<Control*>(&from);
    for (Node* n = top; n; n = n->parent()) {
        if (n->is_in_group(Control::kFocusScopeGroup)) return n;
        top = n;
    }
    return top;
}

// The nearest focusable centre inside the 90-degree cone around `dir` seen from `from`.
Control* nearest_in_direction(const Control& from, const Control& origin, FocusDirection dir)
{
    std::vector<Control*> all;
    collect_controls(search_scope(origin), all);
    const Vec2 c0 = from.global_center();
    const Vec2 axis = axis_of(dir);
    Control* best = nullptr;
    float best_dist = 0, best_across = 0;
    for (Control* c : all) {
        // The origin is excluded too: after skipped neighbours the search runs from another
        // control and could otherwise lead back to the start.
        if (c == &from || c == &origin || !c->can_take_focus()) continue;
        Vec2 d = c->global_center() - c0;
        float along = d.x * axis.x + d.y * axis.y;
        float across = std::abs(d.x * axis.y - d.y * axis.x);
        // For Right, an offset of (100, 40) gives along 100 and across 40 and is kept; (40, 100)
        // gives across 100 over along 40 and is dropped.
        if (along <= 0 || across > along) continue;
        float dist = d.length();
        // Equal distances (within half a unit) go to the one straighter ahead.
        bool better = !best || dist < best_dist - 0.5f || (std::abs(dist - best_dist) <= 0.5f && across < best_across);
        if (better) {
            best = c;
            best_dist = dist;
            best_across = across;
        }
    }
    return best;
}

}  // namespace

bool focus_direction_of(std::string_view action, FocusDirection& out)
{
    if (action == "ui_left") out = FocusDirection::Left;
    else if (action == "ui_up") out = FocusDirection::Up;
    else if (action == "ui_right") out = FocusDirection::Right;
    else if (action == "ui_down") out = FocusDirection::Down;
    else return false;
    return true;
}

bool Control::has_focus() const { return tree() && tree()->focus_owner() == this; }

bool Control::is_interactive() const { return is_inside_tree() && !disabled && is_visible_in_tree(); }

bool Control::can_take_focus() const { return focusable && is_interactive() && can_process(); }

bool Control::grab_focus()
{
    if (!can_take_focus()) return false;
    SceneTree* t = tree();
    Node* old = t->focus_owner();
    NodeRef<Control> self(this);
    if (old != this) {
        t->set_focus_owner(this);
        // The old owner announces its loss before this control announces its gain, and its
        // handlers already see the new owner in the tree.
        if (auto* previous = dynamic_cast<Control*>(old)) previous->sync_focus();
        if (!self.get()) return false;
    }
    sync_focus();
    // The handlers run by sync_focus may have freed this control or passed the focus on.
    if (!self.get() || !has_focus()) return false;
    // Ancestors hear of it only when the focus really moved, not when the owner grabs it again.
    if (old != this) {
        for (Node* p = parent(); p; p = p->parent())
            if (auto* c = dynamic_cast<Control*>(p)) c->child_focus_entered(*this);
    }
    return self.get() && has_focus();
}

void Control::release_focus()
{
    if (has_focus()) tree()->set_focus_owner(nullptr);
    // Runs even when the focus was already taken away through the tree, so that loss is still
    // announced.
    sync_focus();
}

void Control::sync_focus()
{
    bool now = has_focus();
    if (now == m_focus_flag) return;
    // Set before the handlers run, so a nested sync_focus with the same owner returns at once.
    m_focus_flag = now;
    focus_changed(now);
    if (now) focus_entered.emit();
    else focus_exited.emit();
}

Control* Control::find_focus_neighbor(FocusDirection dir) const
{
    const Control* from = this;
    for (int hop = 0; hop < kMaxNeighborHops; ++hop) {
        Control* next = from->focus_neighbor[int(dir)].get();
        // Measured from the last control reached, not from the start: if A's right neighbour B is
        // disabled and has none of its own, the search continues from B's centre.
        if (!next) return nearest_in_direction(*from, *this, dir);
        // The chain has come back to the start, so there is nowhere to go.
        if (next == this) return nullptr;
        if (next->can_take_focus()) return next;
        // An unusable neighbour is passed over: carry on from it in the same direction.
        from = next;
    }
    return nullptr;
}

Rect Control::global_rect() const { return transformed_bounds(global_transform(), local_rect()); }

Vec2 Control::global_center() const { return global_transform().apply(size / 2); }

Vec2 Control::to_local(Vec2 stage_pos) const { return global_transform().inverse().apply(stage_pos); }

bool Control::has_point(Vec2 stage_pos) const
{
    // Tested in local units, which holds for scaled and rotated controls as well.
    if (!local_rect().contains(to_local(stage_pos))) return false;
    // A part that a clipping ancestor cuts away cannot be hit, such as a row scrolled out of its
    // list.
    for (Node* p = parent(); p; p = p->parent())
        if (auto* c = dynamic_cast<Control*>(p);
            c && c->clips_children() && !c->local_rect().contains(c->to_local(stage_pos)))
            return false;
    return true;
}

bool Control::focus_claims(const SceneTree* tree, const InputEvent& event)
{
    auto* owner = tree ? dynamic_cast<const Control*>(tree->focus_owner()) : nullptr;
    return owner && owner->is_interactive() && owner->claims_event(event);
}

void Control::notify_touch_to_ancestors(const InputEvent& event)
{
    NodeRef<Control> self(this);
    // Stops as soon as a handler has freed this control, since the walk reads its parents.
    for (Node* p = parent(); p && self.get(); p = p->parent())
        if (auto* c = dynamic_cast<Control*>(p)) c->child_touch(*this, event);
}

void Control::input(InputEvent& event)
{
    sync_focus();
    // A control disabled or hidden while it held the focus lets go before it sees the event.
    if (has_focus() && !can_take_focus()) release_focus();
    NodeRef<Control> self(this);
    gui_input(event);
    if (!self.get() || event.handled) return;
    if (event.type != InputEvent::Type::Action || !event.pressed || !has_focus()) return;
    FocusDirection dir;
    if (!focus_direction_of(event.action, dir)) return;
    // Marked handled only when the focus moved; with no neighbour that way the event stays free
    // for others.
    if (Control* next = find_focus_neighbor(dir); next && next->grab_focus()) event.handled = true;
}

void Control::process(double /*dt*/)
{
    sync_focus();
    if (has_focus() && !can_take_focus()) release_focus();
}

// Gives up the focus on the way out, so the tree does not keep a departed control as its owner.
void Control::exiting_tree() { release_focus(); }

}  // namespace engine
