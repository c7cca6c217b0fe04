/*
 * Builds audio streams from Vorbis, WAV or raw 16-bit data and opens readers on them. Each factory
 * checks its input before it fills in a stream, and returns nullptr on refusal. WAV input and
 * Vorbis decoded in advance both end in from_pcm16(), so they share its rate check and its
 * trimming to whole frames. Vorbis kept compressed gets a decoder pool instead of samples, and
 * open_reader() picks the reader by the stream's kind.
 */
#include "engine/audio/AudioStream.hpp"

#include "engine/audio/StreamReader.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace engine {
namespace {

// Little-endian: the bytes 44 AC 00 00 (hex) give 44100. The top byte is widened to unsigned
// first, because as an int its high bit would be shifted into the sign.
std::uint32_t read_u32(const std::uint8_t* p)
{
    return p[0] | (p[1] << 8) | (p[2] << 16) | (std::uint32_t(p[3]) << 24);
}
std::uint16_t read_u16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }
bool tag_is(const std::uint8_t* p, const char* tag) { return std::memcmp(p, tag, 4) == 0; }

void set_error(std::string* error, std::string text)
{
    if (error) *error = std::move(text);
}

constexpr std::uint16_t kFormatPcm = 1;
constexpr std::uint16_t kFormatExtensible = 0xFFFE;

}  // namespace

double AudioStream::length_seconds() const
{
    // A rate of 0, the value before a factory sets it, gives 0 seconds instead of a division by
    // zero.
    return m_sample_rate > 0 ? static_cast<double>(m_length_frames) / m_sample_rate : 0.0;
}

// The decoder pools are not compared: two streams made from one file have a pool each and still
// sound the same. The sample and byte vectors are compared by content, which takes time
// proportional to their size when all else matches.
bool AudioStream::same_audio(const AudioStream& other) const
{
    if (this == &other) return true;
    // The cheap fields first: streams of different songs almost always differ in length.
    return m_kind == other.m_kind && m_loop == other.m_loop && m_sample_rate == other.m_sample_rate &&
        m_channels == other.m_channels && m_length_frames == other.m_length_frames && m_bytes == other.m_bytes &&
        m_samples == other.m_samples;
}

std::shared_ptr<AudioStream> AudioStream::from_ogg_vorbis(std::vector<std::uint8_t> bytes, bool loop,
                                                          std::string* error)
{
    if (bytes.empty()) {
        set_error(error, "Ogg Vorbis: no data");
        return nullptr;
    }
    VorbisInfo info;
    std::string reason;
    if (!probe_vorbis(bytes.data(), bytes.size(), info, &reason)) {
        set_error(error, "Ogg Vorbis: " + reason);
        return nullptr;
    }
    if (info.sample_rate > kMaxSampleRate) {
        set_error(error, "Ogg Vorbis: sample rate " + std::to_string(info.sample_rate) + " Hz is out of range");
        return nullptr;
    }
    auto s = std::make_shared<AudioStream>(Private{});
    s->m_kind = Kind::OggVorbis;
    s->m_loop = loop;
    s->m_sample_rate = static_cast<int>(info.sample_rate);
    s->m_channels = info.channels;
    s->m_length_frames = info.frames;
    s->m_bytes = std::move(bytes);
    s->m_decoders = make_decoder_pool();
    return s;
}

