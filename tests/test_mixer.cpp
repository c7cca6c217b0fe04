/*
 * Tests the mixer, its players and its streams under three sources of time: render calls that hand
 * back samples, a virtual clock stepped by hand, and an SDL device callback. Tests that judge
 * sound read the interleaved stereo floats from render, usually after a few hundred frames so that
 * ramps and fades have passed; tests that judge positions and end signals mostly step the virtual
 * clock. A player is tied to a mixer and a bus when constructed, then needs a stream before play
 * has any effect. Mixing moves positions and notices ends, while the finished signal waits for
 * update(). The console sink and the SDL audio subsystem are process-wide, so tests that replace
 * or start them undo that.
 */
#include "engine/Console.hpp"
#include "engine/audio/AudioPlayer.hpp"
#include "engine/audio/AudioStream.hpp"
#include "engine/audio/Mixer.hpp"
#include "support/AudioFixtures.hpp"
#include "support/MixerHelpers.hpp"

#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using engine::AudioPlayer;
using engine::AudioStream;
using engine::Mixer;
namespace fx = audio_fixtures;
using mixer_helpers::constant_stream;
using mixer_helpers::render;

namespace {

// Silence in decibels. It converts to a linear gain of exactly 0, which lets tests compare muted
// output without a tolerance.
constexpr float kNegInf = -std::numeric_limits<float>::infinity();

// Silences every bus but the one named, so a test hears one bus alone.
void solo(Mixer& m, const std::string& bus)
{
    // bus_names() lists Master too. It is left alone because the other buses are heard through it,
    // so muting it would silence the named bus as well.
    for (const auto& b : m.bus_names())
        if (b != bus && b != Mixer::kMasterBus) m.set_bus_volume_db(b, kNegInf);
}

}  // namespace

TEST(MixerDecibels, LinearToDbAndBack)
{
    struct Case {
        float linear;
        float db;
    };
    // Amplitude decibels, 20 * log10(linear): halving gives 20 * log10(0.5) = -6.0206 and doubling
    // gives the same with a plus sign.
    const Case cases[] = {{1.0f, 0.0f}, {0.7f, -3.098f}, {0.5f, -6.0206f}, {0.1f, -20.0f}, {2.0f, 6.0206f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.linear);
        EXPECT_NEAR(Mixer::linear_to_db(c.linear), c.db, 1e-3f);
        EXPECT_NEAR(Mixer::db_to_linear(c.db), c.linear, 1e-4f);
    }
    // Zero, negatives and NaN have no usable logarithm and all become minus infinity, so a NaN
    // cannot travel on as a gain. Infinity equals itself, hence EXPECT_EQ.
    for (float silent : {0.0f, -0.5f, std::nanf("")}) EXPECT_EQ(Mixer::linear_to_db(silent), kNegInf) << silent;
    // Exactly zero, not merely tiny, so a muted bus adds nothing to the sum.
    EXPECT_EQ(Mixer::db_to_linear(kNegInf), 0.0f);
    EXPECT_EQ(Mixer::db_to_linear(Mixer::linear_to_db(0.0f)), 0.0f);
}

TEST(MixerBuses, FiveNamedBusesAndMaster)
{
    Mixer m;
    // The order is part of the contract: Master comes last, and later tests pick the other five
    // buses with an index modulo 5.
    const std::vector<std::string> expected = {"Music",       "Effects", "Music_live", "Effects_pads_live",
                                               "Skills_live", "Master"};
    EXPECT_EQ(m.bus_names(), expected);
    // 0 dB is a gain of 1, so a new mixer passes sound through unchanged.
    for (const auto& b : expected) EXPECT_EQ(m.bus_volume_db(b), 0.0f) << b;
    EXPECT_TRUE(m.set_bus_volume_db("Skills_live", -12.5f));
    EXPECT_FLOAT_EQ(m.bus_volume_db("Skills_live"), -12.5f);
    EXPECT_FALSE(m.set_bus_volume_db("music", -3.0f));  // names are exact
    EXPECT_FALSE(m.set_bus_volume_db("Voices", -3.0f));
    // Reading an unknown bus gives silence rather than 0 dB, which tells it apart from a real bus
    // at its default.
    EXPECT_EQ(m.bus_volume_db("Voices"), kNegInf);
}

TEST(MixerBuses, EachBusVolumeScalesItsPlayersAndMasterScalesAll)
{
    const std::int16_t level = 8192;  // 0.25
    const float base = level / 32768.0f;
    struct Case {
        const char* bus;
        float bus_db;
        float master_db;
        float player_db;
        float gain;
    };
    // Decibels add where gains multiply. With bus, master and player each at -6.0206 the gain is
    // 0.5 * 0.5 * 0.5 = 0.125, so the 0.25 input comes out as 0.03125. The +6.0206 row doubles it
    // to 0.5, which stays below full scale.
    const Case cases[] = {
        {"Music", 0.0f, 0.0f, 0.0f, 1.0f},
        {"Effects", -6.0206f, 0.0f, 0.0f, 0.5f},
        {"Music_live", -20.0f, 0.0f, 0.0f, 0.1f},
        {"Effects_pads_live", 0.0f, -6.0206f, 0.0f, 0.5f},
        {"Skills_live", -6.0206f, -6.0206f, -6.0206f, 0.125f},
        {"Music", kNegInf, 0.0f, 0.0f, 0.0f},
        {"Effects", 0.0f, kNegInf, 0.0f, 0.0f},
        {"Skills_live", 6.0206f, 0.0f, 0.0f, 2.0f},
        {"Master", 0.0f, -6.0206f, 0.0f, 0.5f},  // a player straight on Master
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.bus) + " " + std::to_string(c.bus_db));
        // A new mixer for each case, since solo() leaves the other buses muted.
        Mixer m;
        m.open_external(48000, 0.0);
        solo(m, c.bus);
        m.set_bus_volume_db(c.bus, c.bus_db);
        // In the last row c.bus is Master itself, so this call overwrites the level set just above
        // and master_db is the one that counts.
        m.set_bus_volume_db(Mixer::kMasterBus, c.master_db);
        AudioPlayer p(m, c.bus);
        p.set_stream(constant_stream(1.0, 48000, level));
        p.set_volume_db(c.player_db);
        p.play();
        render(m, 512);  // past the first block's volume ramp
        const auto out = render(m, 256);
        // Covers both channels of every frame, as the output is interleaved.
        for (std::size_t i = 0; i < out.size(); ++i) ASSERT_NEAR(out[i], base * c.gain, 1e-5f) << "sample " << i;
    }
}

