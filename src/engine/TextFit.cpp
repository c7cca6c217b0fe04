#include "engine/TextFit.hpp"

#include "engine/Renderer.hpp"
#include "engine/ui/Utf8.hpp"

#include <algorithm>

namespace engine {
namespace {

// Half a unit of slack, so a text measured exactly as wide as its box still counts as fitting.
constexpr float kSlack = 0.5f;

struct Measure {
    Renderer& r;
    bool bold;
    const TextBox& box;

    Vec2 size(const std::string& text, int font_size) const
    {
        if (box.max_lines == 1) return r.line_size(text, font_size, bold);
        return r.measure_text(text, font_size, bold, box.width);
    }
    bool fits(const std::string& text, int font_size, Vec2* out) const
    {
        Vec2 s = size(text, font_size);
        if (out) *out = s;
        if (box.max_lines == 1) return s.x <= box.width + kSlack;
        if (box.height > 0) return s.y <= box.height + kSlack;
        if (box.max_lines <= 0) return true;
        const float line = float(r.line_height(font_size, bold));
        // The last wrapped line may be a little shorter than a full line step.
        return s.y <= line * float(box.max_lines) + kSlack;
    }
};

// The text cut after `points` code points, trailing spaces dropped, with the ellipsis.
std::string cut_at(const std::string& text, int points)
{
    std::string head = text.substr(0, utf8_offset(text, points));
    while (!head.empty() && (head.back() == ' ' || head.back() == '\n')) head.pop_back();
    return head + kEllipsis;
}

}  // namespace

FittedText fit_text(Renderer& r, const std::string& text, int font_size, bool bold, const TextBox& box)
{
    FittedText out;
    out.text = text;
    out.font_size = font_size;
    const Measure m{r, bold, box};
    if (box.width <= 0 || text.empty()) {
        out.size = box.width > 0 ? m.size(text, font_size) : r.line_size(text, font_size, bold);
        return out;
    }
    const int floor = box.min_font_size > 0 ? std::min(box.min_font_size, font_size) : font_size;
    for (int size = font_size; size >= floor; --size) {
        if (m.fits(text, size, &out.size)) {
            out.font_size = size;
            return out;
        }
    }
    out.font_size = floor;
    if (!box.ellipsis) {
        out.size = m.size(text, floor);
        out.overflows = true;
        return out;
    }
    // The longest head of the text that fits with the ellipsis after it.
    int lo = 0, hi = utf8_count(text, text.size());
    while (lo < hi) {
        int mid = (lo + hi + 1) / 2;
        if (m.fits(cut_at(text, mid), floor, nullptr)) lo = mid;
        else hi = mid - 1;
    }
    out.text = cut_at(text, lo);
    out.size = m.size(out.text, floor);
    out.cut = true;
    return out;
}

}  // namespace engine
