// Where the nodes of a subtree draw on the screen: for each shown picture, text, panel, rectangle
// and control, the screen rectangle it covers (the bounding box of its transformed corners) and
// the opacity it is drawn with, computed from the nodes themselves the way the renderer draws them.
#pragma once

#include "engine/Drawables.hpp"
#include "engine/Node.hpp"
#include "engine/Renderer.hpp"
#include "engine/TextAudit.hpp"
#include "engine/ui/Control.hpp"
#include "engine/ui/UiDraw.hpp"

#include <optional>
#include <string>
#include <vector>

namespace test_support {

struct DrawnRect {
    engine::Rect rect;
    float opacity = 1;
    std::string path;  // the node's names from the subtree's root, for messages
};

inline bool overlaps(const engine::Rect& a, const engine::Rect& b) { return engine::rects_overlap(a, b, 0); }

// The node's own drawing in its local coordinates and the alpha of its colour, or none when it
// draws nothing itself.
inline std::optional<std::pair<engine::Rect, float>> local_drawing(const engine::Node& n, engine::Renderer& r)
{
    using namespace engine;
    if (auto* s = dynamic_cast<const Sprite*>(&n)) {
        if (!s->texture) return std::nullopt;
        const Vec2 sz = s->size.x > 0 ? s->size : (s->has_region ? Vec2{s->region.w, s->region.h} : s->texture->size());
        const Rect rect = s->centered ? Rect{-sz.x / 2, -sz.y / 2, sz.x, sz.y} : Rect{0, 0, sz.x, sz.y};
        return std::pair{rect, s->modulate.a / 255.f};
    }
    if (auto* l = dynamic_cast<const Label*>(&n)) {
        const std::string shown = l->visible_characters < 0 ? l->text : utf8_prefix(l->text, l->visible_characters);
        if (shown.empty()) return std::nullopt;
        const Vec2 t = r.measure_text(shown, l->font_size, l->bold, l->width);
        const float box = l->width > 0 ? l->width : t.x;
        float x = 0;
        if (l->align == Align::Center) x = (box - t.x) / 2 - (l->width > 0 ? 0 : box / 2);
        else if (l->align == Align::Right) x = l->width > 0 ? box - t.x : -t.x;
        const float shadow = l->shadow.a ? 2.f : 0.f;
        return std::pair{Rect{x, 0, t.x + shadow, t.y + shadow}, l->color.a / 255.f};
    }
    if (auto* p = dynamic_cast<const NinePatch*>(&n))
        return std::pair{Rect{0, 0, p->size.x, p->size.y}, p->modulate.a / 255.f};
    if (auto* c = dynamic_cast<const ColorRect*>(&n))
        return std::pair{Rect{0, 0, c->size.x, c->size.y}, c->color.a / 255.f};
    if (auto* c = dynamic_cast<const Control*>(&n)) return std::pair{Rect{0, 0, c->size.x, c->size.y}, 1.f};
    return std::nullopt;
}

// Every drawing of the shown nodes under `root` (root included), with its drawn opacity.
inline void collect_drawn(const engine::Node& n, engine::Renderer& r, const std::string& path,
                          std::vector<DrawnRect>& out)
{
    if (!n.visible) return;
    if (auto d = local_drawing(n, r))
        if (d->first.w > 0 && d->first.h > 0)
            out.push_back(
                {engine::transformed_bounds(n.global_transform(), d->first), n.global_opacity() * d->second, path});
    for (const auto& child : n.children()) collect_drawn(*child, r, path + "/" + child->name(), out);
}

inline std::vector<DrawnRect> drawn_rects(const engine::Node& root, engine::Renderer& r)
{
    std::vector<DrawnRect> out;
    if (root.is_visible_in_tree()) collect_drawn(root, r, root.name(), out);
    return out;
}

}  // namespace test_support
