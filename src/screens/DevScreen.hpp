// The development screen: opens the screens built so far and tries the message box, a change of
// screen, the button icons of each controls layout and every sound cue.
#pragma once

#include "screens/Screen.hpp"

namespace engine {
class Button;
}

class DevScreen : public Screen {
public:
    explicit DevScreen(Game& game);
    void ready() override;

private:
    engine::Button* make_button(engine::Node* parent, const std::string& name, const std::string& text,
                                engine::Vec2 pos, engine::Vec2 size);
    engine::Button* m_first = nullptr;
};

// Every button icon for the layout in the settings, with buttons to switch layout.
class DevIcons : public Screen {
public:
    explicit DevIcons(Game& game);
    void ready() override;

private:
    engine::Button* m_focus = nullptr;
};
