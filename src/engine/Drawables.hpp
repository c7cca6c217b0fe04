// The basic visible nodes: pictures, text, coloured rectangles and nine-slice panels.
#pragma once

#include "engine/Node.hpp"
#include "engine/Renderer.hpp"
#include "engine/TextFit.hpp"

#include <string>

namespace engine {

class Sprite : public Node {
public:
    explicit Sprite(std::string name = {}, TexturePtr tex = nullptr) : Node(std::move(name)), texture(std::move(tex)) {}
    TexturePtr texture;
    bool centered = true;
    bool flip_h = false;
    Color modulate{};
    Vec2 size;  // zero: the texture's size
    bool has_region = false;
    Rect region;

    Vec2 drawn_size() const { return size.x > 0 ? size : (texture ? texture->size() : Vec2{}); }
    void draw(Renderer& r, const Transform2D& xf, float opacity) const override;
};

class Label : public Node {
public:
    explicit Label(std::string name = {}, std::string text = {}, int font_size = 24)
        : Node(std::move(name)), text(std::move(text)), font_size(font_size)
    {}
    // The smallest size a text shrinks to by default, so it stays readable.
    static constexpr int kMinReadableSize = 12;

    std::string text;
    int font_size;
    Color color{};
    bool bold = false;
    Align align = Align::Left;
    // > 0: the width of the label's box; the text wraps and aligns inside it (on one line when
    // max_lines is 1). Without a box the text runs from the position, as wide as it is.
    float width = 0;
    // With a box: at most this many lines (0: as many as the text needs). A text that needs more
    // is shrunk down to min_font_size and then cut with an ellipsis.
    int max_lines = 0;
    // With a box of wrapped lines: > 0 bounds the box's height instead of a count of lines.
    float height = 0;
    // The floor of the shrinking; 0: two thirds of font_size, but never below kMinReadableSize.
    int min_font_size = 0;
    // One line in a box: a text too wide scrolls to and fro inside the box instead of being cut.
    bool marquee = false;
    // Characters shown (for typed-out text); negative shows all.
    int visible_characters = -1;
    Color shadow{0, 0, 0, 0};

    bool has_box() const { return width > 0; }
    // The box in local units (its height unbounded when the lines are), and where the drawn text lies.
    Rect box_rect(Renderer& r) const;
    Rect drawn_rect(Renderer& r) const;
    // The text as it is drawn (shrunk and cut to its box).
    const FittedText& fitted(Renderer& r) const;

    void process(double dt) override;
    void draw(Renderer& r, const Transform2D& xf, float opacity) const override;

private:
    TextBox text_box() const;
    float scroll_offset(float overflow) const;

    struct FitKey {
        std::string text;
        int font_size = 0, max_lines = 0, min_font_size = 0;
        float width = 0, height = 0;
        bool bold = false, marquee = false;
    };
    mutable FitKey m_fit_key;
    mutable FittedText m_fit;
    mutable bool m_fit_valid = false;
    std::string m_scroll_text;
    double m_scroll_time = 0;
};

class ColorRect : public Node {
public:
    explicit ColorRect(std::string name = {}, Vec2 size = {}, Color color = {})
        : Node(std::move(name)), size(size), color(color)
    {}
    Vec2 size;
    Color color;
    void draw(Renderer& r, const Transform2D& xf, float opacity) const override;
};

class NinePatch : public Node {
public:
    explicit NinePatch(std::string name = {}, TexturePtr tex = nullptr, Vec2 size = {}, int margin = 16)
        : Node(std::move(name)), texture(std::move(tex)), size(size), margin(margin)
    {}
    TexturePtr texture;
    Vec2 size;
    int margin;
    Color modulate{};
    // Drawn when there is no texture, so a missing picture still shows a panel.
    Color fallback{30, 30, 46, 230};
    void draw(Renderer& r, const Transform2D& xf, float opacity) const override;
};

// Cuts a UTF-8 string after `count` code points.
std::string utf8_prefix(const std::string& s, int count);
int utf8_length(const std::string& s);

}  // namespace engine
