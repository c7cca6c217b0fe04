// The basic visible nodes: pictures, text, coloured rectangles and nine-slice panels.
#pragma once

#include "engine/Node.hpp"
#include "engine/Renderer.hpp"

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
    std::string text;
    int font_size;
    Color color{};
    bool bold = false;
    Align align = Align::Left;
    float width = 0;  // > 0: wrap and align inside this width
    // Characters shown (for typed-out text); negative shows all.
    int visible_characters = -1;
    Color shadow{0, 0, 0, 0};

    void draw(Renderer& r, const Transform2D& xf, float opacity) const override;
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
