/*
 * Drives the node tree, timers, tweens, animations, overlap areas and input mapping through small
 * scenes, and checks the order and count of what they report. Scene tests build nodes under a
 * tree's root, advance it with a fixed time step and then compare logs, counters or node
 * properties, so results don't depend on the wall clock. Input tests need no tree: they hand
 * made-up SDL events with explicit times to the translator and compare the action events that come
 * out. Nodes belong to the tree, so the raw pointers the tests keep are valid only until the node
 * is freed.
 */
#include "engine/Animation.hpp"
#include "engine/Area.hpp"
#include "engine/Input.hpp"
#include "engine/SceneTree.hpp"
#include "engine/Timer.hpp"

#include <gtest/gtest.h>

using namespace engine;

namespace {
// Simulated time is frames times dt, so 10 frames of 0.05 advance the scene by 0.5 s. The event
// list stays empty, which means nothing a node does here can come from input.
void run_frames(SceneTree& tree, int frames, double dt)
{
    std::vector<InputEvent> none;
    for (int i = 0; i < frames; ++i) tree.frame(dt, none);
}

// Writes each callback into a log shared by several nodes, so the order of entries is the order in
// which the tree called them. The log is borrowed, not owned.
struct Recorder : Node {
    std::vector<std::string>* log;
    explicit Recorder(std::string n, std::vector<std::string>* l) : Node(std::move(n)), log(l) {}
    void ready() override { log->push_back("ready:" + name()); }
    void process(double) override { log->push_back("process:" + name()); }
    void input(InputEvent& e) override
    {
        log->push_back("input:" + name());
        // Only the node with this name consumes the event; other recorders log it and let it
        // travel on.
        if (name() == "stopper") e.handled = true;
    }
};
}  // namespace

TEST(NodeTree, ReadyRunsChildrenFirstAndProcessParentsFirst)
{
    SceneTree tree;
    std::vector<std::string> log;
    auto parent = std::make_unique<Recorder>("parent", &log);
    // The child is attached while the parent is still outside the tree, so a single add_child on
    // the root makes both ready and the log shows their relative order.
    parent->add<Recorder>("child", &log);
    tree.root()->add_child(std::move(parent));
    EXPECT_EQ(log, (std::vector<std::string>{"ready:child", "ready:parent"}));
    log.clear();
    run_frames(tree, 1, 0.016);
    EXPECT_EQ(log, (std::vector<std::string>{"process:parent", "process:child"}));
}

TEST(NodeTree, InputReachesTopmostFirstAndStopsWhenHandled)
{
    SceneTree tree;
    std::vector<std::string> log;
    tree.root()->add<Recorder>("bottom", &log);
    tree.root()->add<Recorder>("stopper", &log);
    // Drops what was logged while the nodes were added, leaving only the input entries to compare.
    log.clear();
    InputEvent ev = InputEvent::make_action("ui_accept", true, 0);
    tree.dispatch_input(ev);
    // The later sibling counts as topmost and is asked first. Since it marks the event handled,
    // "bottom" gets no entry at all.
    EXPECT_EQ(log, (std::vector<std::string>{"input:stopper"}));
}

TEST(NodeTree, PauseStopsPausableNodesButNotAlwaysNodes)
{
    SceneTree tree;
    auto* stage = tree.root()->add<Timer>("stage", 1.0);
    auto* hud = tree.root()->add<Timer>("hud", 1.0);
    hud->process_mode = ProcessMode::Always;
    stage->start();
    hud->start();
    tree.set_paused(true);
    // Ten frames of 0.05 make 0.5 s: the Always timer falls from 1.0 to 0.5, while the paused one
    // must not lose even a rounding error, hence the exact comparison.
    run_frames(tree, 10, 0.05);
    EXPECT_DOUBLE_EQ(stage->time_left(), 1.0);
    EXPECT_NEAR(hud->time_left(), 0.5, 1e-9);
}

TEST(NodeTree, QueueFreeDefersToEndOfFrameAndEndsConnections)
{
    SceneTree tree;
    Signal<> ping;
    int calls = 0;
    struct Listener : Node {};
    auto* l = tree.root()->add<Listener>();
    // The connection is tied to the listener node, so it has to end when that node is destroyed,
    // even though the signal lives on.
    ping.connect(*l, [&] { ++calls; });
    l->queue_free();
    // Still present, because queue_free only marks the node; it goes away when the next frame
    // ends.
    EXPECT_EQ(tree.root()->children().size(), 1u);
    run_frames(tree, 1, 0.016);
    EXPECT_TRUE(tree.root()->children().empty());
    ping.emit();
    EXPECT_EQ(calls, 0);
}

