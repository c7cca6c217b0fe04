/*
 * Opens Ogg Theora files held in memory with a VideoPlayer and checks what it reports, decodes and
 * draws. With ENCORE_HAVE_THEORAENC, a fixture encodes small videos whose frames each have a known
 * colour, so the picture itself tells which frame was decoded. A test opens a video, calls play or
 * sync_to, and then runs process before it looks at the picture, since opening alone decodes
 * nothing. The drawing tests go one step further and read pixels back from a hidden window.
 * Without the encoder, one skipped test takes the place of those that need it.
 */
#include "engine/Console.hpp"
#include "engine/Error.hpp"
#include "engine/SceneTree.hpp"
#include "engine/video/VideoPlayer.hpp"

#ifdef ENCORE_HAVE_THEORAENC
#include "support/HiddenWindow.hpp"
#include "support/TheoraFixture.hpp"
#endif

#include <ogg/ogg.h>

#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <random>
#include <string>
#include <vector>

using namespace engine;

namespace {

// Collects console lines for the life of the object.
struct ConsoleCapture {
    std::vector<std::string> lines;
    ConsoleCapture()
    {
        // The sink holds a pointer to this object, so the capture must stay where it was built: a
        // copy would not receive the lines.
        set_console_sink([this](std::string_view l) { lines.emplace_back(l); });
    }
    // Installs an empty function, so that later console lines do not reach the destroyed vector.
    ~ConsoleCapture() { set_console_sink({}); }
    std::string all() const
    {
        std::string s;
        for (const auto& l : lines) s += l + "\n";
        return s;
    }
};

// One Ogg page of a stream that is not video (a Vorbis-like opening packet).
std::vector<std::uint8_t> audio_only_ogg()
{
    ogg_stream_state os;
    ogg_stream_init(&os, 77);
    std::vector<unsigned char> data{0x01, 'v', 'o', 'r', 'b', 'i', 's', 0, 0, 0, 0, 2, 0x44, 0xac, 0, 0};
    ogg_packet op{};
    // The packet only points at `data`; ogg_stream_packetin copies the bytes into the stream.
    op.packet = data.data();
    op.bytes = long(data.size());
    // Marks the packet as the beginning of its stream, which sets the matching flag on its page.
    op.b_o_s = 1;
    ogg_stream_packetin(&os, &op);
    std::vector<std::uint8_t> out;
    ogg_page page;
    // Flushing forces out a page although 16 bytes are far from filling one. The page points into
    // the stream's own buffers, so its bytes are copied before the stream is cleared.
    while (ogg_stream_flush(&os, &page) > 0) {
        out.insert(out.end(), page.header, page.header + page.header_len);
        out.insert(out.end(), page.body, page.body + page.body_len);
    }
    ogg_stream_clear(&os);
    return out;
}

struct NotVideoCase {
    const char* name;
    std::vector<std::uint8_t> bytes;
};

}  // namespace

