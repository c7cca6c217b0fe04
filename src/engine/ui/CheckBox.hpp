// A toggle button drawn as a box with a tick and its text beside it.
#pragma once

#include "engine/ui/Button.hpp"

namespace engine {

class CheckBox : public Button {
public:
    explicit CheckBox(std::string name = {}, std::string text = {}, Vec2 size = {260, 48});

    // Pictures of the box; missing ones are drawn.
    TexturePtr texture_checked, texture_unchecked;
    Color box_color{34, 36, 52, 255};
    Color box_border{200, 204, 224, 255};
    Color tick_color{255, 214, 92, 255};
    // Draws the panel behind box and text too (off: only box and text).
    bool draw_panel = false;

    bool is_checked() const { return button_pressed(); }
    void set_checked(bool on) { set_button_pressed(on); }

    // The box's square, in local units.
    Rect box_rect() const;

    void draw(Renderer& r, const Transform2D& xf, float opacity) const override;

protected:
    Rect caption_area() const override;
    bool caption_centred() const override { return false; }
};

}  // namespace engine
