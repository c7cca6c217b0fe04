// Small Ogg Theora videos encoded in the test with libtheoraenc: flat-coloured frames (or a picture
// drawn per pixel), any size, rate and pixel format, an optional audio-like stream beside the video,
// and hooks that change or leave out header packets.
#pragma once

#include <ogg/ogg.h>
#include <theora/theoraenc.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <stdexcept>
#include <vector>

namespace theora_fixture {

struct Yuv {
    std::uint8_t y = 0, u = 128, v = 128;
};

// Frame i of the default video: neighbouring frames differ by 20 in luma and 16 in chroma.
inline Yuv frame_colour(int i)
{
    return {std::uint8_t(20 + (i * 20) % 200), std::uint8_t(64 + (i * 16) % 128), std::uint8_t(192 - (i * 16) % 128)};
}

struct VideoSpec {
    int width = 64, height = 48;  // the visible picture
    int pic_x = 0, pic_y = 0;     // its place in the coded frame
    int frames = 10;
    std::uint32_t fps_num = 10, fps_den = 1;
    th_pixel_fmt format = TH_PF_420;
    int keyframe_interval = 64;  // the longest run between keyframes (at most 64)
    int quality = 56;
    bool other_stream = false;   // a stream of another codec, opened first and interleaved
    bool page_per_frame = true;  // false: frames share pages, as long videos do
    // Colour of frame f at picture point (x, y); default: frame_colour(f) everywhere.
    std::function<Yuv(int f, int x, int y)> pixel;
    // Changes header packet `index` (0 info, 1 comment, 2 setup) before it is paged.
    std::function<void(int index, std::vector<unsigned char>& packet)> edit_header;
    int drop_header = -1;  // leaves out this header packet
};

struct EncodedVideo {
    std::vector<std::uint8_t> bytes;
    std::size_t data_offset = 0;  // where the first page holding a frame starts
    std::vector<int> keyframes;   // frames the encoder made keyframes
};

// Big-endian field of the info header, as laid out in the Theora bitstream.
inline void set_be(std::vector<unsigned char>& packet, std::size_t offset, int bytes, std::uint32_t value)
{
    for (int i = bytes - 1; i >= 0; --i, value >>= 8)
        packet.at(offset + std::size_t(i)) = static_cast<unsigned char>(value);
}
// Offsets in the info header packet.
constexpr std::size_t kFrameWidthMbs = 10, kFrameHeightMbs = 12, kPicWidth = 14, kPicHeight = 17, kFpsNum = 22,
                      kFpsDen = 26;

class Encoder {
public:
    explicit Encoder(const VideoSpec& spec) : m_spec(spec) {}

