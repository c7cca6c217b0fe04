// Fitting a text into a box: a text too big for it is first drawn smaller, down to a floor that
// keeps it readable, and then cut with an ellipsis, so it never runs over what lies beside it.
#pragma once

#include "engine/Math.hpp"

#include <string>

namespace engine {

class Renderer;

// The ellipsis that ends a cut text.
inline constexpr const char* kEllipsis = "\xE2\x80\xA6";

struct TextBox {
    float width = 0;        // > 0: the width the text must keep within; 0: no limit
    int max_lines = 1;      // 1: one line; > 1: wrapped within `width` on at most this many lines; 0: any number
    float height = 0;       // > 0 with wrapped lines: the height the wrapped block must keep within
    int min_font_size = 0;  // the floor of the shrinking; 0 or above the size: never shrunk
    bool ellipsis = true;   // cut what still does not fit at the floor (false: leave it whole, for a marquee)
};

struct FittedText {
    std::string text;  // the text as drawn: whole, or cut and ended with the ellipsis
    int font_size = 0;
    Vec2 size;  // of the drawn text (its wrapped block when it wraps)
    bool cut = false;
    bool overflows = false;  // still wider than the box (only when `ellipsis` is off)
};

// The largest size from `font_size` down to the box's floor at which `text` fits, cut at the floor
// when it must be. A box with no width takes the text as it is.
FittedText fit_text(Renderer& r, const std::string& text, int font_size, bool bold, const TextBox& box);

}  // namespace engine