TEST(MixerBuses, BusesSumIntoMaster)
{
    Mixer m;
    m.open_external(48000, 0.0);
    std::vector<std::unique_ptr<AudioPlayer>> players;
    float expected = 0.0f;
    float bus_db = 0.0f;
    for (const auto& bus : m.bus_names()) {
        if (bus == Mixer::kMasterBus) continue;
        // The levels step down 0, -3, -6, -9, -12 dB, so each bus adds a different share. The
        // gains sum to about 2.815, making the expected output about 0.2815; a bus that was lost
        // or counted twice would miss it.
        m.set_bus_volume_db(bus, bus_db);
        expected += 0.1f * Mixer::db_to_linear(bus_db);
        bus_db -= 3.0f;
        players.push_back(std::make_unique<AudioPlayer>(m, bus));
        // The cast truncates 3276.8 to 3276, so each source is slightly under 0.1. Over all five
        // buses the error is about 7e-5, which the 1e-4 tolerance below has to absorb.
        players.back()->set_stream(constant_stream(1.0, 48000, static_cast<std::int16_t>(0.1f * 32768)));
        players.back()->play();
    }
    render(m, 512);
    const auto out = render(m, 64);
    for (float v : out) ASSERT_NEAR(v, expected, 1e-4f);
}

TEST(MixerBuses, UnknownBusNameFallsBackToMasterWithAConsoleLine)
{
    std::vector<std::string> lines;
    // The sink holds a reference to the local vector, so it is replaced right after the
    // constructor has run. That also limits the captured lines to those the constructor printed.
    engine::set_console_sink([&](std::string_view l) { lines.emplace_back(l); });
    Mixer m;
    m.open_external(48000, 0.0);
    AudioPlayer p(m, "Voices");
    engine::set_console_sink({});
    EXPECT_EQ(p.bus(), "Master");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("Voices"), std::string::npos);
    // With every other bus muted, sound can reach the output only if the player really sits on
    // Master and does not merely report that name.
    for (const auto& b : m.bus_names())
        if (b != Mixer::kMasterBus) m.set_bus_volume_db(b, kNegInf);
    p.set_stream(constant_stream(1.0, 48000, 16384));
    p.play();
    const auto out = render(m, 400);  // past the fade-in of a start that is not silent
    // Index 2 * 300 is the left sample of frame 300; 16384 / 32768 = 0.5.
    EXPECT_NEAR(out[2 * 300], 0.5f, 1e-5f);
}

TEST(MixerVirtual, FramesAndPositionsFollowTheVirtualClockExactly)
{
    struct Case {
        int stream_rate;
        int fps;
    };
    // The pairs include frame rates that do not divide 48000: 144 fps gives 333.33 frames a step
    // and 7 fps gives 6857.14. The stream rate must not affect the mixed frame count or the
    // position in seconds.
    const Case cases[] = {{48000, 60}, {44100, 60}, {44100, 144}, {22050, 30}, {96000, 240}, {32000, 7}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.stream_rate) + " Hz at " + std::to_string(c.fps) + " fps");
        Mixer m;
        m.open_virtual(48000);
        AudioPlayer p(m, "Music");
        p.set_stream(constant_stream(30.0, c.stream_rate, 1000));
        p.play();
        EXPECT_EQ(p.playback_position(), 0.0);
        for (int step = 1; step <= 3 * c.fps; ++step) {
            // At 144 fps the running total goes 333, 666, 1000; flooring each step by itself would
            // reach 999. The 1e-9 in the expected value keeps a product that lands just below a
            // whole number from being floored one frame short.
            m.advance_virtual(1.0 / c.fps);
            // The fraction of a frame is carried, never lost or rounded up.
            const auto expected_frames = static_cast<std::uint64_t>(std::floor(step * 48000.0 / c.fps + 1e-9));
            ASSERT_EQ(m.frames_mixed(), expected_frames) << "step " << step;
            // The position is derived from frames actually mixed, not from time requested, so it
            // trails the requested time by less than one output frame.
            ASSERT_NEAR(p.playback_position(), m.frames_mixed() / 48000.0, 1e-9) << "step " << step;
        }
        EXPECT_NEAR(p.playback_position(), 3.0, 1e-9);
    }
}

TEST(MixerVirtual, PausedPlayerHoldsItsPosition)
{
    Mixer m;
    m.open_virtual();
    AudioPlayer p(m, "Effects");
    p.set_stream(constant_stream(5.0, 44100, 1000));
    p.play();
    m.advance_virtual(0.5);
    p.set_paused(true);
    EXPECT_TRUE(p.is_paused());
    // Pause is a state within playing: is_playing() stays true, which separates a paused player
    // from a stopped or ended one.
    EXPECT_TRUE(p.is_playing());
    // Half a second of mixing that would have brought an unpaused player to 1.0 s.
    for (int i = 0; i < 30; ++i) m.advance_virtual(1.0 / 60);
    EXPECT_NEAR(p.playback_position(), 0.5, 1e-9);
    p.set_paused(false);
    EXPECT_FALSE(p.is_paused());
    // Resuming continues from the held 0.5 s, so a quarter second more gives 0.75 s; time spent
    // paused is not caught up.
    m.advance_virtual(0.25);
    EXPECT_NEAR(p.playback_position(), 0.75, 1e-9);
}

TEST(MixerVirtual, PausedPlayerIsSilent)
{
    Mixer m;
    m.open_external(48000, 0.0);
    AudioPlayer p(m, "Music");
    p.set_stream(constant_stream(5.0, 48000, 16384));
    p.play();
    render(m, 256);
    p.set_paused(true);
    render(m, 256);  // the fade-out
    // An exact comparison: once the fade is over, a paused player must add nothing at all.
    for (float v : render(m, 256)) ASSERT_EQ(v, 0.0f);
    p.set_paused(false);
    // Frame 300 is read, not frame 0, to leave room for a fade as the sound resumes.
    EXPECT_NEAR(render(m, 512)[2 * 300], 0.5f, 1e-5f);
}

