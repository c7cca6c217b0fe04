/*
 * Supplies source frames as interleaved stereo float, either from 16-bit samples already in memory
 * or by decoding Ogg Vorbis bytes with libvorbisfile. A factory function makes a reader at a start
 * frame; read() then hands out frames until it returns 0, and rewind() goes back to frame 0. A
 * Vorbis reader borrows a decoder from the stream's pool or opens one, seeks it and decodes a
 * block ahead before it is handed over, and its destructor offers the decoder back. Probing uses a
 * temporary decoder of its own to learn the format and length.
 */
#include "engine/audio/StreamReader.hpp"

#include "engine/audio/AudioStream.hpp"

#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <vector>

namespace engine {
namespace {

// Maps 16-bit samples to [-1, 1): -32768 becomes -1.0 and 32767 just under 1.0.
constexpr float kPcmScale = 1.0f / 32768.0f;

class PcmReader final : public StreamReader {
public:
    PcmReader(std::shared_ptr<const AudioStream> stream, std::int64_t start_frame)
        : m_stream(std::move(stream)), m_frame(start_frame)
    {}

    int read(float* __restrict out, int max_frames) override
    {
        const auto& s = m_stream->samples();
        const int ch = m_stream->channels();
        const std::int64_t left = m_stream->length_frames() - m_frame;
        // A start frame past the end makes left negative; the clamp turns that into 0 frames,
        // which reads as the end. max_frames must not be negative.
        const int n = static_cast<int>(std::clamp<std::int64_t>(left, 0, max_frames));
        const std::int16_t* src = s.data() + m_frame * ch;
        if (ch == 1) {
            for (int i = 0; i < n; ++i) out[2 * i] = out[2 * i + 1] = src[i] * kPcmScale;
        } else if (ch == 2) {
            // Eight at a time so that the compiler turns it into vector code at -O2.
            int i = 0;
            // The index counts samples, not frames: 5 frames are 10 samples, so one block of 8
            // runs here and the loop below does the last 2.
            for (; i + 8 <= 2 * n; i += 8)
                for (int j = 0; j < 8; ++j) out[i + j] = src[i + j] * kPcmScale;
            for (; i < 2 * n; ++i) out[i] = src[i] * kPcmScale;
        } else {
            // With more than two channels the first two are kept and the rest dropped.
            for (int i = 0; i < n; ++i) {
                out[2 * i] = src[i * ch] * kPcmScale;
                out[2 * i + 1] = src[i * ch + 1] * kPcmScale;
            }
        }
        m_frame += n;
        return n;
    }

    bool rewind() override
    {
        m_frame = 0;
        // False for an empty stream, so a looping caller learns that a rewind will not yield more
        // frames.
        return m_stream->length_frames() > 0;
    }

private:
    std::shared_ptr<const AudioStream> m_stream;
    std::int64_t m_frame;
};

// libvorbisfile reads the compressed bytes through these callbacks, straight from memory.
struct MemoryFile {
    const std::uint8_t* data = nullptr;
    std::size_t size = 0;
    // Stays within 0..size; mem_read relies on this, since size - pos is unsigned and would wrap.
    std::size_t pos = 0;
};

std::size_t mem_read(void* ptr, std::size_t size, std::size_t count, void* source)
{
    auto* f = static_cast<MemoryFile*>(source);
    if (size == 0) return 0;
    const std::size_t wanted = size * count;
    // Rounds down to whole items, as fread counts them: with size 4, count 10 and 18 bytes left,
    // 16 bytes are copied and 4 is returned. At the end of the data the result is 0.
    const std::size_t n = std::min(wanted, f->size - f->pos) / size * size;
    std::memcpy(ptr, f->data + f->pos, n);
    f->pos += n;
    return n / size;
}

int mem_seek(void* source, ogg_int64_t offset, int whence)
{
    auto* f = static_cast<MemoryFile*>(source);
    ogg_int64_t base = 0;
    if (whence == SEEK_CUR) base = static_cast<ogg_int64_t>(f->pos);
    else if (whence == SEEK_END) base = static_cast<ogg_int64_t>(f->size);
    else if (whence != SEEK_SET) return -1;
    const ogg_int64_t target = base + offset;
    // A target equal to size is allowed, because libvorbisfile seeks to the end to find the
    // length. A refused seek leaves pos as it was.
    if (target < 0 || target > static_cast<ogg_int64_t>(f->size)) return -1;
    f->pos = static_cast<std::size_t>(target);
    return 0;
}

long mem_tell(void* source) { return static_cast<long>(static_cast<MemoryFile*>(source)->pos); }

// The close callback is null because the bytes belong to the AudioStream and ov_clear must not
// release them.
const ov_callbacks kMemoryCallbacks = {mem_read, mem_seek, nullptr, mem_tell};

std::string vorbis_open_error(int code)
{
    switch (code) {
    case OV_ENOTVORBIS: return "the data are not Ogg Vorbis";
    case OV_EBADHEADER: return "the Vorbis headers are damaged";
    case OV_EVERSION: return "the Vorbis version is not supported";
    case OV_EREAD: return "the Ogg data could not be read";
    default: return "the Ogg Vorbis data could not be opened (code " + std::to_string(code) + ")";
    }
}

}  // namespace

// An open libvorbisfile decoder over a stream's bytes. Setting one up (the codebooks) costs about
// a millisecond, so decoders of finished playbacks are kept for the stream's next playback.
struct VorbisDecoder {
    // libvorbisfile keeps the address of this member as its data source, so the decoder must stay
    // where it was opened; hence no copies, and ownership through unique_ptr.
    MemoryFile file;
    OggVorbis_File vf{};
    // Set only after a successful open; a failed ov_open_callbacks leaves nothing for ov_clear to
    // free.
    bool open = false;

