/*
 * Checks three loaders from the outside: WAV bytes parsed in memory, sound files picked by their
 * ending, and pictures turned into textures. The audio tests compare the fields of the returned
 * stream; the picture tests write real files to a temporary folder and compare texture handles to
 * see whether a cached one came back. A Console on the stack collects log lines, so a test can
 * tell a silent result from a reported one. It has to exist before the loader call whose output is
 * checked.
 */
#include "engine/Console.hpp"
#include "engine/Renderer.hpp"
#include "engine/audio/AudioStream.hpp"
#include "scripts/MediaLoader.hpp"
#include "support/AudioFixtures.hpp"
#include "support/HiddenWindow.hpp"
#include "support/SongFolderBuilder.hpp"

#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

using audio_fixtures::WavBuilder;
using test_support::TempDir;
using test_support::write_file;

namespace {

// The sink's lambda holds this object's address, so a Console has to stay where it was built, and
// the destructor puts an empty sink back before lines is destroyed.
struct Console {
    std::vector<std::string> lines;
    Console()
    {
        engine::set_console_sink([this](std::string_view l) { lines.emplace_back(l); });
    }
    ~Console() { engine::set_console_sink({}); }
    bool has(const std::string& line) const { return std::find(lines.begin(), lines.end(), line) != lines.end(); }
};

// Gives neighbouring samples different values, so a shift by one sample or a lost one shows up in
// a comparison. 64 samples run from -3000 to -669; from index 967 on the value passes 32767 and
// wraps in the cast.
std::vector<std::int16_t> ramp(int count)
{
    std::vector<std::int16_t> out(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) out[static_cast<std::size_t>(i)] = static_cast<std::int16_t>(i * 37 - 3000);
    return out;
}

std::vector<std::int16_t> head(const std::vector<std::int16_t>& v, std::size_t n) { return {v.begin(), v.begin() + n}; }

}  // namespace

TEST(MediaLoaderWav, HeaderSearchAndBoundedReads)
{
    const auto samples = ramp(64);
    const auto standard = WavBuilder().fmt(2, 32000, 16).data16(samples).bytes();
    // The 44 bytes are 12 for the RIFF header, 24 for the fmt chunk and 8 for the data header; 64
    // samples of 2 bytes follow. The cut lengths below count on this layout.
    ASSERT_EQ(standard.size(), 44u + 128u);
    auto cut = [&](std::size_t n) { return std::vector<std::uint8_t>(standard.begin(), standard.begin() + n); };
    // The fmt chunk ends at 36 and the LIST header takes 8 bytes, so the data tag lands at 44 +
    // body: 55 puts it at 99 and 56 at 100, either side of the search limit.
    auto with_list = [&](std::size_t body) {
        return WavBuilder()
            .fmt(2, 32000, 16)
            .chunk("LIST", std::vector<std::uint8_t>(body, 0), body)
            .data16(samples)
            .bytes();
    };

    struct Case {
        const char* what;
        std::vector<std::uint8_t> bytes;
        int channels;
        int rate;
        std::vector<std::int16_t> expected;
    };
    // Where the fields cannot be read, the result is 1 channel at 44100 Hz. Channels and rate sit
    // at offsets 22 to 27, so 28 bytes are just enough and 27 are not. A claimed size of 20 bytes
    // gives 10 samples, and 9 bytes give 4. A cut 11 bytes into stereo data leaves two whole
    // frames of 4 bytes, which is 4 samples.
    const Case cases[] = {
        {"standard 44-byte header, stereo", standard, 2, 32000, samples},
        {"mono", WavBuilder().fmt(1, 22050, 16).data16(samples).bytes(), 1, 22050, samples},
        {"three channels play as mono", WavBuilder().fmt(3, 8000, 16).data16(samples).bytes(), 1, 8000, samples},
        {"data chunk claims more than the file holds", WavBuilder().fmt(2, 32000, 16).data16(samples, 1000000).bytes(),
         2, 32000, samples},
        {"data chunk claims 4 GiB", WavBuilder().fmt(2, 32000, 16).data16(samples, 0xFFFFFFFFu).bytes(), 2, 32000,
         samples},
        {"data chunk claims less than it holds", WavBuilder().fmt(2, 32000, 16).data16(samples, 20).bytes(), 2, 32000,
         head(samples, 10)},
        {"odd data size drops the half sample", WavBuilder().fmt(1, 8000, 16).data16(samples, 9).bytes(), 1, 8000,
         head(samples, 4)},
        {"data tag at offset 99, the last one searched", with_list(55), 2, 32000, samples},
        {"data tag at offset 100 is not found", with_list(56), 2, 32000, {}},
        {"cut inside the data: whole stereo frames only", cut(44 + 11), 2, 32000, head(samples, 4)},
        {"cut inside the data size", cut(38), 2, 32000, {}},
        {"cut right after the fmt fields", cut(28), 2, 32000, {}},
        {"cut inside the fmt fields", cut(27), 1, 44100, {}},
        {"cut inside the fmt tag", cut(14), 1, 44100, {}},
        {"three bytes", cut(3), 1, 44100, {}},
        {"empty", {}, 1, 44100, {}},
        {"no fmt chunk", WavBuilder().data16(samples).bytes(), 1, 44100, samples},
        {"the last data tag wins", WavBuilder().fmt(2, 32000, 16).data16(head(samples, 2)).data16(samples).bytes(), 2,
         32000, samples},
        {"sample rate of zero", WavBuilder().fmt(2, 0, 16).data16(samples).bytes(), 2, 44100, samples},
    };
    Console console;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto stream = wav_stream_from_bytes(c.bytes);
        // Even an empty input yields a stream, one with no samples, so null is not an expected
        // answer for any case.
        ASSERT_TRUE(stream);
        EXPECT_EQ(stream->kind(), engine::AudioStream::Kind::Pcm16);
        EXPECT_EQ(stream->channels(), c.channels);
        EXPECT_EQ(stream->sample_rate(), c.rate);
        EXPECT_EQ(stream->samples(), c.expected);
        EXPECT_FALSE(stream->loop());
    }
}

