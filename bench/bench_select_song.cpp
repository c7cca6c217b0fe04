// Song selection over a large custom library: the time from asking for the screen to its first
// drawn frame with 100,000 song folders beside the same with an empty songs folder (the save
// already holding the songs' records, as on every visit after the first; a fresh game each time),
// the memory the listed songs hold, and one frame of the list while it scrolls, with 100,000 songs
// and with 10.
#include "../tests/support/SongFolderBuilder.hpp"
#include "Game.hpp"
#include "engine/App.hpp"
#include "engine/Console.hpp"
#include "engine/Error.hpp"
#include "screens/SelectSongScr.hpp"
#include "scripts/SaveData.hpp"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>

namespace fs = std::filesystem;
using test_support::song_ini;
using test_support::SongFolderBuilder;
using test_support::TempDir;

namespace {

struct Run {
    std::unique_ptr<engine::App> app;
    std::unique_ptr<Game> game;
};

Run boot(const fs::path& home)
{
    Run run;
    engine::AppOptions ao;
    ao.headless = true;
    run.app = std::make_unique<engine::App>(ao);
    if (!run.app->init()) return {};
    GameOptions go;
    go.config_dir_override = (home / "config").string();
    go.documents_override = (home / "Documents").string();
    go.locale_override = "en_US";
    run.game = std::make_unique<Game>(*run.app, go);
    if (!run.game->init()) return {};
    SaveData save(run.game->vars, &run.game->resources);
    if (save.check_data() == engine::ERR_FILE_NOT_FOUND) save.make_savedata("Bench");
    else save.load_savedata();
    run.game->vars.player["tutos"]["selectsong"] = true;
    run.game->vars.current_mode = "custom_songs";
    return run;
}

// A game folder with `count` custom songs, each with its id, visited once so that the save
// holds every song's record.
struct Library {
    TempDir home{"bench-select-song"};
    explicit Library(int count)
    {
        fs::create_directories(home.path() / "Documents");
        Run run = boot(home.path());
        if (!run.game) return;
        SongFolderBuilder songs(run.game->vars.user_path_root + "/songs");
        for (int i = 0; i < count; ++i) {
            char dir[32];
            std::snprintf(dir, sizeof dir, "Song %06d", i);
            songs.song(dir, song_ini("id" + std::to_string(i), "Name " + std::to_string(i), 1 + i % 9, 2, 3, 4));
        }
        run.game->replace_screen("SelectSongScr");
        run.app->step_frame();
    }
};

// One library per size for the whole run: making 100,000 folders takes longer than the timings.
Library& library(int count)
{
    static std::map<int, std::unique_ptr<Library>> made;
    auto& lib = made[count];
    if (!lib) lib = std::make_unique<Library>(count);
    return *lib;
}

double rss_kb()
{
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::stod(line.substr(6));
    return 0;
}

void BM_OpenSelectSongToFirstFrame(benchmark::State& state)
{
    engine::set_console_sink([](std::string_view) {});
    const int count = int(state.range(0));
    Library& lib = library(count);
    double held = 0;
    for (auto _ : state) {
        state.PauseTiming();
        Run run = boot(lib.home.path());
        if (!run.game) {
            state.SkipWithError("no game");
            return;
        }
        const double before = rss_kb();
        state.ResumeTiming();
        run.game->replace_screen("SelectSongScr");
        run.app->step_frame();
        state.PauseTiming();
        held = rss_kb() - before;
        auto* screen = dynamic_cast<SelectSongScr*>(run.game->current_screen());
        if (!screen || int(screen->song_ids().size()) != count) state.SkipWithError("songs missing from the list");
        run = {};
        state.ResumeTiming();
    }
    state.counters["held_MB"] = held / 1024;
    if (count > 0) state.counters["held_B_per_song"] = held * 1024 / count;
}
BENCHMARK(BM_OpenSelectSongToFirstFrame)->Arg(0)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(5);

// One step down the list and its frame: the new song's texts, its (small) media and the draw.
void BM_ScrollFrame(benchmark::State& state)
{
    engine::set_console_sink([](std::string_view) {});
    Library& lib = library(int(state.range(0)));
    Run run = boot(lib.home.path());
    if (!run.game) {
        state.SkipWithError("no game");
        return;
    }
    run.game->replace_screen("SelectSongScr");
    for (int i = 0; i < 10; ++i) run.app->step_frame();
    auto* screen = dynamic_cast<SelectSongScr*>(run.game->current_screen());
    if (!screen) {
        state.SkipWithError("no song selection");
        return;
    }
    for (auto _ : state) {
        screen->move(1);
        run.app->step_frame();
    }
}
BENCHMARK(BM_ScrollFrame)->Arg(10)->Arg(100000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
