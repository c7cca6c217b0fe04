// The game's button looks (normal, pressed, disabled, focus), shared by the screens.
#pragma once

#include "engine/Renderer.hpp"
#include "engine/ui/Button.hpp"

inline engine::Button* apply_button_looks(engine::Renderer& r, engine::Button* b)
{
    b->texture_normal = r.texture("assets/ui/button_normal.png");
    b->texture_pressed = r.texture("assets/ui/button_pressed.png");
    b->texture_disabled = r.texture("assets/ui/button_disabled.png");
    b->texture_focus = r.texture("assets/ui/button_focus.png");
    return b;
}
