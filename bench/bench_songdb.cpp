// Song library timings: scanning 10,000 custom song folders (with ids already in their song.ini,
// and without, when every id is generated and written back), and describing one custom song with
// a 5 MB guitar.ogg and no preview. The folders go to the temporary folder ($TMPDIR): on a disk
// the write-back's flushes are timed too, on a memory file system only the work of the game.
#include "../tests/support/SongFolderBuilder.hpp"
#include "engine/Console.hpp"
#include "engine/Error.hpp"
#include "engine/Ini.hpp"
#include "engine/Os.hpp"
#include "scripts/SaveData.hpp"
#include "scripts/SongDB.hpp"
#include "scripts/Vars.hpp"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

namespace fs = std::filesystem;
using test_support::song_ini;
using test_support::SongFolderBuilder;
using test_support::TempDir;

namespace {

constexpr int kSongs = 10000;

std::string folder_name(int i)
{
    char buf[48];
    std::snprintf(buf, sizeof buf, "Song %05d Ñ", i);
    return buf;
}

// A game folder with a save and a songs folder.
struct Library {
    TempDir dir{"bench-songdb"};
    Vars vars;
    engine::Os os{"encore-bench", "encore"};
    std::unique_ptr<SongFolderBuilder> songs;

    Library()
    {
        vars.user_path_root = (dir.path() / "Encore").string();
        SaveData save(vars, nullptr);
        save.check_data();
        save.make_savedata();
        songs = std::make_unique<SongFolderBuilder>(fs::path(vars.user_path_root) / "songs");
    }
    void write_inis(bool with_ids)
    {
        for (int i = 0; i < kSongs; ++i)
            test_support::write_file(songs->songs_dir() / folder_name(i) / "song.ini",
                                     song_ini(with_ids ? "id" + std::to_string(i) : "", "Name " + std::to_string(i)));
    }
    void make_folders(bool with_ids)
    {
        for (int i = 0; i < kSongs; ++i) songs->bare(folder_name(i), {"guitar.ogg", "notes.mid"});
        write_inis(with_ids);
    }
    void forget_scan()
    {
        vars.scanned_songs["custom_songs"] = false;
        vars.player["custom_songs_db"] = Json::object();
    }
    void scan(benchmark::State& state)
    {
        auto result = SongDB(vars, nullptr, &os).read_songs("custom_songs");
        if (result != std::variant<int, std::string>(std::string("OK"))) state.SkipWithError("scan failed");
        if (vars.scanned_songs["custom_songs"].size() != kSongs) state.SkipWithError("songs missing from the scan");
    }
};

void quiet()
{
    engine::set_console_sink([](std::string_view) {});
}

void BM_ScanCustomSongsWithIds(benchmark::State& state)
{
    quiet();
    Library lib;
    lib.make_folders(true);
    lib.forget_scan();
    lib.scan(state);  // warms the file cache
    for (auto _ : state) {
        state.PauseTiming();
        lib.forget_scan();
        state.ResumeTiming();
        lib.scan(state);
    }
}
BENCHMARK(BM_ScanCustomSongsWithIds)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_ScanCustomSongsWritingIds(benchmark::State& state)
{
    quiet();
    Library lib;
    lib.make_folders(false);
    for (auto _ : state) {
        state.PauseTiming();
        lib.write_inis(false);
        lib.forget_scan();
        // The files a player has are on disk already; flushing them is not the scan's work.
        ::sync();
        state.ResumeTiming();
        lib.scan(state);
    }
    engine::IniFile check;
    check.load((lib.songs->songs_dir() / folder_name(kSongs - 1) / "song.ini").string());
    if (check.get_string("song", "id").size() != 32) state.SkipWithError("ids were not written back");
}
BENCHMARK(BM_ScanCustomSongsWritingIds)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_GetSongDataFiveMegabyteAudio(benchmark::State& state)
{
    quiet();
    Library lib;
    // Real Ogg Vorbis data: packaged tracks chained one after another (each keeps its own
    // stream serial number) to just over 5 MB; a chain is a little more work to open than one stream.
    std::string ogg;
    for (const char* track : {"starting_line/guitar.ogg", "neon_boulevard/guitar.ogg", "overdrive_heart/preview.ogg"})
        ogg += test_support::read_file(fs::path(ENCORE_RES_DIR) / "live_songs" / track);
    lib.songs->song("big", song_ini("big", "Big"), {"notes.mid", "cover.jpg"});
    lib.songs->file("big", "guitar.ogg", ogg);
    lib.vars.scanned_songs["custom_songs"] = false;
    lib.vars.player["custom_songs_db"] = Json::object();
    SongDB db(lib.vars, nullptr, &lib.os);
    if (db.read_songs("custom_songs") != std::variant<int, std::string>(std::string("OK")))
        state.SkipWithError("scan failed");
    for (auto _ : state) {
        auto data = db.get_song_data("big", "custom_songs");
        auto* song = std::get_if<SongData>(&data);
        if (!song || !song->song_audio || !song->preview) state.SkipWithError("no audio");
        benchmark::DoNotOptimize(data);
    }
    state.counters["guitar_ogg_bytes"] = double(ogg.size());
}
BENCHMARK(BM_GetSongDataFiveMegabyteAudio)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
