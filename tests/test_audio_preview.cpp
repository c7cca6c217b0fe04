// The song preview of the sound service: when a request goes on with what plays and when it
// starts the preview over.
#include "engine/Console.hpp"
#include "engine/Random.hpp"
#include "engine/audio/AudioStream.hpp"
#include "engine/audio/Mixer.hpp"
#include "scripts/Audio.hpp"
#include "support/AudioFixtures.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace fx = audio_fixtures;

namespace {

std::vector<std::uint8_t> tone_bytes(double hz)
{
    return fx::encode_ogg_vorbis(fx::sine_float(4 * 11025, 11025, 1, hz, 0.3), 11025, 1);
}

}  // namespace

TEST(AudioPreview, TheSameSongsPreviewGoesOnWhateverStreamObjectCarriesIt)
{
    const auto first = tone_bytes(330.0);
    const auto other = tone_bytes(440.0);
    struct Case {
        const char* name;
        std::function<void(Audio&, const std::shared_ptr<engine::AudioStream>&)> request;
        bool goes_on;
    };
    const Case cases[] = {
        {"the same stream again",
         [](Audio& a, const std::shared_ptr<engine::AudioStream>& s) { a.play_preview_song(s, "live/song_a"); }, true},
        {"the same song looked up again: a new stream of the same file",
         [&](Audio& a, const std::shared_ptr<engine::AudioStream>&) {
             a.play_preview_song(engine::AudioStream::from_ogg_vorbis(first, true), "live/song_a");
         },
         true},
        {"another song with the very same audio",
         [&](Audio& a, const std::shared_ptr<engine::AudioStream>&) {
             a.play_preview_song(engine::AudioStream::from_ogg_vorbis(first, true), "live/song_b");
         },
         false},
        {"the same song whose preview file changed",
         [&](Audio& a, const std::shared_ptr<engine::AudioStream>&) {
             a.play_preview_song(engine::AudioStream::from_ogg_vorbis(other, true), "live/song_a");
         },
         false},
        {"the same stream after a stop",
         [](Audio& a, const std::shared_ptr<engine::AudioStream>& s) {
             a.stop_preview_song();
             a.play_preview_song(s, "live/song_a");
         },
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        engine::Mixer mixer;
        mixer.open_virtual(48000);
        engine::Random random(1);
        engine::set_console_sink([](std::string_view) {});  // no cue files here
        Audio audio(
            mixer, [](const std::string&) { return std::nullopt; }, random);
        engine::set_console_sink({});
        const auto stream = engine::AudioStream::from_ogg_vorbis(first, true);
        audio.play_preview_song(stream, "live/song_a");
        mixer.advance_virtual(1.5);
        c.request(audio, stream);
        mixer.advance_virtual(0.5);
        ASSERT_TRUE(audio.preview_playing());
        EXPECT_NEAR(audio.preview_position(), c.goes_on ? 2.0 : 0.5, 1e-6);
        // What goes on is the stream that was playing; the one of the new request is let go.
        if (c.goes_on) {
            EXPECT_EQ(audio.preview_stream().get(), stream.get());
        }
    }
}

// The cues wait to be decoded until the run lets them (after its first frame), but a cue asked
// for before then still sounds, and so does a menu track, each from the files read at start-up.
TEST(AudioCues, ACueAskedForBeforeTheDecodingIsLetStartStillSounds)
{
    const auto wav = fx::WavBuilder().fmt(1, 48000, 16).data16(fx::sine_pcm16(4800, 48000, 1)).bytes();
    const auto ogg = tone_bytes(330.0);
    struct Case {
        const char* name;
        bool let_start;
    };
    for (const Case c : {Case{"never let start", false}, Case{"let start first", true}}) {
        SCOPED_TRACE(c.name);
        engine::Mixer mixer;
        mixer.open_virtual(48000);
        engine::Random random(1);
        engine::set_console_sink([](std::string_view) {});  // only a few of the files are here
        Audio audio(
            mixer,
            [&](const std::string& p) -> std::optional<std::vector<std::uint8_t>> {
                if (p == "assets/sfx/alert.wav" || p == "assets/sfx/pad_sustain.wav") return wav;
                if (p.rfind("assets/bgm/", 0) == 0 && p.ends_with(".ogg")) return ogg;
                return std::nullopt;
            },
            random);
        if (c.let_start) audio.start_decoding();
        audio.play_sfx("alert");
        EXPECT_TRUE(audio.is_sfx_playing("alert"));
        audio.play_sfx("btn_back");  // no file: nothing plays, nothing breaks
        EXPECT_FALSE(audio.is_sfx_playing("btn_back"));
        audio.play_random_bgm();
        EXPECT_TRUE(audio.bgm_playing());
        engine::set_console_sink({});
    }
}

// A windowed run lets the reads start once its first frame is out: until then nothing is read.
TEST(AudioCues, NothingIsReadUntilTheRunLetsTheReadsStart)
{
    engine::Mixer mixer;
    mixer.open_virtual(48000);
    engine::Random random(1);
    std::atomic<int> reads{0};
    engine::set_console_sink([](std::string_view) {});
    Audio audio(
        mixer,
        [&](const std::string&) -> std::optional<std::vector<std::uint8_t>> {
            ++reads;
            return std::nullopt;
        },
        random);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(reads.load(), 0);
    audio.start_reading();
    audio.wait_for_files()();
    // Each cue and track was looked for as .wav and as .ogg.
    EXPECT_EQ(reads.load(), int(2 * (Audio::cue_names().size() + Audio::bgm_tracks().size())));
    engine::set_console_sink({});
}
