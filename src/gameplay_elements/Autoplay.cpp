/*
 * Plays a stage by itself, feeding the app the input events a player would cause. plan() turns the
 * chart into a list of presses, releases and swipes sorted by stage time, and step() injects those
 * that have come due through inject(). The plan belongs to one stage node and is thrown away when
 * another appears. attach() must be called for step() to run with the frames.
 */
#include "gameplay_elements/Autoplay.hpp"

#include "engine/App.hpp"
#include "engine/Input.hpp"
#include "gameplay_elements/Hud.hpp"
#include "gameplay_elements/LiveRules.hpp"
#include "gameplay_elements/LiveStageView.hpp"
#include "gameplay_elements/Pad.hpp"
#include "gameplay_elements/StageClock.hpp"
#include "scripts/MidiFile.hpp"

#include <algorithm>
#include <cmath>
#include <map>

using namespace engine;

namespace {

constexpr double kTapHold = 0.06;     // how long a tap keeps the key down
constexpr double kSwipeLead = 0.03;   // a swipe's finger lands this long before the note arrives
constexpr float kSwipeLength = 48.f;  // and drags this far down at the arrival

}  // namespace

Autoplay::Autoplay(App& app, std::function<LiveStageView*()> find_stage, AutoplayOptions options)
    : m_app(app), m_find_stage(std::move(find_stage)), m_options(options)
{}

std::vector<Autoplay::Action> Autoplay::plan(const LiveStageView& stage, const AutoplayOptions& options)
{
    struct Hit {
        // Chart times in seconds; off stays -1 when no matching note-off is found, and the hit is
        // then played as a tap.
        double on, off = -1;
        bool flick;
    };
    const int diff = stage.difficulty();
    const bool android = stage.is_android();
    const double d = stage.travel_time();
    const bool flicks = live_rules::flicks_played(android, diff);
    std::vector<std::vector<Hit>> lanes(live_rules::kLaneCount);
    std::vector<int> open(live_rules::kLaneCount, -1);
    bool flicker = false;
    for (const MidiNoteEvent& e : stage.chart().events) {
        const int lane = live_rules::lane_of_note(diff, e.note);
        // Read before the lane test, so the marker works even if it has no lane itself. Notes that
        // start while it is on become flicks, which makes the order of events matter.
        if (e.note == live_rules::kFlickNote) flicker = e.on;
        if (lane < 0 || live_rules::lane_hidden(diff, lane)) continue;
        if (e.on) {
            lanes[lane].push_back({e.time, -1, flicker && flicks});
            // Remembers which hit the next note-off closes. A second note-on before it takes its
            // place, leaving the earlier hit without an end.
            open[lane] = int(lanes[lane].size()) - 1;
        } else if (open[lane] >= 0) {
            lanes[lane][open[lane]].off = e.time;
            open[lane] = -1;
        }
    }

    // A fixed seed gives the same jitter for the same chart and options. With an offset of 10 ms
    // and a jitter of 5 ms, shifts lie between 5 and 15 ms.
    std::mt19937 rng(options.seed);
    std::uniform_real_distribution<double> spread(-1.0, 1.0);
    auto shift = [&] { return options.offset_ms / 1000.0 + spread(rng) * options.jitter_ms / 1000.0; };

    std::vector<Action> out;
    for (int lane = 0; lane < live_rules::kLaneCount; ++lane) {
        const auto& hits = lanes[lane];
        std::vector<double> presses;
        // Notes arrive one travel time after their chart time. All presses of the lane are drawn
        // first because each release below must know the next press.
        for (const Hit& h : hits) presses.push_back(h.on + d + shift());
        double last_up = -1e18;
        for (std::size_t i = 0; i < hits.size(); ++i) {
            const Hit& h = hits[i];
            const bool hold = h.off >= 0 && live_rules::is_hold(h.off - h.on);
            // Jitter can move a press ahead of the previous release; this keeps the lane's key
            // going up before it comes down again.
            const double press = std::max(presses[i], last_up + 0.0005);
            const double next = i + 1 < hits.size() ? presses[i + 1] : 1e18;
            double release = hold ? h.off + d + shift() : press + kTapHold;
            // A release that would reach the next press moves halfway: pressed at 1.00 with the
            // next at 1.04, a tap ends at 1.02 instead of 1.06. The line below still keeps it
            // after its own press.
            if (release >= next) release = (press + next) / 2;
            release = std::max(release, press + 0.0005);
            if (h.flick && !hold) {
                // The finger lands early so that the swipe itself falls on the press time, but not
                // before the lane's previous release. A flick that is also a hold takes the other
                // branch and is played as a plain hold.
                out.push_back({std::max(press - kSwipeLead, last_up + 0.0002), lane, Action::Kind::TouchDown});
                out.push_back({press, lane, Action::Kind::Swipe});
                out.push_back({release, lane, Action::Kind::TouchUp});
            } else {
                out.push_back({press, lane, android ? Action::Kind::TouchDown : Action::Kind::Press});
                out.push_back({release, lane, android ? Action::Kind::TouchUp : Action::Kind::Release});
            }
            last_up = release;
        }
    }
    // Lanes were planned one after another; step() walks the list with a single index and needs it
    // in time order.
    std::stable_sort(out.begin(), out.end(), [](const Action& a, const Action& b) { return a.at < b.at; });
    return out;
}

