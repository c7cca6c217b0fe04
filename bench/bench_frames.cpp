// Frame-loop figures of a headless run: idle frames per second on the development screen, and the
// time from process start to the first frame (median of repeated launches of the game binary).
#include "Game.hpp"
#include "engine/App.hpp"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>

#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

namespace {

void BM_HeadlessIdleFrame(benchmark::State& state)
{
    auto home = std::filesystem::temp_directory_path() / "encore-bench-frames";
    engine::AppOptions ao;
    ao.headless = true;
    engine::App app(ao);
    if (!app.init()) {
        state.SkipWithError("no app");
        return;
    }
    GameOptions go;
    go.config_dir_override = (home / "config").string();
    go.documents_override = (home / "Documents").string();
    Game game(app, go);
    game.init();
    game.replace_screen("DevScreen");
    for (int i = 0; i < 120; ++i) app.step_frame();
    for (auto _ : state) app.step_frame();
    state.counters["frames_per_s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_HeadlessIdleFrame)->MinTime(2.0);

// Start-up: launch the game headless with a script that quits on its first frame.
void BM_ProcessStartToFirstFrame(benchmark::State& state)
{
    const char* exe = ENCORE_BINARY;
    auto dir = std::filesystem::temp_directory_path() / "encore-bench-start";
    std::filesystem::create_directories(dir);
    std::string script = (dir / "quit.txt").string();
    std::ofstream(script) << "quit\n";
    std::vector<double> times;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        pid_t pid;
        const char* argv[] = {exe, "--headless", "--script", script.c_str(), nullptr};
        std::string home = "HOME=" + dir.string();
        std::vector<char*> env;
        env.push_back(home.data());
        env.push_back(nullptr);
        if (posix_spawn(&pid, exe, nullptr, nullptr, const_cast<char**>(argv), env.data()) != 0) {
            state.SkipWithError("cannot start the game");
            return;
        }
        int status = 0;
        waitpid(pid, &status, 0);
        times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
    }
    std::sort(times.begin(), times.end());
    state.counters["median_ms"] = times[times.size() / 2];
}
BENCHMARK(BM_ProcessStartToFirstFrame)->Iterations(21)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
