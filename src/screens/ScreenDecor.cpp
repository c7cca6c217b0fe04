#include "screens/ScreenDecor.hpp"

#include "engine/Input.hpp"
#include "engine/Renderer.hpp"
#include "engine/ui/Control.hpp"

using namespace engine;

void ModalShade::input(InputEvent& ev)
{
    if (!is_visible_in_tree()) return;
    if (ev.type == InputEvent::Type::TouchDown || ev.type == InputEvent::Type::TouchUp ||
        ev.type == InputEvent::Type::TouchMove)
        ev.handled = true;
}

ColorRect* add_backdrop(Node& parent, Renderer& r, Color shade)
{
    auto* bg = parent.add<Sprite>("Background", r.texture("assets/stage_bg.jpg"));
    bg->centered = false;
    bg->size = {1280, 720};
    return parent.add<ColorRect>("Shade", Vec2{1280, 720}, shade);
}

ModalPanel add_modal_panel(Node& parent, Renderer& r, const std::string& name, Vec2 size, Vec2 position)
{
    auto* root = parent.add<Node>(name);
    root->add_to_group(Control::kFocusScopeGroup);
    root->add<ModalShade>("Shade", Vec2{1280, 720}, Color{4, 4, 12, 200});
    auto* panel = root->add<NinePatch>("Panel", r.texture("assets/ui/panel.png"), size, 24);
    panel->position = position;
    return {root, panel};
}