// Files that hold no Theora stream at all: a clear error and a console line, and the player stays
// empty and harmless.
TEST(VideoOpen, RefusesFilesWithoutATheoraStream)
{
    // A fixed seed gives the same noise on each run, so a failure can be repeated.
    std::mt19937 rng(7);
    std::vector<std::uint8_t> noise(5000);
    for (auto& b : noise) b = std::uint8_t(rng());
    // Begins like a real page: the capture pattern OggS, version 0 and the beginning-of-stream
    // flag 2. A reader that looked at these bytes alone would accept it.
    std::vector<std::uint8_t> fake_page{'O', 'g', 'g', 'S', 0, 2};
    fake_page.resize(300, 0xff);
    const NotVideoCase cases[] = {
        {"empty", {}},
        {"text", {'h', 'e', 'l', 'l', 'o'}},
        {"noise", noise},
        {"page with a wrong checksum", fake_page},
        {"audio only", audio_only_ogg()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Renderer renderer;
        VideoPlayer player(renderer);
        ConsoleCapture console;
        // The second argument is the name used in messages; the one console line must contain it.
        EXPECT_EQ(player.open(c.bytes, "songs/x/video.ogv"), ERR_FILE_UNRECOGNIZED);
        EXPECT_FALSE(player.is_open());
        ASSERT_EQ(console.lines.size(), 1u);
        EXPECT_NE(console.lines[0].find("songs/x/video.ogv"), std::string::npos) << console.lines[0];
        // Playing after a failed open must change nothing: no frame index, no rate and no texture
        // appear.
        player.play();
        player.process(0.5);
        EXPECT_FALSE(player.is_playing());
        EXPECT_EQ(player.current_frame_index(), -1);
        EXPECT_EQ(player.frame_rate(), 0.0);
        EXPECT_EQ(player.texture(), nullptr);
    }
}

#ifdef ENCORE_HAVE_THEORAENC

using theora_fixture::EncodedVideo;
using theora_fixture::frame_colour;
using theora_fixture::VideoSpec;
using theora_fixture::Yuv;

namespace {

// Lossy coding moves a flat colour a little; neighbouring test frames differ by 16 or more.
constexpr int kTolerance = 6;

// A player with a renderer that has no window: it decodes and keeps pictures, without textures.
struct VideoPlayback : ::testing::Test {
    // Declared before the player, which is built from it. Members are destroyed in reverse order,
    // so the renderer also outlives the player.
    Renderer renderer;
    VideoPlayer player{renderer};
    // Kept after opening because the keyframe tests read the encoder's keyframe list from it.
    EncodedVideo video;

    void open(const VideoSpec& spec = {})
    {
        video = theora_fixture::encode(spec);
        // A failed ASSERT leaves only this helper, not the test that called it.
        ASSERT_EQ(player.open(video.bytes), OK);
    }
    void step(double dt, int times = 1)
    {
        // Repeats whole process calls instead of adding the times up: step(0.1, 12) is twelve
        // updates, 1.2 s in total.
        for (int i = 0; i < times; ++i) player.process(dt);
    }
    // The shown picture is flat in `c` (checked at its corners and centre).
    void expect_colour(Yuv c) const
    {
        const VideoPicture& p = player.picture();
        ASSERT_GT(p.width, 0);
        const int xs[] = {0, p.width / 2, p.width - 1}, ys[] = {0, p.height / 2, p.height - 1};
        for (int x : xs)
            for (int y : ys) EXPECT_NEAR(p.luma_at(x, y), c.y, kTolerance) << "luma at " << x << "," << y;
        // The chroma planes have half the width and height, so the centre needs their own row
        // length. For 64x48 they are 32x24 and the index is 12 * 32 + 16 = 400.
        const std::size_t mid =
            std::size_t(p.chroma_height() / 2) * std::size_t(p.chroma_width()) + std::size_t(p.chroma_width() / 2);
        EXPECT_NEAR(p.u[mid], c.u, kTolerance);
        EXPECT_NEAR(p.v[mid], c.v, kTolerance);
    }
    void expect_frame(std::int64_t frame) const
    {
        // Index and colour are checked together: a right index with an old picture would otherwise
        // pass.
        EXPECT_EQ(player.current_frame_index(), frame);
        expect_colour(frame_colour(int(frame)));
    }
};

}  // namespace

TEST(VideoOpen, ReadsFrameRateSizeAndLength)
{
    struct Case {
        const char* name;
        VideoSpec spec;
        double fps;
    };
    VideoSpec ntsc;
    // 36 and 26 are not multiples of 16, so the coded frame is larger than the picture. The size
    // reported must be that of the picture.
    ntsc.width = 36;
    ntsc.height = 26;
    ntsc.fps_num = 30000;
    ntsc.fps_den = 1001;
    ntsc.frames = 3;
    VideoSpec full_chroma;
    full_chroma.format = TH_PF_444;
    full_chroma.width = full_chroma.height = 16;
    full_chroma.fps_num = 24;
    full_chroma.frames = 5;
    VideoSpec shared_pages;
    // With several frames on one page, counting pages would give too few frames. The second
    // stream's pages must not be counted either.
    shared_pages.page_per_frame = false;
    shared_pages.other_stream = true;
    const Case cases[] = {{"64x48 at 10 fps", {}, 10.0},
                          {"29.97 fps, odd size", ntsc, 30000.0 / 1001.0},
                          {"4:4:4 at 24 fps", full_chroma, 24.0},
                          {"frames sharing pages beside audio", shared_pages, 10.0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Renderer renderer;
        VideoPlayer player(renderer);
        ASSERT_EQ(player.open(theora_fixture::encode(c.spec).bytes), OK);
        EXPECT_DOUBLE_EQ(player.frame_rate(), c.fps);
        EXPECT_EQ(player.video_size().x, float(c.spec.width));
        EXPECT_EQ(player.video_size().y, float(c.spec.height));
        EXPECT_EQ(player.frame_count(), c.spec.frames);
        // The length is the frame count over the rate: 10 / 10 = 1 s for the default video, and 3
        // * 1001 / 30000 = 0.1001 s for the second case.
        EXPECT_DOUBLE_EQ(player.duration(), c.spec.frames / c.fps);
        EXPECT_FALSE(player.is_playing());
    }
}

// Damaged or missing headers and declared values the player cannot honour: refused before any
// frame buffer is made, with the reason on the console.
TEST(VideoOpen, RefusesDamagedHeaders)
{
    using theora_fixture::set_be;
    struct Case {
        const char* name;
        // Called with the header's number (0 info, 1 comment, 2 setup) and its bytes, which it may
        // change. Null leaves the headers as encoded.
        std::function<void(int, std::vector<unsigned char>&)> edit;
        // Number of the header to leave out, or -1 to keep all three.
        int drop;
        // Exact code expected from open. 0 stands for a case where either of two codes is
        // accepted.
        int error;
        const char* reason;
    };
    const Case cases[] = {
        {"frame of 8192x8192",
         [](int i, auto& p) {
             // The info header gives the frame size in macroblocks of 16 pixels: 512 * 16 = 8192.
             if (i == 0)
                 set_be(p, theora_fixture::kFrameWidthMbs, 2, 512), set_be(p, theora_fixture::kFrameHeightMbs, 2, 512);
         },
         -1, ERR_INVALID_DATA, "too large"},
        {"frame of 4112x48",
         [](int i, auto& p) {
             // 257 * 16 = 4112. The height stays at 48, so the width alone must be enough for a
             // refusal, even though the frame's area is small.
             if (i == 0) set_be(p, theora_fixture::kFrameWidthMbs, 2, 257);
         },
         -1, ERR_INVALID_DATA, "too large"},
        {"zero frame rate",
         [](int i, auto& p) {
             if (i == 0) set_be(p, theora_fixture::kFpsNum, 4, 0);
         },
         -1, 0, ""},
        {"zero frame rate denominator",
         [](int i, auto& p) {
             // The rate is numerator over denominator, so a zero here would mean a division by
             // zero.
             if (i == 0) set_be(p, theora_fixture::kFpsDen, 4, 0);
         },
         -1, 0, ""},
        {"empty picture",
         [](int i, auto& p) {
             if (i == 0) set_be(p, theora_fixture::kPicWidth, 3, 0);
         },
         -1, 0, ""},
        {"no info header", nullptr, 0, ERR_FILE_CORRUPT, "first header"},
        {"no comment header", nullptr, 1, ERR_FILE_CORRUPT, "damaged"},
        {"no setup header", nullptr, 2, ERR_FILE_CORRUPT, "damaged"},
        {"setup header cut short",
         [](int i, auto& p) {
             // Twelve bytes keep the type byte and the word theora, seven bytes together, but cut
             // off the tables that decoding needs.
             if (i == 2) p.resize(12);
         },
         -1, ERR_FILE_CORRUPT, "damaged"},
        {"info header of another version",
         [](int i, auto& p) {
             // Byte 7 follows the type byte and the six letters of theora, and holds the major
             // version.
             if (i == 0) p[7] = 9;
         },
         -1, ERR_FILE_CORRUPT, "first header"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        VideoSpec spec;
        spec.edit_header = c.edit;
        spec.drop_header = c.drop;
        Renderer renderer;
        VideoPlayer player(renderer);
        ConsoleCapture console;
        const int r = player.open(theora_fixture::encode(spec).bytes);
        EXPECT_NE(r, OK);
        // Zero rates and empty pictures are refused by libtheora itself or by the player's own
        // check; either way the file is reported as unusable.
        if (c.error) EXPECT_EQ(r, c.error);
        else EXPECT_TRUE(r == ERR_FILE_CORRUPT || r == ERR_INVALID_DATA) << r;
        EXPECT_FALSE(player.is_open());
        EXPECT_NE(console.all().find(c.reason), std::string::npos) << console.all();
        // One refused file gives one line, not a chain of messages from successive checks.
        EXPECT_EQ(console.lines.size(), 1u);
    }
}

TEST(VideoOpen, FileCutInsideTheHeadersIsRefused)
{
    const EncodedVideo v = theora_fixture::encode({});
    // The cuts go from very early to the end of the headers. 20 bytes are less than the 27-byte
    // fixed part of an Ogg page header, so not even one page can be read. The last cut keeps
    // everything before data_offset and nothing after it, and that is refused too.
    for (std::size_t cut : {std::size_t(20), std::size_t(100), v.data_offset / 2, v.data_offset - 1, v.data_offset}) {
        SCOPED_TRACE("cut at " + std::to_string(cut));
        Renderer renderer;
        VideoPlayer player(renderer);
        ConsoleCapture console;
        const int r = player.open({v.bytes.begin(), v.bytes.begin() + std::ptrdiff_t(cut)});
        EXPECT_TRUE(r == ERR_FILE_CORRUPT || r == ERR_FILE_UNRECOGNIZED) << r;
        EXPECT_FALSE(player.is_open());
        EXPECT_EQ(console.lines.size(), 1u);
    }
}

TEST_F(VideoPlayback, FileCutAmongTheFramesPlaysTheFramesPresent)
{
    const EncodedVideo whole = theora_fixture::encode({});
    // Halfway through what follows the headers, so some frames survive and others are lost.
    const std::size_t cut = whole.data_offset + (whole.bytes.size() - whole.data_offset) / 2;
    ASSERT_EQ(player.open({whole.bytes.begin(), whole.bytes.begin() + std::ptrdiff_t(cut)}), OK);
    const std::int64_t frames = player.frame_count();
    // How many frames fit before the cut depends on how large the encoder made them, so just the
    // range 1 to 9 is fixed.
    EXPECT_GE(frames, 1);
    EXPECT_LT(frames, 10);
    int finished = 0;
    player.finished.connect([&] { ++finished; });
    player.play();
    // 1.2 s is longer than the whole 1 s video, so the shortened one must reach its end.
    step(0.1, 12);
    EXPECT_EQ(finished, 1);
    expect_frame(frames - 1);
}

TEST_F(VideoPlayback, FindsTheVideoBehindAnotherStream)
{
    VideoSpec spec;
    spec.other_stream = true;
    open(spec);
    EXPECT_EQ(player.frame_count(), 10);
    player.play();
    // 0.55 s at 10 frames per second is 5.5, which falls in frame 5.
    step(0.55);
    expect_frame(5);
}

TEST_F(VideoPlayback, ShowsTheFrameOfThePosition)
{
    struct Case {
        double dt;
        int steps;
        std::int64_t frame;
    };
    // The frame shown is position times rate, rounded down: 0.55, 11 * 0.05 and 33 / 60 all give
    // 5.5 and so frame 5, while 0.099 gives 0.99 and frame 0. Three and seven steps of 0.1 land on
    // a frame's exact start, where rounding in the sum could lose a frame. Steps of zero length
    // must still show frame 0.
    const Case cases[] = {{0.55, 1, 5}, {0.05, 11, 5}, {1.0 / 60.0, 33, 5}, {0.1, 3, 3},
                          {0.1, 7, 7},  {0.099, 1, 0}, {0.0, 4, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.steps) + " steps of " + std::to_string(c.dt));
        // The same player is opened again for each case, so opening must also put the position
        // back to zero.
        open();
        player.play();
        step(c.dt, c.steps);
        EXPECT_NEAR(player.playback_position(), c.dt * c.steps, 1e-9);
        EXPECT_TRUE(player.is_playing());
        expect_frame(c.frame);
    }
}

TEST_F(VideoPlayback, ShowsTheFirstFrameBeforePlaying)
{
    open();
    // Opening decodes nothing; the first process call brings up frame 0.
    EXPECT_EQ(player.current_frame_index(), -1);
    // A whole second passes, but a player that is not playing adds none of it to its position.
    step(0.5, 2);
    EXPECT_EQ(player.playback_position(), 0.0);
    EXPECT_FALSE(player.is_playing());
    expect_frame(0);
}

TEST_F(VideoPlayback, PausedPlayerHoldsItsFrame)
{
    open();
    player.play();
    step(0.25);
    expect_frame(2);
    player.set_paused(true);
    // Taken after pausing, so the equal count below shows that paused steps decode nothing.
    const std::int64_t decoded = player.frames_decoded();
    step(0.5, 3);
    // Pausing is separate from stopping: a paused player still counts as playing.
    EXPECT_TRUE(player.is_playing());
    EXPECT_DOUBLE_EQ(player.playback_position(), 0.25);
    EXPECT_EQ(player.frames_decoded(), decoded);
    expect_frame(2);
    player.set_paused(false);
    // 0.25 + 0.3 = 0.55 gives frame 5. The 1.5 s spent paused are not made up.
    step(0.3);
    expect_frame(5);
}

TEST_F(VideoPlayback, PausedTreeStopsTheVideoUnlessItAlwaysRuns)
{
    SceneTree tree;
    // This node belongs to the tree and is updated through it; the fixture's own player stays
    // unused here.
    auto* node = tree.root()->add<VideoPlayer>(renderer, "video");
    ASSERT_EQ(node->open(theora_fixture::encode({}).bytes), OK);
    node->play();
    tree.process(0.2);
    EXPECT_EQ(node->current_frame_index(), 2);
    tree.set_paused(true);
    tree.process(0.5);
    EXPECT_EQ(node->current_frame_index(), 2);
    EXPECT_DOUBLE_EQ(node->playback_position(), 0.2);
    // The mode overrides the tree's pause: 0.2 + 0.5 = 0.7 gives frame 7. The half second that
    // passed while paused does not count.
    node->process_mode = ProcessMode::Always;
    tree.process(0.5);
    EXPECT_EQ(node->current_frame_index(), 7);
}

TEST_F(VideoPlayback, SyncToPinsThePositionToAnOuterClock)
{
    open();
    player.play();
    step(0.1);
    player.sync_to(0.72);
    step(0.016);  // the pinned frame does not add its own dt
    EXPECT_DOUBLE_EQ(player.playback_position(), 0.72);
    expect_frame(7);
    // The pin holds for one step; after it the player runs on by itself, so 0.72 + 0.1 = 0.82 and
    // frame 8.
    step(0.1);
    EXPECT_NEAR(player.playback_position(), 0.82, 1e-9);
    expect_frame(8);
    player.sync_to(0.31);  // backwards: decoded again from the start
    step(0.016);
    expect_frame(3);
    // A time before the start is taken as the start.
    player.sync_to(-2.0);
    step(0.0);
    EXPECT_EQ(player.playback_position(), 0.0);
    expect_frame(0);
    // NaN fails every comparison, so a plain range check can let it through. The position must
    // stay a usable number and the video must go on playing.
    player.sync_to(std::numeric_limits<double>::quiet_NaN());
    step(0.0);
    EXPECT_EQ(player.playback_position(), 0.0);
    EXPECT_TRUE(player.is_playing());
}

TEST_F(VideoPlayback, SyncToWhileStoppedShowsThatFrame)
{
    open();
    // sync_to moves a stopped video without starting it: 0.45 s gives frame 4, and the step's own
    // 0.1 s is not added.
    player.sync_to(0.45);
    step(0.1);
    EXPECT_DOUBLE_EQ(player.playback_position(), 0.45);
    EXPECT_FALSE(player.is_playing());
    expect_frame(4);
    player.sync_to(30.0);  // past the end of a stopped video: its last frame, nothing raised
    int finished = 0;
    player.finished.connect([&] { ++finished; });
    step(0.1);
    // The position is held at the length, 1.0 s. Position times rate would give 10 there, one past
    // the last index, so frame 9 must be chosen.
    EXPECT_DOUBLE_EQ(player.playback_position(), 1.0);
    expect_frame(9);
    EXPECT_EQ(finished, 0);
}

TEST_F(VideoPlayback, FinishedIsRaisedOnceAtTheEnd)
{
    open();
    int finished = 0;
    std::int64_t frame_at_finish = -1;
    player.finished.connect([&] {
        ++finished;
        // Read inside the handler, to show that the last frame is already in place when the signal
        // is raised.
        frame_at_finish = player.current_frame_index();
    });
    player.play();
    // Nine steps reach about 0.9 s, short of the end. The six after them pass it with room to
    // spare, so a rounding error in the sum does not matter.
    step(0.1, 9);
    EXPECT_EQ(finished, 0);
    step(0.1, 6);
    EXPECT_EQ(finished, 1);
    EXPECT_EQ(frame_at_finish, 9);
    EXPECT_FALSE(player.is_playing());
    // Exactly the length: the time by which the last step overshot is dropped.
    EXPECT_DOUBLE_EQ(player.playback_position(), 1.0);
    expect_frame(9);
    step(0.1, 5);
    EXPECT_EQ(finished, 1);

    player.play();  // again from the start
    step(0.25);
    expect_frame(2);
    // From 0.25 s another full second passes the end again, so each run raises its own signal.
    step(0.25, 4);
    EXPECT_EQ(finished, 2);

    // play must come before sync_to here, because a stopped video set past its end raises nothing.
    player.play();
    player.sync_to(5.0);  // a clock past the end finishes the video too
    step(0.016);
    EXPECT_EQ(finished, 3);
    expect_frame(9);
}

TEST_F(VideoPlayback, LoopingVideoWrapsWithoutFinishing)
{
    open();
    player.loop = true;
    int finished = 0;
    player.finished.connect([&] { ++finished; });
    player.play();
    // 1.2 s is one whole length plus 0.2 s, so the position is 0.2 and the frame 2.
    step(0.1, 12);
    EXPECT_NEAR(player.playback_position(), 0.2, 1e-9);
    EXPECT_TRUE(player.is_playing());
    expect_frame(2);
    // More than two lengths ahead: 2.35 must become 0.35, which taking the length off once would
    // not give.
    player.sync_to(2.35);
    step(0.016);
    EXPECT_NEAR(player.playback_position(), 0.35, 1e-9);
    expect_frame(3);
    EXPECT_EQ(finished, 0);
}

TEST_F(VideoPlayback, StopGoesBackToTheFirstFrame)
{
    open();
    player.play();
    step(0.55);
    player.stop();
    EXPECT_FALSE(player.is_playing());
    EXPECT_EQ(player.playback_position(), 0.0);
    // The step brings the first picture back; since the video is stopped, its 0.1 s is not
    // counted.
    step(0.1);
    expect_frame(0);
}

namespace {

// Frames that the encoder codes from the one before: a still, textured background with a block
// whose brightness tells the frame (flat frames of different colours would all be keyframes).
VideoSpec moving_block_video(int frames, int keyframe_interval)
{
    VideoSpec spec;
    spec.frames = frames;
    spec.keyframe_interval = keyframe_interval;
    spec.pixel = [](int f, int x, int y) {
        // A 16x16 block whose luma follows the frame number, with neutral chroma 128.
        if (x >= 24 && x < 40 && y >= 16 && y < 32) return Yuv{frame_colour(f).y, 128, 128};
        // Does not depend on `f`, so the encoder can code the background from the frame before.
        return Yuv{std::uint8_t((x * 7 + y * 3) % 200 + 20), 100, 150};
    };
    return spec;
}

void expect_block_frame(const VideoPlayer& player, int frame)
{
    EXPECT_EQ(player.current_frame_index(), frame);
    // (32, 24) is the centre of the block.
    EXPECT_NEAR(player.picture().luma_at(32, 24), frame_colour(frame).y, kTolerance);
    // The background at (4, 4) is (4 * 7 + 4 * 3) % 200 + 20 = 60 in every frame.
    EXPECT_NEAR(player.picture().luma_at(4, 4), 60, 10) << "the background was decoded from a wrong reference";
}

std::int64_t last_keyframe_up_to(const EncodedVideo& v, int frame)
{
    std::int64_t k = 0;
    // The last match wins, so the list must be in rising order. The result is 0 if no keyframe
    // fits.
    for (int f : v.keyframes)
        if (f <= frame) k = f;
    return k;
}

}  // namespace

// Jumping far ahead starts decoding at the last keyframe before the target, not at the frame
// shown: the frames before it cannot change the picture.
TEST_F(VideoPlayback, FarJumpStartsAtTheLastKeyframe)
{
    open(moving_block_video(60, 8));
    // Shows frame 0 first, so the jump below starts from a decoder that is already in use.
    step(0.0);
    expect_block_frame(player, 0);
    const std::int64_t keyframe = last_keyframe_up_to(video, 50);
    // With keyframes at most 8 frames apart, the last one up to frame 50 is no earlier than 50 - 7
    // = 43.
    ASSERT_GE(keyframe, 43) << "the encoder did not place keyframes as asked";
    ASSERT_LT(keyframe, 50) << "every frame is a keyframe: the test shows nothing";
    std::int64_t before = player.frames_decoded();
    // 5.05 lies in the middle of frame 50, away from a boundary where rounding could pick 49.
    player.sync_to(5.05);
    step(0.0);
    expect_block_frame(player, 50);
    // Both ends count: from a keyframe at 48, frames 48, 49 and 50 make 3 decodes. They happen in
    // a single step, so the run must also fit into kMaxDecodesPerStep.
    EXPECT_EQ(player.frames_decoded() - before, 50 - keyframe + 1);

    // Backwards: from the start again, then the same skip.
    const std::int64_t back_keyframe = last_keyframe_up_to(video, 21);
    ASSERT_LT(back_keyframe, 21);
    before = player.frames_decoded();
    // Going back from 50 to 21 must not decode everything from frame 0: with a keyframe at 16, 6
    // decodes are enough.
    player.sync_to(2.15);
    step(0.0);
    expect_block_frame(player, 21);
    EXPECT_EQ(player.frames_decoded() - before, 21 - back_keyframe + 1);
}

// A video far behind catches up a few frames per step, showing the newest decoded frame.
TEST_F(VideoPlayback, CatchingUpDecodesAFewFramesPerStep)
{
    // The interval of 64 is longer than the video, which asks for a long run without a second
    // keyframe.
    open(moving_block_video(60, 64));
    const std::int64_t keyframe = last_keyframe_up_to(video, 40);
    // Makes sure the catching up takes more than two steps, or the limit would hardly be tested.
    ASSERT_LT(keyframe, 40 - 2 * VideoPlayer::kMaxDecodesPerStep) << "too many keyframes: the test shows nothing";
    player.sync_to(4.05);
    std::int64_t last_shown = -1, decoded = player.frames_decoded();
    int steps = 0;
    // The bound of 50 steps keeps the test from hanging if the player stops advancing.
    while (player.current_frame_index() != 40 && steps < 50) {
        step(0.0);
        ++steps;
        EXPECT_LE(player.frames_decoded() - decoded, VideoPlayer::kMaxDecodesPerStep);
        // Each step must show a newer frame, so a viewer sees the video move while it catches up.
        EXPECT_GT(player.current_frame_index(), last_shown);
        decoded = player.frames_decoded();
        last_shown = player.current_frame_index();
    }
    expect_block_frame(player, 40);
    const int needed = int(40 - keyframe + 1);
    // Division rounded up: 41 frames at a limit of, say, 8 take (41 + 7) / 8 = 6 steps. One step
    // more would mean that a step did not use its full allowance.
    EXPECT_EQ(steps, (needed + VideoPlayer::kMaxDecodesPerStep - 1) / VideoPlayer::kMaxDecodesPerStep);
}

// Chroma of each stored layout comes out at the right place in the 4:2:0 picture: left and right
// halves differ in Cb, top and bottom in Cr.
TEST_F(VideoPlayback, EveryPixelFormatGivesA420Picture)
{
    for (th_pixel_fmt format : {TH_PF_420, TH_PF_422, TH_PF_444}) {
        SCOPED_TRACE("pixel format " + std::to_string(int(format)));
        VideoSpec spec;
        spec.format = format;
        spec.frames = 2;
        spec.pixel = [](int, int x, int y) {
            // In the half-size chroma planes the edges lie at column 16 and row 8.
            return Yuv{120, std::uint8_t(x < 32 ? 70 : 190), std::uint8_t(y < 16 ? 60 : 200)};
        };
        open(spec);
        step(0.0);
        const VideoPicture& p = player.picture();
        ASSERT_EQ(p.width, 64);
        ASSERT_EQ(p.height, 48);
        // Exactly 32 * 24 bytes, so rows follow each other without padding and the index below can
        // use 32 as the row length.
        ASSERT_EQ(p.u.size(), 32u * 24u);
        ASSERT_EQ(p.v.size(), 32u * 24u);
        auto at = [&](const std::vector<std::uint8_t>& plane, int cx, int cy) {
            return int(plane[std::size_t(cy) * 32 + std::size_t(cx)]);
        };
        EXPECT_NEAR(at(p.u, 4, 12), 70, kTolerance);
        // In 4:4:4, copying columns without halving them would put picture column 28 here and give
        // 70.
        EXPECT_NEAR(at(p.u, 28, 12), 190, kTolerance);
        EXPECT_NEAR(at(p.v, 16, 2), 60, kTolerance);
        EXPECT_NEAR(at(p.v, 16, 6), 60, kTolerance);
        // 4:2:2 and 4:4:4 store all 48 chroma rows. Copied without halving, row 12 would be
        // picture row 12, above the edge, and give 60 instead of 200.
        EXPECT_NEAR(at(p.v, 16, 12), 200, kTolerance);
        EXPECT_NEAR(at(p.v, 16, 20), 200, kTolerance);
        EXPECT_NEAR(p.luma_at(40, 40), 120, kTolerance);
    }
}

// Only the visible picture is shown: the coded frame around it (filled with another colour in the
// fixture) never is.
TEST_F(VideoPlayback, CropsToTheVisiblePicture)
{
    VideoSpec spec;
    spec.width = 40;
    spec.height = 24;
    // The picture starts inside the coded frame, so a reader that ignored the offset would show
    // the filling colour.
    spec.pic_x = 8;
    spec.pic_y = 16;
    spec.frames = 1;
    // Quadrants meeting at picture point (16, 8), a block corner of the coded frame.
    spec.pixel = [](int, int x, int y) {
        // The quadrants have luma 40, 100 to the right, 160 below and 220 where both apply. A
        // shift in either direction therefore changes a known value.
        return Yuv{std::uint8_t(40 + (x >= 16 ? 60 : 0) + (y >= 8 ? 120 : 0)), 128, 128};
    };
    open(spec);
    step(0.0);
    const VideoPicture& p = player.picture();
    ASSERT_EQ(p.width, 40);
    ASSERT_EQ(p.height, 24);
    EXPECT_NEAR(p.luma_at(4, 2), 40, kTolerance);
    EXPECT_NEAR(p.luma_at(30, 2), 100, kTolerance);
    EXPECT_NEAR(p.luma_at(4, 20), 160, kTolerance);
    EXPECT_NEAR(p.luma_at(30, 20), 220, kTolerance);
    // The very last pixel: a crop placed or sized wrongly at the far corner would take in the
    // filling.
    EXPECT_NEAR(p.luma_at(39, 23), 220, kTolerance);
}

namespace {

constexpr Color kBlack{0, 0, 0, 255};

// Draws into a hidden window with the software renderer and reads pixels back.
struct VideoDraw : test_support::HiddenWindowTest {
    // Held by pointer so that TearDown can destroy it at a chosen moment.
    std::unique_ptr<SceneTree> tree;
    void SetUp() override
    {
        HiddenWindowTest::SetUp();
        // A fatal failure in the base SetUp does not leave this function by itself; without a
        // window no tree is made.
        if (HasFatalFailure()) return;
        tree = std::make_unique<SceneTree>();
    }
    void TearDown() override
    {
        // The tree goes first, because its nodes may hold textures that belong to the renderer the
        // base class takes down.
        tree.reset();
        HiddenWindowTest::TearDown();
    }
    void draw()
    {
        // Clearing before each draw makes black mean that nothing was drawn there in this frame.
        renderer.clear(kBlack);
        tree->draw(renderer);
    }
};

// Studio-range BT.601, the conversion SDL uses for small YUV textures.
Color rgb_of(Yuv c)
{
    // Luma runs from 16 to 235 and is stretched by 1.164: 16 gives 0 and 235 gives 254.9, rounded
    // to 255.
    const double y = 1.164 * (c.y - 16), u = c.u - 128.0, v = c.v - 128.0;
    // Clamped before the conversion, since a negative or too large value would not fit into 8
    // bits.
    auto clamp8 = [](double x) { return Uint8(std::lround(std::clamp(x, 0.0, 255.0))); };
    return {clamp8(y + 1.596 * v), clamp8(y - 0.392 * u - 0.813 * v), clamp8(y + 2.017 * u), 255};
}

void expect_near_colour(Color got, Color want)
{
    // Wider than kTolerance because the conversion enlarges coding errors: 6 steps of Cb become
    // 2.017 * 6, about 12, in blue.
    EXPECT_NEAR(got.r, want.r, 14);
    EXPECT_NEAR(got.g, want.g, 14);
    EXPECT_NEAR(got.b, want.b, 14);
}

}  // namespace

TEST_F(VideoDraw, DrawsTheShownFrameAtItsSize)
{
    auto* video = tree->root()->add<VideoPlayer>(renderer, "video");
    ASSERT_EQ(video->open(theora_fixture::encode({}).bytes), OK);
    // The position is the centre of the picture: with this size it covers x from 540 to 740 and y
    // from 310 to 410.
    video->position = {640, 360};
    video->size = {200, 100};
    draw();
    EXPECT_EQ(pixel(640, 360), kBlack) << "nothing is drawn before a frame is decoded";

    video->play();
    tree->process(0.55);
    ASSERT_NE(video->texture(), nullptr);
    // The texture keeps the video's size; the node's size only stretches it while drawing.
    EXPECT_EQ(video->texture()->width(), 64);
    EXPECT_EQ(video->texture()->height(), 48);
    draw();
    expect_near_colour(pixel(640, 360), rgb_of(frame_colour(5)));
    // 90 and 40 lie inside the half sizes 100 and 50; the offsets 110 and 60 further down lie
    // outside.
    expect_near_colour(pixel(640 + 90, 360 + 40), rgb_of(frame_colour(5)));
    EXPECT_EQ(pixel(640 + 110, 360), kBlack);
    EXPECT_EQ(pixel(640, 360 + 60), kBlack);

    // 0.65 s gives frame 6, so the next draw must show a new picture in the texture, not the old
    // one.
    tree->process(0.1);
    draw();
    expect_near_colour(pixel(640, 360), rgb_of(frame_colour(6)));

    video->size = {};  // the video's own size
    draw();
    // Half of the width 64 is 32, so 30 is still inside and 34 is outside.
    expect_near_colour(pixel(640 + 30, 360), rgb_of(frame_colour(6)));
    EXPECT_EQ(pixel(640 + 34, 360), kBlack);
}

#else

TEST(VideoPlayback, NeedsTheTestEncoder)
{
    // A skip shows up in the results, whereas leaving the tests out silently would look like
    // success.
    GTEST_SKIP()
        << "libtheoraenc is not linked to the tests: include tests/VideoTestLink.cmake from the root CMakeLists.txt";
}

#endif
