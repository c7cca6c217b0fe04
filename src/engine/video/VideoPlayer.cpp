/*
 * Turns a position in seconds into a frame number and brings the picture up to it. play, stop and
 * sync_to just set the position and flags; process then moves the position, handles the end or the
 * loop, and has catch_up read the stream forward to the wanted frame. upload copies the decoded
 * picture into a texture that draw reuses until a newer one replaces it. A null m_stream means
 * nothing is open, and the getters then answer zero.
 */
#include "engine/video/VideoPlayer.hpp"

#include "engine/Console.hpp"
#include "engine/video/TheoraStream.hpp"

#include <SDL.h>

#include <algorithm>
#include <cmath>

namespace engine {

VideoPlayer::VideoPlayer(Renderer& renderer, std::string name) : Node(std::move(name)), m_renderer(renderer) {}

VideoPlayer::~VideoPlayer() = default;

int VideoPlayer::open(std::vector<std::uint8_t> bytes, std::string_view label)
{
    close();
    m_label = std::string(label);
    // Opened in a local first, so m_stream is set only on success and a failure leaves the player
    // closed.
    auto stream = std::make_unique<TheoraStream>();
    std::string reason;
    const Error r = stream->open(std::move(bytes), reason);
    if (r != OK) {
        print_line("Video " + m_label + " cannot be played: " + reason);
        return r;
    }
    m_stream = std::move(stream);
    return OK;
}

void VideoPlayer::close()
{
    m_stream.reset();
    m_picture = {};
    m_texture.reset();
    m_texture_failed = false;
    m_position = 0;
    m_playing = m_paused = m_synced = false;
    m_shown_frame = -1;
    m_frames_decoded = 0;
}

bool VideoPlayer::is_open() const { return m_stream != nullptr; }

double VideoPlayer::frame_rate() const { return m_stream ? m_stream->frame_rate() : 0.0; }

std::int64_t VideoPlayer::frame_count() const { return m_stream ? m_stream->frame_count() : 0; }

// The division is sound because TheoraStream::open refuses a zero frame rate and counts at least
// one frame.
double VideoPlayer::duration() const
{
    return m_stream ? double(m_stream->frame_count()) / m_stream->frame_rate() : 0.0;
}

Vec2 VideoPlayer::video_size() const
{
    return m_stream ? Vec2{float(m_stream->width()), float(m_stream->height())} : Vec2{};
}

// NaN, infinite and negative times become 0. With loop set, 9.5 s into a 4 s video gives 1.5 s;
// otherwise a time past the end is returned unchanged.
double VideoPlayer::settle(double seconds) const
{
    if (!std::isfinite(seconds) || seconds < 0) return 0.0;
    const double d = duration();
    if (loop && d > 0) return std::fmod(seconds, d);
    return seconds;
}

void VideoPlayer::play(double from_seconds)
{
    if (!m_stream) return;
    m_position = settle(from_seconds);
    m_playing = true;
    m_paused = false;
    m_synced = false;
}

void VideoPlayer::stop()
{
    m_playing = m_paused = m_synced = false;
    m_position = 0;
}

void VideoPlayer::sync_to(double seconds)
{
    if (!m_stream) return;
    m_position = settle(seconds);
    if (!m_playing) m_position = std::min(m_position, duration());
    // Holds for one process call, which clears it, so an outer clock must call this before every
    // step or dt counts again.
    m_synced = true;
}

std::int64_t VideoPlayer::frame_at(double seconds) const
{
    const std::int64_t count = frame_count();
    if (count <= 0) return -1;
    // The small margin keeps a sum of steps such as 0.1 + 0.1 + 0.1 from landing a frame early.
    const double f = std::floor(seconds * frame_rate() + 1e-6);
    // Written as a negation so that NaN also gives frame 0. The bound below is compared as a
    // double, before the cast could overflow: 3 s of a 90-frame video at 30 fps gives 90, held to
    // 89.
    if (!(f > 0)) return 0;
    if (f >= double(count)) return count - 1;
    return std::int64_t(f);
}

void VideoPlayer::process(double dt)
{
    if (!m_stream) return;
    if (m_playing && !m_paused && !m_synced && dt > 0) m_position += dt;
    m_synced = false;

    bool ended = false;
    const double d = duration();
    if (m_position >= d) {
        if (m_playing && loop) {
            m_position = std::fmod(m_position, d);
        } else {
            m_position = d;
            if (m_playing) {
                m_playing = m_paused = false;
                ended = true;
            }
        }
    }
    // Runs while stopped or paused too, which is how stop brings the first frame back.
    catch_up(frame_at(m_position));
    // Raised after the last frame is shown, so a handler sees the final picture and may play again.
    if (ended) finished.emit();
}

void VideoPlayer::catch_up(std::int64_t target)
{
    TheoraStream& s = *m_stream;
    if (target < 0) return;
    // The stream reads forward only, so an earlier target means starting over from frame -1.
    if (target < s.frame_index()) s.rewind();
    // Frames before the last keyframe up to the target cannot change what is shown: pass them by.
    const std::int64_t keyframe = s.keyframe_at_or_before(target);
    // With keyframes at 0 and 64, going from frame 10 to 70 skips 11 to 63, then decodes 64 to 70,
    // seven of the eight allowed.
    while (s.frame_index() + 1 < keyframe && s.skip_next()) {}
    // Late frames are decoded (the next one is built on them) but only the newest is uploaded.
    int budget = kMaxDecodesPerStep;
    while (s.frame_index() < target && budget > 0 && s.decode_next()) {
        --budget;
        ++m_frames_decoded;
    }
    if (s.decoded_frame() >= 0 && s.decoded_frame() == s.frame_index() && s.decoded_frame() != m_shown_frame) upload();
}

void VideoPlayer::upload()
{
    if (!m_stream->copy_picture(m_picture)) return;
    // Set before the renderer check, so the frame index and picture stay current even without a
    // texture.
    m_shown_frame = m_stream->decoded_frame();
    SDL_Renderer* r = m_renderer.sdl();
    if (!r || m_texture_failed) return;
    const int w = m_picture.width, h = m_picture.height;
    if (!m_texture || m_texture->width() != w || m_texture->height() != h) {
        m_texture.reset();
        SDL_Texture* t = SDL_CreateTexture(r, SDL_PIXELFORMAT_IYUV, SDL_TEXTUREACCESS_STREAMING, w, h);
        if (!t) {
            // Stays set until close, so a failed creation is neither retried nor reported for each
            // frame.
            m_texture_failed = true;
            print_line("Video " + m_label + ": no texture for its pictures: " + SDL_GetError());
            return;
        }
        SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
        m_texture = std::make_shared<Texture>(t, w, h);
    }
    const int cw = m_picture.chroma_width();
    SDL_UpdateYUVTexture(m_texture->sdl(), nullptr, m_picture.y.data(), w, m_picture.u.data(), cw, m_picture.v.data(),
                         cw);
}

void VideoPlayer::draw(Renderer& r, const Transform2D& xf, float opacity) const
{
    if (!m_texture || m_shown_frame < 0) return;
    r.draw_texture(*m_texture, xf, opacity, modulate, centered, nullptr, size.x > 0 ? size : m_texture->size());
}

}  // namespace engine