TEST(MediaLoaderWav, ChunkOfSixteenMebibytesOrMoreIsReadWhole)
{
    // The size's fourth byte is not zero.
    const auto samples = ramp(8 * 1024 * 1024 + 6);
    const auto bytes = WavBuilder().fmt(2, 44100, 16).data16(samples).bytes();
    // The data is 16,777,228 bytes, 0x0100000C, stored low byte first at offsets 40 to 43, so byte
    // 43 is 1. A reader that used only three of the size bytes would see 12 bytes and return 6
    // samples.
    ASSERT_NE(bytes[43], 0);
    auto stream = wav_stream_from_bytes(bytes);
    ASSERT_TRUE(stream);
    EXPECT_EQ(stream->samples().size(), samples.size());
    EXPECT_EQ(stream->samples().back(), samples.back());
}

TEST(MediaLoader, StreamsFromFilesByEnding)
{
    TempDir tmp("media");
    Console console;
    const auto ogg = audio_fixtures::encode_ogg_vorbis(audio_fixtures::sine_float(11025, 22050, 2), 22050, 2);
    const auto wav = WavBuilder().fmt(1, 22050, 16).data16(ramp(100)).bytes();
    write_file(tmp.path() / "song.ogg", ogg);
    write_file(tmp.path() / "beep.wav", wav);

    auto looping = create_stream_from((tmp.path() / "song.ogg").string(), true);
    auto once = create_stream_from((tmp.path() / "song.ogg").string(), false);
    ASSERT_TRUE(looping && once);
    EXPECT_EQ(looping->kind(), engine::AudioStream::Kind::OggVorbis);
    EXPECT_TRUE(looping->loop());
    EXPECT_FALSE(once->loop());
    EXPECT_EQ(once->encoded_bytes(), ogg);
    EXPECT_EQ(once->sample_rate(), 22050);
    EXPECT_NE(looping, once);  // nothing is cached: every call reads the file again

    // Looping is asked for, yet the WAV stream comes back with the flag off, in contrast to the
    // Ogg stream above.
    auto beep = create_stream_from((tmp.path() / "beep.wav").string(), true);
    ASSERT_TRUE(beep);
    EXPECT_FALSE(beep->loop());
    EXPECT_EQ(beep->samples(), ramp(100));
    EXPECT_TRUE(console.lines.empty());

    // The content is valid Ogg Vorbis for each name, so the refusal can come from the ending
    // alone. Upper case does not match, and only the last part counts, which rules out
    // song.ogg.bak.
    for (const char* name : {"song.mp3", "beep.WAV", "song.OGG", "song.ogg.bak", "noext"}) {
        SCOPED_TRACE(name);
        write_file(tmp.path() / name, ogg);
        console.lines.clear();
        EXPECT_FALSE(create_stream_from((tmp.path() / name).string()));
        EXPECT_EQ(console.lines, std::vector<std::string>{"ERROR: Wrong filetype or format"});
    }

    // Files that are missing, not Ogg Vorbis or not files give none, with a line naming them.
    write_file(tmp.path() / "text.ogg", std::string("OggS but not really"));
    std::filesystem::create_directories(tmp.path() / "folder.ogg");
    for (const char* name : {"missing.ogg", "missing.wav", "text.ogg", "folder.ogg"}) {
        SCOPED_TRACE(name);
        console.lines.clear();
        const std::string path = (tmp.path() / name).string();
        EXPECT_FALSE(create_stream_from(path));
        ASSERT_EQ(console.lines.size(), 1u);
        EXPECT_NE(console.lines[0].find(path), std::string::npos) << console.lines[0];
    }
}

