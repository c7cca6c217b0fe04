// The texts a tree draws, with the box each must keep within and where it is drawn: what the
// automation prints and what tests check texts against.
#pragma once

#include "engine/Math.hpp"

#include <string>
#include <vector>

namespace engine {

class Node;
class Renderer;

struct DrawnText {
    std::string text;    // as drawn: shrunk texts and cut ones with their ellipsis
    std::string source;  // as it was set
    std::string path;    // the node's names from the root, for messages
    bool boxed = false;  // whether the text has a box of its own (a caption always has its button's)
    bool cut = false;
    bool caption = false;  // a button's caption rather than a label
    Rect box;              // on the stage; the clip (or the stage) when it has no box of its own
    Rect drawn;            // on the stage
    Rect clip;             // what drawing is cut to: the stage, narrowed by clipping controls
    // The panel the text sits on: the topmost panel drawn before it under the text's first letters,
    // within its rim.
    bool on_panel = false;
    Rect panel;
};

// Every text under `root` that is drawn and shows at least in part, in drawing order.
std::vector<DrawnText> drawn_texts(const Node* root, Renderer& r);

// Whether `inner` lies inside `outer`, give or take `slack` units.
bool rect_within(const Rect& inner, const Rect& outer, float slack = 1.f);
bool rects_overlap(const Rect& a, const Rect& b, float slack = 1.f);
Rect rect_intersection(const Rect& a, const Rect& b);

}  // namespace engine
