#include "engine/video/TheoraStream.hpp"

#include "engine/SharedLibrary.hpp"

#include <ogg/ogg.h>
#include <theora/theoradec.h>

#include <algorithm>
#include <cstring>

namespace engine {
namespace {

// Bytes handed to libogg at a time. A page is at most 64 KiB, so libogg's buffer stays small.
constexpr std::size_t kChunk = 16384;

// The pages of bytes held in memory, in file order, each with its ordinal. libogg skips bytes that
// are not a page and pages whose checksum is wrong.
class PageReader {
public:
    explicit PageReader(const std::vector<std::uint8_t>& bytes) : m_bytes(bytes) { ogg_sync_init(&m_sync); }
    ~PageReader() { ogg_sync_clear(&m_sync); }
    PageReader(const PageReader&) = delete;
    PageReader& operator=(const PageReader&) = delete;

    void restart()
    {
        ogg_sync_reset(&m_sync);
        m_offset = 0;
        m_pages = 0;
    }
    // The ordinal of the page returned last.
    std::int64_t ordinal() const { return m_pages - 1; }

    bool next(ogg_page& page)
    {
        for (;;) {
            const int r = ogg_sync_pageout(&m_sync, &page);
            if (r == 1) {
                ++m_pages;
                return true;
            }
            if (r < 0) continue;  // lost sync: libogg skipped some bytes
            if (m_offset >= m_bytes.size()) return false;
            const std::size_t n = std::min(kChunk, m_bytes.size() - m_offset);
            char* buf = ogg_sync_buffer(&m_sync, long(n));
            if (!buf) return false;
            std::memcpy(buf, m_bytes.data() + m_offset, n);
            ogg_sync_wrote(&m_sync, long(n));
            m_offset += n;
        }
    }

private:
    const std::vector<std::uint8_t>& m_bytes;
    ogg_sync_state m_sync;
    std::size_t m_offset = 0;
    std::int64_t m_pages = 0;
};

// The Theora decoder is opened with the first video, not linked: only story scenes play videos,
// and the system's build of it brings cairo, fontconfig and pixman along.
constexpr const char* kTheoraLibrary = "libtheoradec.so.1";

// The few libtheoradec functions the stream uses.
struct Theora {
    void (*info_init)(th_info*) = nullptr;
    void (*info_clear)(th_info*) = nullptr;
    void (*comment_init)(th_comment*) = nullptr;
    void (*comment_clear)(th_comment*) = nullptr;
    int (*decode_headerin)(th_info*, th_comment*, th_setup_info**, ogg_packet*) = nullptr;
    int (*packet_iskeyframe)(ogg_packet*) = nullptr;
    th_dec_ctx* (*decode_alloc)(const th_info*, const th_setup_info*) = nullptr;
    void (*decode_free)(th_dec_ctx*) = nullptr;
    void (*setup_free)(th_setup_info*) = nullptr;
    int (*decode_packetin)(th_dec_ctx*, const ogg_packet*, ogg_int64_t* granule) = nullptr;
    int (*decode_ycbcr_out)(th_dec_ctx*, th_ycbcr_buffer) = nullptr;
};

// The loaded library, or null (after a console line) when it cannot be loaded. Loaded once.
const Theora* theora()
{
    static const Theora* loaded = []() -> const Theora* {
        static SharedLibrary lib(kTheoraLibrary, "videos");
        static Theora t;
        lib.bind(t.info_init, "th_info_init");
        lib.bind(t.info_clear, "th_info_clear");
        lib.bind(t.comment_init, "th_comment_init");
        lib.bind(t.comment_clear, "th_comment_clear");
        lib.bind(t.decode_headerin, "th_decode_headerin");
        lib.bind(t.packet_iskeyframe, "th_packet_iskeyframe");
        lib.bind(t.decode_alloc, "th_decode_alloc");
        lib.bind(t.decode_free, "th_decode_free");
        lib.bind(t.setup_free, "th_setup_free");
        lib.bind(t.decode_packetin, "th_decode_packetin");
        lib.bind(t.decode_ycbcr_out, "th_decode_ycbcr_out");
        return lib.all_bound() ? &t : nullptr;
    }();
    return loaded;
}

// A Theora header packet by its first bytes, whether or not its contents are sound.
bool is_theora_header(const ogg_packet& op)
{
    return op.bytes >= 7 && (op.packet[0] & 0x80) != 0 && std::memcmp(op.packet + 1, "theora", 6) == 0;
}

}  // namespace

struct TheoraStream::Impl {
    Impl(const Theora& api, std::vector<std::uint8_t> b) : th(api), bytes(std::move(b)), pages(bytes)
    {
        th.info_init(&info);
        th.comment_init(&comment);
    }
    ~Impl()
    {
        if (dec) th.decode_free(dec);
        if (setup) th.setup_free(setup);
        if (stream_ready) ogg_stream_clear(&stream);
        th.comment_clear(&comment);
        th.info_clear(&info);
    }
    Impl(const Impl&) = delete;
    Impl& operator=(const Impl&) = delete;