namespace {

struct MediaLoaderTexture : test_support::HiddenWindowTest {
    MediaLoaderTexture() : HiddenWindowTest(64, 64) {}
    TempDir tmp{"media-tex"};
};

}  // namespace

TEST_F(MediaLoaderTexture, ImagesBecomeLinearTexturesAndBrokenOnesNone)
{
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 7, 5, 32, SDL_PIXELFORMAT_RGBA32);
    ASSERT_TRUE(s);
    SDL_FillRect(s, nullptr, SDL_MapRGBA(s->format, 200, 40, 40, 255));
    const std::string jpg = (tmp.path() / "cover.jpg").string();
    ASSERT_EQ(IMG_SaveJPG(s, jpg.c_str(), 90), 0) << IMG_GetError();
    SDL_FreeSurface(s);

    Console console;
    engine::TexturePtr t = create_texture_from(renderer, jpg);
    ASSERT_TRUE(t);
    EXPECT_EQ(t->width(), 7);
    EXPECT_EQ(t->height(), 5);
    // Starts as the wrong answer, so the check cannot pass on a value that the query left alone.
    SDL_ScaleMode mode = SDL_ScaleModeNearest;
    ASSERT_EQ(SDL_GetTextureScaleMode(t->sdl(), &mode), 0);
    EXPECT_EQ(mode, SDL_ScaleModeLinear);
    EXPECT_TRUE(console.lines.empty());

    write_file(tmp.path() / "broken.jpg", std::string("\xFF\xD8\xFF not really a jpeg"));
    write_file(tmp.path() / "empty.jpg", std::string());
    for (const char* name : {"broken.jpg", "empty.jpg", "missing.jpg"}) {
        SCOPED_TRACE(name);
        console.lines.clear();
        const std::string path = (tmp.path() / name).string();
        EXPECT_FALSE(create_texture_from(renderer, path));
        EXPECT_TRUE(console.has("Error cargando la imagen: " + path));
    }
}

namespace {

// Writes a one-colour picture and returns its path, or an empty string if the surface or the save
// failed, which callers must test. The png flag picks the format and the path's ending has no say,
// so a PNG can be stored under a .jpg name.
std::string picture_file(const std::string& path, int w, int h, bool png)
{
    // One byte a pixel for PNG keeps the large ones quick to write.
    SDL_Surface* s = png ? SDL_CreateRGBSurfaceWithFormat(0, w, h, 8, SDL_PIXELFORMAT_INDEX8)
                         : SDL_CreateRGBSurfaceWithFormat(0, w, h, 24, SDL_PIXELFORMAT_RGB24);
    if (!s) return {};
    SDL_FillRect(s, nullptr, png ? 0 : SDL_MapRGB(s->format, 20, 90, 200));
    const int r = png ? IMG_SavePNG(s, path.c_str()) : IMG_SaveJPG(s, path.c_str(), 90);
    SDL_FreeSurface(s);
    return r == 0 ? path : std::string();
}

}  // namespace

