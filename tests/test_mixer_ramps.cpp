// Changes to what plays (stops, pauses, restarts, volumes) ramp over a few milliseconds instead of
// jumping in one sample, which the ear hears as a click.
#include "engine/audio/AudioPlayer.hpp"
#include "engine/audio/AudioStream.hpp"
#include "engine/audio/Mixer.hpp"
#include "support/MixerHelpers.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

using engine::AudioPlayer;
using engine::AudioStream;
using engine::Mixer;
using mixer_helpers::constant_stream;
using mixer_helpers::cue_stream;
using mixer_helpers::largest_jump;
using mixer_helpers::render;
using mixer_helpers::render_into;

namespace {

constexpr float kNegInf = -std::numeric_limits<float>::infinity();

}  // namespace

TEST(MixerBuses, VolumeChangeRampsOverFiveMillisecondsWithoutAJump)
{
    Mixer m;
    m.open_external(48000, 0.0);
    AudioPlayer p(m, "Music");
    p.set_stream(constant_stream(1.0, 48000, 16384));
    p.play();
    render(m, 256);
    m.set_bus_volume_db("Music", kNegInf);
    const auto ramp = render(m, 256);
    EXPECT_GT(ramp[0], 0.45f);  // the first frame is still near the old level
    for (std::size_t i = 2; i < ramp.size(); i += 2) ASSERT_LE(ramp[i], ramp[i - 2]) << "frame " << i / 2;
    EXPECT_LT(ramp[2 * 255 - 2], 0.01f);
    for (float v : render(m, 256)) ASSERT_EQ(v, 0.0f);
}