    // Ready to read the video stream from `page` on: a fresh stream state fed with that page.
    void start_stream(ogg_page& page)
    {
        if (stream_ready) ogg_stream_reset_serialno(&stream, serial);
        else ogg_stream_init(&stream, serial);
        stream_ready = true;
        ogg_stream_pagein(&stream, &page);
    }

    // The next packet of the video stream. Reading again from the start gives the same packets in
    // the same order, which is what lets frame indices found while scanning be trusted later.
    bool next_packet(ogg_packet& op)
    {
        for (;;) {
            const int r = ogg_stream_packetout(&stream, &op);
            if (r == 1) return true;
            if (r < 0) continue;  // a page went missing; the packets after the gap still count
            ogg_page page;
            do {
                if (!pages.next(page)) return false;
            } while (pages.ordinal() < first_page || ogg_page_serialno(&page) != serial);
            ogg_stream_pagein(&stream, &page);
        }
    }

    const Theora& th;
    std::vector<std::uint8_t> bytes;  // before `pages`, which reads it
    PageReader pages;
    th_info info;
    th_comment comment;
    th_setup_info* setup = nullptr;
    th_dec_ctx* dec = nullptr;
    ogg_stream_state stream{};
    bool stream_ready = false;
    int serial = 0;
    std::int64_t first_page = 0;  // ordinal of the video stream's first page
    int header_packets = 0;
    bool has_picture = false;  // a frame was decoded since the decoder was made
};

TheoraStream::TheoraStream() = default;
TheoraStream::~TheoraStream() = default;

void TheoraStream::close()
{
    m_impl.reset();
    m_open = false;
    m_width = m_height = 0;
    m_frame_rate = 0;
    m_frame_count = 0;
    m_keyframes.clear();
    m_frame = m_decoded = -1;
}

Error TheoraStream::open(std::vector<std::uint8_t> bytes, std::string& reason)
{
    close();
    if (bytes.empty()) {
        reason = "the file is empty";
        return ERR_FILE_UNRECOGNIZED;
    }
    if (bytes.size() > kMaxFileBytes) {
        reason = "the file is larger than 2 GiB";
        return ERR_INVALID_DATA;
    }
    const Theora* api = theora();
    if (!api) {
        reason = "the video decoder could not be loaded";
        return ERR_UNAVAILABLE;
    }
    auto impl = std::make_unique<Impl>(*api, std::move(bytes));
    Impl& s = *impl;

    // The video is the first stream whose opening packet is a Theora header; other streams
    // (audio, subtitles) are passed over.
    ogg_page page;
    ogg_packet op;
    bool found = false;
    bool damaged = false;  // a stream opened like a Theora one but its first header was refused
    while (!found && s.pages.next(page)) {
        if (!ogg_page_bos(&page)) continue;
        s.serial = ogg_page_serialno(&page);
        s.first_page = s.pages.ordinal();
        s.start_stream(page);
        if (ogg_stream_packetout(&s.stream, &op) != 1) continue;
        const int r = s.th.decode_headerin(&s.info, &s.comment, &s.setup, &op);
        if (r > 0) {
            found = true;
            s.header_packets = 1;
        } else {
            damaged = damaged || is_theora_header(op);
            s.th.info_clear(&s.info);
            s.th.info_init(&s.info);
        }
    }
    if (!found) {
        reason = damaged ? "the video's first header is damaged or missing" : "no Theora video stream in the file";
        return damaged ? ERR_FILE_CORRUPT : ERR_FILE_UNRECOGNIZED;
    }

    // The remaining headers; the packet that ends them is the first frame.
    for (;;) {
        if (!s.next_packet(op)) {
            reason = "the video headers are incomplete (the file may be cut short)";
            return ERR_FILE_CORRUPT;
        }
        const int r = s.th.decode_headerin(&s.info, &s.comment, &s.setup, &op);
        if (r == 0) break;
        if (r < 0) {
            reason = "a video header is damaged";
            return ERR_FILE_CORRUPT;
        }
        ++s.header_packets;
    }

    const th_info& in = s.info;
    if (in.frame_width > kMaxFrameSide || in.frame_height > kMaxFrameSide) {
        reason = "the video frame is too large (" + std::to_string(in.frame_width) + "x" +
            std::to_string(in.frame_height) + "; at most " + std::to_string(kMaxFrameSide) + "x" +
            std::to_string(kMaxFrameSide) + ")";
        return ERR_INVALID_DATA;
    }
    if (in.pic_width == 0 || in.pic_height == 0) {
        reason = "the video picture is empty";
        return ERR_INVALID_DATA;
    }
    if (in.fps_numerator == 0 || in.fps_denominator == 0) {
        reason = "the video has no frame rate";
        return ERR_INVALID_DATA;
    }
    if (in.pixel_fmt != TH_PF_420 && in.pixel_fmt != TH_PF_422 && in.pixel_fmt != TH_PF_444) {
        reason = "the video's pixel format is not supported";
        return ERR_INVALID_DATA;
    }

    // Count the frames and note the keyframes, so a far jump can start at the last keyframe
    // instead of decoding every frame on the way.
    std::vector<std::int64_t> keyframes;
    std::int64_t frames = 0;
    do {
        if (s.th.packet_iskeyframe(&op) == 1) keyframes.push_back(frames);
        ++frames;
    } while (s.next_packet(op));

    s.dec = s.th.decode_alloc(&s.info, s.setup);
    if (!s.dec) {
        reason = "the video decoder refused the headers";
        return ERR_FILE_CORRUPT;
    }

    m_impl = std::move(impl);
    m_open = true;
    m_width = int(in.pic_width);
    m_height = int(in.pic_height);
    m_frame_rate = double(in.fps_numerator) / double(in.fps_denominator);
    m_frame_count = frames;
    m_keyframes = std::move(keyframes);
    rewind();
    return OK;
}

std::int64_t TheoraStream::keyframe_at_or_before(std::int64_t frame) const
{
    auto it = std::upper_bound(m_keyframes.begin(), m_keyframes.end(), frame);
    return it == m_keyframes.begin() ? 0 : *(it - 1);
}

void TheoraStream::rewind()
{
    if (!m_open) return;
    Impl& s = *m_impl;
    s.pages.restart();
    ogg_page page;
    bool at_first = false;
    while (!at_first && s.pages.next(page)) at_first = s.pages.ordinal() == s.first_page;
    if (at_first) s.start_stream(page);
    else ogg_stream_reset(&s.stream);
    ogg_packet op;
    for (int i = 0; i < s.header_packets && s.next_packet(op); ++i) {}
    // A fresh decoder, so a replay decodes exactly as the first run did.
    if (s.dec) s.th.decode_free(s.dec);
    s.dec = s.th.decode_alloc(&s.info, s.setup);
    s.has_picture = false;
    m_frame = m_decoded = -1;
}

bool TheoraStream::decode_next()
{
    if (!m_open || !m_impl->dec) return false;
    ogg_packet op;
    if (!m_impl->next_packet(op)) return false;
    ++m_frame;
    // A damaged packet leaves the previous picture in place; an empty one repeats it.
    if (m_impl->th.decode_packetin(m_impl->dec, &op, nullptr) == 0) m_impl->has_picture = true;
    m_decoded = m_frame;
    return true;
}

bool TheoraStream::skip_next()
{
    if (!m_open) return false;
    ogg_packet op;
    if (!m_impl->next_packet(op)) return false;
    ++m_frame;
    return true;
}

bool TheoraStream::copy_picture(VideoPicture& out) const
{
    // Before a frame is decoded the decoder has no picture to give.
    if (!m_open || !m_impl->dec || !m_impl->has_picture) return false;
    th_ycbcr_buffer buf;
    if (m_impl->th.decode_ycbcr_out(m_impl->dec, buf) != 0) return false;
    const th_info& in = m_impl->info;
    const int px = int(in.pic_x), py = int(in.pic_y);
    out.width = m_width;
    out.height = m_height;
    const int cw = out.chroma_width(), ch = out.chroma_height();
    out.y.resize(std::size_t(m_width) * std::size_t(m_height));
    out.u.resize(std::size_t(cw) * std::size_t(ch));
    out.v.resize(out.u.size());

    auto sample = [](const th_img_plane& p, int x, int y) {
        x = std::clamp(x, 0, p.width - 1);
        y = std::clamp(y, 0, p.height - 1);
        return p.data[std::ptrdiff_t(y) * p.stride + x];
    };
    const th_img_plane& luma = buf[0];
    for (int row = 0; row < m_height; ++row) {
        std::uint8_t* dst = out.y.data() + std::size_t(row) * std::size_t(m_width);
        if (py + row < luma.height && px + m_width <= luma.width) {
            std::memcpy(dst, luma.data + std::ptrdiff_t(py + row) * luma.stride + px, std::size_t(m_width));
        } else {
            for (int x = 0; x < m_width; ++x) dst[x] = sample(luma, px + x, py + row);
        }
    }
    // Chroma is brought to 4:2:0 by taking the sample under each 2x2 block's top-left pixel.
    const int xshift = in.pixel_fmt == TH_PF_444 ? 0 : 1;
    const int yshift = in.pixel_fmt == TH_PF_420 ? 1 : 0;
    for (int plane = 1; plane <= 2; ++plane) {
        const th_img_plane& p = buf[plane];
        std::vector<std::uint8_t>& dst = plane == 1 ? out.u : out.v;
        for (int cy = 0; cy < ch; ++cy) {
            const int sy = (py + 2 * cy) >> yshift;
            for (int cx = 0; cx < cw; ++cx)
                dst[std::size_t(cy) * std::size_t(cw) + std::size_t(cx)] = sample(p, (px + 2 * cx) >> xshift, sy);
        }
    }
    return true;
}

}  // namespace engine
