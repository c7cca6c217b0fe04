#include "gameplay_elements/ClearPaths.hpp"

#include "engine/Drawables.hpp"
#include "engine/Renderer.hpp"
#include "engine/TextAudit.hpp"
#include "engine/ui/UiDraw.hpp"
#include "gameplay_elements/LiveRules.hpp"
#include "gameplay_elements/LiveStageView.hpp"
#include "gameplay_elements/Note.hpp"
#include "gameplay_elements/Pad.hpp"
#include "gameplay_elements/TimingZones.hpp"

#include <algorithm>
#include <cmath>
#include <optional>

using namespace engine;

namespace {

// The local box of what a node draws itself, if anything.
std::optional<Rect> own_drawing(const Node& n, Renderer& r)
{
    if (auto* s = dynamic_cast<const Sprite*>(&n)) {
        if (!s->texture) return std::nullopt;
        const Vec2 sz = s->has_region && s->size.x <= 0 ? Vec2{s->region.w, s->region.h} : s->drawn_size();
        return s->centered ? Rect{-sz.x / 2, -sz.y / 2, sz.x, sz.y} : Rect{0, 0, sz.x, sz.y};
    }
    if (auto* l = dynamic_cast<const Label*>(&n))
        return l->text.empty() ? std::nullopt : std::optional(l->drawn_rect(r));
    if (auto* p = dynamic_cast<const NinePatch*>(&n)) return Rect{0, 0, p->size.x, p->size.y};
    if (auto* c = dynamic_cast<const ColorRect*>(&n)) return Rect{0, 0, c->size.x, c->size.y};
    return std::nullopt;
}

Rect joined(const Rect& a, const Rect& b)
{
    if (a.w <= 0 || a.h <= 0) return b;
    const float x0 = std::min(a.x, b.x), y0 = std::min(a.y, b.y);
    return {x0, y0, std::max(a.x + a.w, b.x + b.w) - x0, std::max(a.y + a.h, b.y + b.h) - y0};
}

// The box around what the subtree draws, in the coordinates `to` maps the screen into; the root
// counts even while hidden, so an element about to appear is judged where it will show.
void add_drawings(const Node& n, Renderer& r, const Transform2D& to, bool root, Rect& box)
{
    if (!n.visible && !root) return;
    if (auto local = own_drawing(n, r); local && local->w > 0 && local->h > 0)
        box = joined(box, transformed_bounds(to * n.global_transform(), *local));
    for (const auto& child : n.children()) add_drawings(*child, r, to, false, box);
}

}  // namespace

void ClearPaths::watch(Node* element, const Node* frame, float lift)
{
    if (element) m_watched.push_back({element, frame, lift});
}

std::vector<Rect> ClearPaths::late_reach(const std::string& lane) const
{
    constexpr int kSamples = 48;
    std::vector<Rect> out;
    Pad* p = m_stage.pad(lane);
    Node* layer = m_stage.pads_layer();
    if (!p || !p->visible || !layer) return out;
    const Transform2D xf = layer->global_transform();
    const float head =
        m_stage.services().renderer.texture("assets/note.png")->size().x * Note::kFullScale * std::abs(xf.scale().x);
    const double late = timing::kMissAfter / m_stage.travel_time();
    const Vec2 at_pad = xf.apply(p->position), beyond = xf.apply(p->offscreen_position());
    for (int k = 0; k <= kSamples; ++k) {
        const double past = late * k / kSamples;
        const Vec2 c = Vec2::lerp(at_pad, beyond, float(past));
        const float half = head * Note::growth_at(1 + past) / 2;
        out.push_back({c.x - half, c.y - half, 2 * half, 2 * half});
    }
    return out;
}

void ClearPaths::process(double dt)
{
    std::vector<Rect> reach;
    for (const std::string& lane : m_busy) {
        std::vector<Rect> more = late_reach(lane);
        reach.insert(reach.end(), more.begin(), more.end());
    }
    Renderer& r = m_stage.services().renderer;
    const float step = float(dt / kFadeTime) * (1 - kFaded);
    for (Watched& w : m_watched) {
        // Everywhere the element has been, so one that slides in, bumps or hops is judged by its
        // whole movement and fades before it arrives, not only by this frame's pose; kept on its
        // frame so a camera move carries it along.
        const Transform2D frame_xf = w.frame ? w.frame->global_transform() : Transform2D{};
        Rect now{};
        add_drawings(*w.node, r, frame_xf.inverse(), true, now);
        w.footprint = joined(w.footprint, now);
        Rect lifted = now;
        lifted.y -= w.lift;
        const Rect on_screen = transformed_bounds(frame_xf, w.lift > 0 ? joined(w.footprint, lifted) : w.footprint);
        const bool reached =
            std::any_of(reach.begin(), reach.end(), [&](const Rect& a) { return rects_overlap(on_screen, a, 0); });
        w.clear_for = reached ? 0 : w.clear_for + dt;
        const float target = w.clear_for < kHoldTime ? kFaded : 1.f;
        // An element not showing yet takes its opacity at once: it appears already out of the way.
        const Node* above = w.node->parent();
        if (!w.node->is_visible_in_tree() || (above && above->global_opacity() <= kFaded)) w.node->opacity = target;
        else
            w.node->opacity = target < w.node->opacity ? std::max(target, w.node->opacity - step)
                                                       : std::min(target, w.node->opacity + step);
    }
}
