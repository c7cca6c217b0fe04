// A bot that plays a live through the same input path as a player: it reads the chart the stage
// plays, and at each note's arrival (plus an offset and a seeded jitter) it injects the press, the
// release or, on Android, the touches and the swipe, each stamped with its exact moment on the app
// clock. It gives the live up if the stamina runs out. It finds the stage through a function the
// game gives it, so it plays every live of the run, whichever way it was reached.
#pragma once

#include "engine/Node.hpp"

#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace engine {
class App;
}
class LiveStageView;

struct AutoplayOptions {
    double offset_ms = 0;
    double jitter_ms = 0;  // each action moves by a uniform amount in [-jitter, +jitter]
    std::uint32_t seed = 1;
};

class Autoplay {
public:
    struct Action {
        enum class Kind { Press, Release, TouchDown, TouchUp, Swipe };
        double at;  // stage time
        int lane;
        Kind kind;
    };

    // `find_stage` gives the live stage on screen, or none.
    Autoplay(engine::App& app, std::function<LiveStageView*()> find_stage, AutoplayOptions options);

    // Adds the frame hook that drives the bot (before the frame's input is gathered).
    void attach(engine::App& app);
    // One frame's work; attach() calls it.
    void step();

    // The plan for a stage: every action in time order.
    static std::vector<Action> plan(const LiveStageView& stage, const AutoplayOptions& options);
    const std::vector<Action>& actions() const { return m_actions; }

private:
    void inject(const Action& a, double stamp, LiveStageView& stage);

    engine::App& m_app;
    std::function<LiveStageView*()> m_find_stage;
    AutoplayOptions m_options;
    // The node of the stage being played: a new stage (even at the same address) gets a new plan.
    engine::NodeRef<engine::Node> m_stage_node;
    std::vector<Action> m_actions;
    std::size_t m_next = 0;
    bool m_gave_up = false;
};
