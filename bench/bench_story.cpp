// Story figures of a headless run: entering a chapter, with its pictures read from the mounted data
// pack, to its first drawn frame; and the game work of one scene-player frame while a chapter
// runs (the tree's process step, without drawing). Uses res/story when it holds the chapters,
// else the small chapters of tests/fixtures.
#include "Game.hpp"
#include "engine/App.hpp"
#include "engine/Error.hpp"
#include "engine/vn/VnPlayer.hpp"
#include "screens/SceneChanger.hpp"
#include "screens/UniversalErrorMsg.hpp"
#include "screens/story_events_vn_scenes/story1/Chapter.hpp"
#include "scripts/SaveData.hpp"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <vector>

namespace fs = std::filesystem;

namespace {

const fs::path kRes = ENCORE_RES_DIR;

// The data pack the build makes, beside this program.
fs::path data_pack()
{
    std::error_code ec;
    return fs::read_symlink("/proc/self/exe", ec).parent_path() / "data.zip";
}

struct Run {
    std::unique_ptr<engine::App> app;
    std::unique_ptr<Game> game;
    bool ok = false;

    Run()
    {
        const fs::path home = fs::temp_directory_path() / "encore-bench-story";
        fs::remove_all(home);
        fs::create_directories(home / "Documents");
        engine::AppOptions ao;
        ao.headless = true;
        app = std::make_unique<engine::App>(ao);
        if (!app->init()) return;
        GameOptions go;
        go.config_dir_override = (home / "config").string();
        go.documents_override = (home / "Documents").string();
        go.locale_override = "en_US";
        game = std::make_unique<Game>(*app, go);
        if (!game->init()) return;
        if (game->resources.mount_pack(data_pack().string()) != engine::OK) return;
        if (!fs::is_directory(kRes / "story/story1") &&
            game->resources.mount_pack((kRes / "../tests/fixtures").lexically_normal().string()) != engine::OK)
            return;
        SaveData save(game->vars, &game->resources);
        save.check_data();
        save.make_savedata("Bench Reader");
        ok = true;
    }
    ~Run()
    {
        game.reset();
        app.reset();
    }
};

void BM_EnterChapterToFirstFrame(benchmark::State& state)
{
    std::vector<double> times;
    for (auto _ : state) {
        state.PauseTiming();
        auto run = std::make_unique<Run>();
        if (!run->ok) {
            state.SkipWithError("no game, data pack or chapters");
            return;
        }
        state.ResumeTiming();
        const auto t0 = std::chrono::steady_clock::now();
        run->game->replace_screen("story1/Chapter1");
        run->app->step_frame();
        times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
        state.PauseTiming();
        run.reset();
        state.ResumeTiming();
    }
    std::sort(times.begin(), times.end());
    state.counters["median_ms"] = times[times.size() / 2];
    state.counters["max_ms"] = times.back();
}
BENCHMARK(BM_EnterChapterToFirstFrame)->Iterations(15)->Unit(benchmark::kMillisecond);

// Game work of a frame: input, timers, the player's typing, fades and shakes; no drawing.
void BM_ScenePlayerFrameWork(benchmark::State& state)
{
    Run run;
    if (!run.ok) {
        state.SkipWithError("no game, data pack or chapters");
        return;
    }
    run.game->replace_screen("story1/Chapter1");
    run.app->step_frame();
    auto* chapter = dynamic_cast<Chapter*>(run.game->current_screen());
    if (!chapter) {
        state.SkipWithError("the chapter did not open");
        return;
    }
    // The lines go on by themselves, so the frames cover typing, pauses, fades and new pictures.
    chapter->player()->set_auto(true);
    std::vector<engine::InputEvent> none;
    engine::SceneTree& tree = run.app->tree();
    for (auto _ : state) {
        tree.frame(1.0 / 60.0, none);
        if (chapter->player()->finished()) {
            state.PauseTiming();
            // The chapter leaves for the list; then it is opened again.
            for (int i = 0; i < 600 && run.game->scene_changer->changing_scene; ++i) run.app->step_frame();
            run.game->error_msg->close();
            run.game->replace_screen("story1/Chapter1");
            run.app->step_frame();
            chapter = dynamic_cast<Chapter*>(run.game->current_screen());
            chapter->player()->set_auto(true);
            state.ResumeTiming();
        }
    }
}
BENCHMARK(BM_ScenePlayerFrameWork)->Unit(benchmark::kMicrosecond)->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
