// An Ogg Theora video held in memory: finds the video among the file's Ogg streams, reads its
// headers, and decodes its frames in order, one packet per frame. Knows nothing of textures or
// time; VideoPlayer decides which frames to decode.
#pragma once

#include "engine/Error.hpp"
#include "engine/video/VideoPicture.hpp"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace engine {

class TheoraStream {
public:
    // Larger declared frames are refused before the decoder allocates anything for them.
    static constexpr std::uint32_t kMaxFrameSide = 4096;
    // Frame indices and libogg's sizes stay well inside their types.
    static constexpr std::size_t kMaxFileBytes = std::size_t(1) << 31;

    TheoraStream();
    ~TheoraStream();
    TheoraStream(const TheoraStream&) = delete;
    TheoraStream& operator=(const TheoraStream&) = delete;

    // Takes the whole file. On failure returns the error and sets `reason` to a short sentence.
    Error open(std::vector<std::uint8_t> bytes, std::string& reason);
    bool is_open() const { return m_open; }

    int width() const { return m_width; }  // of the visible picture
    int height() const { return m_height; }
    double frame_rate() const { return m_frame_rate; }
    std::int64_t frame_count() const { return m_frame_count; }

    // The latest keyframe at or before `frame`; 0 when none is known.
    std::int64_t keyframe_at_or_before(std::int64_t frame) const;

    // The frame read last (-1 before the first), and the frame read and decoded last: after a
    // skip they differ until the next decode.
    std::int64_t frame_index() const { return m_frame; }
    std::int64_t decoded_frame() const { return m_decoded; }

    // Starts again before the first frame with a fresh decoder.
    void rewind();
    // Reads and decodes the next frame; false at the end of the stream.
    bool decode_next();
    // Reads the next frame without decoding it. The picture is wrong until the next keyframe is
    // decoded, so this is only for frames before a keyframe.
    bool skip_next();
    // Copies the picture of the last decoded frame; false when nothing was decoded yet.
    bool copy_picture(VideoPicture& out) const;

private:
    struct Impl;  // the libogg and libtheora state, kept out of this header
    void close();

    std::unique_ptr<Impl> m_impl;
    bool m_open = false;
    int m_width = 0, m_height = 0;
    double m_frame_rate = 0;
    std::int64_t m_frame_count = 0;
    std::vector<std::int64_t> m_keyframes;  // ascending
    std::int64_t m_frame = -1;
    std::int64_t m_decoded = -1;
};

}  // namespace engine
