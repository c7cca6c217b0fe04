/*
 * Turns touches, the accept action and a shortcut action into press, toggle and group signals, and
 * draws the button from the state they leave. A touch or accept press is tracked until its
 * release; every route to a press ends in activate, which updates the toggle state before it emits
 * pressed. Signal handlers may destroy the button, so methods that go on after an emit first check
 * a NodeRef to themselves. Drawing takes the body from look and the icon and text positions from
 * caption_layout, which keeps the fitted text between frames.
 */
#include "engine/ui/Button.hpp"

#include "engine/Input.hpp"
#include "engine/SceneTree.hpp"
#include "engine/ui/UiDraw.hpp"

#include <algorithm>

namespace engine {

Button* ButtonGroup::pressed_button() const
{
    for (const auto& ref : m_buttons)
        if (Button* b = ref.get(); b && b->button_pressed()) return b;
    return nullptr;
}

std::vector<Button*> ButtonGroup::buttons() const
{
    // A fresh list, so a handler that joins or leaves the group during release_others changes
    // m_buttons and not the list being walked.
    std::vector<Button*> out;
    for (const auto& ref : m_buttons)
        if (Button* b = ref.get()) out.push_back(b);
    return out;
}

void ButtonGroup::join(Button* b)
{
    // Nothing here looks for duplicates: set_button_group leaves the old group first, so b is not
    // in the list yet.
    std::erase_if(m_buttons, [](const NodeRef<Button>& r) { return !r.get(); });
    m_buttons.emplace_back(b);
}

void ButtonGroup::leave(Button* b)
{
    std::erase_if(m_buttons, [b](const NodeRef<Button>& r) { return !r.get() || r.get() == b; });
}

void ButtonGroup::release_others(Button* keep)
{
    // Passing false never comes back into release_others, and buttons already off return at once
    // without a signal.
    for (Button* b : buttons())
        if (b != keep) b->set_button_pressed(false);
}

Button::Button(std::string name, std::string text_, Vec2 size_)
    : Control(std::move(name), size_), text(std::move(text_))
{
    focusable = true;
}

Button::~Button()
{
    if (m_group) m_group->leave(this);
}

void Button::set_button_group(std::shared_ptr<ButtonGroup> group)
{
    // Leaving comes first even when the same group is set again, which keeps one entry per button.
    if (m_group) m_group->leave(this);
    m_group = std::move(group);
    if (!m_group) return;
    toggle_mode = true;
    m_group->join(this);
    // A button that is already on when it joins wins over the group's current one;
    // selection_changed is not raised for it.
    if (m_button_pressed) m_group->release_others(this);
}

void Button::set_button_pressed(bool on)
{
    if (!toggle_mode || on == m_button_pressed) return;
    // Stored before any signal runs, so handlers read the new state and a nested call with the
    // same value ends at the check above.
    m_button_pressed = on;
    NodeRef<Button> self(this);
    std::shared_ptr<ButtonGroup> group = m_group;  // kept alive while the signals run
    // The others go off first. With A on and B pressed, the order is A toggled(false), B
    // toggled(true), then selection_changed(B).
    if (on && group) group->release_others(this);
    if (!self.get()) return;
    toggled.emit(on);
    if (on && group && self.get()) group->selection_changed.emit(this);
}

void Button::activate()
{
    NodeRef<Button> self(this);
    if (toggle_mode) {
        // In a group the pressed button stays pressed: one of them is always chosen.
        if (!(m_group && m_button_pressed)) set_button_pressed(!m_button_pressed);
        if (!self.get()) return;
    }
    // Also reached when the group's chosen button is pressed again, where toggled stays silent.
    pressed.emit();
}

// The finger is forgotten before button_up, so a handler no longer sees the touch as held. Callers
// must check that the button still exists afterwards.
void Button::end_touch_hold()
{
    m_touch_finger = -1;
    m_touch_inside = false;
    button_up.emit();
}

void Button::cancel_press()
{
    // With the finger forgotten, its later TouchUp fails the finger test in gui_input and never
    // activates. A held accept action is left alone.
    if (m_touch_finger >= 0) end_touch_hold();
}

void Button::focus_changed(bool focused)
{
    // Without the focus the release of "ui_accept" is no longer taken by gui_input, so the hold
    // has to end here or the button would stay in its pressed look.
    if (!focused && m_accept_held) {
        m_accept_held = false;
        button_up.emit();
    }
}

void Button::gui_input(InputEvent& ev)
{
    NodeRef<Button> self(this);
    switch (ev.type) {
    case InputEvent::Type::TouchDown:
        // While one finger holds the button, a second one is left unhandled.
        if (m_touch_finger >= 0 || !is_visible_in_tree() || !has_point(ev.pos)) return;
        // A disabled button still covers what lies beneath it, and a list under it may still drag.
        ev.handled = true;
        notify_touch_to_ancestors(ev);
        if (!self.get() || disabled) return;
        m_touch_finger = ev.finger;
        m_touch_inside = true;
        button_down.emit();
        // Checked again because a button_down handler may have freed, disabled or hidden the
        // button.
        if (self.get() && action_mode_press && is_interactive()) activate();
        return;
    case InputEvent::Type::TouchMove:
        // Sliding off lifts the pressed look and sliding back restores it; the press itself lasts
        // until the finger comes up.
        if (ev.finger == m_touch_finger) m_touch_inside = has_point(ev.pos);
        return;
    case InputEvent::Type::TouchUp: {
        // The second test keeps an idle button, whose finger is -1, from matching an event that
        // carries -1.
        if (ev.finger != m_touch_finger || m_touch_finger < 0) return;
        // Taken before the signals, whose handlers might move or resize the button.
        bool inside = has_point(ev.pos);
        ev.handled = true;
        end_touch_hold();
        if (!self.get()) return;
        notify_touch_to_ancestors(ev);
        if (self.get() && inside && !action_mode_press && is_interactive()) activate();
        return;
    }
    case InputEvent::Type::Action:
        if (!is_interactive()) return;
        if (ev.action == "ui_accept" && has_focus()) {
            ev.handled = true;
            // The held flag swallows repeated presses until the release. Unlike a touch, the
            // action activates on the way down whatever action_mode_press says.
            if (ev.pressed && !m_accept_held) {
                m_accept_held = true;
                button_down.emit();
                if (self.get()) activate();
            } else if (!ev.pressed && m_accept_held) {
                m_accept_held = false;
                button_up.emit();
            }
            return;
        }
        // The shortcut gives way when another control has the focus and claims the event, as a
        // text entry may. It activates without button_down, button_up or a held look.
        if (ev.pressed && !shortcut_action.empty() && ev.action == shortcut_action &&
            !(tree() && tree()->focus_owner() != this && focus_claims(tree(), ev))) {
            ev.handled = true;
            activate();
        }
        return;
    default: return;
    }
}

ButtonLook Button::look() const
{
    if (disabled) return ButtonLook::Disabled;
    if (is_held()) return ButtonLook::Pressed;
    if (is_selected() && toggle_shows_selected) return ButtonLook::Selected;
    return ButtonLook::Normal;
}

void Button::draw_frame(Renderer& r, const Transform2D& xf, float opacity) const
{
    const Rect rc = local_rect();
    const ButtonLook l = look();
    const TexturePtr* tex = &texture_normal;
    Color fallback = color_normal;
    switch (l) {
    case ButtonLook::Pressed:
        tex = &texture_pressed;
        fallback = color_pressed;
        break;
    case ButtonLook::Selected:
        tex = &texture_selected;
        fallback = color_selected;
        break;
    case ButtonLook::Disabled:
        tex = &texture_disabled;
        fallback = color_disabled;
        break;
    case ButtonLook::Normal: break;
    }
    // A missing picture falls back to its own state's colour, not to texture_normal.
    if (*tex) r.draw_nine_slice(**tex, xf, rc, nine_slice_margin, opacity, modulate);
    else fill_round_rect(r, xf, rc, corner_radius, fallback, opacity);
    // Chosen but not available now (an incomplete band the keys stepped onto): still marked.
    if (l == ButtonLook::Disabled && is_selected() && toggle_shows_selected)
        outline_round_rect(r, xf, {rc.x + 4, rc.y + 4, rc.w - 8, rc.h - 8}, std::max(0.f, corner_radius - 4),
                           color_selection_mark, 3, opacity);
    if (shows_focus_ring()) {
        ring_around_rect(r, xf, rc, corner_radius, focus_ring_gap, focus_ring_width, color_focus, opacity);
        // The halo starts where the ring ends: with the defaults, at 2 + 4 = 6 units from the
        // edge.
        ring_around_rect(r, xf, rc, corner_radius, focus_ring_gap + focus_ring_width, focus_ring_halo, color_focus,
                         opacity * 0.35f);
    }
}

Button::CaptionLayout Button::caption_layout(Renderer& r) const
{
    CaptionLayout out;
    const Rect area = caption_area();
    const Vec2 isz = icon ? (icon_size.x > 0 ? icon_size : icon->size()) : Vec2{};
    const float gap = (icon && !text.empty()) ? icon_gap : 0;
    const float pad = caption_centred() ? caption_padding : 0;
    // A 220 wide button with padding 8, a 24 wide icon and gap 10 leaves the text 220 - 16 - 24 -
    // 10 = 170 units, starting at x 42.
    out.box = {area.x + pad + isz.x + gap, area.y, std::max(0.f, area.w - 2 * pad - isz.x - gap), area.h};
    // The key must hold whatever the fit depends on, or a change would keep showing the old text.
    // Padding and icon size count through the width.
    CaptionKey key{text, font_size, min_font_size, out.box.w, bold};
    if (!m_caption_valid || !(key == m_caption_key)) {
        TextBox box;
        box.width = std::max(1.f, out.box.w);
        // Size 24 may shrink to 16; size 15 would give 10, so it stops at 12.
        box.min_font_size = min_font_size > 0 ? min_font_size : std::max(12, font_size * 2 / 3);
        m_caption = text.empty() ? FittedText{} : fit_text(r, text, font_size, bold, box);
        m_caption_key = std::move(key);
        m_caption_valid = true;
    }
    // Points into this button's cache, so the next refit changes what the caller sees.
    out.fitted = &m_caption;
    const Vec2 tsz = m_caption.text.empty() ? Vec2{} : m_caption.size;
    const float total = isz.x + gap + tsz.x;
    // Icon and fitted text are centred as one block: 24 + 10 + 100 = 134 in a width of 220 starts
    // at 43 and puts the text at 77.
    const float x = caption_centred() ? area.x + (area.w - total) / 2 : area.x;
    out.text_rect = {x + isz.x + gap, area.y + (area.h - tsz.y) / 2, tsz.x, tsz.y};
    return out;
}

void Button::draw_caption(Renderer& r, const Transform2D& xf, float opacity) const
{
    const CaptionLayout lay = caption_layout(r);
    const Rect area = caption_area();
    const Vec2 isz = icon ? (icon_size.x > 0 ? icon_size : icon->size()) : Vec2{};
    const float gap = (icon && lay.text_rect.w > 0) ? icon_gap : 0;
    // Held buttons sink with their pressed look, so a press shows even without a pressed picture.
    const float sink = look() == ButtonLook::Pressed ? 2.f : 0.f;
    if (icon) {
        Transform2D at =
            xf * Transform2D::make({lay.text_rect.x - gap - isz.x, area.y + (area.h - isz.y) / 2 + sink}, 0, {1, 1});
        r.draw_texture(*icon, at, opacity, disabled ? Color{160, 160, 160, 255} : Color{}, false, nullptr, isz);
    }
    if (lay.text_rect.w > 0) {
        Transform2D at = xf * Transform2D::make({lay.text_rect.x, lay.text_rect.y + sink}, 0, {1, 1});
        const ButtonLook l = look();
        const Color c = l == ButtonLook::Disabled ? font_color_disabled
            : l == ButtonLook::Selected           ? font_color_selected
                                                  : font_color;
        r.text(at, lay.fitted->text, lay.fitted->font_size, c, opacity, Align::Left, bold);
    }
}

void Button::draw(Renderer& r, const Transform2D& xf, float opacity) const
{
    draw_frame(r, xf, opacity);
    draw_caption(r, xf, opacity);
}

}  // namespace engine
