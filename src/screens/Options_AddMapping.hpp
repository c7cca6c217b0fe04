// The gamepad mapping screen: the player types a mapping line (SDL's game controller format) for
// a gamepad the game does not know; applying it hands it to the gamepad layer at once and keeps
// it in the settings, so it is applied again at every start.
#pragma once

#include "screens/Screen.hpp"

namespace engine {
class Button;
class LineEdit;
}  // namespace engine

class Options_AddMapping : public Screen {
public:
    explicit Options_AddMapping(Game& game);

    void ready() override;
    void apply();
    void go_back();

    engine::LineEdit* field() const { return m_field; }
    engine::Button* apply_button() const { return m_apply; }

private:
    engine::LineEdit* m_field = nullptr;
    engine::Button* m_apply = nullptr;
    bool m_leaving = false;
};