std::shared_ptr<AudioStream> AudioStream::decode_ogg_vorbis(std::span<const std::uint8_t> bytes, bool loop,
                                                            std::string* error)
{
    // The temporary stream needs its own copy of the bytes, since a span owns nothing. It is made
    // without looping; the caller's loop flag goes only to the final PCM stream.
    auto encoded = from_ogg_vorbis(std::vector<std::uint8_t>(bytes.begin(), bytes.end()), false, error);
    if (!encoded) return nullptr;
    constexpr std::int64_t kMaxSeconds = 600;
    // The limit is tested on the length found by the probe, before any decoding or large
    // allocation: at 48000 Hz it is 28800000 frames.
    if (encoded->length_frames() > kMaxSeconds * encoded->sample_rate()) {
        set_error(error, "Ogg Vorbis: longer than " + std::to_string(kMaxSeconds) + " s, too long to decode whole");
        return nullptr;
    }
    auto reader = encoded->open_reader(0);
    if (!reader) {
        set_error(error, "Ogg Vorbis: the stream cannot be decoded");
        return nullptr;
    }
    const int channels = std::min(encoded->channels(), 2);
    std::vector<std::int16_t> samples;
    samples.reserve(static_cast<std::size_t>(encoded->length_frames()) * channels);
    std::vector<float> chunk(2 * 4096);
    // Bounds the loop by what was really decoded, should the reader deliver more than the stream's
    // stated length. The test comes before each read, so the result can pass the cap by less than
    // one chunk.
    const std::size_t cap = static_cast<std::size_t>(kMaxSeconds * encoded->sample_rate()) * channels;
    while (samples.size() < cap) {
        const int n = reader->read(chunk.data(), 4096);
        if (n <= 0) break;
        // The reader fills stereo pairs whatever the channel count, hence the index 2 * i + c; a
        // mono stream keeps only the left value. Clamping comes before scaling so that loud peaks
        // do not overflow 16 bits: 1.5 becomes 32767, and 0.5 becomes 16384.
        for (int i = 0; i < n; ++i)
            for (int c = 0; c < channels; ++c)
                samples.push_back(
                    static_cast<std::int16_t>(std::lround(std::clamp(chunk[2 * i + c], -1.0f, 1.0f) * 32767.0f)));
    }
    return from_pcm16(std::move(samples), encoded->sample_rate(), channels, loop);
}

std::shared_ptr<AudioStream> AudioStream::from_pcm16(std::vector<std::int16_t> interleaved, int sample_rate,
                                                     int channels, bool loop)
{
    // This also protects the division by channels below.
    if (sample_rate < 1 || sample_rate > kMaxSampleRate || channels < 1) return nullptr;
    auto s = std::make_shared<AudioStream>(Private{});
    s->m_kind = Kind::Pcm16;
    s->m_loop = loop;
    s->m_sample_rate = sample_rate;
    s->m_channels = channels;
    // Seven samples in two channels make 3 frames, and the resize then drops the seventh sample,
    // so that m_samples holds exactly m_length_frames * channels values.
    s->m_length_frames = static_cast<std::int64_t>(interleaved.size() / channels);
    interleaved.resize(s->m_length_frames * channels);
    s->m_samples = std::move(interleaved);
    return s;
}

