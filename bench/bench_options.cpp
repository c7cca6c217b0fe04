// Options figures on a headless game. Opening the options screen to its first drawn frame, cold
// (a new run: every picture read and decoded) and warm (pictures cached); the target is under
// 50 ms. Moving a volume slider: the mixer is driven as a device would drive it, 512 frames a
// callback, and "buffers_to_change" counts the callbacks after the move until the output level
// follows (the target is 1: the very next buffer); "level_ratio" is the level after over before
// (0.25 expected for a move from 1.0 to 0.25), "move_us" what the move itself costs.
#include "Game.hpp"
#include "HeadlessGame.hpp"
#include "engine/App.hpp"
#include "engine/audio/AudioPlayer.hpp"
#include "engine/audio/AudioStream.hpp"
#include "engine/ui/Slider.hpp"
#include "screens/Options.hpp"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <memory>
#include <vector>

namespace {

using Run = bench_support::HeadlessGame;

Run boot(const std::filesystem::path& home)
{
    std::filesystem::create_directories(home / "Documents");
    Run r = bench_support::boot_headless_game(home);
    if (!r.game) return {};
    r.game->replace_screen("DevScreen");
    r.app->step_frame();
    return r;
}

// From the request to open the screen to the end of its first drawn frame.
double open_options_ms(Run& r)
{
    const auto t0 = std::chrono::steady_clock::now();
    r.game->replace_screen("Options");
    r.app->request_draw();
    r.app->step_frame();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

void BM_OpenOptionsCold(benchmark::State& state)
{
    const auto home = std::filesystem::temp_directory_path() / "encore-bench-options";
    std::vector<double> times;
    for (auto _ : state) {
        state.PauseTiming();
        Run r = boot(home);
        if (!r.game) {
            state.SkipWithError("no game");
            return;
        }
        state.ResumeTiming();
        times.push_back(open_options_ms(r));
        state.PauseTiming();
        r = {};
        state.ResumeTiming();
    }
    std::sort(times.begin(), times.end());
    state.counters["median_ms"] = times[times.size() / 2];
    state.counters["max_ms"] = times.back();
}
BENCHMARK(BM_OpenOptionsCold)->Iterations(9)->Unit(benchmark::kMillisecond);

void BM_OpenOptionsWarm(benchmark::State& state)
{
    Run r = boot(std::filesystem::temp_directory_path() / "encore-bench-options");
    if (!r.game) {
        state.SkipWithError("no game");
        return;
    }
    open_options_ms(r);
    std::vector<double> times;
    for (auto _ : state) times.push_back(open_options_ms(r));
    std::sort(times.begin(), times.end());
    state.counters["median_ms"] = times[times.size() / 2];
    state.counters["max_ms"] = times.back();
}
BENCHMARK(BM_OpenOptionsWarm)->Iterations(50)->Unit(benchmark::kMillisecond);

double rms(const std::vector<float>& buf)
{
    double s = 0;
    for (float v : buf) s += double(v) * v;
    return std::sqrt(s / double(buf.size()));
}

void BM_VolumeSliderToMixerOutput(benchmark::State& state)
{
    Run r = boot(std::filesystem::temp_directory_path() / "encore-bench-options");
    if (!r.game) {
        state.SkipWithError("no game");
        return;
    }
    r.game->replace_screen("Options");
    r.app->step_frame();
    auto* options = dynamic_cast<Options*>(r.game->current_screen());
    engine::Mixer& mixer = r.game->mixer;
    // The mixer as a device drives it: one callback of 512 frames at a time.
    mixer.close();
    mixer.open_external(48000, 512.0 / 48000);
    std::vector<std::int16_t> tone(48000);
    for (std::size_t i = 0; i < tone.size(); ++i)
        tone[i] = std::int16_t(8000 * std::sin(2 * M_PI * 440 * double(i) / 48000));
    engine::AudioPlayer player(mixer, "Music");
    player.set_stream(engine::AudioStream::from_pcm16(tone, 48000, 1, true));
    player.play();
    std::vector<float> buf(512 * 2);
    double buffers = 0, ratio = 0, move_us = 0;
    int most = 0;
    int runs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        options->slider("music_ui")->set_value(1.0);
        for (int i = 0; i < 4; ++i) mixer.render(buf.data(), 512);
        const double before = rms(buf);
        state.ResumeTiming();
        const auto t0 = std::chrono::steady_clock::now();
        options->slider("music_ui")->set_value(0.25);
        move_us += std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count();
        state.PauseTiming();
        int n = 0;
        double after = before;
        while (n < 16 && std::abs(after - before) < before * 0.1) {
            mixer.render(buf.data(), 512);
            after = rms(buf);
            ++n;
        }
        buffers += n;
        most = std::max(most, n);
        ratio += after / before;
        ++runs;
        state.ResumeTiming();
    }
    state.counters["buffers_to_change"] = buffers / runs;
    state.counters["buffers_to_change_max"] = most;
    state.counters["level_ratio"] = ratio / runs;
    state.counters["move_us"] = move_us / runs;
}
BENCHMARK(BM_VolumeSliderToMixerOutput)->Iterations(50)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
