/*
 * Draws the band between two linked notes as two flat quads, a wide faint one and a narrow bright
 * one. LinkLine holds references to the notes, not ownership, and reads their positions, opacity
 * and growth afresh at each draw. Both process and draw check that the notes still exist, the
 * first to remove the line, the second to avoid reading a note that is gone.
 */
#include "gameplay_elements/LinkLine.hpp"

#include "gameplay_elements/Note.hpp"

#include <SDL.h>

#include <algorithm>

using namespace engine;

void draw_ribbon(Renderer& r, const Texture* tex, const Transform2D& xf, Vec2 a, Vec2 b, float wa, float wb, Color ca,
                 Color cb, float opacity)
{
    if (!r.sdl()) return;
    const Vec2 A = xf.apply(a), B = xf.apply(b);
    // Widths follow the horizontal scale only, so an uneven scale would not be honoured; abs keeps
    // a mirrored transform from giving a negative width.
    const float s = std::abs(xf.scale().x);
    const Vec2 dir = (B - A).normalized();
    // Ends that coincide give no direction, hence no normal to widen the band along.
    if (dir.x == 0 && dir.y == 0) return;
    const Vec2 n{-dir.y, dir.x};
    const Vec2 na = n * (wa * s / 2), nb = n * (wb * s / 2);
    auto col = [&](Color c) { return SDL_Color{c.r, c.g, c.b, Uint8(std::clamp(float(c.a) * opacity, 0.f, 255.f))}; };
    const SDL_Color c1 = col(ca), c2 = col(cb);
    SDL_Vertex v[4] = {{{A.x + na.x, A.y + na.y}, c1, {0, 0}},
                       {{A.x - na.x, A.y - na.y}, c1, {1, 0}},
                       {{B.x - nb.x, B.y - nb.y}, c2, {1, 1}},
                       {{B.x + nb.x, B.y + nb.y}, c2, {0, 1}}};
    // Two triangles share the diagonal from corner 0 to corner 2, so the corners above must stay
    // in order around the quad.
    const int idx[6] = {0, 1, 2, 0, 2, 3};
    SDL_RenderGeometry(r.sdl(), tex ? tex->sdl() : nullptr, v, 4, idx, 6);
}

LinkLine::LinkLine(Note* a, Note* b, std::string name) : Node(std::move(name)), m_a(a), m_b(b) {}

void LinkLine::process(double)
{
    Note* a = m_a.get();
    Note* b = m_b.get();
    if (!a || !b || a->freed() || b->freed()) queue_free();
}

void LinkLine::draw(Renderer& r, const Transform2D& xf, float opacity) const
{
    Note* a = m_a.get();
    Note* b = m_b.get();
    if (!a || !b || a->freed() || b->freed()) return;
    const float op = opacity * std::min(a->opacity, b->opacity);
    // The less grown note sets the width: at growth 1 and 0.5, w is 7.
    const float w = 14.f * std::min(a->growth(), b->growth());
    // A soft glow under a bright core.
    const Vec2 pa = a->body_position(), pb = b->body_position();
    draw_ribbon(r, nullptr, xf, pa, pb, w * 1.8f, w * 1.8f, Color{255, 255, 255, 60}, Color{255, 255, 255, 60}, op);
    draw_ribbon(r, nullptr, xf, pa, pb, w * 0.5f, w * 0.5f, Color{255, 240, 250, 235}, Color{255, 240, 250, 235}, op);
}
