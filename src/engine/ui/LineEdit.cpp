/*
 * Edits one line of UTF-8 text, held as bytes with a byte caret, and draws it with a blinking
 * caret. Input enters through gui_input: typed characters come as Text events and go to
 * insert_text, while Key events go to handle_key, which edits, moves the caret or submits.
 * gui_input records the time stamp of a key event and whether it was used, and from_used_key
 * matches later actions against that record, so a key has to arrive before its actions. The
 * insert, delete and clear methods end in edited(), which tells listeners; set_text does not.
 */
#include "engine/ui/LineEdit.hpp"

#include "engine/Input.hpp"
#include "engine/ui/UiDraw.hpp"
#include "engine/ui/Utf8.hpp"

#include <SDL.h>

#include <algorithm>
#include <cmath>

namespace engine {
namespace {

// Keys whose text arrives as a Text event: printable characters and the keypad.
bool is_typing_key(SDL_Keycode key)
{
    // Keypad codes carry SDLK_SCANCODE_MASK, so the test below would reject them. The range also
    // spans SDLK_KP_ENTER, which uses_key and handle_key match in their switches before asking
    // here.
    if (key >= SDLK_KP_DIVIDE && key <= SDLK_KP_PERIOD) return true;
    // Keys without a character carry the mask, and codes under 0x20 are control keys: 'a' (97)
    // passes, Tab (9) and Escape (27) do not. 0x7F is Delete.
    return (key & SDLK_SCANCODE_MASK) == 0 && key >= 0x20 && key != 0x7F;
}

// Has to name the same keys as handle_key: claims_event answers from this list, while gui_input
// acts on what handle_key returns.
bool uses_key(SDL_Keycode key)
{
    switch (key) {
    case SDLK_BACKSPACE:
    case SDLK_DELETE:
    case SDLK_LEFT:
    case SDLK_RIGHT:
    case SDLK_HOME:
    case SDLK_END:
    case SDLK_RETURN:
    case SDLK_KP_ENTER: return true;
    default: return is_typing_key(key);
    }
}

// Actions that keep their meaning while typing (submit, leave, move to the next field).
bool passes_while_typing(const std::string& action)
{
    return action == "ui_accept" || action == "ui_cancel" || action == "ui_up" || action == "ui_down";
}

}  // namespace

LineEdit::LineEdit(std::string name, Vec2 size_) : Control(std::move(name), size_) { focusable = true; }

// A max_length of 20 gives 20; 0, -1 and 10000 all give 4096.
int LineEdit::limit() const { return max_length > 0 ? std::min(max_length, kHardMaxLength) : kHardMaxLength; }

void LineEdit::set_text(std::string_view text)
{
    m_text = utf8_clean(text, std::size_t(limit()));
    m_caret = m_text.size();
    m_blink = 0;
}

// Callers run this as their last step, and the emit is last here, so no member is touched after
// listeners have run.
void LineEdit::edited()
{
    m_blink = 0;
    text_changed.emit(m_text);
}

void LineEdit::insert_text(std::string_view text)
{
    // Counted in code points, not bytes: with a limit of 10, "héllo" takes 6 bytes but leaves room
    // for 5. The room can be negative when max_length was lowered after the text went in; the text
    // then stays and nothing is added.
    int room = limit() - utf8_count(m_text, m_text.size());
    if (room <= 0) return;
    std::string clean = utf8_clean(text, std::size_t(room));
    if (clean.empty()) return;
    m_text.insert(m_caret, clean);
    m_caret += clean.size();
    edited();
}

void LineEdit::delete_backward()
{
    if (m_caret == 0) return;
    // Steps back a whole code point, so a multi-byte character is never split: in "aé" with the
    // caret at byte 3, from is 1 and two bytes go.
    std::size_t from = utf8_prev(m_text, m_caret);
    m_text.erase(from, m_caret - from);
    m_caret = from;
    edited();
}

void LineEdit::delete_forward()
{
    // The caret keeps its offset here, since the text after the erased code point moves up to it.
    if (m_caret >= m_text.size()) return;
    std::size_t to = utf8_next(m_text, m_caret);
    m_text.erase(m_caret, to - m_caret);
    edited();
}

void LineEdit::clear()
{
    if (m_text.empty()) return;
    m_text.clear();
    m_caret = 0;
    edited();
}

int LineEdit::caret() const { return utf8_count(m_text, m_caret); }

void LineEdit::set_caret(int code_points)
{
    // Turns a count of code points into a byte offset: in "aé", 2 becomes byte 3. Negative counts
    // go to the start.
    m_caret = utf8_offset(m_text, std::max(0, code_points));
    m_blink = 0;
}

void LineEdit::move_caret_left()
{
    m_caret = utf8_prev(m_text, m_caret);
    m_blink = 0;
}

void LineEdit::move_caret_right()
{
    m_caret = utf8_next(m_text, m_caret);
    m_blink = 0;
}

// m_text_input pairs the start with the stop, so being told of the same focus state twice does
// nothing the second time. It is kept without video too, which lets text_input_requested() answer
// there.
void LineEdit::focus_changed(bool focused)
{
    m_blink = 0;
    // Without a video system (tests, tools) there is no text input to start or stop.
    if (focused && !m_text_input) {
        m_text_input = true;
        if (SDL_WasInit(SDL_INIT_VIDEO)) SDL_StartTextInput();
    } else if (!focused && m_text_input) {
        m_text_input = false;
        if (SDL_WasInit(SDL_INIT_VIDEO)) SDL_StopTextInput();
    }
}

// Returns whether the key belongs to the entry, not whether anything changed. Releases count, and
// so does Backspace at the start of the text, so their actions stay here as well. Printable keys
// return true without inserting, because their characters follow as Text events.
bool LineEdit::handle_key(const InputEvent& ev)
{
    const bool down = ev.pressed;
    switch (ev.key) {
    case SDLK_BACKSPACE:
        if (down) delete_backward();
        return true;
    case SDLK_DELETE:
        if (down) delete_forward();
        return true;
    case SDLK_LEFT:
        if (down) move_caret_left();
        return true;
    case SDLK_RIGHT:
        if (down) move_caret_right();
        return true;
    case SDLK_HOME:
        if (down) set_caret(0);
        return true;
    case SDLK_END:
        if (down) m_caret = m_text.size();
        return true;
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
        // Key repeats are left out, so holding Enter submits once.
        if (down && !ev.echo) text_submitted.emit(m_text);
        return true;
    default: return is_typing_key(ev.key);
    }
}

// Forgets the finger, so its later TouchUp is ignored and does not take the focus.
void LineEdit::cancel_press() { m_touch_finger = -1; }

bool LineEdit::from_used_key(const InputEvent& ev) const { return m_last_key_used && ev.time == m_last_key_time; }

// Mirrors the second half of gui_input, and the two have to change together. The "ui_accept"
// raised by Space is claimed, but the same action from a gamepad is not, as it has no used key
// behind it.
bool LineEdit::claims_event(const InputEvent& ev) const
{
    if (!has_focus() || !is_interactive()) return false;
    switch (ev.type) {
    case InputEvent::Type::Text: return true;
    case InputEvent::Type::Key: return uses_key(ev.key);
    case InputEvent::Type::Action: return !passes_while_typing(ev.action) || from_used_key(ev);
    default: return false;
    }
}

void LineEdit::gui_input(InputEvent& ev)
{
    switch (ev.type) {
    case InputEvent::Type::TouchDown:
        if (m_touch_finger >= 0 || !is_visible_in_tree() || !has_point(ev.pos)) return;
        ev.handled = true;
        notify_touch_to_ancestors(ev);
        // A disabled entry still takes the touch but does not remember the finger, so the release
        // cannot give it the focus.
        if (!disabled) m_touch_finger = ev.finger;
        return;
    case InputEvent::Type::TouchUp: {
        if (ev.finger != m_touch_finger || m_touch_finger < 0) return;
        m_touch_finger = -1;
        ev.handled = true;
        // Ancestors run their own code during the notification, so the entry is checked for being
        // alive before its members are read. The caret jumps to the end only when the tap brings
        // the focus; tapping a focused entry leaves it in place.
        NodeRef<LineEdit> self(this);
        notify_touch_to_ancestors(ev);
        // The focus comes with the release, so a drag of a list that began here does not take it.
        if (self.get() && has_point(ev.pos) && !has_focus() && grab_focus()) m_caret = m_text.size();
        return;
    }
    default: break;
    }
    if (!has_focus() || !is_interactive()) return;
    switch (ev.type) {
    case InputEvent::Type::Text:
        m_last_key_used = false;
        insert_text(ev.text);
        ev.handled = true;
        return;
    case InputEvent::Type::Key: {
        NodeRef<LineEdit> self(this);
        bool used = handle_key(ev);  // may submit, and a listener may free the entry
        if (!self.get()) return;
        // Recorded for unused keys too: the Up key clears m_last_key_used, so its "ui_up" is let
        // through to move the focus.
        m_last_key_time = ev.time;
        m_last_key_used = used;
        if (used) ev.handled = true;
        return;
    }
    case InputEvent::Type::Action: {
        // The actions of a key used here (Backspace's "ui_cancel", Space's "ui_accept", a letter's
        // lane) come right after its key event with the same time stamp.
        bool own_key = from_used_key(ev);
        if (passes_while_typing(ev.action) && !own_key) return;
        ev.handled = true;
        // The key already did its work in handle_key. Acting on the "ui_left" of the Left key as
        // well would move the caret twice.
        if (own_key || !ev.pressed) return;
        // A gamepad's d-pad has no key event: its left/right move the caret.
        if (ev.action == "ui_left") move_caret_left();
        else if (ev.action == "ui_right") move_caret_right();
        return;
    }
    default: return;
    }
}

void LineEdit::process(double dt)
{
    Control::process(dt);
    m_blink += dt;
}

void LineEdit::draw(Renderer& r, const Transform2D& xf, float opacity) const
{
    const bool focused = has_focus() && !disabled;
    const float fade = disabled ? 0.5f : 1.f;
    const Rect rc = local_rect();
    const TexturePtr& tex = focused && texture_focus ? texture_focus : texture_normal;
    if (tex) {
        r.draw_nine_slice(*tex, xf, rc, nine_slice_margin, opacity * fade);
    } else {
        fill_round_rect(r, xf, rc, corner_radius, background_color, opacity * fade);
        outline_round_rect(r, xf, rc, corner_radius, focused ? color_focus : border_color, focused ? 3.f : 2.f,
                           opacity * fade);
    }
    const Rect inner{padding, 0, std::max(0.f, size.x - 2 * padding), size.y};
    const bool empty = m_text.empty();
    const std::string& shown = empty ? placeholder : m_text;
    Vec2 tsz = shown.empty() ? Vec2{0, float(font_size)} : r.measure_text(shown, font_size);
    // Measures just the text before the caret. With the placeholder shown the caret stays at 0.
    float caret_x = empty ? 0 : r.measure_text(m_text.substr(0, m_caret), font_size).x;
    // The text slides left only as far as needed to keep the caret in view.
    float shift = std::max(0.f, caret_x - inner.w);
    ClipState clip = push_clip(r, transformed_bounds(xf, inner));
    if (!shown.empty()) {
        Transform2D at = xf * Transform2D::make({inner.x - shift, (size.y - tsz.y) / 2}, 0, {1, 1});
        r.text(at, shown, font_size, empty ? placeholder_color : font_color, opacity * fade);
    }
    pop_clip(r, clip);
    // Shown for the first 0.55 of each second. Edits and caret moves that set m_blink to 0
    // therefore show it at once. It is drawn after pop_clip, so the clip of inner does not cut it
    // at the edge.
    if (focused && std::fmod(m_blink, 1.0) < 0.55) {
        // With size.x 360 and padding 12, inner is 336 wide. A caret_x of 400 gives a shift of 64
        // and x = 12 + 400 - 64 = 348, the right edge of inner.
        float x = inner.x + caret_x - shift;
        float h = std::max(tsz.y, float(font_size));
        r.line(xf.apply({x, (size.y - h) / 2}), xf.apply({x, (size.y + h) / 2}), 2, caret_color, opacity);
    }
}

}  // namespace engine
