/*
 * Draws pictures, rectangles, panels and text through the renderer. A label first fits its text to
 * its box and keeps the result, which both measuring and drawing read, so the two agree. Its
 * process step only advances the scroll clock; draw turns that clock into an offset when a single
 * line is too wide.
 */
#include "engine/Drawables.hpp"

#include "engine/ui/UiDraw.hpp"

#include <algorithm>
#include <cmath>

namespace engine {

void Sprite::draw(Renderer& r, const Transform2D& xf, float opacity) const
{
    if (!texture) return;
    r.draw_texture(*texture, xf, opacity, modulate, centered, has_region ? &region : nullptr, size, flip_h);
}

TextBox Label::text_box() const
{
    TextBox box;
    box.width = width;
    box.max_lines = width > 0 ? max_lines : 1;
    box.height = box.max_lines == 1 ? 0 : height;
    // A size of 24 may shrink to 16; for 15, two thirds would be 10, so the floor of 12 applies.
    box.min_font_size = min_font_size > 0 ? min_font_size : std::max(kMinReadableSize, font_size * 2 / 3);
    box.ellipsis = !(marquee && box.max_lines == 1);
    return box;
}

// The key must hold each field that text_box() reads, and the comparison must check it, or a
// change to that field would keep showing the old fit. The reference is to the cached member, so a
// later refit changes what it shows.
const FittedText& Label::fitted(Renderer& r) const
{
    // Compared field by field, so a label drawn unchanged copies nothing.
    const FitKey& k = m_fit_key;
    const bool same = m_fit_valid && k.text == text && k.font_size == font_size && k.max_lines == max_lines &&
        k.min_font_size == min_font_size && k.width == width && k.height == height && k.bold == bold &&
        k.marquee == marquee;
    if (!same) {
        m_fit = fit_text(r, text, font_size, bold, text_box());
        m_fit_key = FitKey{text, font_size, max_lines, min_font_size, width, height, bold, marquee};
        m_fit_valid = true;
    }
    return m_fit;
}

Rect Label::box_rect(Renderer& r) const
{
    if (width <= 0) return drawn_rect(r);
    if (height > 0 && max_lines != 1) return {0, 0, width, height};
    // 1000 lines stands in for a box without a bottom.
    const float lines = max_lines > 0 ? float(max_lines) : 1000.f;
    return {0, 0, width, lines * float(r.line_height(font_size, bold))};
}

Rect Label::drawn_rect(Renderer& r) const
{
    const FittedText& f = fitted(r);
    const float w = f.size.x, h = f.size.y;
    if (width <= 0) {
        float x = align == Align::Center ? -w / 2 : (align == Align::Right ? -w : 0);
        return {x, 0, w, h};
    }
    // A scrolling text shows only inside its box.
    if (f.overflows) return {0, 0, width, h};
    float x = align == Align::Center ? (width - w) / 2 : (align == Align::Right ? width - w : 0);
    float y = 0;
    // Centres shrunk text in the line height of the full font size: heights of 30 and 20 give y =
    // 5.
    if (max_lines == 1) y = (r.line_size({}, font_size, bold).y - r.line_size({}, f.font_size, bold).y) / 2;
    return {x, y, w, h};
}

void Label::process(double dt)
{
    if (!marquee) return;
    // New text starts again from the first rest instead of partway along.
    if (m_scroll_text != text) {
        m_scroll_text = text;
        m_scroll_time = 0;
    }
    m_scroll_time += dt;
}

float Label::scroll_offset(float overflow) const
{
    // A rest at each end, then the text glides along at a reading pace.
    constexpr float kRest = 1.2f, kSpeed = 45.f;
    const float travel = overflow / kSpeed;
    // An overflow of 90 takes 2 s to cross, so a cycle lasts 4.4 s. At 2.2 s the offset is 45; the
    // clamp holds 0 and 90 during the rests, then the phase wraps to the start.
    const float phase = float(std::fmod(m_scroll_time, double(2 * kRest + travel)));
    return std::clamp((phase - kRest) * kSpeed, 0.f, overflow);
}

void Label::draw(Renderer& r, const Transform2D& xf, float opacity) const
{
    const FittedText& f = fitted(r);
    // Cut after fitting, so the font size doesn't change while the text is being typed out.
    const std::string shown = visible_characters < 0 ? f.text : utf8_prefix(f.text, visible_characters);
    if (shown.empty()) return;
    auto put = [&](const Transform2D& at, Color c) {
        if (width <= 0) {
            r.text(at, shown, f.font_size, c, opacity, align, bold, 0);
            return;
        }
        const Rect d = drawn_rect(r);
        if (max_lines != 1) {
            r.text(at, shown, f.font_size, c, opacity, align, bold, width);
            return;
        }
        if (!f.overflows) {
            // d.x already includes the alignment, so the text is drawn from the left.
            r.text(at * Transform2D::make({d.x, d.y}, 0, {1, 1}), shown, f.font_size, c, opacity, Align::Left, bold, 0);
            return;
        }
        ClipState clip = push_clip(r, transformed_bounds(at, {0, d.y - 2, width, f.size.y + 4}));
        const float dx = -scroll_offset(f.size.x - width);
        r.text(at * Transform2D::make({dx, d.y}, 0, {1, 1}), shown, f.font_size, c, opacity, Align::Left, bold, 0);
        pop_clip(r, clip);
    };
    if (shadow.a) put(xf * Transform2D::make({2, 2}, 0, {1, 1}), shadow);
    put(xf, color);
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

// Stops at the lead byte of the next code point, so no character is split; a negative count
// returns the whole string.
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
