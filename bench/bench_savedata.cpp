// Save file timings with a large player record: 10,000 and 100,000 progress records of custom
// songs. The floor beside the 100,000-record save encrypts and writes the same bytes atomically,
// with no serialising (target: the save within 2.5 times it, and under 60 ms). The saves that
// write change one value first; a save of an unchanged record (after every song scan) writes
// nothing, and costs the text and its digest.
#include "../tests/support/SongFolderBuilder.hpp"
#include "engine/Console.hpp"
#include "engine/Error.hpp"
#include "engine/FileStamp.hpp"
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

// A save that writes: the record differs from the file's by one value.
void save_changed(benchmark::State& state, BigSave& big)
{
    int coins = 0;
    for (auto _ : state) {
        big.vars.player["star_coins"] = ++coins;
        if (big.save.save_savedata() != engine::OK) state.SkipWithError("save failed");
    }
}

void BM_SaveSavedataTenThousandRecords(benchmark::State& state)
{
    BigSave big(state, true);
    save_changed(state, big);
}
BENCHMARK(BM_SaveSavedataTenThousandRecords)->Unit(benchmark::kMillisecond);

// The records scattered over the heap, as right after a scan created them: slower to walk.
void BM_SaveSavedataTenThousandRecordsBuiltInMemory(benchmark::State& state)
{
    BigSave big(state, false);
    save_changed(state, big);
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
    save_changed(state, big);
}
BENCHMARK(BM_SaveSavedataHundredThousandRecords)->Unit(benchmark::kMillisecond);

// A save that writes, its change found last: a best score in the last progress record, which the
// save compares with the file's text after all others.
void BM_SaveSavedataHundredThousandRecordsLastScoreChanged(benchmark::State& state)
{
    BigSave big(state, true, 100000);
    Json& last = big.vars.player["custom_songs_db"].rbegin().value();
    int score = 0;
    for (auto _ : state) {
        last["score"][3] = ++score;
        if (big.save.save_savedata() != engine::OK) state.SkipWithError("save failed");
    }
}
BENCHMARK(BM_SaveSavedataHundredThousandRecordsLastScoreChanged)->Unit(benchmark::kMillisecond);

// The save after a scan that found nothing new: the record as loaded, saved again.
void BM_SaveSavedataHundredThousandRecordsUnchanged(benchmark::State& state)
{
    BigSave big(state, true, 100000);
    const auto before = engine::file_identity(big.vars.savedata_path());
    for (auto _ : state)
        if (big.save.save_savedata() != engine::OK) state.SkipWithError("save failed");
    if (engine::file_identity(big.vars.savedata_path()) != before) state.SkipWithError("an unchanged save wrote");
}
BENCHMARK(BM_SaveSavedataHundredThousandRecordsUnchanged)->Unit(benchmark::kMillisecond);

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

// What telling an unchanged save costs beyond its text: the digest of the whole text on one
// thread (a save takes it piece by piece on the threads that write the text).
void BM_DigestHundredThousandRecords(benchmark::State& state)
{
    BigSave big(state, true, 100000);
    const std::string text = SaveData::encode_record(big.vars.player, big.vars.version_game);
    for (auto _ : state) benchmark::DoNotOptimize(engine::sha256_of(text));
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(text.size()));
}
BENCHMARK(BM_DigestHundredThousandRecords)->Unit(benchmark::kMillisecond);

// The fresh progress record a scan makes for every new song.
void BM_NewProgressRecord(benchmark::State& state)
{
    for (auto _ : state) benchmark::DoNotOptimize(Vars::new_progress_record());
}
BENCHMARK(BM_NewProgressRecord);

// Beside it: the same record built from lists each time, as a scan made them before.
void BM_NewProgressRecordBuiltFromLists(benchmark::State& state)
{
    for (auto _ : state) {
        Json notes = Json::array();
        for (int d = 0; d < 4; ++d) notes.push_back(Json::array({0, 0, 0, 0, 0}));
        Json record{
            {"score", Json::array({0, 0, 0, 0})},
            {"notes_played", notes},
            {"full_combo", Json::array({false, false, false, false, false})},
        };
        benchmark::DoNotOptimize(record);
    }
}
BENCHMARK(BM_NewProgressRecordBuiltFromLists);

}  // namespace

BENCHMARK_MAIN();
