// Drawing helpers shared by the controls: rounded panels for controls without pictures, and a clip
// rectangle that nests and is put back afterwards.
#pragma once

#include "engine/Math.hpp"

#include <SDL.h>

namespace engine {

class Renderer;

// The colour of the keyboard and gamepad focus on every control, one for all so it reads the same.
constexpr Color kFocusColor{255, 228, 92, 255};

// A filled rectangle with rounded corners, drawn as one shape (no double-blended overlaps).
void fill_round_rect(Renderer& r, const Transform2D& xf, Rect rect, float radius, Color c, float opacity);
// A band of `thickness` centred on the rounded rectangle's edge, joined at the corners.
void outline_round_rect(Renderer& r, const Transform2D& xf, Rect rect, float radius, Color c, float thickness,
                        float opacity);
// A band between a rounded rectangle and the same rectangle grown by `gap` and `gap + thickness`
// on every side: a ring that stands clear of what it surrounds.
void ring_around_rect(Renderer& r, const Transform2D& xf, Rect rect, float radius, float gap, float thickness, Color c,
                      float opacity);

// The renderer's clip before a control narrowed it.
struct ClipState {
    bool enabled = false;
    SDL_Rect rect{0, 0, 0, 0};
    bool applied = false;
};

// Narrows the clip to a stage rectangle (intersected with the clip in force) and returns what to restore.
ClipState push_clip(Renderer& r, Rect stage_rect);
void pop_clip(Renderer& r, const ClipState& saved);

// The stage rectangle covered by a local rectangle under a transform (axis-aligned bounds).
Rect transformed_bounds(const Transform2D& xf, Rect local);

}  // namespace engine
