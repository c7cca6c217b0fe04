// The one message box of the game: a panel with a text and a close button, shown above every
// screen for errors, notices and confirmations. Screens can wait for `msg_closed`.
#pragma once

#include "engine/Node.hpp"

#include <string>

namespace engine {
class Button;
class Control;
class ColorRect;
struct InputEvent;
class Label;
class NinePatch;
}  // namespace engine
class Game;
class element_btn_icon;

class UniversalErrorMsg : public engine::Node {
public:
    explicit UniversalErrorMsg(Game& game);

    // A message key is shown in the current language; any other text as it was given.
    void show_msg(const std::string& txt = "No error msg");
    void close();
    bool is_shown() const { return m_panel->visible; }
    const std::string& text() const;

    engine::Signal<> msg_closed;
    element_btn_icon* close_icon() const { return m_icon; }
    engine::Button* close_button() const { return m_close; }

    void input(engine::InputEvent& event) override;

private:
    Game& m_game;
    engine::Node* m_panel;
    engine::Label* m_label;
    engine::Button* m_close;
    element_btn_icon* m_icon;
    engine::NodeRef<engine::Control> m_return_focus;
};
