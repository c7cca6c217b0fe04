// The game's button looks (normal, pressed, selected, disabled), shared by the screens; the focus
// ring is the button's own.
#pragma once

#include "engine/Renderer.hpp"
#include "engine/ui/Button.hpp"

#include <string>

struct ButtonLooks {
    // The large looks of the buttons that lead to a mode or start something.
    bool big = false;
    // Off for the lone button of a screen, which shows no ring while it holds the focus.
    bool focus_frame = true;
};

inline engine::Button* apply_button_looks(engine::Renderer& r, engine::Button* b, ButtonLooks looks = {})
{
    const std::string base = looks.big ? "assets/ui/bigbutton_" : "assets/ui/button_";
    b->texture_normal = r.texture(base + "normal.png");
    b->texture_pressed = r.texture(base + "pressed.png");
    b->texture_selected = r.texture(base + "selected.png");
    b->texture_disabled = r.texture(base + "disabled.png");
    b->show_focus_ring = looks.focus_frame;
    // The pictures' rounded corners, so the ring follows them.
    b->corner_radius = looks.big ? 20.f : 14.f;
    return b;
}
