#include "screens/ScreenDecor.hpp"

#include "engine/Input.hpp"
#include "engine/Renderer.hpp"

using namespace engine;

void ModalShade::input(InputEvent& ev)
{
    if (!is_visible_in_tree()) return;
    if (ev.type == InputEvent::Type::TouchDown || ev.type == InputEvent::Type::TouchUp || ev.type == InputEvent::Type::TouchMove)
        ev.handled = true;
}

ColorRect* add_backdrop(Node& parent, Renderer& r, Color shade)
{
    auto* bg = parent.add<Sprite>("Background", r.texture("assets/stage_bg.jpg"));
    bg->centered = false;
    bg->size = {1280, 720};
    return parent.add<ColorRect>("Shade", Vec2{1280, 720}, shade);
}
