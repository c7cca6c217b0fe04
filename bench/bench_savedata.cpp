// Save file timings with a large player record: 10,000 and 100,000 progress records of custom
// songs. The floor beside the 100,000-record save encrypts and writes the same bytes atomically,
// with no serialising (target: the save within 2.5 times it, and under 60 ms).
#include "../tests/support/SongFolderBuilder.hpp"
#include "engine/Console.hpp"
#include "engine/Error.hpp"
#include "engine/SecureFile.hpp"
#include "scripts/SaveData.hpp"
#include "scripts/SongDB.hpp"
#include "scripts/Vars.hpp"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

namespace {

constexpr int kRecords = 10000;

struct BigSave {
    test_support::TempDir dir{"bench-save"};
    Vars vars;
    SaveData save{vars, nullptr};

    // `reload`: the record is the one start-up loaded from the save, as in every run but the
    // first; otherwise the record as built piece by piece in memory.
    BigSave(benchmark::State& state, bool reload, int records = kRecords)
    {
        engine::set_console_sink([](std::string_view) {});
        vars.user_path_root = (dir.path() / "Encore").string();
        save.check_data();
        Json& db = vars.player["custom_songs_db"];
        for (int i = 0; i < records; ++i) {
            Json record = Vars::new_progress_record();
            record["score"][2] = 100000 + i;
            record["notes_played"][2] = Json::array({400 + i % 50, 30, 4, 1, 2});
            record["full_combo"][1] = i % 3 == 0;
            db[SongDB::md5_hex("song " + std::to_string(i))] = std::move(record);
        }
        // The first save of a run derives the key; later saves reuse it.
        if (save.save_savedata() != engine::OK) state.SkipWithError("first save failed");
        if (reload && save.load_savedata() != engine::OK) state.SkipWithError("load failed");
        state.counters["file_bytes"] = double(std::filesystem::file_size(vars.savedata_path()));
    }
};

void BM_SaveSavedataTenThousandRecords(benchmark::State& state)
{
    BigSave big(state, true);
    for (auto _ : state)
        if (big.save.save_savedata() != engine::OK) state.SkipWithError("save failed");
}
BENCHMARK(BM_SaveSavedataTenThousandRecords)->Unit(benchmark::kMillisecond);

// The records scattered over the heap, as right after a scan created them: slower to walk.
void BM_SaveSavedataTenThousandRecordsBuiltInMemory(benchmark::State& state)
{
    BigSave big(state, false);
    for (auto _ : state)
        if (big.save.save_savedata() != engine::OK) state.SkipWithError("save failed");
}
BENCHMARK(BM_SaveSavedataTenThousandRecordsBuiltInMemory)->Unit(benchmark::kMillisecond);

void BM_LoadSavedataTenThousandRecords(benchmark::State& state)
{
    BigSave big(state, true);
    for (auto _ : state)
        if (big.save.load_savedata() != engine::OK) state.SkipWithError("load failed");
}
BENCHMARK(BM_LoadSavedataTenThousandRecords)->Unit(benchmark::kMillisecond);

void BM_SaveSavedataHundredThousandRecords(benchmark::State& state)
{
    BigSave big(state, true, 100000);
    for (auto _ : state)
        if (big.save.save_savedata() != engine::OK) state.SkipWithError("save failed");
}
BENCHMARK(BM_SaveSavedataHundredThousandRecords)->Unit(benchmark::kMillisecond);

void BM_Floor_EncryptAndWriteHundredThousandRecords(benchmark::State& state)
{
    BigSave big(state, true, 100000);
    const std::string text = SaveData::encode_record(big.vars.player, big.vars.version_game);
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    for (auto _ : state)
        if (engine::SecureFile::write(big.vars.savedata_path(), {bytes, text.size()}, big.vars.savedata_key) !=
            engine::OK)
            state.SkipWithError("write failed");
}
BENCHMARK(BM_Floor_EncryptAndWriteHundredThousandRecords)->Unit(benchmark::kMillisecond);

// The share of the save that makes the text, with every thread it uses, on its own.
void BM_EncodeHundredThousandRecords(benchmark::State& state)
{
    BigSave big(state, true, 100000);
    for (auto _ : state) benchmark::DoNotOptimize(SaveData::encode_record(big.vars.player, big.vars.version_game));
}
BENCHMARK(BM_EncodeHundredThousandRecords)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
