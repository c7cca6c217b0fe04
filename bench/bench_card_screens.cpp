// The card screens with all nine cards owned: the time from asking for the band editor, the
// album or the store to its first drawn frame (a fresh game each time, so no picture is cached),
// and one frame of the album's card grid while it scrolls.
#include "Game.hpp"
#include "HeadlessGame.hpp"
#include "engine/App.hpp"
#include "engine/ui/ScrollList.hpp"
#include "screens/AlbumCards.hpp"
#include "screens/element_CardsViewer.hpp"
#include "scripts/Cards.hpp"

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <memory>

namespace {

using Run = bench_support::HeadlessGame;

Run boot(const std::filesystem::path& home, int repeat_album = 1)
{
    Run run = bench_support::boot_headless_game(home);
    if (!run.game) return {};
    Json album = Json::array();
    for (int i = 0; i < repeat_album; ++i)
        for (const auto& [id, card] : Cards::cards().items()) album.push_back(id);
    run.game->vars.player["album_card"] = album;
    return run;
}

void BM_OpenScreenToFirstFrame(benchmark::State& state, const char* screen)
{
    const auto home = std::filesystem::temp_directory_path() / "encore-bench-cards";
    for (auto _ : state) {
        state.PauseTiming();
        Run run = boot(home);
        if (!run.game) {
            state.SkipWithError("no game");
            return;
        }
        state.ResumeTiming();
        run.game->replace_screen(screen);
        run.app->step_frame();
        state.PauseTiming();
        run = {};
        state.ResumeTiming();
    }
}
BENCHMARK_CAPTURE(BM_OpenScreenToFirstFrame, EditBand, "EditBand")->Unit(benchmark::kMillisecond)->Iterations(15);
BENCHMARK_CAPTURE(BM_OpenScreenToFirstFrame, AlbumCards, "AlbumCards")->Unit(benchmark::kMillisecond)->Iterations(15);
BENCHMARK_CAPTURE(BM_OpenScreenToFirstFrame, Store, "Store")->Unit(benchmark::kMillisecond)->Iterations(15);

// Four screenfuls of thumbnails, scrolled a little every frame, down and back up.
void BM_AlbumGridScrollFrame(benchmark::State& state)
{
    const auto home = std::filesystem::temp_directory_path() / "encore-bench-cards";
    Run run = boot(home, 4);
    if (!run.game) {
        state.SkipWithError("no game");
        return;
    }
    run.game->replace_screen("AlbumCards");
    for (int i = 0; i < 60; ++i) run.app->step_frame();
    auto* album = dynamic_cast<AlbumCards*>(run.game->current_screen());
    album->open("view_my_cards");
    engine::ScrollList* grid = album->viewer()->grid();
    float step = 6;
    for (auto _ : state) {
        if (grid->scroll_offset() >= grid->max_scroll()) step = -6;
        if (grid->scroll_offset() <= 0) step = 6;
        grid->scroll_by(step);
        run.app->step_frame();
    }
    state.counters["frames_per_s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_AlbumGridScrollFrame)->Unit(benchmark::kMicrosecond)->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
