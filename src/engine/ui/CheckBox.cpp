/*
 * Draws a toggle button as a square box with a tick and its caption to the right, leaving input,
 * toggling and signals to Button. The square follows from the control's size, and the caption area
 * starts where the square ends.
 */
#include "engine/ui/CheckBox.hpp"

#include "engine/ui/UiDraw.hpp"

#include <algorithm>

namespace engine {

CheckBox::CheckBox(std::string name, std::string text_, Vec2 size_) : Button(std::move(name), std::move(text_), size_)
{
    toggle_mode = true;
    // Keeps look from returning Selected, so a ticked box keeps the normal panel and font colour.
    toggle_shows_selected = false;
}

Rect CheckBox::box_rect() const
{
    // At the default 260 x 48 the side is 33.6 and the top 7.2; the caption then starts at 4 +
    // 33.6 + 12 = 49.6.
    float side = std::min(size.y * 0.7f, size.x);
    return {4, (size.y - side) / 2, side, side};
}

Rect CheckBox::caption_area() const
{
    const Rect box = box_rect();
    const float text_x = box.x + box.w + 12;
    return {text_x, 0, std::max(0.f, size.x - text_x - 4), size.y};
}

void CheckBox::draw(Renderer& r, const Transform2D& xf, float opacity) const
{
    if (draw_panel) draw_frame(r, xf, opacity);
    const Rect box = box_rect();
    const float fade = disabled ? 0.5f : 1.f;
    const TexturePtr& tex = is_checked() ? texture_checked : texture_unchecked;
    if (tex) {
        r.draw_texture(*tex, xf * Transform2D::make({box.x, box.y}, 0, {1, 1}), opacity * fade, {}, false, nullptr,
                       {box.w, box.h});
    } else {
        fill_round_rect(r, xf, box, box.w * 0.18f, box_color, opacity * fade);
        outline_round_rect(r, xf, box, box.w * 0.18f, box_border, 2, opacity * fade);
        if (is_checked()) {
            // The tick: a short stroke down-right, then a long one up-right.
            Vec2 a = xf.apply({box.x + box.w * 0.22f, box.y + box.h * 0.52f});
            Vec2 b = xf.apply({box.x + box.w * 0.42f, box.y + box.h * 0.74f});
            Vec2 c = xf.apply({box.x + box.w * 0.80f, box.y + box.h * 0.28f});
            // The points are already transformed by xf, so the thickness has to be scaled by hand.
            float t = std::max(2.f, box.w * 0.12f) * xf.scale().x;
            r.line(a, b, t, tick_color, opacity * fade);
            r.line(b, c, t, tick_color, opacity * fade);
        }
    }
    // With the panel on, draw_frame has already drawn the focus ring.
    if (has_focus() && !disabled && !draw_panel)
        outline_round_rect(r, xf, {box.x - 3, box.y - 3, box.w + 6, box.h + 6}, box.w * 0.22f, color_focus, 3, opacity);
    draw_caption(r, xf, opacity);
}

}  // namespace engine
