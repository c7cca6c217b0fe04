/*
 * Checks how WAV bytes become an AudioStream. Files are built in memory with WavBuilder, some are
 * then cut or altered by the helpers below, and from_wav must return either a stream with the
 * expected format and samples or null with an error text. A table covers single features and
 * faults, a sweep over every length of one file covers truncation, and a last test covers the loop
 * flag and calls without an error string.
 */
#include "engine/audio/AudioStream.hpp"
#include "support/AudioFixtures.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

using engine::AudioStream;
namespace fx = audio_fixtures;

namespace {

// Works on its own copy, so the caller's file stays whole. The min keeps a larger n from padding
// the file with zeros.
std::vector<std::uint8_t> head(std::vector<std::uint8_t> b, std::size_t n)
{
    b.resize(std::min(n, b.size()));
    return b;
}

// Overwrites four bytes in place and leaves all sizes as they were. The file must reach at least
// to at + 4; offsets 0 and 8 are those of the RIFF and WAVE tags.
std::vector<std::uint8_t> with_tag(std::vector<std::uint8_t> b, std::size_t at, const char* tag)
{
    std::copy(tag, tag + 4, b.begin() + static_cast<std::ptrdiff_t>(at));
    return b;
}

// Four stereo frames that include both ends of the 16-bit range, so a clipped or sign-swapped
// sample shows.
const std::vector<std::int16_t> kStereo = {100, -100, 32767, -32768, 0, 1, -2, 3};

}  // namespace

TEST(WavStream, ReadsWhatTheFileHoldsOrSaysWhyNot)
{
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
        // Expected stream, or the word the error must contain.
        int channels = 0;
        int rate = 0;
        std::vector<std::int16_t> samples;
        // Decides which half of the loop below applies: when set, no stream may come back and the
        // other expectations are ignored.
        const char* error = nullptr;
    };
    fx::WavBuilder extensible;
    {
        std::vector<std::uint8_t> fmt;
        // The fields follow the order of the format chunk: format code, channels, rate, bytes per
        // second (8000 * 2), bytes per frame, bits. Then come the 22 bytes of extension, with
        // valid bits, speaker mask and sub-format.
        fx::put_u16(fmt, 0xFFFE);
        fx::put_u16(fmt, 1);
        fx::put_u32(fmt, 8000);
        fx::put_u32(fmt, 16000);
        fx::put_u16(fmt, 2);
        fx::put_u16(fmt, 16);
        fx::put_u16(fmt, 22);
        fx::put_u16(fmt, 16);
        fx::put_u32(fmt, 4);
        fx::put_u16(fmt, 1);  // sub-format GUID starts with the PCM code
        // 26 bytes are written so far; zeros fill up to 40, which is 16 basic bytes, 2 for the
        // extension size and 22 of extension.
        fmt.resize(40, 0);
        extensible.chunk("fmt ", fmt).data16({7, 8});
    }
    // The cuts below rest on its layout: 12 bytes of RIFF header, then 8 + 16 of fmt up to byte
    // 36, then data. So 10 ends inside the header, 30 inside the fmt body and 36 right before
    // data.
    const auto good = fx::WavBuilder().fmt(2, 44100, 16).data16(kStereo).bytes();
    // 8-bit samples are unsigned around 128 and become (b - 128) * 256: 0 gives -32768 and 255
    // gives 32512. A data size beyond the end is cut to what is there, and three samples in two
    // channels keep one frame.
    const Case cases[] = {
        {"16-bit stereo", good, 2, 44100, kStereo},
        {"8-bit mono",
         fx::WavBuilder().fmt(1, 22050, 8).data8({0, 128, 255, 129}).bytes(),
         1,
         22050,
         {-32768, 0, 32512, 256}},
        {"odd-sized 8-bit data with pad byte",
         fx::WavBuilder().fmt(1, 8000, 8).data8({128, 129, 127}).chunk("LIST", {1, 2}).bytes(),
         1,
         8000,
         {0, 256, -256}},
        {"odd-sized chunk before fmt",
         fx::WavBuilder().chunk("junk", {1, 2, 3}).fmt(1, 8000, 16).data16({5, 6}).bytes(),
         1,
         8000,
         {5, 6}},
        {"data before fmt", fx::WavBuilder().data16({9, 10}).fmt(1, 8000, 16).bytes(), 1, 8000, {9, 10}},
        {"data claiming more than present",
         fx::WavBuilder().fmt(2, 48000, 16).data16({1, 2, 3, 4}, 0x7FFFFFF0).bytes(),
         2,
         48000,
         {1, 2, 3, 4}},
        {"data claiming 4 GiB",
         fx::WavBuilder().fmt(1, 48000, 16).data16({1, 2}, 0xFFFFFFFF).bytes(),
         1,
         48000,
         {1, 2}},
        {"partial last frame dropped", fx::WavBuilder().fmt(2, 8000, 16).data16({1, 2, 3}).bytes(), 2, 8000, {1, 2}},
        {"extensible PCM", extensible.bytes(), 1, 8000, {7, 8}},
        {"six channels keep their frames",
         fx::WavBuilder().fmt(6, 8000, 16).data16({1, 2, 3, 4, 5, 6}).bytes(),
         6,
         8000,
         {1, 2, 3, 4, 5, 6}},
        {"empty data chunk", fx::WavBuilder().fmt(1, 8000, 16).data16({}).bytes(), 1, 8000, {}},

        {"empty file", {}, 0, 0, {}, "shorter"},
        {"truncated header", head(good, 10), 0, 0, {}, "shorter"},
        {"header only", head(good, 12), 0, 0, {}, "fmt"},
        {"cut inside fmt", head(good, 30), 0, 0, {}, "fmt"},
        {"cut before data", head(good, 36), 0, 0, {}, "data"},
        {"not RIFF", with_tag(good, 0, "RIFX"), 0, 0, {}, "RIFF"},
        {"not WAVE", with_tag(good, 8, "AVI "), 0, 0, {}, "RIFF"},
        {"missing fmt", fx::WavBuilder().data16({1, 2}).bytes(), 0, 0, {}, "no fmt"},
        {"missing data", fx::WavBuilder().fmt(1, 8000, 16).bytes(), 0, 0, {}, "no data"},
        {"fmt too short",
         fx::WavBuilder().chunk("fmt ", {1, 0, 1, 0, 0x40, 0x1F}).data16({1}).bytes(),
         0,
         0,
         {},
         "fewer than 16"},
        {"chunk claiming 4 GiB hides fmt",
         fx::WavBuilder().chunk("junk", {1, 2}, 0xFFFFFFFF).fmt(1, 8000, 16).data16({1}).bytes(),
         0,
         0,
         {},
         "no fmt"},
        {"24-bit", fx::WavBuilder().fmt(1, 8000, 24).data8({1, 2, 3}).bytes(), 0, 0, {}, "24-bit"},
        {"float samples", fx::WavBuilder().fmt(1, 8000, 32, 3).data8({0, 0, 0, 0}).bytes(), 0, 0, {}, "not plain PCM"},
        {"zero channels", fx::WavBuilder().fmt(0, 8000, 16).data16({1}).bytes(), 0, 0, {}, "channels"},
        {"zero rate", fx::WavBuilder().fmt(1, 0, 16).data16({1}).bytes(), 0, 0, {}, "Hz"},
        {"absurd rate", fx::WavBuilder().fmt(1, 2000000000, 16).data16({1}).bytes(), 0, 0, {}, "Hz"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string error;
        auto s = AudioStream::from_wav(c.bytes, false, &error);
        if (c.error) {
            EXPECT_EQ(s, nullptr);
            EXPECT_NE(error.find(c.error), std::string::npos) << "error was: " << error;
            // rfind from position 0 can match only at the start, so this demands the prefix.
            EXPECT_EQ(error.rfind("WAV: ", 0), 0u) << error;
            continue;
        }
        ASSERT_NE(s, nullptr) << error;
        EXPECT_EQ(s->kind(), AudioStream::Kind::Pcm16);
        EXPECT_EQ(s->channels(), c.channels);
        EXPECT_EQ(s->sample_rate(), c.rate);
        EXPECT_EQ(s->samples(), c.samples);
        // A frame is one sample for each channel: the 8 stereo samples make 4 frames, the
        // six-channel case just one.
        EXPECT_EQ(s->length_frames(), static_cast<std::int64_t>(c.samples.size()) / c.channels);
        EXPECT_DOUBLE_EQ(s->length_seconds(), static_cast<double>(s->length_frames()) / c.rate);
    }
}

