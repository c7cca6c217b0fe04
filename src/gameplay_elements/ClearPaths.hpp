// Keeps the stage's margins out of a late note's way: at fast note speeds a note missed late runs
// far enough past its pad to reach the combo, the skills' ready notice or the band's chibis. Each
// such element fades to near-transparent while a note is on, or about to enter, a lane whose
// stretch past the pad reaches it, and comes back once the lane has been clear for a moment.
#pragma once

#include "engine/Math.hpp"
#include "engine/Node.hpp"

#include <set>
#include <string>
#include <vector>

class LiveStageView;

class ClearPaths : public engine::Node {
public:
    static constexpr float kFaded = 0.06f;     // the opacity of an element a note may pass over
    static constexpr double kFadeTime = 0.1;   // seconds to fade out or back in
    static constexpr double kHoldTime = 0.35;  // seconds a lane stays clear before its elements return
    // A lane is busy this long before its next note spawns, so the fade is over by then.
    static constexpr double kLookahead = kFadeTime + 0.05;

    explicit ClearPaths(LiveStageView& stage) : Node("ClearPaths"), m_stage(stage) {}

    // An element that may stand where a late note runs; its own opacity is left to this node.
    // Where it has drawn is kept on `frame` (the screen when null), the node it moves with, and
    // `lift` more above it in that frame's units (how high it may still jump).
    void watch(engine::Node* element, const engine::Node* frame = nullptr, float lift = 0);
    // The lanes with a note in flight or due to spawn within kLookahead, given each frame.
    void set_busy_lanes(std::set<std::string> lanes) { m_busy = std::move(lanes); }
    void process(double dt) override;

    // Where a note of the lane can be from its pad until it is missed, in screen coordinates.
    std::vector<engine::Rect> late_reach(const std::string& lane) const;

private:
    struct Watched {
        engine::Node* node;
        const engine::Node* frame;
        float lift;
        double clear_for = kHoldTime;  // seconds since a busy lane last reached it
        engine::Rect footprint;        // everywhere it has drawn, on its frame
    };

    LiveStageView& m_stage;
    std::vector<Watched> m_watched;
    std::set<std::string> m_busy;
};
