#include "engine/audio/Mixer.hpp"

#include "engine/Console.hpp"
#include "engine/audio/AudioPlayer.hpp"
#include "engine/audio/StreamReader.hpp"

#include <SDL.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstring>
#include <limits>
#include <mutex>

namespace engine {
namespace {

constexpr int kBlockFrames = 256;  // the mixer works in blocks of this many output frames
constexpr int kChunkFrames = 512;  // frames decoded per read of a voice's stream
constexpr int kMaxBuses = 16;
// Spare voices on which a replaced playback fades out while its own voice starts the next one.
constexpr int kMaxTails = 32;
// Stops, pauses and volume changes of a voice fade over this long instead of jumping in one
// sample, which would click.
constexpr double kRampSeconds = 0.005;
// A playback whose first frame is louder than this would start with a jump from silence (a loop
// cut anywhere, a song started a frame late), so it fades in over the ramp instead.
constexpr float kSilentOnset = 0.004f;

double steady_seconds()
{
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// What the main thread asks of a voice and what the audio thread reports back. Guarded by the
// mixer's lock.
struct VoiceShared {
    bool in_use = false;
    bool dirty = false;  // a command waits for the audio thread
    bool stop_requested = false;
    std::unique_ptr<StreamReader> pending;  // a new playback to take up
    std::uint64_t pending_serial = 0;
    std::int64_t pending_start = 0;
    int pending_rate = 0;
    bool pending_loop = false;
    std::int64_t pending_length = 0;
    bool paused = false;
    float gain = 1.0f;
    int bus = 0;

    // Reported at the end of each callback, for the playback `serial`.
    std::uint64_t serial = 0;
    bool ended = false;
    double source_end = 0.0;     // source frame reached by the mixer (unwrapped across loops)
    double segment_start = 0.0;  // source frame where the current unpaused stretch began
    double advance_end = 0.0;    // output frame at which the voice last advanced
};

// A voice as the audio thread sees it; touched by no other thread while a device runs.
struct VoiceRt {
    std::unique_ptr<StreamReader> reader;
    bool active = false;
    bool ended = false;
    bool paused = false;
    bool eof = false;
    bool loop = false;
    std::uint64_t serial = 0;
    int bus = 0;
    float gain = 1.0f;   // the level asked for
    float level = 1.0f;  // the level applied now; moves to `gain` over ramp_left frames
    int ramp_left = 0;
    // A stopped or paused voice fades out over tail_left frames read ahead of its position, so
    // the position stays where the stop or pause was asked for.
    int tail_left = 0;
    int tail_off = 0;  // frames ahead of bp
    std::uint32_t tail_acc = 0;
    bool stopping = false;   // the tail ends the playback
    bool release = false;    // the tail of a stop is done: the reader goes at the next report
    bool new_onset = false;  // a new playback whose first frame is still to be looked at
    int source_rate = 0;
    std::int64_t length = 0;
    std::uint32_t acc = 0;  // fraction of a source frame, in units of 1/output rate
    std::int64_t source_frame = 0;
    double segment_start = 0.0;
    double advance_end = 0.0;
    // Decoded frames; buf[bp] is the frame at source_frame, valid up to bl.
    std::array<float, 2 * (kChunkFrames + 1)> buf{};
    int bp = 0;
    int bl = 0;
};

}  // namespace

struct Mixer::State {
    std::mutex mutex;
    std::array<VoiceShared, kMaxVoices> shared;
    std::array<VoiceRt, kMaxVoices> rt;
    std::array<VoiceRt, kMaxTails> tails;                // audio thread only
    std::array<AudioPlayer*, kMaxVoices> players{};      // main thread only
    std::vector<std::unique_ptr<StreamReader>> retired;  // freed by the main thread
    std::vector<std::unique_ptr<StreamReader>> to_free;  // main thread's side of `retired`
    std::uint64_t serial_counter = 0;
    int active_voices = 0;  // published under the lock

    int bus_count = 0;  // the last bus is Master
    std::array<float, kMaxBuses> bus_db{};
    std::array<float, kMaxBuses> bus_gain{};         // set by the main thread
    std::array<float, kMaxBuses> bus_gain_rt{};      // the audio thread's gain now
    std::array<float, kMaxBuses> bus_gain_target{};  // where bus_gain_rt ramps to
    std::array<int, kMaxBuses> bus_ramp_left{};      // frames until it gets there
    std::array<std::vector<float>, kMaxBuses> bus_buf;
    std::array<bool, kMaxBuses> bus_used{};