TEST(MixerPlayback, NonLoopingStreamFinishesOnceOnUpdateAfterItsLength)
{
    for (int rate : {48000, 44100, 22050, 96000}) {
        SCOPED_TRACE(rate);
        Mixer m;
        m.open_virtual();
        AudioPlayer p(m, "Effects");
        p.set_stream(constant_stream(0.5, rate, 1000));
        int finished = 0;
        p.finished.connect([&] { ++finished; });
        p.play();
        int finished_at_step = -1;
        // Runs to twice the stream's length, so a second finished signal would be counted too.
        for (int step = 1; step <= 60; ++step) {
            m.advance_virtual(1.0 / 60);
            // By now the whole 0.5 s has been mixed, yet the count must still be 0, because
            // handlers run inside update() on the caller's thread.
            if (step == 30) {
                EXPECT_EQ(finished, 0) << "raised by the mixer instead of update()";
            }
            m.update();
            if (finished == 1 && finished_at_step < 0) finished_at_step = step;
        }
        EXPECT_EQ(finished, 1);
        EXPECT_EQ(finished_at_step, 30);  // 0.5 s = the 30th frame at 60 fps
        EXPECT_FALSE(p.is_playing());
        // A natural end leaves the position at the stream's length, unlike stop(), which returns
        // it to 0.
        EXPECT_NEAR(p.playback_position(), 0.5, 1e-9);
    }
}

TEST(MixerPlayback, EndIsSeenBeforeUpdateButSignalledOnlyThere)
{
    Mixer m;
    m.open_virtual();
    AudioPlayer p(m, "Effects");
    p.set_stream(constant_stream(0.1, 48000, 1000));
    int finished = 0;
    p.finished.connect([&] { ++finished; });
    p.play();
    // Goes well past the 0.1 s end in one advance, so the end falls inside the step and not on its
    // edge.
    m.advance_virtual(0.2);
    EXPECT_FALSE(p.is_playing());
    EXPECT_EQ(finished, 0);
    m.update();
    // The second update must find the end already delivered and raise nothing.
    m.update();
    EXPECT_EQ(finished, 1);
}

TEST(MixerPlayback, LoopingStreamWrapsWithoutAGapAndNeverFinishes)
{
    Mixer m;
    m.open_external(48000, 0.0);
    AudioPlayer p(m, "Music");
    p.set_stream(constant_stream(0.01, 48000, 16384, true));  // 480 frames, so the wrap falls inside a block
    int finished = 0;
    p.finished.connect([&] { ++finished; });
    p.play();
    render(m, 300);  // the fade-in of a start that is not silent
    for (int i = 0; i < 20; ++i) {
        const auto out = render(m, 300);
        // The source is constant, so a gap, a repeated fade or a bad join at the wrap would show
        // as a sample away from 0.5.
        for (std::size_t j = 0; j < out.size(); ++j) ASSERT_NEAR(out[j], 0.5f, 1e-6f) << "render " << i << " " << j;
        m.update();
    }
    EXPECT_EQ(finished, 0);
    EXPECT_TRUE(p.is_playing());
    // 21 renders of 300 frames make 6300; 13 loops of 480 use 6240, leaving 60 frames, or 0.00125
    // s.
    EXPECT_NEAR(p.playback_position(), std::fmod(21 * 300, 480) / 48000.0, 1e-9);
}

TEST(MixerPlayback, LoopingPositionWrapsInVirtualMode)
{
    Mixer m;
    m.open_virtual();
    AudioPlayer p(m, "Music");
    p.set_stream(constant_stream(0.25, 44100, 1000, true));
    p.play();
    for (int i = 0; i < 126; ++i) m.advance_virtual(1.0 / 60);  // 2.1 s
    // 2.1 s is eight loops of 0.25 s plus 0.1 s.
    EXPECT_NEAR(p.playback_position(), 0.1, 1e-6);
    EXPECT_TRUE(p.is_playing());
}

TEST(MixerPlayback, ReplayRestartsFromTheStart)
{
    // Each sample holds its frame number, so the output shows which frame is playing.
    std::vector<std::int16_t> ramp(20000);
    // Counting from 1 keeps frame 0 distinct from silence, and 20000 still fits in 16 bits.
    for (std::size_t i = 0; i < ramp.size(); ++i) ramp[i] = static_cast<std::int16_t>(i + 1);
    Mixer m;
    m.open_external(48000, 0.0);
    AudioPlayer p(m, "Effects");
    p.set_stream(AudioStream::from_pcm16(ramp, 48000, 1, false));
    p.play();
    render(m, 4800);
    EXPECT_NEAR(p.playback_position(), 0.1, 1e-9);
    p.play();
    // play() on a playing player moves the position back at once, before anything more is mixed.
    EXPECT_EQ(p.playback_position(), 0.0);
    // The playback it replaces fades out over the first 5 ms; then only the new one sounds.
    auto out = render(m, 300);
    // 5 ms is 240 frames at 48 kHz, so frame 260 is past the overlap and holds 260 + 1 = 261.
    EXPECT_NEAR(out[2 * 260] * 32768.0f, 261.0f, 1e-3f);
    EXPECT_NEAR(out[2 * 299] * 32768.0f, 300.0f, 1e-3f);
    // 0.05 s is frame 2400. After 299 more frames the output shows 2400 + 299 + 1 = 2700.
    p.play(0.05);
    EXPECT_NEAR(p.playback_position(), 0.05, 1e-9);
    out = render(m, 300);
    EXPECT_NEAR(out[2 * 299] * 32768.0f, 2700.0f, 1e-2f);
}

