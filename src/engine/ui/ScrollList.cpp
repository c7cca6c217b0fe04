/*
 * Scrolls a column of controls by moving one content node, and clips drawing to the list's
 * rectangle. A touch arrives through gui_input, or through child_touch when an item took it; both
 * lead to begin_track, and track_move makes it a drag once it passes drag_threshold. Every change
 * of the offset goes through scroll_to, which clamps it and emits scrolled. draw stores the
 * previous clip in m_clip, and ClipEnd, drawn after the content, restores it.
 */
#include "engine/ui/ScrollList.hpp"

#include "engine/Input.hpp"

#include <algorithm>

namespace engine {
namespace {

// Drawn right after the items (it is the list's last child), it puts the clip back.
class ClipEnd : public Node {
public:
    ClipEnd() : Node("clip_end") {}
    void draw(Renderer& r, const Transform2D& /*xf*/, float /*opacity*/) const override
    {
        if (auto* list = dynamic_cast<const ScrollList*>(parent())) list->end_clip(r);
    }
};

}  // namespace

ScrollList::ScrollList(std::string name, Vec2 size_) : Control(std::move(name), size_)
{
    m_content = add<Node>("content");
    add<ClipEnd>();
}

void ScrollList::stack_items(float spacing)
{
    float y = padding;
    for (const auto& child : m_content->children()) {
        auto* c = dynamic_cast<Control*>(child.get());
        if (!c || !c->visible) continue;
        c->position = {padding, y};
        // Hidden items take no room. With padding 4 and spacing 8, two items 50 high land at 4 and
        // 62, and content_height() gives 62 + 50 + 4 = 116.
        y += c->size.y * c->scale.y + spacing;
    }
    // The new layout may be shorter, so the old offset is clamped again.
    scroll_to(m_scroll);
}

float ScrollList::content_height() const
{
    float bottom = 0;
    for (const auto& child : m_content->children()) {
        auto* c = dynamic_cast<Control*>(child.get());
        if (c && c->visible) bottom = std::max(bottom, c->position.y + c->size.y * c->scale.y + padding);
    }
    return bottom;
}

float ScrollList::max_scroll() const { return std::max(0.f, content_height() - size.y); }

void ScrollList::scroll_to(float y)
{
    y = std::clamp(y, 0.f, max_scroll());
    if (y == m_scroll) return;
    m_scroll = y;
    m_content->position.y = -y;
    scrolled.emit(y);
}

void ScrollList::ensure_visible(const Control& item)
{
    Rect stage = item.global_rect();
    Vec2 a = to_local({stage.x, stage.y}), b = to_local({stage.x + stage.w, stage.y + stage.h});
    float top = std::min(a.y, b.y), bottom = std::max(a.y, b.y);
    // With a height of 400 and a margin of 8, an item from 380 to 430 scrolls by 430 - 392 = 38.
    // An item taller than 384 cannot fit between the margins, so its top is lined up instead.
    if (top < focus_margin || bottom - top > size.y - 2 * focus_margin) scroll_by(top - focus_margin);
    else if (bottom > size.y - focus_margin) scroll_by(bottom - (size.y - focus_margin));
}

void ScrollList::begin_track(const InputEvent& ev, Control* child)
{
    m_finger = ev.finger;
    m_start_stage = ev.pos;
    // The threshold is measured in stage units but the scrolling in local ones, so a scaled list
    // still follows the finger.
    m_start_local = to_local(ev.pos);
    m_start_scroll = m_scroll;
    m_dragging = false;
    m_press_child = NodeRef<Control>(child);
}

void ScrollList::track_move(const InputEvent& ev)
{
    Vec2 local = to_local(ev.pos);
    if (!m_dragging) {
        // The distance counts in any direction, so a sideways move also starts a drag and cancels
        // the item's press.
        if ((ev.pos - m_start_stage).length() <= drag_threshold) return;
        m_dragging = true;
        // From here on the touch is the list's: the item it began on must not fire.
        if (Control* c = m_press_child.get()) c->cancel_press();
        m_press_child = {};
    }
    // Worked out from the start of the touch, not added up move by move: from an offset of 100, a
    // finger 30 higher gives 130. Going past an end and back thus causes no drift.
    scroll_to(m_start_scroll - (local.y - m_start_local.y));
}

void ScrollList::end_track()
{
    m_finger = -1;
    m_dragging = false;
    m_press_child = {};
}

void ScrollList::gui_input(InputEvent& ev)
{
    switch (ev.type) {
    case InputEvent::Type::TouchDown:
        if (m_finger >= 0 || disabled || !is_visible_in_tree() || !has_point(ev.pos)) return;
        ev.handled = true;
        begin_track(ev, nullptr);
        return;
    case InputEvent::Type::TouchMove:
        if (ev.finger != m_finger || m_finger < 0) return;
        track_move(ev);
        if (m_dragging) ev.handled = true;
        return;
    case InputEvent::Type::TouchUp:
        if (ev.finger != m_finger || m_finger < 0) return;
        ev.handled = true;
        end_track();
        return;
    default: return;
    }
}

void ScrollList::child_touch(Control& child, const InputEvent& ev)
{
    if (ev.type == InputEvent::Type::TouchDown && m_finger < 0 && !disabled) begin_track(ev, &child);
    else if (ev.type == InputEvent::Type::TouchUp && ev.finger == m_finger) end_track();
}

void ScrollList::child_focus_entered(Control& child)
{
    // During a drag the next move would overwrite this scroll, since track_move starts from
    // m_start_scroll.
    if (!m_dragging) ensure_visible(child);
}

void ScrollList::process(double dt)
{
    Control::process(dt);
    // Items may have been removed or shrunk: stay inside the content.
    if (m_scroll > max_scroll()) scroll_to(max_scroll());
}

void ScrollList::draw(Renderer& r, const Transform2D& xf, float opacity) const
{
    const Rect rc = local_rect();
    if (background_texture) r.draw_nine_slice(*background_texture, xf, rc, nine_slice_margin, opacity);
    else if (background.a > 0) r.fill_rect(xf, rc, background, opacity);
    m_clip = push_clip(r, transformed_bounds(xf, rc));
}

void ScrollList::end_clip(Renderer& r) const
{
    pop_clip(r, m_clip);
    // An empty state makes a further pop_clip do nothing.
    m_clip = {};
}

}  // namespace engine
