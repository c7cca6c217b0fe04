// Test audio made in the test: PCM tones, WAV files chunk by chunk (also broken ones), and Ogg
// Vorbis bytes encoded with libvorbisenc.
#pragma once

#include <vorbis/vorbisenc.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace audio_fixtures {

// A sine tone, the same in every channel.
inline std::vector<std::int16_t> sine_pcm16(int frames, int rate, int channels, double hz = 440.0, double amp = 0.5)
{
    // Sized in samples, frames times channels; the cast comes first so that the product is not
    // computed as an int.
    std::vector<std::int16_t> out(static_cast<std::size_t>(frames) * channels);
    for (int i = 0; i < frames; ++i) {
        // Keep amp within 1, or the peak no longer fits 16 bits. At 440 Hz and a rate of 1760,
        // frame 1 is a quarter period in: 0.5 * 32767 = 16383.5, rounded to 16384.
        const auto v = static_cast<std::int16_t>(std::lround(amp * 32767.0 * std::sin(2.0 * M_PI * hz * i / rate)));
        for (int c = 0; c < channels; ++c) out[static_cast<std::size_t>(i) * channels + c] = v;
    }
    return out;
}

// A constant level: after mixing, every output sample is value/32768 times the gains.
inline std::vector<std::int16_t> constant_pcm16(int frames, int channels, std::int16_t value)
{
    return std::vector<std::int16_t>(static_cast<std::size_t>(frames) * channels, value);
}

// Low byte first, as RIFF stores numbers; bits above 16 are dropped. 0x1234 is written as 34 12.
inline void put_u16(std::vector<std::uint8_t>& b, std::uint32_t v)
{
    b.push_back(static_cast<std::uint8_t>(v));
    b.push_back(static_cast<std::uint8_t>(v >> 8));
}
inline void put_u32(std::vector<std::uint8_t>& b, std::uint32_t v)
{
    // The low half goes first to keep the byte order: 0x12345678 is written as 78 56 34 12.
    put_u16(b, v & 0xFFFF);
    put_u16(b, v >> 16);
}

// Builds a RIFF WAVE file one chunk at a time; a chunk may claim another size than it holds.
class WavBuilder {
public:
    // Chunks are stored in the order of the calls, so call this before the data for the usual
    // layout.
    WavBuilder& fmt(int channels, int rate, int bits, int format = 1)
    {
        std::vector<std::uint8_t> b;
        put_u16(b, format);
        put_u16(b, channels);
        put_u32(b, rate);
        // Bytes per second, then bytes per frame: 2 channels at 44100 Hz and 16 bits give 176400
        // and 4. The 64-bit product leaves room for unusual test values.
        put_u32(b, static_cast<std::uint32_t>(std::int64_t(rate) * channels * bits / 8));
        put_u16(b, channels * bits / 8);
        put_u16(b, bits);
        return chunk("fmt ", b);
    }
    // `claimed` changes only the size written in the chunk header; the samples are stored in full
    // either way.
    WavBuilder& data16(const std::vector<std::int16_t>& samples, std::optional<std::uint32_t> claimed = {})
    {
        std::vector<std::uint8_t> b;
        for (auto s : samples) put_u16(b, static_cast<std::uint16_t>(s));
        return chunk("data", b, claimed);
    }
    WavBuilder& data8(const std::vector<std::uint8_t>& samples, std::optional<std::uint32_t> claimed = {})
    {
        return chunk("data", samples, claimed);
    }
    // Odd-sized chunks are followed by a pad byte, as the format asks.
    WavBuilder& chunk(const char* tag, const std::vector<std::uint8_t>& body, std::optional<std::uint32_t> claimed = {})
    {
        // Exactly four characters are copied, so a shorter tag needs its space, as in "fmt ".
        m_body.insert(m_body.end(), tag, tag + 4);
        put_u32(m_body, claimed.value_or(static_cast<std::uint32_t>(body.size())));
        m_body.insert(m_body.end(), body.begin(), body.end());
        // The pad byte is not counted in the size: a body of 3 bytes is written as size 3 and
        // takes 12 bytes with header and pad. With a claimed size no pad is added, so the chunk
        // ends where its body ends.
        if (body.size() % 2 == 1 && !claimed) m_body.push_back(0);
        return *this;
    }
    std::vector<std::uint8_t> bytes() const
    {
        std::vector<std::uint8_t> out = {'R', 'I', 'F', 'F'};
        // Counts "WAVE" and the bytes really stored, whatever the chunks claim. A 16-byte fmt body
        // and 4 bytes of data make 24 + 12 + 4 = 40, in a file of 48 bytes.
        put_u32(out, static_cast<std::uint32_t>(m_body.size() + 4));
        out.insert(out.end(), {'W', 'A', 'V', 'E'});
        out.insert(out.end(), m_body.begin(), m_body.end());
        return out;
    }

private:
    // The finished chunks with their headers and pads; bytes() puts the RIFF header in front
    // without changing them.
    std::vector<std::uint8_t> m_body;
};