TEST(MixerPlayback, StopSilencesAndResetsPosition)
{
    Mixer m;
    m.open_external(48000, 0.0);
    AudioPlayer p(m, "Effects");
    p.set_stream(constant_stream(1.0, 48000, 16384));
    int finished = 0;
    p.finished.connect([&] { ++finished; });
    p.play();
    render(m, 1000);
    p.stop();
    EXPECT_FALSE(p.is_playing());
    EXPECT_EQ(p.playback_position(), 0.0);
    render(m, 256);  // the fade-out
    // Exactly zero after the fade, so nothing of the stopped playback lingers in the mix.
    for (float v : render(m, 256)) ASSERT_EQ(v, 0.0f);
    m.update();
    EXPECT_EQ(finished, 0);  // a stop is not an end
}

TEST(MixerPlayback, SetStreamStopsAndPlayWithoutStreamDoesNothing)
{
    Mixer m;
    m.open_virtual();
    AudioPlayer p(m, "Music");
    // Without a stream, play() is ignored and leaves no request behind that a later set_stream
    // would start.
    p.play();
    EXPECT_FALSE(p.is_playing());
    p.set_stream(constant_stream(1.0, 48000, 1));
    p.play();
    m.advance_virtual(0.1);
    // Assigning a stream stops playback and clears the position even when the new stream has the
    // same length and format.
    p.set_stream(constant_stream(1.0, 48000, 1));
    EXPECT_FALSE(p.is_playing());
    EXPECT_EQ(p.playback_position(), 0.0);
    // A rate or channel count of 0 would make length and position meaningless, so no stream is
    // created and callers must expect null.
    EXPECT_EQ(AudioStream::from_pcm16({1, 2}, 0, 1, false), nullptr);
    EXPECT_EQ(AudioStream::from_pcm16({1, 2}, 44100, 0, false), nullptr);
}

TEST(MixerPlayback, PlayFromBeyondTheEndFinishesAtOnce)
{
    Mixer m;
    m.open_virtual();
    AudioPlayer p(m, "Music");
    p.set_stream(constant_stream(1.0, 48000, 1));
    int finished = 0;
    p.finished.connect([&] { ++finished; });
    // The start is beyond the 1 s stream. It is clamped to the end, so the player finishes through
    // the normal path and reports 1.0 s, not 5.0.
    p.play(5.0);
    m.advance_virtual(1.0 / 60);
    m.update();
    EXPECT_EQ(finished, 1);
    EXPECT_NEAR(p.playback_position(), 1.0, 1e-9);
}

TEST(MixerResampling, ToneKeepsItsPitchAtEveryRate)
{
    for (int rate : {8000, 22050, 44100, 48000, 96000}) {
        SCOPED_TRACE(rate);
        Mixer m;
        m.open_external(48000, 0.0);
        AudioPlayer p(m, "Music");
        p.set_stream(AudioStream::from_pcm16(fx::sine_pcm16(rate, rate, 1, 1000.0), rate, 1, false));
        p.play();
        // One second of output whatever the source rate, so the expected values below are the same
        // for every case.
        const auto out = render(m, 48000);
        int crossings = 0;
        double energy = 0.0;
        // Steps over left samples alone and starts at the second frame, since each one is compared
        // with the frame before it.
        for (std::size_t i = 2; i < out.size(); i += 2) {
            if ((out[i - 2] < 0.0f) != (out[i] < 0.0f)) ++crossings;
            energy += out[i] * out[i];
        }
        // A sine crosses zero twice per cycle, so 1000 Hz for one second gives 2000. Playing 44100
        // Hz data at 48000 without resampling would give about 2177.
        EXPECT_NEAR(crossings, 2000, 4);
        // The RMS of a sine is its amplitude over the square root of 2, here about 0.354;
        // resampling must not change the loudness noticeably.
        EXPECT_NEAR(std::sqrt(energy / 48000), 0.5 / std::sqrt(2.0), 0.02);
        EXPECT_NEAR(p.playback_position(), 1.0, 1e-9);
    }
}

TEST(MixerVoices, SixtyFourPlayersPlayTogether)
{
    Mixer m;
    m.open_external(48000, 0.0);
    // One stream is shared by all the players, so the read position must belong to the playback
    // and not to the stream.
    const auto stream = constant_stream(2.0, 44100, 100);
    std::vector<std::unique_ptr<AudioPlayer>> players;
    for (int i = 0; i < 64; ++i) {
        // Modulo 5 spreads the players over the five buses before Master.
        players.push_back(std::make_unique<AudioPlayer>(m, m.bus_names()[i % 5]));
        players.back()->set_stream(stream);
        players.back()->play();
    }
    const auto out = render(m, 4800);
    // 64 voices of 100 / 32768 each sum to about 0.195, so a single missing voice, worth about
    // 0.003, is well outside the tolerance.
    EXPECT_NEAR(out[2 * 4000], 64 * 100 / 32768.0f, 1e-4f);
    for (const auto& p : players) {
        EXPECT_TRUE(p->is_playing());
        EXPECT_NEAR(p->playback_position(), 0.1, 1e-9);
    }
}

TEST(MixerVoices, PlayersBeyondTheVoiceLimitStaySilent)
{
    // Discards what the constructors print when voices run out; the default sink is put back right
    // after the loop.
    engine::set_console_sink([](std::string_view) {});
    Mixer m;
    m.open_external(48000, 0.0);
    std::vector<std::unique_ptr<AudioPlayer>> players;
    // Two players more than there are voices, so the last one is sure to have been refused.
    for (int i = 0; i < Mixer::kMaxVoices + 2; ++i) players.push_back(std::make_unique<AudioPlayer>(m, "Effects"));
    engine::set_console_sink({});
    auto& extra = *players.back();
    extra.set_stream(constant_stream(1.0, 48000, 1000));
    // A player without a voice can be used as usual; play() simply does not start anything.
    extra.play();
    EXPECT_FALSE(extra.is_playing());
    EXPECT_EQ(render(m, 16)[0], 0.0f);
    // Freeing a voice lets a new player sound.
    players.front().reset();
    // Takes the voice released by the first player. Its 0.5 level could not come from the extra
    // player, whose stream is at about 0.03.
    AudioPlayer late(m, "Effects");
    late.set_stream(constant_stream(1.0, 48000, 16384));
    late.play();
    EXPECT_NEAR(render(m, 300)[2 * 299], 0.5f, 1e-5f);
}