TEST(NodeTree, SceneChangeWaitsForFrameEndAndTheLatestRequestWins)
{
    SceneTree tree;
    std::vector<std::string> log;
    tree.root()->add<Recorder>("screen", &log);
    log.clear();
    // This request is replaced by the one below before any frame ends, so "change:A" must never
    // appear in the log.
    tree.change_scene_at_frame_end([&] { log.push_back("change:A"); });
    tree.change_scene_at_frame_end([&] {
        log.push_back("change:B");
        // Asked for while a change runs: it waits for the next frame's end.
        tree.change_scene_at_frame_end([&] { log.push_back("change:C"); });
    });
    EXPECT_TRUE(tree.scene_change_pending());
    run_frames(tree, 1, 0.016);
    // The screen is processed before the change runs, and C, requested from inside B, is not run
    // in the same frame.
    EXPECT_EQ(log, (std::vector<std::string>{"process:screen", "change:B"}));
    EXPECT_TRUE(tree.scene_change_pending());
    run_frames(tree, 1, 0.016);
    EXPECT_EQ(log, (std::vector<std::string>{"process:screen", "change:B", "process:screen", "change:C"}));
    EXPECT_FALSE(tree.scene_change_pending());
}

TEST(Timer, OneShotFiresOnceRepeatingKeepsPeriod)
{
    SceneTree tree;
    auto* once = tree.root()->add<Timer>("once", 0.1, true);
    auto* rep = tree.root()->add<Timer>("rep", 0.1, false);
    int a = 0, b = 0;
    once->timeout.connect([&] { ++a; });
    rep->timeout.connect([&] { ++b; });
    once->start();
    rep->start();
    run_frames(tree, 100, 0.01);  // one second
    EXPECT_EQ(a, 1);
    // One second holds ten periods of 0.1, but adding up 0.01 steps rounds, so the last firing may
    // land just inside or outside the run.
    EXPECT_NEAR(b, 10, 1);
    EXPECT_TRUE(once->is_stopped());
    rep->paused = true;
    double left = rep->time_left();
    // A paused timer keeps its remaining time instead of resetting or running down.
    run_frames(tree, 10, 0.01);
    EXPECT_DOUBLE_EQ(rep->time_left(), left);
}

TEST(Tween, InterpolatesLinearlyAfterDelayAndFreesItself)
{
    SceneTree tree;
    auto* n = tree.root()->add<Node>("n");
    auto* tw = tree.root()->add<Tween>();
    bool done = false;
    tw->finished.connect([&] { done = true; });
    // The move lasts 1.0 s after a delay of 0.5 s and so ends at 1.5 s; the fade starts at once
    // and ends at 0.5 s.
    tw->position(n, {100, 200}, 1.0, 0.5).fade(n, 0.f, 0.5);
    run_frames(tree, 25, 0.02);  // 0.5 s: only the fade has run
    EXPECT_NEAR(n->position.x, 0.f, 1e-3);
    EXPECT_NEAR(n->opacity, 0.f, 1e-6);
    run_frames(tree, 25, 0.02);  // 1.0 s: halfway
    // At 1.0 s the move has run for 0.5 of its 1.0 s, which gives x = 50 and y = 100.
    EXPECT_NEAR(n->position.x, 50.f, 0.5);
    EXPECT_NEAR(n->position.y, 100.f, 1.0);
    // Another 0.6 s brings the total to 1.6 s, past the end at 1.5 s, so the values must stop
    // exactly on the target.
    run_frames(tree, 30, 0.02);
    EXPECT_TRUE(done);
    EXPECT_FLOAT_EQ(n->position.x, 100.f);
    // Only the animated node is left: the finished tween has removed itself, so tw must not be
    // used from here on.
    EXPECT_EQ(tree.root()->children().size(), 1u);
}

TEST(AnimationPlayer, PlaysForwardAndBackwardWithSignals)
{
    SceneTree tree;
    auto* cover = tree.root()->add<Node>("cover");
    auto* anim = tree.root()->add<AnimationPlayer>();
    anim->add("fade", 0.5).key(cover, Prop::Opacity, 0, 0).key(cover, Prop::Opacity, 0.5, 1);
    std::vector<std::string> events;
    anim->animation_started.connect([&](const std::string& n) { events.push_back("start:" + n); });
    anim->animation_finished.connect([&](const std::string& n) { events.push_back("end:" + n); });
    anim->play("fade");
    // 0.25 s into a 0.5 s animation between keys 0 and 1 gives an opacity of 0.5.
    run_frames(tree, 5, 0.05);
    EXPECT_NEAR(cover->opacity, 0.5, 1e-5);
    // Runs to 0.75 s in total, beyond the last key, where the value holds at 1 and the end signal
    // fires once.
    run_frames(tree, 10, 0.05);
    EXPECT_FLOAT_EQ(cover->opacity, 1.f);
    anim->play_backwards("fade");
    run_frames(tree, 20, 0.05);
    EXPECT_FLOAT_EQ(cover->opacity, 0.f);
    // Playing backwards reports the same start and end signals under the same name.
    EXPECT_EQ(events, (std::vector<std::string>{"start:fade", "end:fade", "start:fade", "end:fade"}));
}