void Autoplay::attach(App& app)
{
    // The step keeps a plain pointer to this object, which must therefore outlive the app's use of
    // it.
    app.add_step(FrameStep::InputStandIn, [this](double) { step(); });
}

void Autoplay::inject(const Action& a, double stamp, LiveStageView& stage)
{
    App& app = m_app;
    Pad* pad = stage.pad(live_rules::kLanes[a.lane]);
    const Vec2 at = pad ? stage.pads_layer()->global_transform().apply(pad->position) : Vec2{};
    // Each lane has its own finger, so touches held on several lanes at once stay apart.
    const int finger = a.lane + 1;
    switch (a.kind) {
    case Action::Kind::Press: app.inject(InputEvent::make_action(live_rules::lane_action(a.lane), true, stamp)); break;
    case Action::Kind::Release:
        app.inject(InputEvent::make_action(live_rules::lane_action(a.lane), false, stamp));
        break;
    case Action::Kind::TouchDown:
        app.inject(InputEvent::make_touch(InputEvent::Type::TouchDown, at, stamp, finger));
        break;
    case Action::Kind::TouchUp: app.inject(InputEvent::make_touch(InputEvent::Type::TouchUp, at, stamp, finger)); break;
    case Action::Kind::Swipe: {
        InputEvent m = InputEvent::make_touch(InputEvent::Type::TouchMove, at + Vec2{0, kSwipeLength}, stamp, finger);
        m.relative = {0, kSwipeLength};
        app.inject(m);
        break;
    }
    }
}

void Autoplay::step()
{
    LiveStageView* stage = m_find_stage ? m_find_stage() : nullptr;
    if (!stage) return;
    // A new stage drops the old plan and lets the bot leave a fail panel once more.
    if (m_stage_node.get() != &stage->node()) {
        m_stage_node = &stage->node();
        m_actions.clear();
        m_next = 0;
        m_gave_up = false;
    }
    if (!stage->clock().running()) return;
    if (m_actions.empty() && m_next == 0) m_actions = plan(*stage, m_options);
    App& app = m_app;
    const bool paused = app.tree().paused();
    Hud* hud = stage->hud();
    // Checked before the pause test so that it also works while the tree is paused. m_gave_up
    // keeps the cancel press to one per stage.
    if (hud && hud->fail_panel_shown() && !hud->input_guarded() && !m_gave_up) {
        m_gave_up = true;
        app.inject(InputEvent::make_action("ui_cancel", true, app.frame_time()));
        app.inject(InputEvent::make_action("ui_cancel", false, app.frame_time()));
        return;
    }
    if (paused) return;
    // The stage clock as this frame will read it; each action due by then goes in with the app
    // time that maps back onto its stage time.
    const double now = stage->clock().peek(app.frame_time(), paused);
    // A long frame can make several actions due, and all of them go in now, in order.
    while (m_next < m_actions.size() && m_actions[m_next].at <= now) {
        const Action& a = m_actions[m_next++];
        // With a frame time of 10.00, a stage time of 3.00 and an action due at 2.99, the stamp is
        // 9.99. Timing thus follows the plan and not the frame rate.
        inject(a, app.frame_time() - (now - a.at), *stage);
    }
}