TEST_F(MediaLoaderTexture, ACoverIsDecodedOnceWhileItsFileStaysTheSame)
{
    const std::string cover = picture_file((tmp.path() / "cover.jpg").string(), 7, 5, false);
    ASSERT_FALSE(cover.empty());
    Console console;
    engine::TexturePtr first = create_texture_from(renderer, cover);
    ASSERT_TRUE(first);
    EXPECT_EQ(create_texture_from(renderer, cover), first) << "the same file gives the texture made before";

    // A PNG saved over it under the same name is a new picture.
    ASSERT_FALSE(picture_file(cover, 9, 9, true).empty());
    // The size went from 7 x 5 to 9 x 9 while the path stayed equal, so a cache that looked at the
    // path alone would return first.
    engine::TexturePtr changed = create_texture_from(renderer, cover);
    ASSERT_TRUE(changed);
    EXPECT_NE(changed, first);
    EXPECT_EQ(changed->width(), 9);

    // A picture over the budget is refused once, not read and reported every time it comes up.
    const std::string bomb = picture_file((tmp.path() / "bomb.jpg").string(), 4100, 4100, true);
    // 4100 x 4100 is 16,810,000 pixels, just over the 16,777,216 of 4096 x 4096.
    ASSERT_FALSE(bomb.empty());
    console.lines.clear();
    EXPECT_FALSE(create_texture_from(renderer, bomb));
    EXPECT_TRUE(console.has("Error cargando la imagen: " + bomb));
    EXPECT_TRUE(console.has("4100 x 4100 pixels, over the limit of 4096 x 4096"));
    // Emptied between the calls, so what follows shows the second refusal alone: still null, but
    // with no new line, which means the refusal itself is remembered.
    console.lines.clear();
    EXPECT_FALSE(create_texture_from(renderer, bomb));
    EXPECT_TRUE(console.lines.empty());
}

TEST_F(MediaLoaderTexture, OnlyTheMostRecentCoversAreKept)
{
    std::vector<std::string> covers;
    // The <= makes one cover more than the cache holds entries, which is what pushes the first one
    // out.
    for (std::size_t i = 0; i <= engine::Renderer::kFileTextureEntries; ++i) {
        covers.push_back(picture_file((tmp.path() / ("cover" + std::to_string(i) + ".png")).string(), 4, 4, true));
        ASSERT_FALSE(covers.back().empty());
    }
    engine::TexturePtr oldest = create_texture_from(renderer, covers[0]);
    engine::TexturePtr second = create_texture_from(renderer, covers[1]);
    ASSERT_TRUE(oldest && second);
    for (std::size_t i = 2; i < covers.size(); ++i) ASSERT_TRUE(create_texture_from(renderer, covers[i]));
    EXPECT_NE(create_texture_from(renderer, covers[0]), oldest) << "one cover too many: the oldest was let go";
    EXPECT_EQ(create_texture_from(renderer, covers.back()), create_texture_from(renderer, covers.back()));

    // Large pictures count by their pixels: two of 4096 x 4096 fill the cache alone.
    const std::string big1 = picture_file((tmp.path() / "big1.png").string(), 4096, 4096, true);
    const std::string big2 = picture_file((tmp.path() / "big2.png").string(), 4096, 4096, true);
    const std::string big3 = picture_file((tmp.path() / "big3.png").string(), 4096, 4096, true);
    engine::TexturePtr b1 = create_texture_from(renderer, big1);
    ASSERT_TRUE(b1);
    ASSERT_TRUE(create_texture_from(renderer, big2));
    // Each picture is exactly at the size limit, so it is accepted. The third exceeds the pixel
    // total that the first two fill, so big1 has to be decoded again and gives a new handle.
    ASSERT_TRUE(create_texture_from(renderer, big3));
    EXPECT_NE(create_texture_from(renderer, big1), b1);
}