TEST(MixerVoices, ReusedVoiceStartsCleanForItsNewPlayer)
{
    Mixer m;
    m.open_virtual();
    auto first = std::make_unique<AudioPlayer>(m, "Effects");
    first->set_stream(constant_stream(0.05, 48000, 1));
    first->play();
    m.advance_virtual(0.1);  // ended, not yet signalled
    // The player goes away with its end still pending. If that mark stayed with the voice, the
    // update() below would signal the second player, which has just started.
    first.reset();
    AudioPlayer second(m, "Effects");
    int finished = 0;
    second.finished.connect([&] { ++finished; });
    second.set_stream(constant_stream(1.0, 48000, 1));
    second.play();
    EXPECT_TRUE(second.is_playing());
    m.update();
    EXPECT_EQ(finished, 0);
    // A quarter second from a clean start must read 0.25 s, so the position of the earlier
    // playback must be gone as well.
    m.advance_virtual(0.25);
    m.update();
    EXPECT_TRUE(second.is_playing());
    EXPECT_NEAR(second.playback_position(), 0.25, 1e-9);
}

TEST(MixerVoices, FinishedSlotMayDestroyOtherPlayers)
{
    Mixer m;
    m.open_virtual();
    auto a = std::make_unique<AudioPlayer>(m, "Effects");
    auto b = std::make_unique<AudioPlayer>(m, "Effects");
    const auto s = constant_stream(0.05, 48000, 1);
    a->set_stream(s);
    b->set_stream(s);
    int b_finished = 0;
    // Destroys another player from inside update(), while that player's own end is waiting to be
    // signalled. update() must therefore not keep using a list of players gathered before the
    // handlers ran without checking it again.
    a->finished.connect([&] { b.reset(); });
    b->finished.connect([&] { ++b_finished; });
    a->play();
    b->play();
    // Both streams end in this one advance, so update() has two ends to deliver.
    m.advance_virtual(0.1);
    m.update();
    EXPECT_EQ(b, nullptr);
    // Relies on a being signalled before b, the order in which they were created; the other way
    // round, b would have counted once.
    EXPECT_EQ(b_finished, 0);
}

TEST(MixerVoices, PlayerOutlivingItsMixerIsHarmless)
{
    // Declared outside the inner scope so that the mixer is destroyed first, while the player is
    // still playing.
    std::unique_ptr<AudioPlayer> p;
    {
        Mixer m;
        m.open_virtual();
        p = std::make_unique<AudioPlayer>(m, "Music");
        p->set_stream(constant_stream(1.0, 48000, 1));
        p->play();
        m.advance_virtual(0.1);
    }
    // With its mixer gone the player reports itself stopped at position 0, and play() and stop()
    // have no effect.
    EXPECT_FALSE(p->is_playing());
    p->play();
    p->stop();
    EXPECT_EQ(p->playback_position(), 0.0);
}