    VorbisDecoder() = default;
    VorbisDecoder(const VorbisDecoder&) = delete;
    VorbisDecoder& operator=(const VorbisDecoder&) = delete;
    ~VorbisDecoder()
    {
        if (open) ov_clear(&vf);
    }
};

class DecoderPool {
public:
    // Null when nothing is idle. The decoder still stands where its last playback left it, so the
    // taker must seek before decoding.
    std::unique_ptr<VorbisDecoder> take()
    {
        std::lock_guard lock(m_mutex);
        if (m_idle.empty()) return nullptr;
        auto d = std::move(m_idle.back());
        m_idle.pop_back();
        return d;
    }
    void give(std::unique_ptr<VorbisDecoder> d)
    {
        std::lock_guard lock(m_mutex);
        // A cue restarted every frame has two playbacks in flight; more would only hold memory.
        if (m_idle.size() < 2) m_idle.push_back(std::move(d));
    }

private:
    std::mutex m_mutex;
    std::vector<std::unique_ptr<VorbisDecoder>> m_idle;
};

namespace {

constexpr int kPrimeFrames = 4096;

class VorbisReader final : public StreamReader {
public:
    explicit VorbisReader(std::shared_ptr<const AudioStream> stream) : m_stream(std::move(stream)) {}
    ~VorbisReader() override
    {
        // A broken decoder is destroyed instead of pooled, so a later playback does not inherit
        // its failure.
        if (m_decoder && !m_broken && m_stream->decoder_pool()) m_stream->decoder_pool()->give(std::move(m_decoder));
    }
    VorbisReader(const VorbisReader&) = delete;
    VorbisReader& operator=(const VorbisReader&) = delete;

    // Runs on the caller's thread: opens (or reuses) a decoder, seeks, and decodes the first
    // packet, so that the audio thread finds a decoder that is fully set up.
    bool open(std::int64_t start_frame, std::string* error)
    {
        if (auto* pool = m_stream->decoder_pool()) m_decoder = pool->take();
        // A pooled decoder that cannot seek is dropped and a fresh one tried; only the fresh one's
        // failure is reported.
        if (m_decoder && !seek(start_frame)) m_decoder.reset();
        if (!m_decoder) {
            m_decoder = std::make_unique<VorbisDecoder>();
            m_decoder->file = {m_stream->encoded_bytes().data(), m_stream->encoded_bytes().size(), 0};
            const int rc = ov_open_callbacks(&m_decoder->file, &m_decoder->vf, nullptr, 0, kMemoryCallbacks);
            if (rc != 0) {
                if (error) *error = vorbis_open_error(rc);
                m_decoder.reset();
                return false;
            }
            m_decoder->open = true;
            if (!seek(start_frame)) {
                if (error) *error = "the Ogg Vorbis stream cannot seek to frame " + std::to_string(start_frame);
                // Keeps the destructor from putting this decoder into the pool.
                m_broken = true;
                return false;
            }
        }
        m_primed.resize(2 * kPrimeFrames);
        // May yield far fewer than kPrimeFrames, since one call returns at most one decoded block.
        // Zero frames is not an open error; the playback then simply ends at once.
        m_primed_len = decode(m_primed.data(), kPrimeFrames);
        return true;
    }