    std::uint64_t frames_mixed = 0;  // published under the lock
    std::uint64_t frames_rt = 0;     // audio thread's running count
    double render_time = 0.0;
    bool rendered = false;
    double latency_frames = 0.0;
    bool interpolate = false;  // device timing: positions follow the clock between callbacks
    std::function<double()> clock = steady_seconds;

    std::vector<float> scratch;
    std::vector<float> voice_buf;  // one voice's block before its ramped level is applied
    std::vector<std::pair<int, std::uint64_t>> ended_now;

    void retire(std::unique_ptr<StreamReader> r)
    {
        if (!r) return;
        // The capacity is reserved for every voice twice over, so this never allocates.
        if (retired.size() < retired.capacity()) retired.push_back(std::move(r));
    }

    // Called with the lock held: moves finished decoders out to be freed after unlocking.
    void collect_retired_locked()
    {
        for (auto& r : retired) to_free.push_back(std::move(r));
        retired.clear();
    }
    void free_collected() { to_free.clear(); }

    // Audio thread, with the lock held: a voice about to take up a new playback lets the one it
    // had fade out on a spare voice, so a restart never cuts the fade short.
    void hand_over_tail(VoiceRt& v, int ramp_frames, std::uint32_t out_rate);
};

namespace {

// One stereo frame as a two-lane vector, so left and right are computed together.
typedef float Frame __attribute__((vector_size(8)));
inline Frame load_frame(const float* p)
{
    Frame f;
    std::memcpy(&f, p, sizeof f);
    return f;
}
inline void store_frame(float* p, Frame f) { std::memcpy(p, &f, sizeof f); }

// Moves the unread frames to the front and decodes more behind them; frames the position has
// already passed (a fast downward resample can step over the end of the buffer) are dropped.
// False when the stream has nothing more.
bool refill(VoiceRt& v)
{
    if (v.eof) return false;
    int keep = 0;
    int skip = 0;
    if (v.bp < v.bl) {
        keep = v.bl - v.bp;
        if (v.bp > 0) std::copy_n(v.buf.data() + 2 * v.bp, 2 * keep, v.buf.data());
    } else {
        skip = v.bp - v.bl;
    }
    v.bp = 0;
    v.bl = keep;
    for (;;) {
        float* dst = v.buf.data() + 2 * keep;
        const int room = kChunkFrames + 1 - keep;
        int got = v.reader->read(dst, room);
        if (got == 0 && v.loop && v.reader->rewind()) got = v.reader->read(dst, room);
        if (got <= 0) {
            v.eof = true;  // the kept frames stay readable
            return false;
        }
        if (skip >= got) {
            skip -= got;
            continue;
        }
        v.bp = skip;
        v.bl = keep + got;
        return true;
    }
}

void finish(VoiceRt& v)
{
    v.ended = true;
    v.acc = 0;
    if (!v.loop && v.length > 0) v.source_frame = std::min(v.source_frame, v.length);
}

// Adds n output frames of a voice whose rate is the output rate; returns the frames produced.
int mix_voice_direct(VoiceRt& v, float* __restrict dst, int n)
{
    const float g = v.gain;
    int i = 0;
    while (i < n) {
        if (v.bp >= v.bl && !refill(v)) {
            finish(v);
            return i;
        }
        const int k = std::min(n - i, v.bl - v.bp);
        const float* __restrict s = v.buf.data() + 2 * v.bp;
        float* __restrict o = dst + 2 * i;
        int j = 0;
        for (; j + 8 <= 2 * k; j += 8)
            for (int u = 0; u < 8; ++u) o[j + u] += s[j + u] * g;
        for (; j < 2 * k; ++j) o[j] += s[j] * g;
        v.bp += k;
        v.source_frame += k;
        i += k;
    }
    // Learn of the end now, not one callback late.
    if (v.bp >= v.bl && !refill(v)) finish(v);
    return i;
}

// Linear interpolation between the frame at source_frame and the next, stepped exactly by
// source rate / output rate with an integer remainder, so positions never drift.
int mix_voice_resampled(VoiceRt& v, float* __restrict dst, int n, std::uint32_t out_rate)
{
    const float g = v.gain;
    const float inv_out = 1.0f / static_cast<float>(out_rate);
    const auto src_rate = static_cast<std::uint32_t>(v.source_rate);
    int i = 0;
    while (i < n) {
        if (v.bl - v.bp < 2) refill(v);
        const int avail = v.bl - v.bp;
        if (avail >= 2) {
            // As many frames as keep both neighbours inside the buffer.
            const std::uint64_t limit = static_cast<std::uint64_t>(avail - 1) * out_rate - v.acc;
            const int k = static_cast<int>(std::min<std::uint64_t>(n - i, (limit + src_rate - 1) / src_rate));
            const float* __restrict base = v.buf.data() + 2 * v.bp;
            float* __restrict o = dst + 2 * i;
            std::uint32_t acc = v.acc;
            int idx = 0;
            if (src_rate < out_rate) {
                // Upward: at most one source step per output frame, taken without a branch.
                for (int j = 0; j < k; ++j) {
                    const Frame a = load_frame(base + 2 * idx);
                    const Frame b = load_frame(base + 2 * idx + 2);
                    const float f = static_cast<float>(acc) * inv_out;
                    store_frame(o + 2 * j, load_frame(o + 2 * j) + (a + (b - a) * f) * g);
                    acc += src_rate;
                    const std::uint32_t step = acc >= out_rate;
                    acc -= step * out_rate;
                    idx += static_cast<int>(step);
                }
            } else {
                for (int j = 0; j < k; ++j) {
                    const Frame a = load_frame(base + 2 * idx);
                    const Frame b = load_frame(base + 2 * idx + 2);
                    const float f = static_cast<float>(acc) * inv_out;
                    store_frame(o + 2 * j, load_frame(o + 2 * j) + (a + (b - a) * f) * g);
                    acc += src_rate;
                    while (acc >= out_rate) {
                        acc -= out_rate;
                        ++idx;
                    }
                }
            }
            v.acc = acc;
            v.bp += idx;
            v.source_frame += idx;
            i += k;
            continue;
        }
        if (avail <= 0) {
            finish(v);
            return i;
        }
        // The last frame of the stream fades toward silence until the position passes it.
        const float* c = v.buf.data() + 2 * v.bp;
        const float f = 1.0f - static_cast<float>(v.acc) * inv_out;
        dst[2 * i] += c[0] * f * g;
        dst[2 * i + 1] += c[1] * f * g;
        ++i;
        v.acc += src_rate;
        if (v.acc >= out_rate) {
            ++v.bp;
            ++v.source_frame;
            finish(v);
            return i;
        }
    }
    if (v.bp >= v.bl && !refill(v)) finish(v);
    return i;
}

int mix_voice(VoiceRt& v, float* dst, int n, std::uint32_t out_rate)
{
    if (static_cast<std::uint32_t>(v.source_rate) == out_rate) return mix_voice_direct(v, dst, n);
    return mix_voice_resampled(v, dst, n, out_rate);
}

// Starts the fade-out of a voice from the level it has now, without moving its position.
void begin_tail(VoiceRt& v, int ramp_frames, std::uint32_t out_rate)
{
    v.tail_left = ramp_frames;
    v.tail_off = 0;
    v.tail_acc = v.acc;
    v.ramp_left = 0;
    const auto ahead = static_cast<int>(static_cast<std::uint64_t>(ramp_frames) * v.source_rate / out_rate) + 2;
    if (v.bl - v.bp < ahead) refill(v);
}

// Adds up to n frames of a voice's fade-out; the level falls linearly to zero at its end, or
// sooner where the stream has no more frames.
void mix_tail(VoiceRt& v, float* dst, int n, std::uint32_t out_rate)
{
    const float inv_out = 1.0f / static_cast<float>(out_rate);
    const auto src_rate = static_cast<std::uint32_t>(v.source_rate);
    for (int i = 0; i < n && v.tail_left > 0; ++i) {
        const int idx = v.bp + v.tail_off;
        if (idx >= v.bl) {
            v.tail_left = 0;
            break;
        }
        const float* a = v.buf.data() + 2 * idx;
        const float* b = idx + 1 < v.bl ? a + 2 : a;
        const float f = static_cast<float>(v.tail_acc) * inv_out;
        v.level -= v.level / static_cast<float>(v.tail_left);
        --v.tail_left;
        dst[2 * i] += (a[0] + (b[0] - a[0]) * f) * v.level;
        dst[2 * i + 1] += (a[1] + (b[1] - a[1]) * f) * v.level;
        v.tail_acc += src_rate;
        while (v.tail_acc >= out_rate) {
            v.tail_acc -= out_rate;
            ++v.tail_off;
        }
    }
    if (v.tail_left == 0) v.level = 0.0f;
}

// Mixes a voice whose level is still ramping: at unity into tmp, then into dst frame by frame.
int mix_voice_ramped(VoiceRt& v, float* dst, float* tmp, int n, std::uint32_t out_rate)
{
    std::fill_n(tmp, 2 * n, 0.0f);
    const float target = v.gain;
    v.gain = 1.0f;
    const int produced = mix_voice(v, tmp, n, out_rate);
    v.gain = target;
    for (int j = 0; j < produced; ++j) {
        if (v.ramp_left > 0) {
            v.level += (target - v.level) / static_cast<float>(v.ramp_left);
            --v.ramp_left;
        }
        dst[2 * j] += tmp[2 * j] * v.level;
        dst[2 * j + 1] += tmp[2 * j + 1] * v.level;
    }
    return produced;
}

// Moves a gain one frame toward its target; the last frame of the ramp lands on it exactly.
inline float step_gain(float& gain, float target, int& left)
{
    if (left > 0) {
        gain += (target - gain) / static_cast<float>(left);
        --left;
    }
    return gain;
}

// The same over n frames at once, for a bus that had nothing to mix.
void skip_gain(float& gain, float target, int& left, int n)
{
    if (left <= n) {
        gain = target;
        left = 0;
        return;
    }
    gain += (target - gain) * static_cast<float>(n) / static_cast<float>(left);
    left -= n;
}

std::vector<std::string> standard_buses()
{
    return {"Music", "Effects", "Music_live", "Effects_pads_live", "Skills_live"};
}

}  // namespace

void Mixer::State::hand_over_tail(VoiceRt& v, int ramp_frames, std::uint32_t out_rate)
{
    if (!v.active || !v.reader) return;
    if (!v.paused && !v.stopping) {
        if (v.ended) return;
        begin_tail(v, ramp_frames, out_rate);
    }
    if (v.tail_left == 0) return;  // already silent
    // A free spare voice, else the one closest to the end of its fade.
    VoiceRt* spare = &tails[0];
    for (VoiceRt& t : tails) {
        if (!t.active) {
            spare = &t;
            break;
        }
        if (t.tail_left < spare->tail_left) spare = &t;
    }
    retire(std::move(spare->reader));
    *spare = std::move(v);
    spare->stopping = true;
    spare->release = false;
}

Mixer::Mixer() : Mixer(standard_buses()) {}

Mixer::Mixer(std::vector<std::string> bus_names) : m_bus_names(std::move(bus_names)), m_state(std::make_unique<State>())
{
    std::erase(m_bus_names, std::string(kMasterBus));
    if (m_bus_names.size() > kMaxBuses - 1) m_bus_names.resize(kMaxBuses - 1);
    m_bus_names.emplace_back(kMasterBus);
    auto& s = *m_state;
    s.bus_count = static_cast<int>(m_bus_names.size());
    for (int b = 0; b < kMaxBuses; ++b) {
        s.bus_gain[b] = s.bus_gain_rt[b] = s.bus_gain_target[b] = 1.0f;
        s.bus_buf[b].assign(2 * kBlockFrames, 0.0f);
    }
    s.voice_buf.assign(2 * kBlockFrames, 0.0f);
    s.retired.reserve(2 * (kMaxVoices + kMaxTails));
    s.to_free.reserve(2 * (kMaxVoices + kMaxTails));
    s.ended_now.reserve(kMaxVoices);
}

Mixer::~Mixer()
{
    close();
    for (AudioPlayer* p : m_state->players) {
        if (!p) continue;
        p->m_mixer = nullptr;
        p->m_voice = -1;
    }
}

bool Mixer::open_device(int rate, int buffer_frames)
{
    close();
    SDL_AudioSpec want{};
    want.freq = rate;
    want.format = AUDIO_F32SYS;
    want.channels = 2;
    want.samples = static_cast<Uint16>(std::clamp(buffer_frames, 64, 8192));
    want.callback = &Mixer::device_callback;
    want.userdata = this;
    SDL_AudioSpec got{};
    const SDL_AudioDeviceID dev =
        SDL_OpenAudioDevice(nullptr, 0, &want, &got, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE | SDL_AUDIO_ALLOW_SAMPLES_CHANGE);
    if (dev == 0) {
        print_error(std::string("Mixer: cannot open the audio device: ") + SDL_GetError());
        return false;
    }
    {
        std::lock_guard lock(m_state->mutex);
        m_rate = got.freq;
        // The device plays one buffer while the next is mixed.
        m_state->latency_frames = got.samples;
        m_state->interpolate = true;
        m_state->rendered = false;
        for (auto& v : m_state->rt) v.acc %= static_cast<std::uint32_t>(m_rate);
    }
    m_device = dev;
    m_mode = Mode::Device;
    SDL_PauseAudioDevice(dev, 0);
    return true;
}

void Mixer::open_virtual(int rate)
{
    close();
    std::lock_guard lock(m_state->mutex);
    m_rate = std::clamp(rate, 8000, 384000);
    m_state->latency_frames = 0.0;
    m_state->interpolate = false;
    m_state->scratch.assign(2 * 1024, 0.0f);
    for (auto& v : m_state->rt) v.acc %= static_cast<std::uint32_t>(m_rate);
    m_virtual_carry = 0.0;
    m_mode = Mode::Virtual;
}

void Mixer::open_external(int rate, double latency_seconds)
{
    close();
    std::lock_guard lock(m_state->mutex);
    m_rate = std::clamp(rate, 8000, 384000);
    m_state->latency_frames = std::max(0.0, latency_seconds) * m_rate;
    m_state->interpolate = true;
    m_state->rendered = false;
    for (auto& v : m_state->rt) v.acc %= static_cast<std::uint32_t>(m_rate);
    m_mode = Mode::External;
}

void Mixer::close()
{
    if (m_device != 0) {
        SDL_CloseAudioDevice(m_device);  // waits for a running callback to return
        m_device = 0;
    }
    m_mode = Mode::Closed;
}

void Mixer::advance_virtual(double seconds)
{
    if (m_mode != Mode::Virtual || !(seconds > 0.0)) return;
    m_virtual_carry += seconds * m_rate;
    // A hair of tolerance so that 1/60 s at 48 kHz is 800 frames, not 799 and a carry.
    const double whole = std::floor(m_virtual_carry + 1e-7);
    m_virtual_carry -= whole;
    auto frames = static_cast<std::uint64_t>(whole);
    auto& scratch = m_state->scratch;
    const std::uint64_t chunk = scratch.size() / 2;
    while (frames > 0) {
        const auto n = static_cast<int>(std::min(frames, chunk));
        mix(scratch.data(), n);
        frames -= n;
    }
}

void Mixer::render(float* out, int frames)
{
    if (frames <= 0) return;
    if (m_mode == Mode::Device) {
        std::fill_n(out, 2 * frames, 0.0f);
        return;
    }
    mix(out, frames);
}

void Mixer::device_callback(void* self, std::uint8_t* stream, int len)
{
    static_cast<Mixer*>(self)->mix(reinterpret_cast<float*>(stream), len / static_cast<int>(2 * sizeof(float)));
}

void Mixer::mix(float* out, int frames)
{
    auto& s = *m_state;
    const int buses = s.bus_count;
    const auto out_rate = static_cast<std::uint32_t>(m_rate);
    const int ramp = std::max(1, static_cast<int>(std::lround(kRampSeconds * m_rate)));

    {
        // Take up the main thread's commands.
        std::lock_guard lock(s.mutex);
        for (int i = 0; i < kMaxVoices; ++i) {
            VoiceShared& sh = s.shared[i];
            if (!sh.dirty) continue;
            sh.dirty = false;
            VoiceRt& v = s.rt[i];
            if (sh.stop_requested) {
                sh.stop_requested = false;
                if (v.active && !v.ended && !v.stopping && v.reader) {
                    if (!v.paused) begin_tail(v, ramp, out_rate);
                    v.stopping = true;
                }
                if (!v.stopping || v.tail_left == 0) {
                    s.retire(std::move(v.reader));
                    v.active = false;
                    v.stopping = false;
                }
            }
            if (sh.pending) {
                s.hand_over_tail(v, ramp, out_rate);
                s.retire(std::move(v.reader));
                v.reader = std::move(sh.pending);
                v.active = true;
                v.ended = false;
                v.eof = false;
                v.serial = sh.pending_serial;
                v.source_rate = sh.pending_rate;
                v.loop = sh.pending_loop;
                v.length = sh.pending_length;
                v.acc = 0;
                v.source_frame = sh.pending_start;
                v.segment_start = static_cast<double>(sh.pending_start);
                v.advance_end = static_cast<double>(s.frames_rt);
                v.bp = v.bl = 0;
                v.paused = sh.paused;
                v.stopping = false;
                v.release = false;
                v.tail_left = 0;
                v.gain = v.level = sh.gain;
                v.ramp_left = 0;
                v.new_onset = true;
            }
            if (v.stopping) continue;
            if (!v.paused && sh.paused && v.active && !v.ended) begin_tail(v, ramp, out_rate);
            if (v.paused && !sh.paused) {
                v.segment_start = v.source_frame + static_cast<double>(v.acc) / out_rate;
                v.advance_end = static_cast<double>(s.frames_rt);
                // Fade in again from where the fade-out had come to.
                if (v.tail_left == 0) v.level = 0.0f;
                v.tail_left = 0;
                v.ramp_left = ramp;
            }
            v.paused = sh.paused;
            if (sh.gain != v.gain) {
                v.gain = sh.gain;
                if (!v.paused) v.ramp_left = ramp;
            }
            v.bus = sh.bus;
        }
        for (int b = 0; b < buses; ++b)
            if (s.bus_gain[b] != s.bus_gain_target[b]) {
                s.bus_gain_target[b] = s.bus_gain[b];
                s.bus_ramp_left[b] = ramp;
            }
    }
    const auto bus_out = [&s](int bus, int n) {
        float* dst = s.bus_buf[bus].data();
        if (!s.bus_used[bus]) {
            std::fill_n(dst, 2 * n, 0.0f);
            s.bus_used[bus] = true;
        }
        return dst;
    };

    int done = 0;
    while (done < frames) {
        const int n = std::min(kBlockFrames, frames - done);
        s.bus_used.fill(false);
        for (int i = 0; i < kMaxVoices; ++i) {
            VoiceRt& v = s.rt[i];
            if (!v.active || (v.ended && v.tail_left == 0)) continue;
            const bool held = v.paused || v.stopping;
            if (held && v.tail_left == 0) continue;
            float* dst = bus_out(v.bus, n);
            if (held) {
                mix_tail(v, dst, n, out_rate);
                if (v.stopping && v.tail_left == 0) v.release = true;
                continue;
            }
            if (v.new_onset) {
                v.new_onset = false;
                if (v.bp >= v.bl) refill(v);
                const float* f = v.buf.data() + 2 * v.bp;
                if (v.bp < v.bl && std::max(std::abs(f[0]), std::abs(f[1])) > kSilentOnset) {
                    v.level = 0.0f;
                    v.ramp_left = ramp;
                }
            }
            const int produced = v.ramp_left > 0 ? mix_voice_ramped(v, dst, s.voice_buf.data(), n, out_rate)
                                                 : mix_voice(v, dst, n, out_rate);
            v.advance_end = static_cast<double>(s.frames_rt + produced);
        }
        for (VoiceRt& t : s.tails) {
            if (!t.active || t.tail_left == 0) continue;
            mix_tail(t, bus_out(t.bus, n), n, out_rate);
        }

        // Sum the buses into Master; a changed volume ramps over the same few milliseconds as a
        // voice's, however short the device's callbacks are.
        float* o = out + 2 * done;
        std::fill_n(o, 2 * n, 0.0f);
        const int master = buses - 1;
        for (int b = 0; b < master; ++b) {
            float& g = s.bus_gain_rt[b];
            const float target = s.bus_gain_target[b];
            int& left = s.bus_ramp_left[b];
            if (!s.bus_used[b]) {
                skip_gain(g, target, left, n);
                continue;
            }
            const float* src = s.bus_buf[b].data();
            if (left == 0) {
                for (int j = 0; j < 2 * n; ++j) o[j] += src[j] * g;
            } else {
                for (int j = 0; j < n; ++j) {
                    step_gain(g, target, left);
                    o[2 * j] += src[2 * j] * g;
                    o[2 * j + 1] += src[2 * j + 1] * g;
                }
            }
        }
        if (s.bus_used[master]) {
            const float* src = s.bus_buf[master].data();
            for (int j = 0; j < 2 * n; ++j) o[j] += src[j];
        }
        float& mg = s.bus_gain_rt[master];
        int& mleft = s.bus_ramp_left[master];
        for (int j = 0; j < n; ++j) {
            const float g = step_gain(mg, s.bus_gain_target[master], mleft);
            o[2 * j] = std::clamp(o[2 * j] * g, -1.0f, 1.0f);
            o[2 * j + 1] = std::clamp(o[2 * j + 1] * g, -1.0f, 1.0f);
        }
        s.frames_rt += n;
        done += n;
    }

    {
        // Report positions and ends.
        std::lock_guard lock(s.mutex);
        int active = 0;
        for (VoiceRt& t : s.tails) {
            if (t.active && t.tail_left == 0) {
                s.retire(std::move(t.reader));
                t.active = false;
            }
            active += t.active ? 1 : 0;
        }
        for (int i = 0; i < kMaxVoices; ++i) {
            VoiceRt& v = s.rt[i];
            VoiceShared& sh = s.shared[i];
            if (v.release) {
                s.retire(std::move(v.reader));
                v.active = false;
                v.stopping = false;
                v.release = false;
            }
            if (!v.active) {
                if (sh.serial == v.serial) sh.serial = 0;
                continue;
            }
            if (!v.ended || v.tail_left > 0) ++active;
            sh.serial = v.serial;
            sh.ended = v.ended;
            sh.source_end = v.source_frame + static_cast<double>(v.acc) / out_rate;
            sh.segment_start = v.segment_start;
            sh.advance_end = v.advance_end;
        }
        s.frames_mixed = s.frames_rt;
        s.active_voices = active;
        if (s.interpolate) s.render_time = s.clock();
        s.rendered = true;
    }
}

bool Mixer::set_bus_volume_db(std::string_view bus, float db)
{
    const int b = bus_index(bus);
    if (b < 0) return false;
    if (std::isnan(db)) db = -std::numeric_limits<float>::infinity();
    std::lock_guard lock(m_state->mutex);
    m_state->bus_db[b] = db;
    m_state->bus_gain[b] = db_to_linear(db);
    return true;
}

float Mixer::bus_volume_db(std::string_view bus) const
{
    const int b = bus_index(bus);
    if (b < 0) return -std::numeric_limits<float>::infinity();
    std::lock_guard lock(m_state->mutex);
    return m_state->bus_db[b];
}

float Mixer::linear_to_db(float linear)
{
    if (!(linear > 0.0f)) return -std::numeric_limits<float>::infinity();
    return 20.0f * std::log10(linear);
}

float Mixer::db_to_linear(float db)
{
    if (std::isnan(db) || db == -std::numeric_limits<float>::infinity()) return 0.0f;
    return std::pow(10.0f, db / 20.0f);
}

void Mixer::update()
{
    auto& s = *m_state;
    {
        std::lock_guard lock(s.mutex);
        s.collect_retired_locked();
        s.ended_now.clear();
        for (int i = 0; i < kMaxVoices; ++i) {
            const VoiceShared& sh = s.shared[i];
            const AudioPlayer* p = s.players[i];
            if (sh.in_use && sh.ended && sh.serial != 0 && p && p->m_playing && p->m_serial == sh.serial)
                s.ended_now.emplace_back(i, sh.serial);
        }
    }
    s.free_collected();
    if (s.ended_now.empty()) return;
    // A slot may disconnect, destroy or restart any player, so each one is looked up again.
    const auto ended = s.ended_now;
    for (const auto& [voice, serial] : ended) {
        AudioPlayer* p = s.players[voice];
        if (!p || p->m_serial != serial || !p->m_playing) continue;
        p->m_playing = false;
        p->finished.emit();
    }
}

double Mixer::device_latency_seconds() const
{
    std::lock_guard lock(m_state->mutex);
    return m_state->latency_frames / m_rate;
}

int Mixer::active_voices() const
{
    std::lock_guard lock(m_state->mutex);
    return m_state->active_voices;
}

std::uint64_t Mixer::frames_mixed() const
{
    std::lock_guard lock(m_state->mutex);
    return m_state->frames_mixed;
}

void Mixer::set_clock(std::function<double()> now_seconds)
{
    std::lock_guard lock(m_state->mutex);
    m_state->clock = now_seconds ? std::move(now_seconds) : std::function<double()>(steady_seconds);
}

int Mixer::bus_index(std::string_view bus) const
{
    for (std::size_t i = 0; i < m_bus_names.size(); ++i)
        if (m_bus_names[i] == bus) return static_cast<int>(i);
    return -1;
}

int Mixer::acquire_voice(AudioPlayer* player, int bus)
{
    auto& s = *m_state;
    std::lock_guard lock(s.mutex);
    // A voice the audio thread still plays (a stop fading out) is taken only when no other is free.
    int pick = -1;
    for (int i = 0; i < kMaxVoices; ++i) {
        if (s.shared[i].in_use) continue;
        if (pick < 0) pick = i;
        if (s.shared[i].serial == 0) {
            pick = i;
            break;
        }
    }
    if (pick >= 0) {
        const int i = pick;
        VoiceShared& sh = s.shared[i];
        sh.in_use = true;
        sh.bus = bus;
        sh.gain = 1.0f;
        sh.paused = false;
        sh.ended = false;
        sh.dirty = true;
        s.players[i] = player;
        return i;
    }
    return -1;
}

void Mixer::release_voice(int voice)
{
    auto& s = *m_state;
    std::unique_ptr<StreamReader> unused;
    {
        std::lock_guard lock(s.mutex);
        VoiceShared& sh = s.shared[voice];
        sh.in_use = false;
        sh.stop_requested = true;
        unused = std::move(sh.pending);
        sh.dirty = true;
        s.players[voice] = nullptr;
        s.collect_retired_locked();
    }
    s.free_collected();
}

std::uint64_t Mixer::next_serial()
{
    std::lock_guard lock(m_state->mutex);
    return ++m_state->serial_counter;
}

void Mixer::voice_start(int voice, std::unique_ptr<StreamReader> reader, std::uint64_t serial, std::int64_t start_frame,
                        int source_rate, bool loop, std::int64_t length_frames, bool paused)
{
    auto& s = *m_state;
    std::unique_ptr<StreamReader> unused;
    {
        std::lock_guard lock(s.mutex);
        VoiceShared& sh = s.shared[voice];
        unused = std::move(sh.pending);  // a start the audio thread never took up
        sh.pending = std::move(reader);
        sh.pending_serial = serial;
        sh.pending_start = start_frame;
        sh.pending_rate = source_rate;
        sh.pending_loop = loop;
        sh.pending_length = length_frames;
        sh.paused = paused;
        sh.dirty = true;
        s.collect_retired_locked();
    }
    s.free_collected();
}

void Mixer::voice_stop(int voice)
{
    auto& s = *m_state;
    std::unique_ptr<StreamReader> unused;
    {
        std::lock_guard lock(s.mutex);
        VoiceShared& sh = s.shared[voice];
        unused = std::move(sh.pending);
        sh.stop_requested = true;
        sh.dirty = true;
        s.collect_retired_locked();
    }
    s.free_collected();
}

void Mixer::voice_set_paused(int voice, bool paused)
{
    std::lock_guard lock(m_state->mutex);
    m_state->shared[voice].paused = paused;
    m_state->shared[voice].dirty = true;
}

void Mixer::voice_set_gain(int voice, float gain)
{
    std::lock_guard lock(m_state->mutex);
    m_state->shared[voice].gain = gain;
    m_state->shared[voice].dirty = true;
}

bool Mixer::voice_ended(int voice, std::uint64_t serial) const
{
    std::lock_guard lock(m_state->mutex);
    const VoiceShared& sh = m_state->shared[voice];
    return sh.serial == serial && sh.ended;
}

bool Mixer::voice_position(int voice, std::uint64_t serial, int source_rate, double& frame) const
{
    const auto& s = *m_state;
    std::lock_guard lock(m_state->mutex);
    const VoiceShared& sh = s.shared[voice];
    if (sh.serial != serial) return false;
    // The output frame being heard now: behind the mixed count by the latency, advancing with the
    // clock between callbacks, but never ahead of what was mixed.
    double heard = static_cast<double>(s.frames_mixed);
    if (s.interpolate) {
        const double elapsed = s.rendered ? std::max(0.0, s.clock() - s.render_time) : 0.0;
        heard = std::min(heard, heard - s.latency_frames + elapsed * m_rate);
    }
    const double step = static_cast<double>(source_rate) / m_rate;
    const double behind = std::max(0.0, sh.advance_end - heard);
    frame = std::max(sh.segment_start, sh.source_end - behind * step);
    return true;
}

}  // namespace engine