TEST(MixerThreads, PlayersComeAndGoWhileAnotherThreadMixes)
{
    Mixer m;
    // The latency is one 512-frame buffer, matching what the audio thread below renders per call.
    m.open_external(48000, 512 / 48000.0);
    std::atomic<bool> running = true;
    std::atomic<int> renders = 0;
    // Acts as the device callback: it renders without pause while the main thread creates,
    // restarts, pauses and destroys players on the same mixer.
    std::thread audio([&] {
        std::vector<float> buf(2 * 512);
        while (running) {
            m.render(buf.data(), 512);
            ++renders;
        }
    });
    // About 88 frames long, so an unpaused cue ends within a single 512-frame render. The looping
    // one does not end, so the finished count comes from these short cues.
    const auto short_cue = constant_stream(0.002, 44100, 100);
    const auto long_cue = constant_stream(1.0, 48000, 100, true);
    std::vector<std::unique_ptr<AudioPlayer>> players;
    int finished = 0;
    for (int round = 0; round < 1000; ++round) {
        // Modulo 6 here, so players placed directly on Master are included.
        players.push_back(std::make_unique<AudioPlayer>(m, m.bus_names()[round % 6]));
        auto& p = *players.back();
        // A plain int is enough because handlers run in update(), which is called on this thread
        // alone.
        p.finished.connect([&] { ++finished; });
        p.set_stream(round % 2 ? short_cue : long_cue);
        // Start offsets cycle through 0, 1 and 2 ms, the last of them right at the end of the
        // short cue.
        p.play(round % 3 * 0.001);
        if (round % 5 == 0) players[round % players.size()]->play();
        if (round % 7 == 0) players[round * 3 % players.size()]->set_paused(round % 2 == 0);
        // Erases 8 players each time the count reaches 49, first at round 48 and then every 8
        // rounds. round % 48 is therefore 0, 8, 16, 24, 32 or 40 here, and the range ends at 48 at
        // most, inside the vector. Changing the 48 or the 8 breaks that alignment and could run
        // past the end.
        if (players.size() > 48) players.erase(players.begin() + round % 48, players.begin() + round % 48 + 8);
        (void)players.front()->playback_position();
        m.update();
        if (round % 50 == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    while (renders < 20) std::this_thread::yield();
    // Cleared while the audio thread is still rendering, so destruction of many playing voices is
    // exercised against a live mix.
    players.clear();
    // Must come before join(), as the thread leaves its loop only when it sees this flag.
    running = false;
    audio.join();
    m.update();
    EXPECT_GT(m.frames_mixed(), 0u);
    EXPECT_GT(finished, 0);
}

// A device is simulated: callbacks of 512 frames arrive on a hand-driven clock.
class MixerDeviceTiming : public ::testing::Test {
protected:
    static constexpr int kBuffer = 512;
    // The time one buffer lasts, about 10.67 ms, which is also the latency handed to the mixer.
    static constexpr double kPeriod = kBuffer / 48000.0;

    void SetUp() override
    {
        m.open_external(48000, kPeriod);
        // The mixer reads time from the fixture, so it stands still until a test changes now.
        m.set_clock([this] { return now; });
    }
    // One device request. It does not move the clock, so tests decide how late or early it comes.
    void callback()
    {
        std::vector<float> buf(2 * kBuffer);
        m.render(buf.data(), kBuffer);
    }

    Mixer m;
    // Starts away from zero: a position computed from the raw clock instead of elapsed time would
    // be off by 100 s.
    double now = 100.0;
};

TEST_F(MixerDeviceTiming, PositionIsSmoothNeverNegativeAndNeverAheadOfTheMix)
{
    AudioPlayer p(m, "Music_live");
    p.set_stream(constant_stream(10.0, 44100, 1000));
    p.play();
    EXPECT_EQ(p.playback_position(), 0.0);
    double next_callback = now;
    double last = 0.0;
    const double start = now;
    const double dt = 0.0003;  // finer than a callback period
    // A period takes 36 steps, 35 of 0.3 ms and one cut short, so 10000 steps cover about 278
    // periods, or 2.96 s. That is where the 2.9 at the end comes from.
    for (int i = 0; i < 10000; ++i) {
        // Callbacks come on time; the position is read at steps that do not divide their period.
        if (now >= next_callback) {
            now = next_callback;
            callback();
            next_callback += kPeriod;
        }
        const double pos = p.playback_position();
        ASSERT_GE(pos, 0.0) << i;
        // The small slack allows for rounding when the position is rebased on a new callback.
        ASSERT_GE(pos, last - 1e-9) << "went backwards at step " << i;
        ASSERT_LE(pos, m.frames_mixed() / 48000.0 + 1e-9) << i;
        // Mixed minus the latency: the first buffer starts to sound as the first callback returns,
        // and from then on the position moves with the clock.
        const double elapsed = now - start;
        ASSERT_NEAR(pos, elapsed, 1e-9) << "step " << i;
        last = pos;
        // Capped at the next callback so that none is late; an uncapped step would overshoot it
        // and the position would have to wait.
        now = std::min(now + dt, next_callback);
    }
    EXPECT_GT(last, 2.9);
}

TEST_F(MixerDeviceTiming, LateCallbackMakesThePositionWaitNotJump)
{
    AudioPlayer p(m, "Music_live");
    p.set_stream(constant_stream(10.0, 48000, 1000));
    p.play();
    // Ten callbacks, each followed by a full period. Afterwards all 5120 mixed frames have had
    // time to sound, so the position already stands at its upper limit.
    for (int i = 0; i < 10; ++i) {
        callback();
        now += kPeriod;
    }
    // No callback for three periods: the position stops at what was mixed.
    double last = p.playback_position();
    for (int i = 0; i < 30; ++i) {
        now += kPeriod / 10;
        const double pos = p.playback_position();
        // The clock runs on for three periods in tenths. The position may hold still but must
        // neither fall back nor pass what was mixed.
        ASSERT_GE(pos, last);
        ASSERT_LE(pos, m.frames_mixed() / 48000.0 + 1e-12);
        last = pos;
    }
    EXPECT_DOUBLE_EQ(last, m.frames_mixed() / 48000.0);
    callback();
    // When mixing resumes, the new time anchor must not pull the position below the value already
    // reported.
    EXPECT_GE(p.playback_position(), last);
}

TEST_F(MixerDeviceTiming, StartOffsetIsNotReducedByTheLatency)
{
    AudioPlayer p(m, "Music");
    p.set_stream(constant_stream(10.0, 48000, 1000));
    // One buffer is mixed before play(), so the mixer already has output on its way when the
    // playback starts.
    callback();
    now += kPeriod;
    p.play(2.0);
    // Subtracting the latency from the start offset would give about 1.989 here; the offset is the
    // floor until the new sound is heard.
    EXPECT_NEAR(p.playback_position(), 2.0, 1e-12);
    callback();
    EXPECT_NEAR(p.playback_position(), 2.0, 1e-12);  // mixed, not heard yet
    now += kPeriod / 2;
    // Half a period after the mix the position has moved by that much, to about 2.0053 s.
    EXPECT_NEAR(p.playback_position(), 2.0 + kPeriod / 2, 1e-9);
    EXPECT_NEAR(m.device_latency_seconds(), kPeriod, 1e-12);
}

TEST(MixerOgg, EncodedToneDecodesWhilePlayingWithTheRightLength)
{
    struct Case {
        int rate;
        int channels;
        double seconds;
    };
    const Case cases[] = {{44100, 1, 1.0}, {48000, 2, 0.5}, {22050, 2, 0.8}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.rate) + "/" + std::to_string(c.channels));
        const int frames = static_cast<int>(c.seconds * c.rate);
        auto bytes = fx::encode_ogg_vorbis(fx::sine_float(frames, c.rate, c.channels, 1000.0, 0.5), c.rate, c.channels);
        std::string error;
        auto s = AudioStream::from_ogg_vorbis(bytes, false, &error);
        ASSERT_NE(s, nullptr) << error;
        // This kind is decoded during playback, in contrast to decode_ogg_vorbis, which returns a
        // Pcm16 stream.
        EXPECT_EQ(s->kind(), AudioStream::Kind::OggVorbis);
        EXPECT_EQ(s->sample_rate(), c.rate);
        EXPECT_EQ(s->channels(), c.channels);
        EXPECT_EQ(s->length_frames(), frames);
        EXPECT_NEAR(s->length_seconds(), c.seconds, 1e-9);
        EXPECT_FALSE(s->loop());

        Mixer m;
        m.open_external(48000, 0.0);
        AudioPlayer p(m, "Music");
        p.set_stream(s);
        int finished = 0;
        p.finished.connect([&] { ++finished; });
        p.play();
        // Stops 4800 frames, 0.1 s, before the end, so the stream must still be unfinished at the
        // first update(). The later 9600 frames carry it 0.1 s past the end.
        const auto out = render(m, static_cast<int>(c.seconds * 48000) - 4800);
        double energy = 0.0;
        int crossings = 0;
        for (std::size_t i = 2; i < out.size(); i += 2) {
            energy += out[i] * out[i];
            if ((out[i - 2] < 0.0f) != (out[i] < 0.0f)) ++crossings;
        }
        // Seconds of output measured: 0.9 for the one-second tone, which makes 1800 crossings the
        // expected count.
        const double heard = out.size() / 2 / 48000.0;
        EXPECT_NEAR(std::sqrt(energy / (out.size() / 2)), 0.5 / std::sqrt(2.0), 0.03);
        EXPECT_NEAR(crossings, 2000 * heard, 6);
        m.update();
        EXPECT_EQ(finished, 0);
        render(m, 9600);
        m.update();
        EXPECT_EQ(finished, 1);
        EXPECT_NEAR(p.playback_position(), c.seconds, 1e-9);
    }
}