    int read(float* out, int max_frames) override
    {
        // Primed frames go out first and are not topped up from the decoder: with 1000 primed and
        // 512 asked for, the calls return 512, then 488, then newly decoded frames. A short count
        // is therefore not the end; only 0 is.
        if (m_primed_pos < m_primed_len) {
            const int n = std::min(max_frames, m_primed_len - m_primed_pos);
            std::copy_n(m_primed.data() + 2 * m_primed_pos, 2 * n, out);
            m_primed_pos += n;
            return n;
        }
        return decode(out, max_frames);
    }

    bool rewind() override
    {
        // Primed frames belong to the old start position; if kept, they would be heard before
        // frame 0.
        m_primed_pos = m_primed_len = 0;
        if (m_broken) return false;
        return ov_raw_seek(&m_decoder->vf, 0) == 0;
    }

private:
    bool seek(std::int64_t start_frame)
    {
        // Frame 0 takes the raw seek to byte 0, which needs no search for the right page as
        // ov_pcm_seek does.
        if (start_frame > 0) return ov_pcm_seek(&m_decoder->vf, start_frame) == 0;
        return ov_raw_seek(&m_decoder->vf, 0) == 0;
    }

    int decode(float* out, int max_frames)
    {
        if (m_broken) return 0;
        // A hole (lost pages) is skipped; any other failure ends the stream.
        for (int attempt = 0; attempt < 8; ++attempt) {
            float** pcm = nullptr;
            int link = 0;
            const long n = ov_read_float(&m_decoder->vf, &pcm, max_frames, &link);
            if (n == OV_HOLE) continue;
            if (n <= 0) {
                // A normal end (n == 0) leaves the flag clear, so rewind() still works for a loop;
                // an error makes later reads return 0 and rewinds fail.
                if (n < 0) m_broken = true;
                return 0;
            }
            const vorbis_info* vi = ov_info(&m_decoder->vf, link);
            // Asked anew for each block, because the links of a chained Ogg file may differ in
            // channel count. Mono is copied to both sides.
            const int ch = vi ? vi->channels : 1;
            // pcm points into libvorbisfile's own per-channel buffers, valid only until the next
            // decode call, so the samples are interleaved into out right away.
            const float* l = pcm[0];
            const float* r = ch >= 2 ? pcm[1] : pcm[0];
            for (long i = 0; i < n; ++i) {
                out[2 * i] = l[i];
                out[2 * i + 1] = r[i];
            }
            return static_cast<int>(n);
        }
        return 0;
    }

    // Declared before m_decoder so that it is destroyed after it; the decoder reads from bytes
    // this stream owns.
    std::shared_ptr<const AudioStream> m_stream;
    std::unique_ptr<VorbisDecoder> m_decoder;
    std::vector<float> m_primed;
    // Length and position count frames, while m_primed holds two floats per frame.
    int m_primed_len = 0;
    int m_primed_pos = 0;
    bool m_broken = false;
};

}  // namespace

std::unique_ptr<StreamReader> make_pcm_reader(std::shared_ptr<const AudioStream> stream, std::int64_t start_frame)
{
    return std::make_unique<PcmReader>(std::move(stream), start_frame);
}

std::unique_ptr<StreamReader> make_vorbis_reader(std::shared_ptr<const AudioStream> stream, std::int64_t start_frame,
                                                 std::string* error)
{
    auto reader = std::make_unique<VorbisReader>(std::move(stream));
    // On failure the half-built reader is destroyed here and the caller gets null, with the reason
    // in error if one was passed.
    if (!reader->open(start_frame, error)) return nullptr;
    return reader;
}

std::shared_ptr<DecoderPool> make_decoder_pool() { return std::make_shared<DecoderPool>(); }

bool probe_vorbis(const std::uint8_t* data, std::size_t size, VorbisInfo& info, std::string* error)
{
    MemoryFile file{data, size, 0};
    OggVorbis_File vf{};
    const int rc = ov_open_callbacks(&file, &vf, nullptr, 0, kMemoryCallbacks);
    if (rc != 0) {
        if (error) *error = vorbis_open_error(rc);
        return false;
    }
    const vorbis_info* vi = ov_info(&vf, -1);
    // Link -1 asks for the total over the whole file; a negative result, meaning the length is
    // unknown, is stored as 0 frames below.
    const ogg_int64_t total = ov_pcm_total(&vf, -1);
    bool ok = vi && vi->channels >= 1 && vi->rate >= 1;
    if (ok) {
        info.sample_rate = vi->rate;
        info.channels = vi->channels;
        info.frames = total > 0 ? total : 0;
    } else if (error) {
        *error = "the Vorbis stream has no valid channel count or sample rate";
    }
    // Needed whether or not the format was accepted, since the open succeeded. info is filled only
    // when the result is true.
    ov_clear(&vf);
    return ok;
}

}  // namespace engine
