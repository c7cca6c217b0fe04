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