TEST(MixerOgg, LoopFlagMakesALoopingStreamThatWraps)
{
    auto bytes = fx::encode_ogg_vorbis(fx::sine_float(48000, 48000, 2), 48000, 2);
    // Looping is a property of the stream, so the same bytes can give one stream that ends and one
    // that wraps.
    auto once = AudioStream::from_ogg_vorbis(bytes, false);
    auto looping = AudioStream::from_ogg_vorbis(bytes, true);
    ASSERT_TRUE(once && looping);
    EXPECT_FALSE(once->loop());
    EXPECT_TRUE(looping->loop());

    Mixer m;
    m.open_external(48000, 0.0);
    AudioPlayer p(m, "Music");
    p.set_stream(looping);
    int finished = 0;
    p.finished.connect([&] { ++finished; });
    p.play();
    double energy_after_wrap = 0.0;
    // 25 blocks of 0.1 s make 2.5 s of a one-second loop, so the position ends at 0.5. Blocks 20
    // to 24 lie in the third pass, which shows that sound continues after the decoder has gone
    // back to the start twice.
    for (int i = 0; i < 25; ++i) {
        const auto out = render(m, 4800);
        if (i >= 20)
            for (float v : out) energy_after_wrap += v * v;
        m.update();
    }
    EXPECT_EQ(finished, 0);
    EXPECT_TRUE(p.is_playing());
    EXPECT_NEAR(p.playback_position(), 0.5, 1e-9);
    // Both channels are summed, hence the divisor of 2 channels * 5 blocks * 4800 frames.
    EXPECT_NEAR(std::sqrt(energy_after_wrap / (2 * 5 * 4800)), 0.5 / std::sqrt(2.0), 0.03);
}

TEST(MixerOgg, PlayFromASeekedPosition)
{
    auto bytes = fx::encode_ogg_vorbis(fx::sine_float(44100, 44100, 1), 44100, 1);
    auto s = AudioStream::from_ogg_vorbis(bytes, false);
    ASSERT_NE(s, nullptr);
    Mixer m;
    m.open_virtual();
    AudioPlayer p(m, "Music");
    p.set_stream(s);
    int finished = 0;
    p.finished.connect([&] { ++finished; });
    // 0.6 + 0.3 stays short of the one-second end and a further 0.11 crosses it. The end thus
    // depends on the start offset, not on time played.
    p.play(0.6);
    m.advance_virtual(0.3);
    m.update();
    EXPECT_NEAR(p.playback_position(), 0.9, 1e-9);
    EXPECT_EQ(finished, 0);
    m.advance_virtual(0.11);
    m.update();
    EXPECT_EQ(finished, 1);
}

TEST(MixerOgg, RestartsSoundTheSameWhetherTheDecoderIsNewOrReused)
{
    auto bytes = fx::encode_ogg_vorbis(fx::sine_float(44100, 44100, 2, 660.0), 44100, 2);
    auto s = AudioStream::from_ogg_vorbis(bytes, false);
    ASSERT_NE(s, nullptr);
    Mixer m;
    m.open_external(48000, 0.0);
    AudioPlayer p(m, "Effects");
    p.set_stream(s);
    // Each playback starts once the one before has faded out, so only its own sound is heard.
    const auto restart = [&](double from) {
        p.stop();
        render(m, 512);
        m.update();  // hands finished decoders back for the next playback
        p.play(from);
        return render(m, 2048);
    };
    for (double from : {0.0, 0.5}) {
        SCOPED_TRACE(from);
        const auto first = restart(from);
        // Compares every float exactly. State left in a reused decoder, or a seek to 0.5 s that
        // lands differently, would break the match.
        for (int round = 0; round < 4; ++round) ASSERT_EQ(restart(from), first) << "restart " << round;
    }
}

TEST(MixerOgg, DecodedWholeIntoPcmForCues)
{
    const auto tone = fx::sine_float(22050, 44100, 2, 500.0, 0.5);
    const auto bytes = fx::encode_ogg_vorbis(tone, 44100, 2, 0.6f);
    std::string error;
    auto s = AudioStream::decode_ogg_vorbis(bytes, true, &error);
    ASSERT_NE(s, nullptr) << error;
    EXPECT_EQ(s->kind(), AudioStream::Kind::Pcm16);
    EXPECT_TRUE(s->loop());
    EXPECT_EQ(s->channels(), 2);
    EXPECT_EQ(s->sample_rate(), 44100);
    // An ASSERT because the loop below indexes samples() by the size of the original tone, which
    // needs this many frames.
    ASSERT_EQ(s->length_frames(), 22050);
    double diff = 0.0;
    // Accumulates the squared error over both channels. Vorbis is lossy, so the test bounds the
    // RMS error and does not compare samples one by one.
    for (std::size_t i = 0; i < tone.size(); ++i) diff += std::pow(s->samples()[i] / 32767.0 - tone[i], 2);
    EXPECT_LT(std::sqrt(diff / tone.size()), 0.02);

    // Emptied so that the text found afterwards must come from the failing call.
    error.clear();
    EXPECT_EQ(AudioStream::decode_ogg_vorbis(std::vector<std::uint8_t>(100, 7), false, &error), nullptr);
    EXPECT_FALSE(error.empty());
}

