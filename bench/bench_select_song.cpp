// Song selection over a large custom library: the time from asking for the screen to its first
// drawn frame with 100,000 song folders beside the same with an empty songs folder (the save
// already holding the songs' records and the song cache left by a visit, as on every visit after the
// first; a fresh game each time), the same without the song cache, the memory the listed songs hold, and one frame of the list while it scrolls, with 100,000 songs
// and with 10. The memory is told twice: all that opening the list adds, and what the screen holds
// beside what the scan made.
#include "../tests/support/SongFolderBuilder.hpp"
#include "Game.hpp"
#include "HeadlessGame.hpp"
#include "engine/App.hpp"
#include "engine/Console.hpp"
#include "engine/Error.hpp"
#include "screens/SelectSongScr.hpp"
#include "scripts/Audio.hpp"
#include "scripts/SaveData.hpp"
#include "scripts/SongCache.hpp"
#include "scripts/SongDB.hpp"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <malloc.h>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;
using test_support::song_ini;
using test_support::SongFolderBuilder;
using test_support::TempDir;

namespace {

using Run = bench_support::HeadlessGame;

Run boot(const fs::path& home)
{
    Run run = bench_support::boot_headless_game(home, "en_US");
    if (!run.game) return {};
    // The sounds are read and decoded on a worker; a cue played waits for them, so that their
    // memory is not counted in what the list is measured to hold.
    const std::string& cue = Audio::cue_names().front();
    run.game->audio->play_sfx(cue);
    run.game->audio->stop_sfx(cue);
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
        cache_file = run.game->vars.user_path_root + "/" + SongCache::kFileName;
        // The shortest whole chart: one track that only ends, so no folder is reported.
        const std::vector<std::uint8_t> chart = {'M',  'T', 'h', 'd', 0,   0, 0, 6, 0, 0, 0,    1,    1,
                                                 0xE0, 'M', 'T', 'r', 'k', 0, 0, 0, 4, 0, 0xFF, 0x2F, 0};
        for (int i = 0; i < count; ++i) {
            char dir[32];
            std::snprintf(dir, sizeof dir, "Song %06d", i);
            songs.song(dir, song_ini("id" + std::to_string(i), "Name " + std::to_string(i), 1 + i % 9, 2, 3, 4),
                       {"guitar.ogg"});
            songs.file(dir, "notes.mid", chart);
        }
        // A player's folders are older than a moment ago, so the song cache this visit leaves
        // stands for them at the next one.
        std::this_thread::sleep_for(std::chrono::milliseconds(SongCache::kRacyNs / 1'000'000 + 100));
        run.game->replace_screen("SelectSongScr");
        run.app->step_frame();
    }
    std::string cache_file;
};

// One library per size for the whole run: making 100,000 folders takes longer than the timings.
Library& library(int count)
{
    static std::map<int, std::unique_ptr<Library>> made;
    auto& lib = made[count];
    if (!lib) lib = std::make_unique<Library>(count);
    return *lib;
}

// Bytes allocated and not freed: what the game holds, whatever the C library keeps for reuse.
// Large blocks are mapped on their own and counted apart from the heap's, so both are added.
double heap_in_use()
{
    const struct mallinfo2 m = mallinfo2();
    return double(m.uordblks) + double(m.hblkhd);
}

// From asking for song selection to its first frame; `cold`: without the song cache an earlier
// visit left, as on the first visit after the songs were added.
void open_to_first_frame(benchmark::State& state, bool cold)
{
    engine::set_console_sink([](std::string_view) {});
    const int count = int(state.range(0));
    Library& lib = library(count);
    double held = 0;
    for (auto _ : state) {
        state.PauseTiming();
        if (cold) std::filesystem::remove(lib.cache_file);
        Run run = boot(lib.home.path());
        if (!run.game) {
            state.SkipWithError("no game");
            return;
        }
        const double before = heap_in_use();
        state.ResumeTiming();
        run.game->replace_screen("SelectSongScr");
        run.app->step_frame();
        state.PauseTiming();
        held = heap_in_use() - before;
        auto* screen = dynamic_cast<SelectSongScr*>(run.game->current_screen());
        if (!screen || int(screen->song_count()) != count) state.SkipWithError("songs missing from the list");
        if (screen && screen->skipped_button_shown()) state.SkipWithError("folders were reported");
        run = {};
        state.ResumeTiming();
    }
    // What opening the list added: the scan table, the listings and the screen's list of them
    // (the songs' progress records were loaded with the save, before the screen was asked for).
    state.counters["list_MB"] = held / (1024 * 1024);
    if (count > 0) state.counters["list_B_per_song"] = held / count;
}
// What the screen itself holds for its list, beyond the scan table and the listings the scan left:
// the set is scanned first, so opening the screen only reads what the scan made.
double screen_bytes(int count)
{
    Run run = boot(library(count).home.path());
    if (!run.game) return 0;
    SongDB db(run.game->vars, &run.game->resources, &run.game->os, &run.app->renderer());
    db.set_translation(&run.game->translation);
    db.read_songs(run.game->vars.current_mode);
    const double before = heap_in_use();
    run.game->replace_screen("SelectSongScr");
    run.app->step_frame();
    return heap_in_use() - before;
}

void BM_OpenSelectSongToFirstFrame(benchmark::State& state)
{
    open_to_first_frame(state, false);
    const int count = int(state.range(0));
    // Per song: beside the same screen over 10 songs, so what any list holds is left out.
    if (count > 10) state.counters["screen_B_per_song"] = (screen_bytes(count) - screen_bytes(10)) / (count - 10);
}
void BM_OpenSelectSongColdCache(benchmark::State& state) { open_to_first_frame(state, true); }
BENCHMARK(BM_OpenSelectSongToFirstFrame)->Arg(0)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_OpenSelectSongColdCache)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(3);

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
