/*
 * Draws rounded rectangles as triangle meshes through SDL_RenderGeometry, and narrows and restores
 * the renderer's clip. round_rect_points builds outlines in local coordinates; the transform then
 * moves each point, and the points are joined as a fan for fills or as a band between two outlines
 * for borders and rings. Without an SDL renderer nothing is drawn or clipped. Each push_clip needs
 * a pop_clip with the state it returned, in reverse order when nested.
 */
#include "engine/ui/UiDraw.hpp"

#include "engine/Renderer.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

namespace engine {
namespace {

// Gives 7 points a corner and 28 an outline, so a fill has 28 triangles and a band 56.
constexpr int kCornerSegments = 6;

// The outline of a rounded rectangle, clockwise from the top-left corner's start. Always the same
// number of points, so two outlines can be joined point by point into a band.
std::vector<Vec2> round_rect_points(Rect rc, float radius)
{
    // Keeps opposite corners from overlapping: a 100 by 20 rectangle with radius 30 gets 10, which
    // makes its ends half circles.
    radius = std::clamp(radius, 0.f, std::min(rc.w, rc.h) / 2);
    const Vec2 centers[4] = {{rc.x + rc.w - radius, rc.y + radius},
                             {rc.x + rc.w - radius, rc.y + rc.h - radius},
                             {rc.x + radius, rc.y + rc.h - radius},
                             {rc.x + radius, rc.y + radius}};
    std::vector<Vec2> pts;
    pts.reserve(4 * (kCornerSegments + 1));
    for (int corner = 0; corner < 4; ++corner) {
        // The first corner is the top right one, starting at -90 degrees, straight above its
        // centre. With y pointing down, growing angles turn clockwise, in the order of centers.
        float start = -kPi / 2 + float(corner) * kPi / 2;
        // Both ends of the arc are included, so the straight sides are simply the gaps between
        // corners. With radius 0 the points of a corner coincide, but the count stays the same.
        for (int i = 0; i <= kCornerSegments; ++i) {
            float a = start + (kPi / 2) * float(i) / kCornerSegments;
            pts.push_back({centers[corner].x + std::cos(a) * radius, centers[corner].y + std::sin(a) * radius});
        }
    }
    return pts;
}

Rect grown(Rect rc, float by) { return {rc.x - by, rc.y - by, rc.w + 2 * by, rc.h + 2 * by}; }

SDL_Color sdl_color(Color c, float opacity)
{
    // Clamped before the cast, since converting a float outside the range of the type is
    // undefined. An alpha of 240 at opacity 0.5 gives 120.
    return {c.r, c.g, c.b, std::uint8_t(std::clamp(float(c.a) * opacity, 0.f, 255.f))};
}

// The band between two outlines of equal point counts, as one geometry call.
void fill_band(Renderer& r, const Transform2D& xf, const std::vector<Vec2>& outer, const std::vector<Vec2>& inner,
               SDL_Color col)
{
    const int n = int(outer.size());
    std::vector<SDL_Vertex> v;
    v.reserve(std::size_t(n) * 2);
    for (int i = 0; i < n; ++i) {
        Vec2 o = xf.apply(outer[std::size_t(i)]);
        Vec2 in = xf.apply(inner[std::size_t(i)]);
        // Outer points take the even indices and inner points the odd ones; the index loop below
        // relies on this.
        v.push_back({{o.x, o.y}, col, {0, 0}});
        v.push_back({{in.x, in.y}, col, {0, 0}});
    }
    std::vector<int> idx;
    idx.reserve(std::size_t(n) * 6);
    for (int i = 0; i < n; ++i) {
        // Wraps at the last point, which closes the band.
        const int j = (i + 1) % n;
        // Two triangles for each section: for i = 0 and j = 1 they are 0, 1, 2 and 2, 1, 3.
        for (int k : {2 * i, 2 * i + 1, 2 * j, 2 * j, 2 * i + 1, 2 * j + 1}) idx.push_back(k);
    }
    SDL_RenderGeometry(r.sdl(), nullptr, v.data(), int(v.size()), idx.data(), int(idx.size()));
}

}  // namespace

void fill_round_rect(Renderer& r, const Transform2D& xf, Rect rect, float radius, Color c, float opacity)
{
    if (!r.sdl() || rect.w <= 0 || rect.h <= 0) return;
    std::vector<Vec2> pts = round_rect_points(rect, radius);
    SDL_Color col = sdl_color(c, opacity);
    if (col.a == 0) return;
    // A fan around the centre: the shape is convex, so every triangle stays inside it.
    std::vector<SDL_Vertex> v;
    v.reserve(pts.size() + 1);
    Vec2 center = xf.apply(rect.center());
    v.push_back({{center.x, center.y}, col, {0, 0}});
    for (const Vec2& p : pts) {
        Vec2 q = xf.apply(p);
        v.push_back({{q.x, q.y}, col, {0, 0}});
    }
    std::vector<int> idx;
    const int n = int(pts.size());
    idx.reserve(std::size_t(n) * 3);
    for (int i = 0; i < n; ++i) {
        idx.push_back(0);
        idx.push_back(1 + i);
        // Vertex 0 is the centre and the outline starts at 1. For the last of 28 points, (27 + 1)
        // % 28 is 0, so the fan closes on vertex 1.
        idx.push_back(1 + (i + 1) % n);
    }
    SDL_RenderGeometry(r.sdl(), nullptr, v.data(), int(v.size()), idx.data(), int(idx.size()));
}

void outline_round_rect(Renderer& r, const Transform2D& xf, Rect rect, float radius, Color c, float thickness,
                        float opacity)
{
    if (!r.sdl() || rect.w <= 0 || rect.h <= 0 || thickness <= 0) return;
    SDL_Color col = sdl_color(c, opacity);
    if (col.a == 0) return;
    const float half = thickness / 2;
    // The line is centred on the edge: a thickness of 2 reaches 1 outside and 1 inside. The radii
    // change by the same amount, 8 becoming 9 and 7, so the arcs share their centres and the line
    // keeps its width round the corners.
    fill_band(r, xf, round_rect_points(grown(rect, half), radius + half),
              round_rect_points(grown(rect, -half), std::max(0.f, radius - half)), col);
}

void ring_around_rect(Renderer& r, const Transform2D& xf, Rect rect, float radius, float gap, float thickness, Color c,
                      float opacity)
{
    if (!r.sdl() || rect.w <= 0 || rect.h <= 0 || thickness <= 0) return;
    SDL_Color col = sdl_color(c, opacity);
    if (col.a == 0) return;
    // Lies wholly outside the rectangle: a gap of 3 and a thickness of 2 put the band from 3 to 5
    // units beyond the edge.
    fill_band(r, xf, round_rect_points(grown(rect, gap + thickness), radius + gap + thickness),
              round_rect_points(grown(rect, gap), radius + gap), col);
}

Rect transformed_bounds(const Transform2D& xf, Rect local)
{
    // Under rotation any corner can be the outermost, so all four are compared. A 10 by 10 square
    // turned by 45 degrees gets bounds about 14.1 wide.
    Vec2 p[4] = {xf.apply({local.x, local.y}), xf.apply({local.x + local.w, local.y}),
                 xf.apply({local.x + local.w, local.y + local.h}), xf.apply({local.x, local.y + local.h})};
    float x0 = p[0].x, x1 = p[0].x, y0 = p[0].y, y1 = p[0].y;
    for (const Vec2& q : p) {
        x0 = std::min(x0, q.x);
        x1 = std::max(x1, q.x);
        y0 = std::min(y0, q.y);
        y1 = std::max(y1, q.y);
    }
    return {x0, y0, x1 - x0, y1 - y0};
}

ClipState push_clip(Renderer& r, Rect stage_rect)
{
    ClipState saved;
    // applied is not set on this path, so the matching pop_clip does nothing.
    if (!r.sdl()) return saved;
    saved.enabled = SDL_RenderIsClipEnabled(r.sdl()) == SDL_TRUE;
    SDL_RenderGetClipRect(r.sdl(), &saved.rect);
    // Rounded outwards so a rectangle on half units keeps its edge pixels.
    int x0 = int(std::floor(stage_rect.x)), y0 = int(std::floor(stage_rect.y));
    // A span from 10.5 to 30.5 becomes 10 to 31.
    int x1 = int(std::ceil(stage_rect.x + stage_rect.w)), y1 = int(std::ceil(stage_rect.y + stage_rect.h));
    // Intersects with the clip in force, so a nested clip can narrow the drawn area but not widen
    // it.
    if (saved.enabled) {
        x0 = std::max(x0, saved.rect.x);
        y0 = std::max(y0, saved.rect.y);
        x1 = std::min(x1, saved.rect.x + saved.rect.w);
        y1 = std::min(y1, saved.rect.y + saved.rect.h);
    }
    // Areas that do not overlap give a negative difference, such as 30 - 50, which becomes a size
    // of 0.
    SDL_Rect clip{x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0)};
    SDL_RenderSetClipRect(r.sdl(), &clip);
    saved.applied = true;
    return saved;
}

void pop_clip(Renderer& r, const ClipState& saved)
{
    if (!r.sdl() || !saved.applied) return;
    // A null rectangle turns clipping off, which is how things stood if no clip was enabled before
    // the push.
    SDL_RenderSetClipRect(r.sdl(), saved.enabled ? &saved.rect : nullptr);
}

}  // namespace engine