TEST(AnimationPlayer, LoopingAnimationFiresCallsEveryLapAndNeverFinishes)
{
    SceneTree tree;
    auto* anim = tree.root()->add<AnimationPlayer>();
    int beats = 0, finished = 0;
    anim->add("idle", 0.5, true).call_at(0.25, [&] { ++beats; });
    anim->animation_finished.connect([&](const std::string&) { ++finished; });
    anim->play("idle");
    // The call point is passed at 0.25, 0.75, 1.25 and 1.75 s, so four times.
    run_frames(tree, 100, 0.02);  // 2 s = 4 laps
    EXPECT_EQ(beats, 4);
    EXPECT_EQ(finished, 0);
    anim->speed_scale = 7;
    // Each frame now advances 0.05 * 7 = 0.35 s of a 0.5 s lap, so some steps wrap past the lap's
    // end. The call must be neither lost nor doubled there: 3.5 s add 7 calls to the earlier 4.
    run_frames(tree, 10, 0.05);  // 0.5 s at 7x = 7 laps in big steps
    EXPECT_EQ(beats, 11);
}

TEST(Area, EnterAndExitFollowOverlapAndLayers)
{
    SceneTree tree;
    auto* zone = tree.root()->add<Area>("zone", 50);
    zone->mask = {"note"};
    auto* note = tree.root()->add<Area>("note", 10);
    note->layer = "note";
    auto* other = tree.root()->add<Area>("other", 10);
    // Neither this area nor the zone is moved, so they lie on the same spot and only the zone's
    // mask keeps this one from being reported.
    other->layer = "decor";
    int entered = 0, exited = 0;
    zone->area_entered.connect([&](Area* a) {
        if (a == note) ++entered;
        else ADD_FAILURE() << "wrong layer";
    });
    zone->area_exited.connect([&](Area*) { ++exited; });
    note->position = {200, 0};
    run_frames(tree, 1, 0.016);
    EXPECT_EQ(entered, 0);
    note->position = {55, 0};  // 55 <= 50 + 10
    // Several frames of continued overlap must still give a single enter signal.
    run_frames(tree, 3, 0.016);
    EXPECT_EQ(entered, 1);
    EXPECT_TRUE(zone->is_overlapping(note));
    note->queue_free();
    run_frames(tree, 1, 0.016);
    EXPECT_EQ(exited, 1);  // leaving the tree counts as leaving the zone
    EXPECT_FALSE(zone->is_overlapping(note));
}

TEST(Input, ActionHeldByTwoKeysReleasesWithTheLast)
{
    Input in;
    in.add_action("n1");
    in.bind_key("n1", SDL_SCANCODE_S);
    in.bind_key("n1", SDL_SCANCODE_A);
    std::vector<InputEvent> out;
    // Events pile up in the same output list across calls, so the whole key sequence can be judged
    // at the end.
    auto key = [&](SDL_Scancode sc, bool down, double t) {
        SDL_Event e{};
        e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        e.key.keysym.scancode = sc;
        in.translate(e, t, out);
    };
    key(SDL_SCANCODE_S, true, 1.0);
    key(SDL_SCANCODE_A, true, 1.1);
    key(SDL_SCANCODE_S, false, 1.2);
    key(SDL_SCANCODE_A, false, 1.3);
    std::vector<std::pair<bool, double>> actions;
    for (auto& e : out)
        if (e.type == InputEvent::Type::Action) actions.emplace_back(e.pressed, e.time);
    // The action goes down with the first key and up with the last; the changes at 1.1 and 1.2
    // leave it held and produce no action event.
    EXPECT_EQ(actions, (std::vector<std::pair<bool, double>>{{true, 1.0}, {false, 1.3}}));
}