TEST(MixerOgg, BytesThatAreNotVorbisGiveNullAndAReason)
{
    const auto good = fx::encode_ogg_vorbis(fx::sine_float(4410, 44100, 1), 44100, 1);
    std::vector<std::uint8_t> noise(4000);
    // A fixed formula instead of a random generator, so the bytes are the same on each run.
    for (std::size_t i = 0; i < noise.size(); ++i) noise[i] = static_cast<std::uint8_t>(i * 7919 % 251);
    const auto wav = fx::WavBuilder().fmt(1, 8000, 16).data16({1, 2, 3}).bytes();
    std::vector<std::uint8_t> damaged_header = good;
    // Flips bits across the end of the 58-byte first Ogg page and into the next one, so the file
    // still starts like a good one but its headers do not hold up.
    for (std::size_t i = 40; i < 80 && i < damaged_header.size(); ++i) damaged_header[i] ^= 0x5A;
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
    };
    const Case cases[] = {
        {"empty", {}},
        {"text", {'h', 'e', 'l', 'l', 'o'}},
        {"noise", noise},
        {"wav", wav},
        {"first 30 bytes", std::vector<std::uint8_t>(good.begin(), good.begin() + 30)},
        {"damaged headers", damaged_header},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string error;
        EXPECT_EQ(AudioStream::from_ogg_vorbis(c.bytes, false, &error), nullptr);
        EXPECT_FALSE(error.empty());
        EXPECT_EQ(AudioStream::from_ogg_vorbis(c.bytes, true), nullptr);  // no error pointer is fine too
    }
}

// The identification header's rate is 32 bits unsigned; past 2^31 Hz it must not pass for a
// small or negative int.
TEST(MixerOgg, RatesPastTheRangeOfAnIntAreRefused)
{
    // Cut to its low 31 bits the first rate is 8000, the stream's real rate, and the second is -1
    // as a signed int. The third fits in an int and is refused all the same, so a plain overflow
    // test would not be enough.
    for (std::uint32_t rate : {0x80000000u + 8000u, 0xFFFFFFFFu, 768001u}) {
        SCOPED_TRACE(rate);
        auto bytes = fx::encode_ogg_vorbis(fx::sine_float(800, 8000, 1), 8000, 1);
        // The first page holds the identification packet alone: "\x01vorbis", version, channels, rate.
        const std::size_t body = 27 + bytes[26];
        ASSERT_EQ(std::memcmp(&bytes[body], "\x01vorbis", 7), 0);
        // Offset 12 skips the 7-byte signature, 4 bytes of version and 1 of channels. The rate is
        // stored little-endian, so the lowest byte goes first.
        for (int i = 0; i < 4; ++i) bytes[body + 12 + i] = static_cast<std::uint8_t>(rate >> (8 * i));
        std::size_t body_len = 0;
        for (std::size_t i = 0; i < bytes[26]; ++i) body_len += bytes[27 + i];
        ogg_page page{bytes.data(), long(body), bytes.data() + body, long(body_len)};
        // Rewrites the page checksum in place. Without it the changed page would be dropped as
        // corrupt and the rate would not be looked at.
        ogg_page_checksum_set(&page);

        std::string error;
        EXPECT_EQ(AudioStream::from_ogg_vorbis(bytes, false, &error), nullptr);
        // The message must show the unsigned value, such as 4294967295 Hz, and not its signed
        // reading.
        EXPECT_NE(error.find(std::to_string(rate) + " Hz"), std::string::npos) << error;
        EXPECT_EQ(AudioStream::decode_ogg_vorbis(bytes, false), nullptr);
    }
}

TEST(MixerOgg, StreamCutShortPlaysWhatItHasAndEnds)
{
    const auto good = fx::encode_ogg_vorbis(fx::sine_float(44100, 44100, 1), 44100, 1);
    for (double keep : {0.3, 0.6, 0.95}) {
        SCOPED_TRACE(keep);
        std::vector<std::uint8_t> cut(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(good.size() * keep));
        std::string error;
        auto s = AudioStream::from_ogg_vorbis(cut, false, &error);
        // Either outcome is accepted for a cut file: a refusal with a reason, or a stream that
        // plays what is left and ends normally.
        if (!s) {
            EXPECT_FALSE(error.empty());
            continue;
        }
        Mixer m;
        m.open_virtual();
        AudioPlayer p(m, "Music");
        p.set_stream(s);
        int finished = 0;
        p.finished.connect([&] { ++finished; });
        p.play();
        // Two seconds, twice the uncut tone, so a player still waiting for the lost data would
        // show up as unfinished.
        for (int i = 0; i < 120; ++i) {
            m.advance_virtual(1.0 / 60);
            m.update();
        }
        EXPECT_EQ(finished, 1);
        EXPECT_FALSE(p.is_playing());
    }
}

TEST(MixerDevice, OpensTheSdlDeviceAndMixesInItsCallback)
{
    // Must be set before the audio subsystem starts, which is when SDL chooses its driver; the
    // dummy one needs no sound hardware.
    SDL_setenv("SDL_AUDIODRIVER", "dummy", 1);
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) GTEST_SKIP() << "no SDL audio: " << SDL_GetError();
    {
        // The inner scope destroys the player and the mixer before SDL's audio subsystem is shut
        // down.
        Mixer m;
        ASSERT_TRUE(m.open_device(48000, 512));
        EXPECT_EQ(m.mode(), Mixer::Mode::Device);
        // The device may settle on a rate other than the one requested, so the limit below divides
        // by output_rate() and not by 48000.
        EXPECT_GT(m.output_rate(), 0);
        EXPECT_GT(m.device_latency_seconds(), 0.0);
        AudioPlayer p(m, "Music");
        p.set_stream(constant_stream(5.0, 44100, 1000));
        p.play();
        // Waits at most about 2 s and leaves as soon as 4096 frames, eight buffers of 512, have
        // been mixed.
        for (int i = 0; i < 400 && m.frames_mixed() < 4096; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        EXPECT_GE(m.frames_mixed(), 4096u);
        const double pos = p.playback_position();
        EXPECT_GT(pos, 0.0);
        // The position was read before the frame count. The callback keeps running, so the count
        // can only have grown since and the bound holds.
        EXPECT_LE(pos, static_cast<double>(m.frames_mixed()) / m.output_rate() + 1e-9);
        // Filled with ones so that a zero afterwards proves render() wrote silence and did not
        // just return.
        std::vector<float> buf(8, 1.0f);
        m.render(buf.data(), 4);  // refused while the device mixes
        EXPECT_EQ(buf[0], 0.0f);
        m.close();
        EXPECT_EQ(m.mode(), Mixer::Mode::Closed);
        // Closing the device halts mixing but does not end the playback, so the player still
        // counts as playing.
        EXPECT_TRUE(p.is_playing());
    }
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}