std::shared_ptr<AudioStream> AudioStream::from_wav(std::span<const std::uint8_t> bytes, bool loop, std::string* error)
{
    const std::uint8_t* d = bytes.data();
    const std::size_t size = bytes.size();
    if (size < 12) {
        set_error(error, "WAV: the file is " + std::to_string(size) + " bytes, shorter than a RIFF header");
        return nullptr;
    }
    if (!tag_is(d, "RIFF") || !tag_is(d + 8, "WAVE")) {
        set_error(error, "WAV: not a RIFF WAVE file");
        return nullptr;
    }

    // The walk only records what it finds, and the checks follow after it, so the fmt chunk may
    // come before or after the data chunk. Of repeated chunks the first one counts.
    bool have_fmt = false, have_data = false;
    std::uint16_t format = 0, channels = 0, bits = 0;
    std::uint32_t rate = 0;
    std::size_t data_pos = 0, data_len = 0;

    // Each chunk is read only as far as the file goes: a size that runs past the end is clamped.
    std::size_t pos = 12;
    // A chunk header is 8 bytes, a tag and a size; fewer bytes than that at the end are ignored.
    while (pos + 8 <= size) {
        const std::uint8_t* id = d + pos;
        const std::uint64_t claimed = read_u32(d + pos + 4);
        const std::size_t body = pos + 8;
        // size - body cannot wrap, because the loop condition puts body within the file. A chunk
        // that claims 1000 bytes with 400 left gets a len of 400.
        const std::size_t len = static_cast<std::size_t>(std::min<std::uint64_t>(claimed, size - body));
        if (tag_is(id, "fmt ") && !have_fmt) {
            // The bit depth read below ends at byte 16 of the chunk.
            if (len < 16) {
                set_error(error, "WAV: the fmt chunk holds " + std::to_string(len) + " bytes, fewer than 16");
                return nullptr;
            }
            format = read_u16(d + body);
            channels = read_u16(d + body + 2);
            rate = read_u32(d + body + 4);
            bits = read_u16(d + body + 14);
            // WAVE_FORMAT_EXTENSIBLE names the real format in its sub-format GUID.
            if (format == kFormatExtensible && len >= 26) format = read_u16(d + body + 24);
            have_fmt = true;
        } else if (tag_is(id, "data") && !have_data) {
            data_pos = body;
            data_len = len;
            have_data = true;
        }
        // Chunks are padded to an even size.
        pos = static_cast<std::size_t>(std::min<std::uint64_t>(body + claimed + (claimed & 1), size));
    }

    if (!have_fmt) {
        set_error(error, "WAV: no fmt chunk");
        return nullptr;
    }
    if (format != kFormatPcm) {
        set_error(error, "WAV: format code " + std::to_string(format) + " is not plain PCM");
        return nullptr;
    }
    if (bits != 8 && bits != 16) {
        set_error(error, "WAV: " + std::to_string(bits) + "-bit samples are not supported (8 or 16 only)");
        return nullptr;
    }
    if (channels < 1 || rate < 1 || rate > static_cast<std::uint32_t>(kMaxSampleRate)) {
        set_error(error,
                  "WAV: invalid format (" + std::to_string(channels) + " channels at " + std::to_string(rate) + " Hz)");
        return nullptr;
    }
    if (!have_data) {
        set_error(error, "WAV: no data chunk");
        return nullptr;
    }
    // Neither factor can be 0 after the checks above. 16-bit stereo gives 4 bytes per frame, so
    // 1003 data bytes hold 250 frames and the last 3 bytes are left out.
    const std::size_t bytes_per_frame = std::size_t(channels) * (bits / 8);
    // The frame size comes from channels and bits, not the block-align field a broken header can zero.
    const std::size_t frames = data_len / bytes_per_frame;
    std::vector<std::int16_t> samples(frames * channels);
    const std::uint8_t* src = d + data_pos;
    if (bits == 16) {
        for (std::size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<std::int16_t>(read_u16(src + 2 * i));
    } else {
        // 8-bit WAV samples are unsigned with silence at 128: 0 becomes -32768, 128 becomes 0 and
        // 255 becomes 32512.
        for (std::size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<std::int16_t>((src[i] - 128) * 256);
    }
    return from_pcm16(std::move(samples), static_cast<int>(rate), channels, loop);
}

std::unique_ptr<StreamReader> AudioStream::open_reader(std::int64_t start_frame) const
{
    // The remainder keeps the sign of a negative start, so the clamp below is needed for looping
    // streams too: it turns -5 into 0. Without looping, a start past the end becomes the length
    // itself.
    if (m_loop && m_length_frames > 0) start_frame %= m_length_frames;
    start_frame = std::clamp<std::int64_t>(start_frame, 0, m_length_frames);
    // The reader receives shared ownership of the stream. This works only on a stream held by a
    // shared_ptr, as the factories make it; on any other object shared_from_this() throws.
    auto self = shared_from_this();
    if (m_kind == Kind::Pcm16) return make_pcm_reader(std::move(self), start_frame);
    return make_vorbis_reader(std::move(self), start_frame, nullptr);
}

}  // namespace engine