// Encodes interleaved float samples as an Ogg Vorbis file in memory.
inline std::vector<std::uint8_t> encode_ogg_vorbis(const std::vector<float>& interleaved, int rate, int channels,
                                                   float quality = 0.3f)
{
    std::vector<std::uint8_t> out;
    vorbis_info vi;
    vorbis_info_init(&vi);
    if (vorbis_encode_init_vbr(&vi, channels, rate, quality) != 0) throw std::runtime_error("vorbis_encode_init_vbr");
    vorbis_comment vc;
    vorbis_comment_init(&vc);
    vorbis_dsp_state vd;
    vorbis_block vb;
    // The order matters: the analysis state is built on vi, and the block on that state.
    vorbis_analysis_init(&vd, &vi);
    vorbis_block_init(&vd, &vb);
    ogg_stream_state os;
    // A fixed serial number, so the page headers do not vary from run to run.
    ogg_stream_init(&os, 1234);

    // Copies the page at once, because its pointers lead into the stream's own buffers, which
    // later calls reuse.
    auto write_page = [&](const ogg_page& og) {
        out.insert(out.end(), og.header, og.header + og.header_len);
        out.insert(out.end(), og.body, og.body + og.body_len);
    };
    ogg_packet header, header_comm, header_code;
    // Vorbis needs these three header packets first and in this order: identification, comment,
    // codebooks.
    vorbis_analysis_headerout(&vd, &vc, &header, &header_comm, &header_code);
    ogg_stream_packetin(&os, &header);
    ogg_stream_packetin(&os, &header_comm);
    ogg_stream_packetin(&os, &header_code);
    // Flushing, instead of waiting for full pages, ends the headers on a page of their own, so the
    // audio starts on a new one as the format demands.
    ogg_page og;
    while (ogg_stream_flush(&os, &og) != 0) write_page(og);

    // Samples that do not fill a whole frame are left out: 5 stereo values give 2 frames.
    const int frames = static_cast<int>(interleaved.size() / channels);
    constexpr int kChunk = 1024;
    bool eos = false;
    // Ends on the end-of-stream page, not on the last sample: 2500 frames go in as 1024, 1024 and
    // 452, and a further pass reports the end.
    for (int pos = 0; !eos;) {
        const int n = std::min(kChunk, frames - pos);
        if (n > 0) {
            // The encoder takes one array per channel, so the interleaved input is split up here.
            float** buf = vorbis_analysis_buffer(&vd, n);
            for (int i = 0; i < n; ++i)
                for (int c = 0; c < channels; ++c)
                    buf[c][i] = interleaved[static_cast<std::size_t>(pos + i) * channels + c];
            vorbis_analysis_wrote(&vd, n);
            pos += n;
        } else {
            // Writing 0 frames tells the encoder that the input is over; without it no packet
            // would be marked as the last.
            vorbis_analysis_wrote(&vd, 0);
        }
        // One chunk may complete no block or several, so blocks are drained until none is ready.
        while (vorbis_analysis_blockout(&vd, &vb) == 1) {
            // No packet is asked for here, since the packets come out of the bitrate calls that
            // follow.
            vorbis_analysis(&vb, nullptr);
            vorbis_bitrate_addblock(&vb);
            ogg_packet op;
            while (vorbis_bitrate_flushpacket(&vd, &op)) {
                ogg_stream_packetin(&os, &op);
                while (ogg_stream_pageout(&os, &og) != 0) {
                    write_page(og);
                    if (ogg_page_eos(&og)) eos = true;
                }
            }
        }
        // After the input has ended, forces out what pageout still holds back, so that the last
        // page is seen and the loop can stop.
        if (n <= 0 && !eos) {
            while (ogg_stream_flush(&os, &og) != 0) {
                write_page(og);
                if (ogg_page_eos(&og)) eos = true;
            }
        }
    }
    // Cleared from the dependent states back to vi, which must go last because the others refer to
    // it.
    ogg_stream_clear(&os);
    vorbis_block_clear(&vb);
    vorbis_dsp_clear(&vd);
    vorbis_comment_clear(&vc);
    vorbis_info_clear(&vi);
    return out;
}

// A sine tone as float samples, for the encoder.
inline std::vector<float> sine_float(int frames, int rate, int channels, double hz = 440.0, double amp = 0.5)
{
    // Not scaled to integers as in sine_pcm16: the encoder takes floats with full scale at 1, so
    // an amp of 0.5 peaks at 0.5.
    std::vector<float> out(static_cast<std::size_t>(frames) * channels);
    for (int i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c)
            out[static_cast<std::size_t>(i) * channels + c] =
                static_cast<float>(amp * std::sin(2.0 * M_PI * hz * i / rate));
    return out;
}

}  // namespace audio_fixtures
