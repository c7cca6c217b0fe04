// The title bar of a screen with its back button; the cancel action presses back anywhere on the
// screen. The host decides what back means, or connects the default (the main screen).
#pragma once

#include "engine/Node.hpp"

#include <string>

namespace engine {
class Button;
class Label;
}  // namespace engine
class Game;

class element_ScreenTitle : public engine::Node {
public:
    explicit element_ScreenTitle(Game& game, std::string title = "No title");

    std::string title;
    engine::Signal<> back;

    // Changes the title shown now (a message key is translated).
    void set_title(const std::string& t);
    // Back changes to the main screen.
    void connect_default_back();
    void press_back();
    engine::Button* back_button() const { return m_back; }
    const std::string& shown_title() const;

    void ready() override;

private:
    Game& m_game;
    engine::Label* m_label;
    engine::Button* m_back;
};
