// The order of one frame of a headless app, as App::step_frame writes it, seen from every step.
#include "engine/App.hpp"
#include "engine/Area.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace engine;

namespace {

struct Logger : Node {
    std::vector<std::string>* log;
    Logger(std::string n, std::vector<std::string>* l) : Node(std::move(n)), log(l) {}
    void process(double) override { log->push_back("process:" + name()); }
    void input(InputEvent&) override { log->push_back("input:" + name()); }
    void draw(Renderer&, const Transform2D&, float) const override { log->push_back("draw:" + name()); }
};

std::unique_ptr<App> headless_app(int fps = 60)
{
    AppOptions o;
    o.headless = true;
    o.fps = fps;
    auto app = std::make_unique<App>(o);
    if (!app->init()) return nullptr;
    return app;
}

}  // namespace

TEST(AppFrame, StepsRunInTheWrittenOrderWhateverOrderTheyWereAdded)
{
    auto app = headless_app();
    ASSERT_TRUE(app);
    std::vector<std::string> log;
    // Added back to front on purpose: the frame's order does not follow the order of adding.
    app->add_step(FrameStep::AfterDraw, [&](double) { log.push_back("after_draw"); });
    app->add_step(FrameStep::Script, [&](double) { log.push_back("script"); });
    app->add_step(FrameStep::InputStandIn, [&](double) {
        log.push_back("stand_in");
        app->inject(InputEvent::make_action("ui_accept", true, app->frame_time()));
    });
    app->add_step(FrameStep::Observe, [&](double) { log.push_back("observe"); });
    app->add_step(FrameStep::Audio, [&](double) { log.push_back("audio:1"); });
    app->add_step(FrameStep::Audio, [&](double) { log.push_back("audio:2"); });
    app->tree().frame_started.connect([&](double) { log.push_back("frame_started"); });

    app->tree().root()->add<Logger>("node", &log);
    auto* zone = app->tree().root()->add<Area>("zone", 50);
    auto* body = app->tree().root()->add<Area>("body", 10);
    zone->mask = {"body"};
    body->layer = "body";
    zone->area_entered.connect([&](Area*) { log.push_back("zone_entered"); });
    app->tasks().post([&] { log.push_back("task"); });
    app->tree().change_scene_at_frame_end([&] { log.push_back("scene_change"); });
    app->request_draw();
    app->step_frame();
    const std::vector<std::string> want{"audio:1",   "audio:2",       "observe",     "stand_in",     "script",
                                        "task",      "frame_started", "input:node",  "process:node", "zone_entered",
                                        "draw:node", "after_draw",    "scene_change"};
    EXPECT_EQ(log, want);
}

TEST(AppFrame, AfterDrawRunsOnlyInHeadlessFramesThatDrew)
{
    auto app = headless_app();
    ASSERT_TRUE(app);
    std::vector<std::string> log;
    app->tree().root()->add<Logger>("screen", &log);
    app->add_step(FrameStep::AfterDraw, [&](double) { log.push_back("after_draw"); });
    app->step_frame();
    app->request_draw();
    app->step_frame();
    app->step_frame();
    EXPECT_EQ(
        log,
        (std::vector<std::string>{"process:screen", "process:screen", "draw:screen", "after_draw", "process:screen"}));
}

TEST(AppFrame, ScreenChangedAtFrameEndGetsAZeroFirstDtThenTheClock)
{
    auto app = headless_app(50);
    ASSERT_TRUE(app);
    std::vector<double> dts;
    app->add_step(FrameStep::Audio, [&](double dt) { dts.push_back(dt); });
    app->step_frame();
    app->tree().change_scene_at_frame_end([&] { app->zero_next_dt(); });
    app->step_frame();
    app->step_frame();
    app->step_frame();
    ASSERT_EQ(dts.size(), 4u);
    EXPECT_DOUBLE_EQ(dts[1], 0.02);  // the frame that asked for the change runs on a normal step
    EXPECT_DOUBLE_EQ(dts[2], 0.0);   // the new screen's first frame
    EXPECT_DOUBLE_EQ(dts[3], 0.02);
}

