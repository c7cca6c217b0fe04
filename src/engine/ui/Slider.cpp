/*
 * Turns a finger's position or "ui_left"/"ui_right" presses into a number within a range, and
 * draws it as track, fill and grabber. Touches pass through value_at and then set_value; presses
 * add a step to value() and end in set_value too. The range and step are public and can change at
 * any time, so value() snaps the stored number again at each read. One finger drags at a time,
 * until its release or cancel_press.
 */
#include "engine/ui/Slider.hpp"

#include "engine/Input.hpp"
#include "engine/ui/UiDraw.hpp"

#include <algorithm>
#include <cmath>

namespace engine {

Slider::Slider(std::string name, Vec2 size_) : Control(std::move(name), size_) { focusable = true; }

double Slider::snapped(double v) const
{
    double lo = std::min(min_value, max_value), hi = std::max(min_value, max_value);
    // NaN would pass through std::clamp unchanged, so it becomes the low end, as do infinities.
    if (!std::isfinite(v)) v = lo;
    v = std::clamp(v, lo, hi);
    // The top of the range stays reachable when the range is not a whole number of steps.
    if (step > 0 && v < hi) {
        // With a range of 0 to 10 and a step of 6, 5 rounds to one step and gives 6, while 9.5
        // rounds to two steps, 12, and is clamped to 10.
        v = std::clamp(lo + std::round((v - lo) / step) * step, lo, hi);
    }
    return v;
}

void Slider::set_value(double v)
{
    double nv = snapped(v);
    // Compares with the value as seen from outside. If m_value is 80 and the maximum dropped to
    // 50, setting 50 emits nothing but still stores 50, so 80 does not come back when the range
    // widens again.
    if (nv == value()) {
        m_value = nv;
        return;
    }
    m_value = nv;
    value_changed.emit(nv);
}

double Slider::ratio() const
{
    double span = max_value - min_value;
    return span > 0 ? std::clamp((value() - min_value) / span, 0.0, 1.0) : 0.0;
}

double Slider::value_at(Vec2 stage_pos) const
{
    // The grabber's centre travels between the ends inset by its radius, so it never leaves the track.
    float inset = std::min(grabber_radius, size.x / 2);
    float span = size.x - 2 * inset;
    // At a width of 320 and a radius of 14, the span is 292 and a local x of 160 gives (160 - 14)
    // / 292 = 0.5. A slider no wider than its grabber has no span and gives min_value.
    float x = to_local(stage_pos).x - inset;
    double t = span > 0 ? std::clamp(double(x) / span, 0.0, 1.0) : 0.0;
    return min_value + t * (max_value - min_value);
}

void Slider::cancel_press()
{
    if (m_drag_finger < 0) return;
    // Cleared before the emit, so listeners see is_dragging() as false. The check above keeps
    // drag_ended to one per drag.
    m_drag_finger = -1;
    drag_ended.emit();
}

void Slider::gui_input(InputEvent& ev)
{
    switch (ev.type) {
    case InputEvent::Type::TouchDown:
        if (m_drag_finger >= 0 || !is_visible_in_tree() || !has_point(ev.pos)) return;
        ev.handled = true;
        if (disabled) return;
        m_drag_finger = ev.finger;
        set_value(value_at(ev.pos));
        return;
    case InputEvent::Type::TouchMove:
        if (ev.finger != m_drag_finger || m_drag_finger < 0) return;
        // Taken, so a list under the slider does not scroll while it is dragged.
        ev.handled = true;
        // A slider that stops being interactive during a drag keeps the finger but no longer
        // changes its value.
        if (is_interactive()) set_value(value_at(ev.pos));
        return;
    case InputEvent::Type::TouchUp:
        if (ev.finger != m_drag_finger || m_drag_finger < 0) return;
        ev.handled = true;
        cancel_press();
        return;
    case InputEvent::Type::Action: {
        if (!has_focus() || !is_interactive()) return;
        bool left = ev.action == "ui_left", right = ev.action == "ui_right";
        if (!left && !right) return;
        // Both press and release are taken, so left/right never move the focus away from a slider.
        ev.handled = true;
        if (!ev.pressed) return;
        // With neither step set, a range of 0 to 1 moves by 0.05.
        double d = keyboard_step > 0 ? keyboard_step : (step > 0 ? step : std::abs(max_value - min_value) / 20);
        set_value(value() + (right ? d : -d));
        return;
    }
    default: return;
    }
}

void Slider::draw(Renderer& r, const Transform2D& xf, float opacity) const
{
    const float fade = disabled ? 0.5f : 1.f;
    const float inset = std::min(grabber_radius, size.x / 2);
    const Rect track{0, (size.y - track_height) / 2, size.x, track_height};
    // Uses the same inset as value_at, so the grabber sits under the finger, apart from snapping.
    const float gx = inset + float(ratio()) * (size.x - 2 * inset);
    const Rect fill{track.x, track.y, gx, track.h};
    if (track_texture) r.draw_nine_slice(*track_texture, xf, track, nine_slice_margin, opacity * fade);
    else fill_round_rect(r, xf, track, track.h / 2, track_color, opacity * fade);
    if (fill_texture) r.draw_nine_slice(*fill_texture, xf, fill, nine_slice_margin, opacity * fade);
    else fill_round_rect(r, xf, fill, track.h / 2, fill_color, opacity * fade);
    const Vec2 g{gx, size.y / 2};
    if (grabber_texture) {
        r.draw_texture(*grabber_texture, xf * Transform2D::make(g, 0, {1, 1}), opacity * fade);
    } else {
        // The circles are placed at transformed points, so the radius has to be scaled by hand.
        float rad = grabber_radius * std::abs(xf.scale().x);
        if (has_focus() && !disabled) r.fill_circle(xf.apply(g), rad + 4, color_focus, opacity);
        r.fill_circle(xf.apply(g), rad, grabber_color, opacity * fade);
    }
}

}  // namespace engine
