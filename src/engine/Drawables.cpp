#include "engine/Drawables.hpp"

namespace engine {

void Sprite::draw(Renderer& r, const Transform2D& xf, float opacity) const
{
    if (!texture) return;
    r.draw_texture(*texture, xf, opacity, modulate, centered, has_region ? &region : nullptr, size, flip_h);
}

void Label::draw(Renderer& r, const Transform2D& xf, float opacity) const
{
    const std::string shown = visible_characters < 0 ? text : utf8_prefix(text, visible_characters);
    if (shown.empty()) return;
    if (shadow.a)
        r.text(xf * Transform2D::make({2, 2}, 0, {1, 1}), shown, font_size, shadow, opacity, align, bold, width);
    r.text(xf, shown, font_size, color, opacity, align, bold, width);
}

void ColorRect::draw(Renderer& r, const Transform2D& xf, float opacity) const
{
    r.fill_rect(xf, {0, 0, size.x, size.y}, color, opacity);
}

void NinePatch::draw(Renderer& r, const Transform2D& xf, float opacity) const
{
    if (texture) r.draw_nine_slice(*texture, xf, {0, 0, size.x, size.y}, margin, opacity, modulate);
    else r.fill_rect(xf, {0, 0, size.x, size.y}, fallback, opacity);
}

int utf8_length(const std::string& s)
{
    int n = 0;
    for (unsigned char c : s)
        if ((c & 0xC0) != 0x80) ++n;
    return n;
}

std::string utf8_prefix(const std::string& s, int count)
{
    int n = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) {
            if (n == count) return s.substr(0, i);
            ++n;
        }
    }
    return s;
}

}  // namespace engine