TEST(MixerVoiceRamps, StopPauseAndVolumeChangesFadeInsteadOfJumping)
{
    struct Case {
        const char* name;
        int rate;
        std::function<void(AudioPlayer&)> change;
        float level_after;  // the output once the change has taken effect
    };
    const Case cases[] = {
        {"stop", 48000, [](AudioPlayer& p) { p.stop(); }, 0.0f},
        {"stop, resampled", 44100, [](AudioPlayer& p) { p.stop(); }, 0.0f},
        {"pause", 48000, [](AudioPlayer& p) { p.set_paused(true); }, 0.0f},
        {"pause, resampled", 22050, [](AudioPlayer& p) { p.set_paused(true); }, 0.0f},
        {"volume down", 48000, [](AudioPlayer& p) { p.set_volume_db(-40.0f); }, 0.0098f},
        {"volume to silence", 44100, [](AudioPlayer& p) { p.set_volume_db(kNegInf); }, 0.0f},
        {"resume", 48000,
         [](AudioPlayer& p) {
             p.set_paused(true);
             p.set_paused(false);
         },
         0.98f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Mixer m;
        m.open_external(48000, 0.0);
        AudioPlayer p(m, "Effects_pads_live");
        p.set_stream(constant_stream(2.0, c.rate, 32112, true));
        p.play();
        const auto before = render(m, 300);
        ASSERT_NEAR(before.back(), 0.98f, 1e-3f);
        c.change(p);
        const auto after = render(m, 1000);
        // A jump of the whole level in one sample is the click; 5 ms of ramp makes it 0.004.
        EXPECT_LT(largest_jump(before, after), 0.01f);
        EXPECT_NEAR(after.back(), c.level_after, 1e-3f);
        EXPECT_NEAR(after[2 * 10], 0.98f, 0.1f);  // the change has begun but is still near the start
    }
}

TEST(MixerVoiceRamps, PauseDuringTheFadeResumesFromWhereItWas)
{
    Mixer m;
    m.open_external(48000, 0.0);
    AudioPlayer p(m, "Music");
    p.set_stream(constant_stream(2.0, 48000, 32112, true));
    p.play();
    const auto before = render(m, 300);
    p.set_paused(true);
    const auto fading = render(m, 100);
    p.set_paused(false);
    const auto after = render(m, 600);
    std::vector<float> fade_and_back = fading;
    fade_and_back.insert(fade_and_back.end(), after.begin(), after.end());
    EXPECT_LT(largest_jump(before, fade_and_back), 0.01f);
    EXPECT_GT(fading.back(), 0.3f);  // it had not reached silence
    EXPECT_NEAR(after.back(), 0.98f, 1e-3f);
}

TEST(MixerVoiceRamps, AFreshVoiceIsTakenWhileAStoppedOneFadesOut)
{
    Mixer m;
    m.open_external(48000, 0.0);
    auto first = std::make_unique<AudioPlayer>(m, "Effects");
    first->set_stream(constant_stream(2.0, 48000, 16384, true));
    first->play();
    const auto before = render(m, 300);
    first.reset();  // the voice is given back while it still sounds
    AudioPlayer second(m, "Effects");
    second.set_stream(constant_stream(2.0, 48000, 16384, true));
    second.play();
    const auto after = render(m, 1000);
    // The new sound fades in beside the fading one instead of cutting it off.
    EXPECT_GT(after[2 * 10], 0.45f);
    EXPECT_NEAR(before.back(), 0.5f, 1e-3f);
    EXPECT_LT(largest_jump(before, after), 0.01f);
    EXPECT_NEAR(after.back(), 0.5f, 1e-3f);
}

// A cue at this level, twice over, stays clear of the output's clipping.
constexpr std::int16_t kCueLevel = 16056;  // 0.49
constexpr float kCue = kCueLevel / 32768.0f;

TEST(MixerVoiceRamps, RestartsAndVolumeChangesNeverCutAFadeShort)
{
    struct Case {
        const char* name;
        int rate;  // of the cue's stream
        // Acts on the playing cue and renders, into the output, what follows.
        std::function<void(Mixer&, AudioPlayer&, std::vector<float>&)> change;
        float level_after;  // the output once every fade is over
        int voices_after;   // playbacks the mixer still holds then
    };
    const auto play_for = [](Mixer& m, std::vector<float>& out) { render_into(m, out, 1200); };
    const auto stop_then_play = [&](Mixer& m, AudioPlayer& p, std::vector<float>& out) {
        p.stop();
        p.play();
        play_for(m, out);
    };
    const Case cases[] = {
        {"stop, then play at once", 48000, stop_then_play, kCue, 1},
        {"stop, then play at once, resampled", 44100, stop_then_play, kCue, 1},
        {"stop, then play 2 ms later", 48000,
         [&](Mixer& m, AudioPlayer& p, std::vector<float>& out) {
             p.stop();
             render_into(m, out, 96);
             p.play();
             play_for(m, out);
         },
         kCue, 1},
        {"pause, then play at once", 48000,
         [&](Mixer& m, AudioPlayer& p, std::vector<float>& out) {
             p.set_paused(true);
             p.play();
             play_for(m, out);
         },
         kCue, 1},
        {"play while it plays", 22050,
         [&](Mixer& m, AudioPlayer& p, std::vector<float>& out) {
             p.play();
             play_for(m, out);
         },
         kCue, 1},
        {"restarted every millisecond", 48000,
         [&](Mixer& m, AudioPlayer& p, std::vector<float>& out) {
             for (int i = 0; i < 40; ++i) {
                 p.play();
                 render_into(m, out, 48);
             }
             play_for(m, out);
         },
         kCue, 1},
        {"stopped and restarted ten times within one fade", 44100,
         [&](Mixer& m, AudioPlayer& p, std::vector<float>& out) {
             for (int i = 0; i < 10; ++i) {
                 p.stop();
                 p.play();
                 render_into(m, out, 16);
             }
             play_for(m, out);
         },
         kCue, 1},
        {"stopped for good", 48000,
         [&](Mixer& m, AudioPlayer& p, std::vector<float>& out) {
             p.stop();
             play_for(m, out);
         },
         0.0f, 0},
        {"a new preview: the next song's stream at once", 48000,
         [&](Mixer& m, AudioPlayer& p, std::vector<float>& out) {
             p.stop();
             p.set_stream(cue_stream(2.0, 44100, kCueLevel, true));
             p.play();
             play_for(m, out);
         },
         kCue, 1},
        {"the preview stopped and dropped", 48000,
         [&](Mixer& m, AudioPlayer& p, std::vector<float>& out) {
             p.stop();
             p.set_stream(nullptr);
             play_for(m, out);
         },
         0.0f, 0},
        {"the live's song started inside its stream", 48000,
         [&](Mixer& m, AudioPlayer& p, std::vector<float>& out) {
             // A song loud from its first sample, started a frame late as the stage clock asks,
             // once the stage is quiet.
             p.stop();
             render_into(m, out, 600);
             p.set_stream(constant_stream(2.0, 48000, kCueLevel));
             p.play(1.0 / 60.0);
             play_for(m, out);
         },
         kCue, 1},
        {"the menu music started: a loop cut at a bar line begins loud", 48000,
         [&](Mixer& m, AudioPlayer& p, std::vector<float>& out) {
             p.stop();
             render_into(m, out, 600);
             p.set_stream(constant_stream(2.0, 48000, kCueLevel, true));
             p.play();
             play_for(m, out);
         },
         kCue, 1},
        {"a volume slider clicked from full to 10 %, short callbacks", 48000,
         [&](Mixer& m, AudioPlayer&, std::vector<float>& out) {
             m.set_bus_volume_db("Effects", -20.0f);
             render_into(m, out, 1200, 16);
         },
         0.1f * kCue, 1},
        {"a slider dragged to silence, a step every callback", 48000,
         [&](Mixer& m, AudioPlayer&, std::vector<float>& out) {
             for (int i = 1; i <= 10; ++i) {
                 m.set_bus_volume_db("Effects", i == 10 ? kNegInf : Mixer::linear_to_db(1.0f - 0.1f * float(i)));
                 render_into(m, out, 32, 32);
             }
             play_for(m, out);
         },
         0.0f, 1},
        {"the master volume to silence, short callbacks", 48000,
         [&](Mixer& m, AudioPlayer&, std::vector<float>& out) {
             m.set_bus_volume_db(Mixer::kMasterBus, kNegInf);
             render_into(m, out, 1200, 24);
         },
         0.0f, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Mixer m;
        m.open_external(48000, 0.0);
        AudioPlayer p(m, "Effects");
        p.set_stream(cue_stream(2.0, c.rate, kCueLevel, true));
        p.play();
        const auto before = render(m, 1000);
        ASSERT_NEAR(before.back(), kCue, 1e-3f);
        std::vector<float> after;
        c.change(m, p, after);
        const float jump = largest_jump(before, after);
        // A cut of the cue's whole level in one sample is the click; 5 ms of fade makes it 0.002.
        EXPECT_LT(jump, 0.01f);
        EXPECT_NEAR(after.back(), c.level_after, 2e-3f);
        EXPECT_EQ(m.active_voices(), c.voices_after);
    }
}

TEST(MixerVoiceRamps, APlaybackThatStartsFromSilenceKeepsItsOwnOnset)
{
    // The attack of a hit belongs to the sound: only a start that would jump is faded in.
    const auto cue = cue_stream(1.0, 48000, kCueLevel, false, 0.002);
    Mixer m;
    m.open_external(48000, 0.0);
    AudioPlayer p(m, "Effects");
    p.set_stream(cue);
    p.play();
    const auto out = render(m, 200);
    for (std::size_t i = 0; i < out.size(); ++i) ASSERT_FLOAT_EQ(out[i], cue->samples()[i] / 32768.0f) << i;
}
