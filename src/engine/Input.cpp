/*
 * Turns SDL keyboard, gamepad, mouse, touch and text events into engine input events, and keeps a
 * per-frame state for named actions. Data takes two separate steps: translate() appends events to
 * the caller's list and tracks which physical keys and buttons are down, while record() applies
 * action events to the state that the is_action_* queries read. Translating alone therefore
 * changes no query result. Each frame needs begin_frame() first, then recording, and consume()
 * only after the event it spends was recorded.
 */
#include "engine/Input.hpp"

#include <algorithm>

namespace engine {

Input::Input()
{
    for (const char* a : {"ui_accept", "ui_cancel", "ui_select", "ui_up", "ui_down", "ui_left", "ui_right"})
        add_action(a);
    bind_key("ui_accept", SDL_SCANCODE_RETURN);
    bind_key("ui_accept", SDL_SCANCODE_KP_ENTER);
    bind_key("ui_accept", SDL_SCANCODE_SPACE);
    bind_button("ui_accept", SDL_CONTROLLER_BUTTON_A);
    bind_key("ui_cancel", SDL_SCANCODE_ESCAPE);
    bind_key("ui_cancel", SDL_SCANCODE_BACKSPACE);
    bind_button("ui_cancel", SDL_CONTROLLER_BUTTON_B);
    bind_key("ui_select", SDL_SCANCODE_TAB);
    bind_button("ui_select", SDL_CONTROLLER_BUTTON_X);
    bind_key("ui_up", SDL_SCANCODE_UP);
    bind_button("ui_up", SDL_CONTROLLER_BUTTON_DPAD_UP);
    bind_key("ui_down", SDL_SCANCODE_DOWN);
    bind_button("ui_down", SDL_CONTROLLER_BUTTON_DPAD_DOWN);
    bind_key("ui_left", SDL_SCANCODE_LEFT);
    bind_button("ui_left", SDL_CONTROLLER_BUTTON_DPAD_LEFT);
    bind_key("ui_right", SDL_SCANCODE_RIGHT);
    bind_button("ui_right", SDL_CONTROLLER_BUTTON_DPAD_RIGHT);
}

Input::~Input()
{
    for (auto& [id, pad] : m_pads) SDL_GameControllerClose(pad);
}

// Indexing inserts an empty entry only when the name is missing, so adding an existing action
// keeps its bindings and its state.
void Input::add_action(const std::string& action)
{
    m_actions[action];
    m_state[action];
}

void Input::bind_key(const std::string& action, SDL_Scancode key) { m_actions[action].keys.push_back(key); }

void Input::bind_button(const std::string& action, SDL_GameControllerButton button)
{
    m_actions[action].buttons.push_back(button);
}

// The action itself stays known, with no keys or buttons, and an unknown name becomes known this
// way.
void Input::clear_bindings(const std::string& action) { m_actions[action] = {}; }

// An unknown action gives an empty list, the same as an action without keys.
std::vector<SDL_Scancode> Input::keys_of(const std::string& action) const
{
    auto it = m_actions.find(action);
    return it == m_actions.end() ? std::vector<SDL_Scancode>{} : it->second.keys;
}

void Input::set_keys(const std::string& action, std::vector<SDL_Scancode> keys)
{
    add_action(action);
    m_actions[action].keys = std::move(keys);
}

std::vector<std::string> Input::actions() const
{
    std::vector<std::string> out;
    // The map is ordered, so names come out sorted, not in the order they were added.
    for (const auto& [name, b] : m_actions) out.push_back(name);
    return out;
}

bool Input::is_action_pressed(const std::string& action) const
{
    auto it = m_state.find(action);
    return it != m_state.end() && it->second.pressed;
}

bool Input::is_action_just_pressed(const std::string& action) const
{
    auto it = m_state.find(action);
    // Old counts stay in the state after their frame has passed, so the count means something only
    // when its frame number is the current one.
    return it != m_state.end() && it->second.pressed_frame == m_frame && it->second.fresh_presses > 0;
}

bool Input::is_action_just_released(const std::string& action) const
{
    auto it = m_state.find(action);
    return it != m_state.end() && it->second.released_frame == m_frame && it->second.fresh_releases > 0;
}

// Gives 0 for an unknown action and for one that was never pressed.
double Input::action_press_time(const std::string& action) const
{
    auto it = m_state.find(action);
    return it == m_state.end() ? 0 : it->second.press_time;
}

// Moving the number on ends every "just pressed" and "just released" at once, without touching the
// states. Counting starts at 1, so the 0 in a new state never matches a frame.
void Input::begin_frame() { ++m_frame; }

void Input::record(const InputEvent& ev)
{
    if (ev.type != InputEvent::Type::Action) return;
    // Indexing creates the state if needed, so an injected event for an action that was never
    // added still takes effect.
    State& s = m_state[ev.action];
    if (ev.pressed) {
        // A second press without a release between is ignored and keeps the first press time.
        if (!s.pressed) {
            s.pressed = true;
            // The first press of a frame drops the count left from an earlier one. Press, release,
            // press within one frame gives 2 fresh presses, so consuming one still leaves the
            // action just pressed.
            if (s.pressed_frame != m_frame) s.fresh_presses = 0;
            s.pressed_frame = m_frame;
            ++s.fresh_presses;
            s.press_time = ev.time;
        }
    } else if (s.pressed) {
        s.pressed = false;
        if (s.released_frame != m_frame) s.fresh_releases = 0;
        s.released_frame = m_frame;
        ++s.fresh_releases;
    }
}

void Input::consume(const InputEvent& ev)
{
    if (ev.type != InputEvent::Type::Action || !ev.handled) return;
    auto it = m_state.find(ev.action);
    if (it == m_state.end()) return;
    State& s = it->second;
    // Only the fresh count goes down; `pressed` is untouched, so a handled press still reads as
    // held. An event recorded in an earlier frame has nothing left to spend.
    if (ev.pressed && s.pressed_frame == m_frame) s.fresh_presses = std::max(0, s.fresh_presses - 1);
    if (!ev.pressed && s.released_frame == m_frame) s.fresh_releases = std::max(0, s.fresh_releases - 1);
}

void Input::emit_actions_for_key(SDL_Scancode sc, bool pressed, double time, std::vector<InputEvent>& out)
{
    for (const auto& [name, b] : m_actions)
        for (SDL_Scancode k : b.keys)
            if (k == sc) {
                State& s = m_state[name];
                // An action held by two keys is released only when the last one goes up.
                s.holders = std::max(0, s.holders + (pressed ? 1 : -1));
                // With Return and Space both bound: Return down makes holders 1 and emits a press,
                // Space down makes 2, the first key up makes 1, and the last makes 0 and emits the
                // release.
                if (pressed && s.holders == 1) out.push_back(InputEvent::make_action(name, true, time));
                if (!pressed && s.holders == 0) out.push_back(InputEvent::make_action(name, false, time));
                // A key listed twice for one action counts as one holder; the outer loop goes on,
                // since other actions may use the same key.
                break;
            }
}

void Input::emit_actions_for_button(SDL_GameControllerButton btn, bool pressed, double time,
                                    std::vector<InputEvent>& out)
{
    for (const auto& [name, b] : m_actions)
        for (auto bb : b.buttons)
            if (bb == btn) {
                // The holder count is shared with the keys, so an action held by a key and a
                // button is released when both are up.
                State& s = m_state[name];
                s.holders = std::max(0, s.holders + (pressed ? 1 : -1));
                if (pressed && s.holders == 1) out.push_back(InputEvent::make_action(name, true, time));
                if (!pressed && s.holders == 0) out.push_back(InputEvent::make_action(name, false, time));
                break;
            }
}

void Input::translate(const SDL_Event& ev, double time, std::vector<InputEvent>& out)
{
    switch (ev.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
        bool down = ev.type == SDL_KEYDOWN;
        InputEvent k;
        k.type = InputEvent::Type::Key;
        k.pressed = down;
        k.echo = ev.key.repeat != 0;
        k.key = ev.key.keysym.sym;
        k.time = time;
        k.stroke = ++m_strokes;
        out.push_back(k);
        // A repeat yields its Key event but no action, as it would otherwise raise the holder
        // count again.
        if (ev.key.repeat) break;
        // Bindings match the physical key position, whereas the Key event above carries the
        // layout's key code.
        SDL_Scancode sc = ev.key.keysym.scancode;
        if (down == (m_keys_down.count(sc) != 0)) break;  // lost or doubled events
        if (down) m_keys_down.insert(sc);
        else m_keys_down.erase(sc);
        // The list may already hold earlier events, so only those appended from here on get this
        // key's stroke number.
        const std::size_t first_action = out.size();
        emit_actions_for_key(sc, down, time, out);
        for (std::size_t i = first_action; i < out.size(); ++i) out[i].stroke = k.stroke;
        break;
    }
    case SDL_TEXTINPUT: {
        InputEvent t;
        t.type = InputEvent::Type::Text;
        t.text = ev.text.text;
        t.time = time;
        out.push_back(t);
        break;
    }
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP: {
        // A mapping that gives one button two controls reports it twice in a row: only changes count,
        // or an action would be held by a press that is no longer there.
        const bool down = ev.type == SDL_CONTROLLERBUTTONDOWN;
        // The pad's id is part of the entry, so the same button held on two pads counts as two
        // holders.
        const std::pair<SDL_JoystickID, std::uint8_t> button{ev.cbutton.which, ev.cbutton.button};
        if (down == (m_buttons_down.count(button) != 0)) break;
        if (down) m_buttons_down.insert(button);
        else m_buttons_down.erase(button);
        emit_actions_for_button(SDL_GameControllerButton(ev.cbutton.button), down, time, out);
        break;
    }
    case SDL_CONTROLLERDEVICEADDED:
        // For an added device `which` is a device index, but for a removed one it is an instance
        // id; pads are stored by instance id so that removal and button events can find them.
        if (SDL_GameController* pad = SDL_GameControllerOpen(ev.cdevice.which))
            m_pads[SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(pad))] = pad;
        break;
    case SDL_CONTROLLERDEVICEREMOVED: {
        auto it = m_pads.find(ev.cdevice.which);
        if (it != m_pads.end()) {
            SDL_GameControllerClose(it->second);
            m_pads.erase(it);
        }
        // An unplugged pad sends no releases: what it held is let go here.
        for (auto b = m_buttons_down.begin(); b != m_buttons_down.end();) {
            if (b->first != ev.cdevice.which) {
                ++b;
                continue;
            }
            // Each held button gives up one holder, so an action also held by a key or another pad
            // stays pressed.
            emit_actions_for_button(SDL_GameControllerButton(b->second), false, time, out);
            b = m_buttons_down.erase(b);
        }
        break;
    }
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        // SDL can synthesize mouse events from touches; those are skipped because the finger
        // events below already report them.
        if (ev.button.which == SDL_TOUCH_MOUSEID || ev.button.button != SDL_BUTTON_LEFT) break;
        m_mouse_down = ev.type == SDL_MOUSEBUTTONDOWN;
        out.push_back(InputEvent::make_touch(m_mouse_down ? InputEvent::Type::TouchDown : InputEvent::Type::TouchUp,
                                             window_to_stage ? window_to_stage({float(ev.button.x), float(ev.button.y)})
                                                             : Vec2{float(ev.button.x), float(ev.button.y)},
                                             time, 0));
        break;
    case SDL_MOUSEMOTION: {
        // Motion counts only as a drag, while the left button is down.
        if (ev.motion.which == SDL_TOUCH_MOUSEID || !m_mouse_down) break;
        Vec2 p = window_to_stage ? window_to_stage({float(ev.motion.x), float(ev.motion.y)})
                                 : Vec2{float(ev.motion.x), float(ev.motion.y)};
        InputEvent m = InputEvent::make_touch(InputEvent::Type::TouchMove, p, time, 0);
        m.relative = {float(ev.motion.xrel), float(ev.motion.yrel)};
        out.push_back(m);
        break;
    }
    case SDL_FINGERDOWN:
    case SDL_FINGERUP:
    case SDL_FINGERMOTION: {
        Vec2 n{ev.tfinger.x, ev.tfinger.y};
        // Without a converter the normalized position is spread over 1280 by 720, so (0.5, 0.5)
        // becomes (640, 360).
        Vec2 p = touch_to_stage ? touch_to_stage(n) : Vec2{n.x * 1280.f, n.y * 720.f};
        auto type = ev.type == SDL_FINGERDOWN ? InputEvent::Type::TouchDown
            : ev.type == SDL_FINGERUP         ? InputEvent::Type::TouchUp
                                              : InputEvent::Type::TouchMove;
        // Adding 1 keeps 0 free for the mouse: finger id 0 becomes 1, and 1234 becomes 235.
        InputEvent t = InputEvent::make_touch(type, p, time, int(ev.tfinger.fingerId % 1000) + 1);
        if (touch_to_stage) {
            // Converting two opposite corners and subtracting cancels any offset and leaves the
            // scale. If they land on x = 100 and x = 1180, a dx of 0.1 is a move of 108. This
            // relies on the conversion being a plain scale and offset.
            Vec2 o = touch_to_stage({0, 0}), u = touch_to_stage({1, 1});
            t.relative = {ev.tfinger.dx * (u.x - o.x), ev.tfinger.dy * (u.y - o.y)};
        }
        out.push_back(t);
        break;
    }
    default: break;
    }
}

void Input::open_connected_gamepads()
{
    for (int i = 0; i < SDL_NumJoysticks(); ++i) {
        if (!SDL_IsGameController(i)) continue;
        SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(i);
        // A pad that is already open is left alone, so this may be called repeatedly.
        if (m_pads.count(id)) continue;
        if (SDL_GameController* pad = SDL_GameControllerOpen(i)) m_pads[id] = pad;
    }
}

void Input::reopen_pads()
{
    for (auto& [id, pad] : m_pads) SDL_GameControllerClose(pad);
    // The map has to be emptied before reopening, or every pad would be taken as still open and
    // skipped, leaving closed handles behind.
    m_pads.clear();
    open_connected_gamepads();
}

int Input::add_controller_mapping(const std::string& line)
{
    // An empty line is answered as an error without asking SDL, and the open pads stay as they
    // are.
    if (line.empty()) return -1;
    int r = SDL_GameControllerAddMapping(line.c_str());
    // Joysticks that were not game controllers before may be now: reopen so it applies at once.
    if (r >= 0) reopen_pads();
    return r;
}

}  // namespace engine
