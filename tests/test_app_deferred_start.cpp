// A windowed app opens its devices only once its first frame is on screen: the work waits for the
// first present, runs once, and still finds what was there from the start (a sound asked for in
// the first frame, a gamepad plugged in before the launch).
#include "engine/App.hpp"
#include "engine/audio/AudioPlayer.hpp"
#include "engine/audio/Mixer.hpp"
#include "support/MixerHelpers.hpp"

#include <gtest/gtest.h>

#include <SDL.h>

#include <memory>
#include <string>
#include <vector>

using namespace engine;

namespace {

struct DrawLog : Node {
    std::vector<std::string>* log;
    explicit DrawLog(std::vector<std::string>* l) : Node("draw_log"), log(l) {}
    void draw(Renderer&, const Transform2D&, float) const override { log->push_back("draw"); }
};

// A real (not headless) app on SDL's dummy video and audio drivers, so it runs without a display.
class WindowedApp : public ::testing::Test {
protected:
    void SetUp() override
    {
        SDL_setenv("SDL_VIDEODRIVER", "dummy", 1);
        SDL_setenv("SDL_AUDIODRIVER", "dummy", 1);
        AppOptions o;
        o.software_renderer = true;
        o.fps = 240;
        app = std::make_unique<App>(o);
    }
    std::unique_ptr<App> app;
};

}  // namespace

TEST_F(WindowedApp, DeferredWorkRunsOnceAfterTheFirstPresent)
{
    ASSERT_TRUE(app->init());
    std::vector<std::string> log;
    app->tree().root()->add<DrawLog>(&log);
    app->after_first_frame([&] { log.push_back("deferred"); });
    app->add_step(FrameStep::Script, [&](double) { log.push_back("frame"); });
    app->step_frame();
    app->step_frame();
    const std::vector<std::string> expected = {"frame", "draw", "deferred", "frame", "draw"};
    EXPECT_EQ(log, expected);
    // Asked for later, it runs at once.
    app->after_first_frame([&] { log.push_back("late"); });
    EXPECT_EQ(log.back(), "late");
}

TEST_F(WindowedApp, ARunThatQuitsInItsFirstFrameOpensNothing)
{
    ASSERT_TRUE(app->init());
    bool ran = false;
    app->after_first_frame([&] { ran = true; });
    app->add_step(FrameStep::Script, [&](double) { app->quit(); });
    EXPECT_EQ(app->run(), 0);
    EXPECT_FALSE(ran);
    EXPECT_FALSE(SDL_WasInit(SDL_INIT_GAMECONTROLLER));
}

TEST_F(WindowedApp, AGamepadPluggedInBeforeTheLaunchIsOpenedAfterTheFirstFrame)
{
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_JOYSTICK), 0) << SDL_GetError();
    const int index = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, 6, 15, 0);
    ASSERT_GE(index, 0) << SDL_GetError();
    ASSERT_TRUE(app->init());
    EXPECT_EQ(app->input().gamepad_count(), 0);
    app->step_frame();
    EXPECT_EQ(app->input().gamepad_count(), 1);
    // SDL also reports the pad as added; that report opens no second pad.
    app->step_frame();
    EXPECT_EQ(app->input().gamepad_count(), 1);
    SDL_JoystickDetachVirtual(index);
    SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
}

TEST_F(WindowedApp, ACuePlayedBeforeTheSoundOpensIsHeardFromItsStart)
{
    ASSERT_TRUE(app->init());
    Mixer mixer;
    AudioPlayer cue(mixer, "Effects");
    cue.set_stream(mixer_helpers::constant_stream(1.0, 48000, 8192));
    // The first frame asks for the cue; the mixer opens only once that frame is on screen.
    app->add_step(FrameStep::Script, [&](double) {
        if (app->frame_count() == 1) cue.play();
    });
    app->after_first_frame([&] { mixer.open_external(48000, 0.0); });
    EXPECT_EQ(mixer.mode(), Mixer::Mode::Closed);
    app->step_frame();
    ASSERT_EQ(mixer.mode(), Mixer::Mode::External);
    EXPECT_TRUE(cue.is_playing());
    mixer_helpers::render(mixer, 512);  // past the start's volume ramp
    const auto out = mixer_helpers::render(mixer, 64);
    for (float v : out) ASSERT_NEAR(v, 0.25f, 1e-4f);
    // Nothing of it was mixed away while the sound was closed.
    EXPECT_NEAR(cue.playback_position(), 576.0 / 48000.0, 1e-3);
}