    EncodedVideo encode()
    {
        const VideoSpec& s = m_spec;
        th_info info;
        th_info_init(&info);
        info.frame_width = std::uint32_t((s.pic_x + s.width + 15) & ~15);
        info.frame_height = std::uint32_t((s.pic_y + s.height + 15) & ~15);
        info.pic_width = std::uint32_t(s.width);
        info.pic_height = std::uint32_t(s.height);
        info.pic_x = std::uint32_t(s.pic_x);
        info.pic_y = std::uint32_t(s.pic_y);
        info.fps_numerator = s.fps_num;
        info.fps_denominator = s.fps_den;
        info.aspect_numerator = info.aspect_denominator = 1;
        info.colorspace = TH_CS_UNSPECIFIED;
        info.pixel_fmt = s.format;
        info.target_bitrate = 0;
        info.quality = s.quality;
        info.keyframe_granule_shift = 6;
        th_enc_ctx* enc = th_encode_alloc(&info);
        if (!enc) throw std::runtime_error("th_encode_alloc refused the video settings");
        int interval = s.keyframe_interval;
        th_encode_ctl(enc, TH_ENCCTL_SET_KEYFRAME_FREQUENCY_FORCE, &interval, sizeof interval);

        ogg_stream_init(&m_video, 0x7ead);
        ogg_stream_init(&m_other, 0x0a0d);
        if (s.other_stream) {
            other_packet({0x01, 'v', 'o', 'r', 'b', 'i', 's', 0, 0, 0, 0, 2, 0x44, 0xac, 0, 0}, true);
            flush(m_other);
        }

        th_comment comment;
        th_comment_init(&comment);
        ogg_packet op;
        int index = 0;
        while (th_encode_flushheader(enc, &comment, &op) > 0) {
            std::vector<unsigned char> packet(op.packet, op.packet + op.bytes);
            if (s.edit_header) s.edit_header(index, packet);
            if (index != s.drop_header) {
                op.packet = packet.data();
                op.bytes = long(packet.size());
                ogg_stream_packetin(&m_video, &op);
            }
            // The first header has a page of its own, as every Ogg stream's first packet does.
            if (index == 0) flush(m_video);
            ++index;
        }
        th_comment_clear(&comment);
        flush(m_video);
        if (s.other_stream) {
            other_packet({0x03, 'v', 'o', 'r', 'b', 'i', 's', 0, 0, 0, 0}, false);
            flush(m_other);
        }
        EncodedVideo out;
        out.data_offset = m_bytes.size();

        std::vector<unsigned char> planes[3];
        th_ycbcr_buffer buf;
        const int xs = s.format == TH_PF_444 ? 0 : 1, ys = s.format == TH_PF_420 ? 1 : 0;
        for (int p = 0; p < 3; ++p) {
            buf[p].width = int(info.frame_width) >> (p ? xs : 0);
            buf[p].height = int(info.frame_height) >> (p ? ys : 0);
            buf[p].stride = buf[p].width;
            planes[p].assign(std::size_t(buf[p].width) * std::size_t(buf[p].height), 0);
            buf[p].data = planes[p].data();
        }
        for (int f = 0; f < s.frames; ++f) {
            for (int p = 0; p < 3; ++p) {
                const int sx = p ? xs : 0, sy = p ? ys : 0;
                for (int y = 0; y < buf[p].height; ++y)
                    for (int x = 0; x < buf[p].width; ++x) {
                        // Outside the picture: a colour that must never be shown.
                        Yuv c{250, 16, 240};
                        const int lx = (x << sx) - s.pic_x, ly = (y << sy) - s.pic_y;
                        if (lx >= 0 && ly >= 0 && lx < s.width && ly < s.height)
                            c = s.pixel ? s.pixel(f, lx, ly) : frame_colour(f);
                        planes[p][std::size_t(y) * std::size_t(buf[p].stride) + std::size_t(x)] = p == 0 ? c.y
                            : p == 1                                                                     ? c.u
                                                                                                         : c.v;
                    }
            }
            if (th_encode_ycbcr_in(enc, buf) != 0) throw std::runtime_error("th_encode_ycbcr_in failed");
            while (th_encode_packetout(enc, f + 1 == s.frames, &op) > 0) {
                if (th_packet_iskeyframe(&op) == 1) out.keyframes.push_back(f);
                ogg_stream_packetin(&m_video, &op);
                if (s.page_per_frame) flush(m_video);
                else pageout(m_video);
                if (s.other_stream) {
                    other_packet(std::vector<unsigned char>(40 + f, static_cast<unsigned char>(f)), false);
                    flush(m_other);
                }
            }
        }
        th_encode_free(enc);
        flush(m_video);
        ogg_stream_clear(&m_video);
        ogg_stream_clear(&m_other);
        out.bytes = std::move(m_bytes);
        return out;
    }

private:
    void append(const ogg_page& page)
    {
        m_bytes.insert(m_bytes.end(), page.header, page.header + page.header_len);
        m_bytes.insert(m_bytes.end(), page.body, page.body + page.body_len);
    }
    void pageout(ogg_stream_state& os)
    {
        ogg_page page;
        while (ogg_stream_pageout(&os, &page) > 0) append(page);
    }
    void flush(ogg_stream_state& os)
    {
        ogg_page page;
        while (ogg_stream_flush(&os, &page) > 0) append(page);
    }
    void other_packet(std::vector<unsigned char> data, bool first)
    {
        ogg_packet op{};
        op.packet = data.data();
        op.bytes = long(data.size());
        op.b_o_s = first ? 1 : 0;
        op.packetno = m_other_packets++;
        ogg_stream_packetin(&m_other, &op);
    }

    VideoSpec m_spec;
    ogg_stream_state m_video{}, m_other{};
    std::int64_t m_other_packets = 0;
    std::vector<std::uint8_t> m_bytes;
};

inline EncodedVideo encode(const VideoSpec& spec) { return Encoder(spec).encode(); }

}  // namespace theora_fixture
