// Small value types of the 2D stage: vectors, colours, rectangles and affine transforms.
#pragma once

#include <cmath>
#include <cstdint>

namespace engine {

// Small float and byte types that are copied freely and share no state. A transform is built from
// position, angle and scale, chained with operator* from parent to child, and then applied to
// points, inverted, or taken apart again into origin, rotation and scale.
struct Vec2 {
    float x = 0, y = 0;
    constexpr Vec2() = default;
    constexpr Vec2(float x_, float y_) : x(x_), y(y_) {}
    constexpr Vec2 operator+(Vec2 o) const { return {x + o.x, y + o.y}; }
    constexpr Vec2 operator-(Vec2 o) const { return {x - o.x, y - o.y}; }
    constexpr Vec2 operator*(float s) const { return {x * s, y * s}; }
    constexpr Vec2 operator*(Vec2 o) const { return {x * o.x, y * o.y}; }
    constexpr Vec2 operator/(float s) const { return {x / s, y / s}; }
    constexpr Vec2& operator+=(Vec2 o)
    {
        x += o.x;
        y += o.y;
        return *this;
    }
    constexpr Vec2& operator-=(Vec2 o)
    {
        x -= o.x;
        y -= o.y;
        return *this;
    }
    constexpr bool operator==(const Vec2&) const = default;
    float length() const { return std::sqrt(x * x + y * y); }
    float distance_to(Vec2 o) const { return (*this - o).length(); }
    float angle() const { return std::atan2(y, x); }
    // The length test keeps a zero vector zero instead of dividing by zero; (3, 4) gives (0.6,
    // 0.8).
    Vec2 normalized() const
    {
        float l = length();
        return l > 0 ? Vec2{x / l, y / l} : Vec2{};
    }
    static Vec2 lerp(Vec2 a, Vec2 b, float t) { return a + (b - a) * t; }
};

struct Color {
    std::uint8_t r = 255, g = 255, b = 255, a = 255;
    constexpr bool operator==(const Color&) const = default;
    // Each cast keeps only the low byte, so 0xFF8000 gives r 255, g 128, b 0, and bits above the
    // lowest 24 are dropped.
    static constexpr Color rgb(std::uint32_t hex, std::uint8_t alpha = 255)
    {
        return {std::uint8_t(hex >> 16), std::uint8_t(hex >> 8), std::uint8_t(hex), alpha};
    }
};

struct Rect {
    float x = 0, y = 0, w = 0, h = 0;
    // Left and top edges count as inside, right and bottom as outside, so a point on the edge
    // shared by two neighbours belongs to one of them.
    bool contains(Vec2 p) const { return p.x >= x && p.y >= y && p.x < x + w && p.y < y + h; }
    Vec2 center() const { return {x + w / 2, y + h / 2}; }
};

// Affine 2D transform: the columns (a, b) and (c, d) are the x and y axes, (tx, ty) the origin.
struct Transform2D {
    float a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;

    // Scales first, then rotates, then moves: with a quarter turn and scale (2, 1), point (1, 0)
    // lands at pos + (0, 2).
    static Transform2D make(Vec2 pos, float rotation, Vec2 scale)
    {
        float cs = std::cos(rotation), sn = std::sin(rotation);
        return {cs * scale.x, sn * scale.x, -sn * scale.y, cs * scale.y, pos.x, pos.y};
    }
    // The right-hand transform acts first, so a parent must stand on the left of its child.
    Transform2D operator*(const Transform2D& o) const
    {
        return {a * o.a + c * o.b, b * o.a + d * o.b,        a * o.c + c * o.d,
                b * o.c + d * o.d, a * o.tx + c * o.ty + tx, b * o.tx + d * o.ty + ty};
    }
    Vec2 apply(Vec2 p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
    Vec2 origin() const { return {tx, ty}; }
    float rotation() const { return std::atan2(b, a); }
    // The x scale is a length and so never negative; a mirror shows in the sign of y. Scale (-1,
    // 1) reads back as (1, -1), with a half turn in rotation().
    Vec2 scale() const
    {
        float det = a * d - b * c;
        float sx = std::sqrt(a * a + b * b);
        return {sx, sx > 0 ? det / sx : 0.f};
    }
    Transform2D inverse() const
    {
        float det = a * d - b * c;
        // A flattened transform, such as one with a zero scale, has no inverse; the identity is
        // returned instead.
        if (det == 0) return {};
        float ia = d / det, ib = -b / det, ic = -c / det, id = a / det;
        return {ia, ib, ic, id, -(ia * tx + ic * ty), -(ib * tx + id * ty)};
    }
};

inline constexpr float kPi = 3.14159265358979f;

}  // namespace engine
