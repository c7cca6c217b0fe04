// Finding a song in a long list: the work of one keystroke of a search (typing "cancion de" letter
// by letter, and deleting it again), and of ordering the list by name or by level, over 10,000
// and 100,000 songs. One frame at 60 frames a second leaves about 16 ms; a keystroke should cost
// well under 2 ms of it.
#include "scripts/SongCatalog.hpp"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <malloc.h>
#include <memory>
#include <string>
#include <vector>

namespace {

std::vector<SongListing> listing(int count)
{
    const char* words[] = {"Canción", "Noche", "Starlight", "Rhythm", "Neon",   "Corazón", "Fuego", "Dream",
                           "Echo",    "Árbol", "Zenith",    "Blue",   "Última", "Ocean",   "de",    "la"};
    const char* artists[] = {"Los Ecos", "RODEZOVOD", "Ñandú Band", "The Pads", "Mía", "Zeta Orquesta"};
    std::vector<SongListing> out;
    out.reserve(std::size_t(count));
    unsigned seed = 12345;
    auto next = [&] { return (seed = seed * 1103515245u + 12345u) >> 16; };
    for (int i = 0; i < count; ++i) {
        SongListing s;
        s.id = "id" + std::to_string(i);
        s.dir = "Song " + std::to_string(i);
        s.name = std::string(words[next() % 16]) + " " + words[next() % 16] + " " + words[next() % 16];
        s.artist = artists[next() % 6];
        s.album = "Album " + std::to_string(next() % 500);
        s.levels = {int(next() % 12), int(next() % 12), int(next() % 12), int(next() % 12)};
        out.push_back(std::move(s));
    }
    return out;
}

void BM_SearchKeystroke(benchmark::State& state)
{
    SongCatalog catalog(listing(int(state.range(0))));
    catalog.set_sort(SongSort::Name, 2);
    const std::string typed = "cancion de";
    std::vector<std::string> steps;
    for (std::size_t n = 1; n <= typed.size(); ++n) steps.push_back(typed.substr(0, n));
    for (std::size_t n = typed.size(); n-- > 0;) steps.push_back(typed.substr(0, n));
    std::size_t at = 0;
    for (auto _ : state) {
        catalog.set_query(steps[at]);
        benchmark::DoNotOptimize(catalog.shown().data());
        at = (at + 1) % steps.size();
    }
    state.counters["shown_last"] = double(catalog.shown().size());
}
BENCHMARK(BM_SearchKeystroke)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

// The first order by a key is made when the sort is chosen; later choices reuse it.
void BM_SortFirstTime(benchmark::State& state)
{
    const std::vector<SongListing> songs = listing(int(state.range(0)));
    const SongSort sort = state.range(1) ? SongSort::Level : SongSort::Name;
    for (auto _ : state) {
        state.PauseTiming();
        SongCatalog catalog(songs);
        state.ResumeTiming();
        catalog.set_sort(sort, 2);
        benchmark::DoNotOptimize(catalog.shown().data());
    }
}
BENCHMARK(BM_SortFirstTime)
    ->Args({10000, 0})
    ->Args({10000, 1})
    ->Args({100000, 0})
    ->Args({100000, 1})
    ->Unit(benchmark::kMillisecond);

void BM_SortAgain(benchmark::State& state)
{
    SongCatalog catalog(listing(int(state.range(0))));
    catalog.set_sort(SongSort::Name, 2);
    catalog.set_sort(SongSort::Artist, 2);
    bool by_name = false;
    for (auto _ : state) {
        catalog.set_sort(by_name ? SongSort::Name : SongSort::Artist, 2);
        by_name = !by_name;
        benchmark::DoNotOptimize(catalog.shown().data());
    }
}
BENCHMARK(BM_SortAgain)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

// Reading the scan's listing into a catalog, once per visit of song selection.
void BM_BuildCatalog(benchmark::State& state)
{
    const std::vector<SongListing> songs = listing(int(state.range(0)));
    for (auto _ : state) {
        SongCatalog catalog(songs);
        benchmark::DoNotOptimize(catalog.shown().data());
    }
}
BENCHMARK(BM_BuildCatalog)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// Bytes allocated and not freed; large blocks are mapped on their own and counted apart.
double heap_in_use()
{
    const struct mallinfo2 m = mallinfo2();
    return double(m.uordblks) + double(m.hblkhd);
}

// The first letter typed, which folds every song's texts for the search, and the bytes a song the
// catalog holds beside the shared listings: once made, after that first search, after a sort by name.
void BM_FirstSearch(benchmark::State& state)
{
    const int count = int(state.range(0));
    const auto songs = std::make_shared<const std::vector<SongListing>>(listing(count));
    double made = 0, searched = 0, sorted = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const double base = heap_in_use();
        auto catalog = std::make_unique<SongCatalog>(songs);
        made = heap_in_use() - base;
        state.ResumeTiming();
        catalog->set_query("c");
        benchmark::DoNotOptimize(catalog->shown().data());
        state.PauseTiming();
        searched = heap_in_use() - base;
        catalog->set_sort(SongSort::Name, 2);
        sorted = heap_in_use() - base;
        catalog.reset();
        state.ResumeTiming();
    }
    state.counters["made_B_per_song"] = made / count;
    state.counters["searched_B_per_song"] = searched / count;
    state.counters["sorted_B_per_song"] = sorted / count;
}
BENCHMARK(BM_FirstSearch)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
