/*
 * Walks a node tree in drawing order and lists the texts that show, each with its box, its clip
 * and the panel behind it. drawn_texts() starts the walk with the whole stage as the clip; visit()
 * records panels and measures labels and captions, and add() drops what the clip hides and looks
 * for the panel. The panel list only grows during the walk, so a text is matched just with panels
 * visited before it.
 */
#include "engine/TextAudit.hpp"

#include "engine/Drawables.hpp"
#include "engine/Renderer.hpp"
#include "engine/ui/Button.hpp"
#include "engine/ui/UiDraw.hpp"

#include <algorithm>

namespace engine {
namespace {

struct Walk {
    Renderer& r;
    std::vector<DrawnText>& out;
    std::vector<Rect> panels;  // in drawing order

    void add(DrawnText t, const Transform2D& xf, Rect local_box, Rect local_drawn, const Rect& clip)
    {
        t.drawn = transformed_bounds(xf, local_drawn);
        t.box = t.boxed ? transformed_bounds(xf, local_box) : clip;
        t.clip = clip;
        const Rect shown = rect_intersection(t.drawn, clip);
        if (shown.w <= 0 || shown.h <= 0) return;
        const Vec2 anchor{t.drawn.x + 2, t.drawn.y + std::min(t.drawn.h / 2, 8.f)};
        // Searched backwards, so the panel drawn last wins where several hold the point.
        for (auto it = panels.rbegin(); it != panels.rend(); ++it)
            if (it->contains(anchor)) {
                t.on_panel = true;
                t.panel = *it;
                break;
            }
        out.push_back(std::move(t));
    }

    void visit(const Node& node, const std::string& path, Rect clip)
    {
        // A hidden node drops its whole subtree, while zero opacity below skips only the node's
        // own panel or text.
        if (!node.visible) return;
        const std::string here = path.empty() ? node.name() : path + "/" + node.name();
        if (node.global_opacity() > 0) {
            // A text on a panel keeps off its rim, not only inside its outer edge.
            if (auto* patch = dynamic_cast<const NinePatch*>(&node); patch && patch->size.x > 0 && patch->size.y > 0) {
                // A third of the margin, capped at 8: a margin of 12 gives 4, one of 60 gives 8.
                const float rim = std::min(float(patch->margin) / 3, 8.f);
                panels.push_back(transformed_bounds(patch->global_transform(),
                                                    {rim, rim, patch->size.x - 2 * rim, patch->size.y - 2 * rim}));
            }
            if (auto* label = dynamic_cast<const Label*>(&node);
                label && !label->text.empty() && label->visible_characters != 0 && label->color.a > 0) {
                DrawnText t;
                t.source = label->text;
                t.text = label->fitted(r).text;
                t.cut = label->fitted(r).cut;
                t.path = here;
                t.boxed = label->has_box();
                add(std::move(t), label->global_transform(), label->box_rect(r), label->drawn_rect(r), clip);
            } else if (auto* button = dynamic_cast<const Button*>(&node); button && !button->text.empty()) {
                const Button::CaptionLayout lay = button->caption_layout(r);
                DrawnText t;
                t.source = button->text;
                t.text = lay.fitted->text;
                t.cut = lay.fitted->cut;
                t.path = here;
                t.boxed = true;
                t.caption = true;
                add(std::move(t), button->global_transform(), lay.box, lay.text_rect, clip);
            }
        }
        // Narrowed after the node's own text is added, so a clipping control cuts its children and
        // not itself. The clip is passed by value, so the node's siblings keep theirs.
        if (auto* control = dynamic_cast<const Control*>(&node); control && control->clips_children())
            clip = rect_intersection(clip, control->global_rect());
        for (const auto& c : node.children()) visit(*c, here, clip);
    }
};

}  // namespace

Rect rect_intersection(const Rect& a, const Rect& b)
{
    const float x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
    const float x1 = std::min(a.x + a.w, b.x + b.w), y1 = std::min(a.y + a.h, b.y + b.h);
    // Rectangles that lie apart get a size of zero: spans 0 to 10 and 15 to 20 give x1 - x0 = -5,
    // held at 0.
    return {x0, y0, std::max(0.f, x1 - x0), std::max(0.f, y1 - y0)};
}

bool rect_within(const Rect& inner, const Rect& outer, float slack)
{
    return inner.x >= outer.x - slack && inner.y >= outer.y - slack && inner.x + inner.w <= outer.x + outer.w + slack &&
        inner.y + inner.h <= outer.y + outer.h + slack;
}

bool rects_overlap(const Rect& a, const Rect& b, float slack)
{
    const Rect i = rect_intersection(a, b);
    // Both sides must exceed the slack, so with a slack of 1 a shared strip 1 unit wide is no
    // overlap, however tall it is.
    return i.w > slack && i.h > slack;
}

std::vector<DrawnText> drawn_texts(const Node* root, Renderer& r)
{
    std::vector<DrawnText> out;
    if (!root) return out;
    const Vec2 stage = r.logical_size();
    Walk{r, out, {}}.visit(*root, {}, {0, 0, stage.x, stage.y});
    return out;
}

}  // namespace engine
