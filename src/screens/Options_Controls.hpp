// The controls screen: the controls layout, which decides how every button icon is drawn, a
// picture of the keyboard or gamepad bindings, the keyboard keys of the lanes and the pause (press
// a slot, then a key), and the way to the gamepad mapping screen.
#pragma once

#include "screens/Screen.hpp"
#include "scripts/KeyBindings.hpp"

#include <map>
#include <string>
#include <vector>

namespace engine {
class Button;
class ColorRect;
class Label;
class Node;
}  // namespace engine
class element_ScreenTitle;

class Options_Controls : public Screen {
public:
    explicit Options_Controls(Game& game);

    void ready() override;

    // "play", "xbox", "key" or "hidden": stores it, refreshes the message box's icon, reloads.
    void choose_layout(const std::string& layout);
    // Waits for the key of a slot ("n1" to "n6", "pause"); the next key pressed is taken.
    void start_binding(const std::string& slot);
    void cancel_binding();
    // Gives the slot the key (swapping with a slot that had it); false for a reserved key.
    bool bind_key(const std::string& slot, SDL_Scancode key);
    void reset_keys();
    void open_mapping();
    void go_back();

    // Read by tests.
    engine::Button* layout_button(const std::string& layout) const;
    engine::Button* key_button(const std::string& slot) const;
    engine::Button* reset_button() const { return m_reset; }
    engine::Button* mapping_button() const { return m_mapping; }
    bool keyboard_picture_shown() const;
    bool gamepad_picture_shown() const;
    const std::string& waiting_for() const { return m_waiting; }
    const std::string& hint_text() const;
    const std::string& layout() const { return m_layout; }

    static const std::vector<std::string>& layouts();

private:
    void build_layout();
    void build_keyboard_picture(engine::Node* parent);
    void build_gamepad_picture(engine::Node* parent);
    void show_keys();
    void catch_key(engine::InputEvent& event);

    std::string m_layout;
    std::string m_waiting;
    bool m_leaving = false;
    key_bindings::Keys m_keys{};
    element_ScreenTitle* m_title = nullptr;
    std::map<std::string, engine::Button*> m_layout_buttons;
    std::map<std::string, engine::Button*> m_key_buttons;
    // The key caps of the keyboard picture by key, with the label naming the slot on each.
    std::map<SDL_Scancode, std::pair<engine::ColorRect*, engine::Label*>> m_caps;
    engine::Node* m_keyboard = nullptr;
    engine::Node* m_gamepad = nullptr;
    engine::Label* m_hint = nullptr;
    engine::Label* m_hidden_note = nullptr;
    engine::Button* m_reset = nullptr;
    engine::Button* m_mapping = nullptr;
};
