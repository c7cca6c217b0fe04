// Drawing helpers shared by the controls: rounded panels for controls without pictures, and a clip
// rectangle that nests and is put back afterwards.
#pragma once

#include "engine/Math.hpp"

#include <SDL.h>

namespace engine {

class Renderer;

// A filled rectangle with rounded corners, drawn as one shape (no double-blended overlaps).
void fill_round_rect(Renderer& r, const Transform2D& xf, Rect rect, float radius, Color c, float opacity);
void outline_round_rect(Renderer& r, const Transform2D& xf, Rect rect, float radius, Color c, float thickness,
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
