// Plays an Ogg Theora video held in memory as a node of the tree. Time comes from outside: process
// advances the position by dt, and sync_to pins it to another clock (a song's, for instance). Only
// the frames needed to reach the position are decoded, and only the newest one is uploaded to a
// streaming texture, during process; draw only draws it.
#pragma once

#include "engine/Node.hpp"
#include "engine/Renderer.hpp"
#include "engine/Signal.hpp"
#include "engine/video/VideoPicture.hpp"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class TheoraStream;

class VideoPlayer : public Node {
public:
    // Frames decoded by one process at most. A video further behind keeps catching up over the
    // next frames; one far behind first jumps to the last keyframe before its position.
    static constexpr int kMaxDecodesPerStep = 8;

    explicit VideoPlayer(Renderer& renderer, std::string name = {});
    ~VideoPlayer() override;

    // Takes the whole .ogv file. Returns OK, or an Error code with a console line naming `label`
    // and the reason; a failed open leaves the player empty.
    int open(std::vector<std::uint8_t> bytes, std::string_view label = "video");
    void close();
    bool is_open() const;

    // Starts from `from_seconds`, or from the start again when already playing; clears a pause.
    void play(double from_seconds = 0.0);
    // Stops and goes back to the start (the first frame is shown again).
    void stop();
    // A paused player still counts as playing but does not advance.
    void set_paused(bool paused) { m_paused = paused; }
    bool is_paused() const { return m_paused; }
    // Started and neither stopped nor at the end (a looping video never ends).
    bool is_playing() const { return m_playing; }

    // Pins the position to an outer clock; that frame's process does not add its dt on top. Call it
    // before the tree processes this node so the frame shown is the one for `seconds`.
    void sync_to(double seconds);

    // Seconds into the video. Named as AudioPlayer's, since Node::position is the place on the stage.
    double playback_position() const { return m_position; }
    double duration() const;  // frame count / frame rate
    double frame_rate() const;
    std::int64_t frame_count() const;
    Vec2 video_size() const;

    // The frame whose picture is shown (-1 before the first is decoded), and that picture.
    std::int64_t current_frame_index() const { return m_shown_frame; }
    const VideoPicture& picture() const { return m_picture; }
    // The streaming texture; none without a renderer or before the first frame.
    const TexturePtr& texture() const { return m_texture; }
    // Frames decoded since open; lets tests and benchmarks see the work done.
    std::int64_t frames_decoded() const { return m_frames_decoded; }

    Vec2 size;  // drawn size; zero: the video's size
    bool centered = true;
    Color modulate{};
    bool loop = false;

    // Raised once when a video that does not loop plays to its end.
    Signal<> finished;

    void process(double dt) override;
    void draw(Renderer& r, const Transform2D& xf, float opacity) const override;

private:
    double settle(double seconds) const;
    std::int64_t frame_at(double seconds) const;
    void catch_up(std::int64_t target);
    void upload();

    Renderer& m_renderer;
    std::unique_ptr<TheoraStream> m_stream;
    std::string m_label;
    VideoPicture m_picture;
    TexturePtr m_texture;
    double m_position = 0;
    bool m_playing = false;
    bool m_paused = false;
    bool m_synced = false;
    bool m_texture_failed = false;
    std::int64_t m_shown_frame = -1;
    std::int64_t m_frames_decoded = 0;
};

}  // namespace engine
