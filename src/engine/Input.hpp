// Input actions bound to keys and gamepad buttons, touch and drag (the mouse stands in for a
// finger), typed text. Every event keeps the time it happened, on the app clock.
#pragma once

#include "engine/Math.hpp"

#include <SDL.h>

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace engine {

struct InputEvent {
    enum class Type { Action, Key, Text, TouchDown, TouchUp, TouchMove };
    Type type = Type::Action;
    std::string action;  // Action: the action's name
    bool pressed = false;
    bool echo = false;    // Key: a repeat of a held key
    double time = 0;      // app clock, seconds
    SDL_Keycode key = 0;  // Key
    std::string text;     // Text: UTF-8
    Vec2 pos;             // Touch*: stage coordinates
    Vec2 relative;        // TouchMove: movement since the last event
    int finger = 0;       // Touch*: 0 for the mouse
    // Key, and the actions that key made: one number per key going down or up (0: not from a key).
    // The actions come right after their key event, and a key that was taken takes them with it.
    std::uint64_t stroke = 0;
    bool handled = false;

    bool is_action(std::string_view name) const { return type == Type::Action && action == name; }
    bool is_action_pressed(std::string_view name) const { return is_action(name) && pressed; }
    bool is_action_released(std::string_view name) const { return is_action(name) && !pressed; }

    static InputEvent make_action(std::string name, bool pressed, double time)
    {
        InputEvent e;
        e.type = Type::Action;
        e.action = std::move(name);
        e.pressed = pressed;
        e.time = time;
        return e;
    }
    static InputEvent make_touch(Type type, Vec2 pos, double time, int finger = 0)
    {
        InputEvent e;
        e.type = type;
        e.pos = pos;
        e.time = time;
        e.finger = finger;
        e.pressed = type == Type::TouchDown;
        return e;
    }
};

class Input {
public:
    Input();
    ~Input();

    // Bindings. An action may have many keys and buttons; a key may serve many actions.
    void add_action(const std::string& action);
    void bind_key(const std::string& action, SDL_Scancode key);
    void bind_button(const std::string& action, SDL_GameControllerButton button);
    void clear_bindings(const std::string& action);
    // The keys of an action, in the order they were bound.
    std::vector<SDL_Scancode> keys_of(const std::string& action) const;
    // Gives the action exactly these keys; its gamepad buttons stay.
    void set_keys(const std::string& action, std::vector<SDL_Scancode> keys);
    bool has_action(const std::string& action) const { return m_actions.count(action) != 0; }
    std::vector<std::string> actions() const;

    // Action state for the current frame.
    bool is_action_pressed(const std::string& action) const;
    bool is_action_just_pressed(const std::string& action) const;
    bool is_action_just_released(const std::string& action) const;
    // Press time of an action held now, or of its last press.
    double action_press_time(const std::string& action) const;

    // Called once per frame before the events of the frame are gathered.
    void begin_frame();
    // Translates one SDL event into input events (possibly none) stamped with `time`.
    void translate(const SDL_Event& ev, double time, std::vector<InputEvent>& out);
    // Records an event's effect on the action state (SDL-made and injected events alike).
    void record(const InputEvent& ev);
    // A press or release that a control or an overlay handled is spent: it no longer counts as
    // just pressed or just released this frame, so nothing that polls acts on it a second time.
    void consume(const InputEvent& ev);

    // Converts window pixels (or normalized touch coordinates) to stage coordinates.
    std::function<Vec2(Vec2 window_px)> window_to_stage;
    std::function<Vec2(Vec2 normalized)> touch_to_stage;

    // Gamepads: opened when plugged, closed when unplugged.
    void open_connected_gamepads();
    int gamepad_count() const { return int(m_pads.size()); }
    // Adds an SDL game controller mapping line, replacing any mapping of the same controller and
    // taking effect at once for connected controllers. Returns SDL's answer (1 added, 0 updated, -1 error).
    int add_controller_mapping(const std::string& line);

private:
    struct Binding {
        std::vector<SDL_Scancode> keys;
        std::vector<SDL_GameControllerButton> buttons;
    };
    struct State {
        bool pressed = false;
        std::uint64_t pressed_frame = 0;
        std::uint64_t released_frame = 0;
        // Presses and releases of the current frame that no handler has spent.
        int fresh_presses = 0;
        int fresh_releases = 0;
        double press_time = 0;
        int holders = 0;  // keys and buttons holding it down
    };
    void emit_actions_for_key(SDL_Scancode sc, bool pressed, double time, std::vector<InputEvent>& out);
    void emit_actions_for_button(SDL_GameControllerButton b, bool pressed, double time, std::vector<InputEvent>& out);
    void reopen_pads();

    std::map<std::string, Binding> m_actions;
    std::map<std::string, State> m_state;
    std::set<SDL_Scancode> m_keys_down;
    std::set<std::pair<SDL_JoystickID, std::uint8_t>> m_buttons_down;  // per pad
    std::map<SDL_JoystickID, SDL_GameController*> m_pads;
    std::uint64_t m_frame = 1;
    std::uint64_t m_strokes = 0;
    bool m_mouse_down = false;
};

}  // namespace engine
