// What mixing costs: one second of 48 kHz stereo output with 32 cues playing over the five buses,
// mixed in device-sized callbacks of 512 frames. "core_%" is the share of one core it takes
// (CPU time to mix 1 s of audio / 1 s). Cases: 32 PCM cues at the output rate, 32 PCM cues at
// 44.1 kHz (resampled), 32 cues streamed from Ogg Vorbis (decoding dominates), and a live: the
// song streamed from Ogg with 31 PCM cues at 44.1 and 22.05 kHz.
#include "engine/audio/AudioPlayer.hpp"
#include "engine/audio/AudioStream.hpp"
#include "engine/audio/Mixer.hpp"

#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <vorbis/vorbisenc.h>

#include <cmath>
#include <ctime>
#include <memory>
#include <vector>

using engine::AudioPlayer;
using engine::AudioStream;
using engine::Mixer;

namespace {

constexpr int kCues = 32;
constexpr int kOutRate = 48000;
constexpr int kCallback = 512;

std::vector<std::int16_t> tone(int frames, int rate, int channels, double hz)
{
    std::vector<std::int16_t> out(static_cast<std::size_t>(frames) * channels);
    for (int i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c)
            out[static_cast<std::size_t>(i) * channels + c] =
                static_cast<std::int16_t>(3000.0 * std::sin(2.0 * M_PI * hz * (c + 1) * i / rate));
    return out;
}

// Bench programs link only the game and Google Benchmark; of the encoder library (the rest of
// Vorbis comes with the engine) the one entry point needed is looked up at run time.
using EncodeInitVbr = int (*)(vorbis_info*, long, long, float);
EncodeInitVbr encode_init_vbr()
{
    static EncodeInitVbr fn = [] {
        void* lib = dlopen("libvorbisenc.so.2", RTLD_NOW);
        return lib ? reinterpret_cast<EncodeInitVbr>(dlsym(lib, "vorbis_encode_init_vbr")) : nullptr;
    }();
    return fn;
}

std::vector<std::uint8_t> encode_vorbis(int frames, int rate, int channels, double hz)
{
    std::vector<std::uint8_t> out;
    if (!encode_init_vbr()) return out;
    vorbis_info vi;
    vorbis_info_init(&vi);
    encode_init_vbr()(&vi, channels, rate, 0.4f);
    vorbis_comment vc;
    vorbis_comment_init(&vc);
    vorbis_dsp_state vd;
    vorbis_block vb;
    vorbis_analysis_init(&vd, &vi);
    vorbis_block_init(&vd, &vb);
    ogg_stream_state os;
    ogg_stream_init(&os, 7);
    ogg_packet h0, h1, h2;
    vorbis_analysis_headerout(&vd, &vc, &h0, &h1, &h2);
    ogg_stream_packetin(&os, &h0);
    ogg_stream_packetin(&os, &h1);
    ogg_stream_packetin(&os, &h2);
    ogg_page og;
    auto put = [&] {
        out.insert(out.end(), og.header, og.header + og.header_len);
        out.insert(out.end(), og.body, og.body + og.body_len);
    };
    while (ogg_stream_flush(&os, &og)) put();
    const auto pcm = tone(frames, rate, channels, hz);
    for (int pos = 0; pos <= frames; pos += 1024) {
        const int n = std::min(1024, frames - pos);
        if (n > 0) {
            float** buf = vorbis_analysis_buffer(&vd, n);
            for (int i = 0; i < n; ++i)
                for (int c = 0; c < channels; ++c)
                    buf[c][i] = pcm[static_cast<std::size_t>(pos + i) * channels + c] / 32768.0f;
        }
        vorbis_analysis_wrote(&vd, std::max(n, 0));
        while (vorbis_analysis_blockout(&vd, &vb) == 1) {
            vorbis_analysis(&vb, nullptr);
            vorbis_bitrate_addblock(&vb);
            ogg_packet op;
            while (vorbis_bitrate_flushpacket(&vd, &op)) {
                ogg_stream_packetin(&os, &op);
                while (ogg_stream_pageout(&os, &og)) put();
            }
        }
        if (n <= 0) break;
    }
    while (ogg_stream_flush(&os, &og)) put();
    ogg_stream_clear(&os);
    vorbis_block_clear(&vb);
    vorbis_dsp_clear(&vd);
    vorbis_comment_clear(&vc);
    vorbis_info_clear(&vi);
    return out;
}

double thread_cpu_seconds()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return ts.tv_sec + ts.tv_nsec * 1e-9;
}