namespace {

// Takes some presses and releases of ui_accept, as an open overlay takes the key that closes it.
struct Taker : Node {
    int presses_to_take = 0;
    bool take_releases = false;
    Taker(int presses, bool releases) : presses_to_take(presses), take_releases(releases) {}
    void input(InputEvent& e) override
    {
        if (!e.is_action("ui_accept")) return;
        if (e.pressed && presses_to_take > 0) {
            --presses_to_take;
            e.handled = true;
        } else if (!e.pressed && take_releases) {
            e.handled = true;
        }
    }
};

// What a screen that polls the action state sees in its update, after the frame's input.
struct Poller : Node {
    const Input& in;
    bool just_pressed = false, just_released = false;
    explicit Poller(const Input& i) : in(i) {}
    void process(double) override
    {
        just_pressed = in.is_action_just_pressed("ui_accept");
        just_released = in.is_action_just_released("ui_accept");
    }
};

}  // namespace

TEST(AppFrame, AHandledPressOrReleaseIsSpentForWhatPollsLaterInTheFrame)
{
    struct Case {
        const char* what;
        std::vector<bool> events;  // the frame's ui_accept events, true for a press
        int presses_taken;
        bool releases_taken;
        bool just_pressed, just_released;
    };
    const Case cases[] = {
        {"a press nobody takes", {true}, 0, false, true, false},
        {"a press taken", {true}, 1, false, false, false},
        {"a release nobody takes", {true, false}, 1, false, false, true},
        {"a release taken", {true, false}, 0, true, true, false},
        {"a taken press, then a free one", {true, false, true}, 1, true, true, false},
        {"two presses, both taken", {true, false, true}, 2, false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto app = headless_app();
        ASSERT_TRUE(app);
        auto* poller = app->tree().root()->add<Poller>(app->input());
        app->tree().root()->add<Taker>(c.presses_taken, c.releases_taken);
        for (bool press : c.events) app->inject(InputEvent::make_action("ui_accept", press, app->now()));
        app->step_frame();
        EXPECT_EQ(poller->just_pressed, c.just_pressed);
        EXPECT_EQ(poller->just_released, c.just_released);
        // The held state follows the player's hand whoever took the events.
        EXPECT_EQ(app->input().is_action_pressed("ui_accept"), c.events.back());
        // The next frame starts afresh.
        app->step_frame();
        EXPECT_FALSE(poller->just_pressed);
        EXPECT_FALSE(poller->just_released);
    }
}

namespace {

// Takes raw key events, as a text entry takes the keys typed into it.
struct KeyTaker : Node {
    void input(InputEvent& e) override
    {
        if (e.type == InputEvent::Type::Key && e.key == SDLK_RETURN) e.handled = true;
    }
};

struct ActionLog : Node {
    std::vector<std::string> seen;
    void input(InputEvent& e) override
    {
        if (e.type == InputEvent::Type::Action) seen.push_back(e.action + (e.pressed ? " down" : " up"));
    }
};

void push_key(SDL_Scancode sc, bool down)
{
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.keysym.scancode = sc;
    e.key.keysym.sym = SDL_GetKeyFromScancode(sc);
    SDL_PushEvent(&e);
}

}  // namespace

TEST(AppFrame, AKeyThatWasTakenTakesItsActionsAlong)
{
    auto app = headless_app();
    ASSERT_TRUE(app);
    auto* log = app->tree().root()->add<ActionLog>();
    app->tree().root()->add<KeyTaker>();
    // Return is taken as a key: its ui_accept reaches nobody, and polling does not see it either.
    push_key(SDL_SCANCODE_RETURN, true);
    app->step_frame();
    EXPECT_FALSE(app->input().is_action_just_pressed("ui_accept"));
    EXPECT_TRUE(app->input().is_action_pressed("ui_accept"));
    push_key(SDL_SCANCODE_RETURN, false);
    // Escape is left alone: its action goes on.
    push_key(SDL_SCANCODE_ESCAPE, true);
    app->step_frame();
    EXPECT_TRUE(app->input().is_action_just_pressed("ui_cancel"));
    // An action with no key event of its own (a gamepad's, an injected one) is free as before.
    app->inject(InputEvent::make_action("ui_accept", true, app->now()));
    app->step_frame();
    EXPECT_EQ(log->seen, (std::vector<std::string>{"ui_cancel down", "ui_accept down"}));
}

namespace {

// Every key event a frame hands out: which frame, and the event's time stamp.
struct StampLog : Node {
    const App& app;
    struct Seen {
        SDL_Keycode key;
        std::uint64_t frame;
        double time;
    };
    std::vector<Seen> seen;
    std::vector<double> action_times;
    explicit StampLog(const App& a) : app(a) {}
    void input(InputEvent& e) override
    {
        if (e.type == InputEvent::Type::Key) seen.push_back({e.key, app.frame_count(), e.time});
        if (e.type == InputEvent::Type::Action && e.action == "stand_in") action_times.push_back(e.time);
    }
};

}  // namespace

TEST(AppFrame, HeadlessRunsStampDeviceEventsWithTheFrameAndKeepInjectedStamps)
{
    // Headless results stay the same whichever way a window would stamp its input.
    for (InputStamps way : {InputStamps::Pumped, InputStamps::Sdl}) {
        SCOPED_TRACE(way == InputStamps::Pumped ? "pumped" : "sdl");
        AppOptions o;
        o.headless = true;
        o.input_stamps = way;
        App app(o);
        ASSERT_TRUE(app.init());
        auto* log = app.tree().root()->add<StampLog>(app);
        app.step_frame();
        app.step_frame();
        push_key(SDL_SCANCODE_J, true);
        app.inject(InputEvent::make_action("stand_in", true, 0.0123));
        app.step_frame();
        ASSERT_EQ(log->seen.size(), 1u);
        EXPECT_EQ(log->seen[0].time, app.frame_time());
        EXPECT_EQ(log->seen[0].time, 3.0 / 60);
        EXPECT_EQ(log->action_times, std::vector<double>{0.0123});
    }
}

TEST(AppFrame, AWindowStampsEventsByThePumpThatFoundThemAndHandsThemToTheNextFrame)
{
    // A window without a display: the frame loop is the windowed one, with its pumps.
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");
    struct HintReset {
        ~HintReset() { SDL_ResetHint(SDL_HINT_VIDEODRIVER); }
    } hint_reset;
    AppOptions o;
    o.window_w = 320;
    o.window_h = 180;
    o.input_stamps = InputStamps::Pumped;
    App app(o);
    ASSERT_TRUE(app.init());
    ASSERT_TRUE(app.pumps_input());
    auto* log = app.tree().root()->add<StampLog>(app);
    // Keys queued during a frame's work, after its time was read, as a press during its drawing.
    app.add_step(FrameStep::Script, [&](double) {
        if (app.frame_count() != 2) return;
        push_key(SDL_SCANCODE_J, true);
        push_key(SDL_SCANCODE_K, true);
    });
    app.step_frame();
    app.step_frame();
    const double second = app.frame_time();
    // A key queued between two frames belongs to the next one.
    push_key(SDL_SCANCODE_L, true);
    app.step_frame();
    const double third = app.frame_time();
    ASSERT_EQ(log->seen.size(), 3u);
    // Not in the frame they came in, whose time was already past them, but in the next, in the
    // order they came, at the time the pump that found them ran: after the frame they came in.
    for (const auto& s : log->seen) {
        EXPECT_EQ(s.frame, 3u);
        EXPECT_GT(s.time, second);
        EXPECT_LE(s.time, third);
    }
    EXPECT_EQ(log->seen[0].key, SDLK_j);
    EXPECT_EQ(log->seen[1].key, SDLK_k);
    EXPECT_EQ(log->seen[2].key, SDLK_l);
    // The two found while the frame worked were stamped before the next frame's time was read.
    EXPECT_LT(log->seen[1].time, third);
    EXPECT_LE(log->seen[0].time, log->seen[1].time);
    EXPECT_LE(log->seen[1].time, log->seen[2].time);
}