TEST(WavStream, EveryPrefixOfAFileIsReadSafely)
{
    std::vector<std::int16_t> samples(300);
    // The largest value is 299 * 97 = 29003, which fits 16 bits, so all samples differ and a
    // shifted read cannot pass as a correct one.
    for (std::size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<std::int16_t>(i * 97);
    // The five-byte LIST chunk is odd, so the sweep also cuts at its pad byte.
    const auto file = fx::WavBuilder().chunk("LIST", {1, 2, 3, 4, 5}).fmt(2, 44100, 16).data16(samples).bytes();
    for (std::size_t n = 0; n <= file.size(); ++n) {
        std::string error;
        auto s = AudioStream::from_wav(std::span(file.data(), n), false, &error);
        if (s) {
            // The size has to be checked first: std::equal reads as many expected samples as the
            // stream holds and would run past the end of a shorter list.
            ASSERT_LE(s->samples().size(), samples.size()) << n;
            ASSERT_TRUE(std::equal(s->samples().begin(), s->samples().end(), samples.begin())) << n;
        } else {
            ASSERT_FALSE(error.empty()) << n;
        }
    }
}

TEST(WavStream, LoopFlagIsKept)
{
    const auto file = fx::WavBuilder().fmt(1, 8000, 16).data16({1, 2}).bytes();
    EXPECT_TRUE(AudioStream::from_wav(file, true, nullptr)->loop());
    EXPECT_FALSE(AudioStream::from_wav(file, false, nullptr)->loop());
    // Four bytes are less than the 12-byte header, so this fails with no error string to write to,
    // and must still just return null.
    EXPECT_EQ(AudioStream::from_wav(std::span(file.data(), 4), false, nullptr), nullptr);
}