enum CueKind { Pcm48k = 0, Pcm44k = 1, Ogg44k = 2, Mixed = 3 };

std::shared_ptr<AudioStream> make_cue(CueKind kind, int index)
{
    const double hz = 220.0 + 37.0 * index;
    switch (kind) {
    case Pcm48k: return AudioStream::from_pcm16(tone(48000, 48000, 2, hz), 48000, 2, true);
    case Pcm44k: return AudioStream::from_pcm16(tone(44100, 44100, 2, hz), 44100, 2, true);
    case Ogg44k: return AudioStream::from_ogg_vorbis(encode_vorbis(44100, 44100, 2, hz), true);
    case Mixed: break;
    }
    // A live: the song streamed from Ogg, the cues PCM at assorted rates.
    if (index == 0) return AudioStream::from_ogg_vorbis(encode_vorbis(44100, 44100, 2, hz), true);
    if (index % 2) return AudioStream::from_pcm16(tone(22050, 22050, 1, hz), 22050, 1, true);
    return AudioStream::from_pcm16(tone(44100, 44100, 2, hz), 44100, 2, true);
}

void BM_MixOneSecond(benchmark::State& state, CueKind kind)
{
    Mixer mixer;
    mixer.open_external(kOutRate, 0.0);
    for (const auto& b : mixer.bus_names()) mixer.set_bus_volume_db(b, -6.0f);
    std::vector<std::unique_ptr<AudioPlayer>> players;
    for (int i = 0; i < kCues; ++i) {
        auto cue = make_cue(kind, i);
        if (!cue) {
            state.SkipWithError("no Vorbis encoder (libvorbisenc.so.2) to make the Ogg cues");
            return;
        }
        players.push_back(std::make_unique<AudioPlayer>(mixer, mixer.bus_names()[i % 5]));
        players.back()->set_stream(std::move(cue));
        players.back()->set_volume_db(-12.0f);
        players.back()->play(0.01 * i);
    }
    std::vector<float> out(2 * kCallback);
    double total = 0.0;
    for (auto _ : state) {
        // The mixing thread's own CPU time, so that other work on a busy machine does not count.
        const double t0 = thread_cpu_seconds();
        for (int done = 0; done < kOutRate; done += kCallback) {
            mixer.render(out.data(), kCallback);
            benchmark::DoNotOptimize(out.data());
        }
        const double dt = thread_cpu_seconds() - t0;
        state.SetIterationTime(dt);
        total += dt;
        mixer.update();
    }
    for (const auto& p : players)
        if (!p->is_playing()) state.SkipWithError("a cue stopped playing");
    state.counters["core_%"] = 100.0 * total / static_cast<double>(state.iterations());
}
BENCHMARK_CAPTURE(BM_MixOneSecond, 32_pcm_cues_48k, Pcm48k)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_MixOneSecond, 32_pcm_cues_44k, Pcm44k)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_MixOneSecond, 32_ogg_cues_44k, Ogg44k)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_MixOneSecond, live_ogg_song_31_pcm_cues, Mixed)->UseManualTime()->Unit(benchmark::kMillisecond);

// The main thread's cost of restarting a cue (a new decoder each time).
void BM_RestartCue(benchmark::State& state)
{
    Mixer mixer;
    mixer.open_external(kOutRate, 0.0);
    AudioPlayer player(mixer, "Effects");
    auto cue = state.range(0) ? AudioStream::from_ogg_vorbis(encode_vorbis(22050, 44100, 2, 440.0), false)
                              : AudioStream::from_pcm16(tone(22050, 44100, 2, 440.0), 44100, 2, false);
    if (!cue) {
        state.SkipWithError("no Vorbis encoder (libvorbisenc.so.2) to make the Ogg cue");
        return;
    }
    player.set_stream(std::move(cue));
    std::vector<float> out(2 * 64);
    for (auto _ : state) {
        player.play();
        mixer.render(out.data(), 64);  // takes the decoder up, as the device would
        mixer.update();
    }
}
BENCHMARK(BM_RestartCue)->ArgName("ogg")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