namespace {

SDL_Event pad_button(SDL_JoystickID pad, SDL_GameControllerButton button, bool down)
{
    SDL_Event e{};
    e.type = down ? SDL_CONTROLLERBUTTONDOWN : SDL_CONTROLLERBUTTONUP;
    e.cbutton.which = pad;
    e.cbutton.button = std::uint8_t(button);
    return e;
}

// The presses and releases of the action "n1" (the default actions share some buttons).
std::vector<std::pair<bool, double>> action_changes(const std::vector<InputEvent>& out)
{
    std::vector<std::pair<bool, double>> actions;
    for (auto& e : out)
        if (e.type == InputEvent::Type::Action && e.action == "n1") actions.emplace_back(e.pressed, e.time);
    return actions;
}

}  // namespace

// A mapping that gives one button two controls (a button and an axis) reports it down twice.
TEST(Input, ButtonReportedDownTwiceIsReleasedByOneRelease)
{
    Input in;
    in.add_action("n1");
    in.bind_button("n1", SDL_CONTROLLER_BUTTON_Y);
    in.bind_button("n1", SDL_CONTROLLER_BUTTON_DPAD_UP);
    std::vector<InputEvent> out;
    in.translate(pad_button(7, SDL_CONTROLLER_BUTTON_DPAD_UP, true), 1.0, out);
    in.translate(pad_button(7, SDL_CONTROLLER_BUTTON_Y, true), 1.1, out);
    // The repeated press must not count as a second holder, or the single release at 1.2 would
    // leave Y held and the action would not end at 1.3.
    in.translate(pad_button(7, SDL_CONTROLLER_BUTTON_Y, true), 1.1, out);
    in.translate(pad_button(7, SDL_CONTROLLER_BUTTON_Y, false), 1.2, out);
    in.translate(pad_button(7, SDL_CONTROLLER_BUTTON_DPAD_UP, false), 1.3, out);
    EXPECT_EQ(action_changes(out), (std::vector<std::pair<bool, double>>{{true, 1.0}, {false, 1.3}}));
}

TEST(Input, ButtonReleasedWithoutPressLeavesTheOtherHolderHolding)
{
    Input in;
    in.add_action("n1");
    in.bind_button("n1", SDL_CONTROLLER_BUTTON_A);
    in.bind_button("n1", SDL_CONTROLLER_BUTTON_B);
    std::vector<InputEvent> out;
    in.translate(pad_button(7, SDL_CONTROLLER_BUTTON_A, true), 1.0, out);
    // B was never down, so its release must not take away the hold that A still has.
    in.translate(pad_button(7, SDL_CONTROLLER_BUTTON_B, false), 1.1, out);
    // The translated events are fed back through record before the pressed state is queried.
    for (auto& e : out) in.record(e);
    EXPECT_TRUE(in.is_action_pressed("n1"));
    EXPECT_EQ(action_changes(out), (std::vector<std::pair<bool, double>>{{true, 1.0}}));
}

TEST(Input, TwoPadsHoldAButtonUntilBothLetGo)
{
    Input in;
    in.add_action("n1");
    in.bind_button("n1", SDL_CONTROLLER_BUTTON_A);
    std::vector<InputEvent> out;
    in.translate(pad_button(1, SDL_CONTROLLER_BUTTON_A, true), 1.0, out);
    in.translate(pad_button(2, SDL_CONTROLLER_BUTTON_A, true), 1.1, out);
    // The same button on another pad is a separate holder, so this release changes nothing; the
    // one at 1.3 ends the action.
    in.translate(pad_button(1, SDL_CONTROLLER_BUTTON_A, false), 1.2, out);
    in.translate(pad_button(2, SDL_CONTROLLER_BUTTON_A, false), 1.3, out);
    EXPECT_EQ(action_changes(out), (std::vector<std::pair<bool, double>>{{true, 1.0}, {false, 1.3}}));
}

TEST(Input, UnpluggedPadLetsGoOfWhatItHeld)
{
    Input in;
    in.add_action("n1");
    in.bind_button("n1", SDL_CONTROLLER_BUTTON_A);
    std::vector<InputEvent> out;
    in.translate(pad_button(3, SDL_CONTROLLER_BUTTON_A, true), 1.0, out);
    SDL_Event removed{};
    removed.type = SDL_CONTROLLERDEVICEREMOVED;
    // For a removal, SDL puts the instance id here, the same kind of id the button events carry,
    // so the held button can be matched to its pad.
    removed.cdevice.which = 3;
    in.translate(removed, 1.5, out);
    // No button release ever arrives; the removal itself ends the action, stamped with the
    // removal's time.
    EXPECT_EQ(action_changes(out), (std::vector<std::pair<bool, double>>{{true, 1.0}, {false, 1.5}}));
}
