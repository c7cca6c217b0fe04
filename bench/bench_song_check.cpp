// The song checker over 1,000 song folders, each a copy of a built-in song (its chart, audio,
// preview and cover), as `encore --check-song` reads them. The target is under 5 s for all.
#include "../tests/support/SongFolderBuilder.hpp"
#include "gameplay_elements/SongCheck.hpp"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

namespace fs = std::filesystem;

namespace {

void BM_CheckThousandSongFolders(benchmark::State& state)
{
    test_support::TempDir dir("bench-songcheck");
    const char* songs[] = {"starting_line", "neon_boulevard", "overdrive_heart"};
    for (int i = 0; i < 1000; ++i)
        fs::copy(fs::path(ENCORE_RES_DIR) / "live_songs" / songs[i % 3], dir.path() / ("song" + std::to_string(i)),
                 fs::copy_options::recursive);
    std::size_t findings = 0;
    for (auto _ : state) {
        std::vector<SongCheckReport> reports;
        for (const std::string& folder : song_folders_in(dir.path().string()))
            reports.push_back(check_song_folder(folder));
        if (reports.size() != 1000) state.SkipWithError("folders missing");
        findings = 0;
        for (const auto& r : reports) findings += r.findings.size();
    }
    state.counters["findings"] = double(findings);
}
BENCHMARK(BM_CheckThousandSongFolders)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
