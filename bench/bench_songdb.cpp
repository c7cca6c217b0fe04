// Song library timings: scanning 10,000 and 100,000 custom song folders (with ids already in their song.ini,
// and without, when every id is generated and written back), 100,000 folders that read clean with
// no song cache and with the cache an earlier scan left, and describing one custom song with
// a 5 MB guitar.ogg and no preview. The folders go to the temporary folder ($TMPDIR): on a disk
// the write-back's flushes are timed too, on a memory file system only the work of the game.
#include "../tests/support/SongFolderBuilder.hpp"
#include "engine/Console.hpp"
#include "engine/Error.hpp"
#include "engine/Ini.hpp"
#include "engine/Os.hpp"
#include "scripts/SaveData.hpp"
#include "scripts/SongCache.hpp"
#include "scripts/SongDB.hpp"
#include "scripts/Vars.hpp"

#include <benchmark/benchmark.h>

#include <dirent.h>
#include <fcntl.h>
#include <malloc.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;
using test_support::song_ini;
using test_support::SongFolderBuilder;
using test_support::TempDir;

namespace {

constexpr int kSongs = 10000;
constexpr int kManySongs = 100000;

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

    int count = kSongs;
    explicit Library(int songs_count = kSongs) : Library(songs_count, 0) {}
    Library(int songs_count, int) : count(songs_count)
    {
        vars.user_path_root = (dir.path() / "Encore").string();
        SaveData save(vars, nullptr);
        save.check_data();
        save.make_savedata();
        songs = std::make_unique<SongFolderBuilder>(fs::path(vars.user_path_root) / "songs");
    }
    void write_inis(bool with_ids)
    {
        for (int i = 0; i < count; ++i)
            test_support::write_file(songs->songs_dir() / folder_name(i) / "song.ini",
                                     song_ini(with_ids ? "id" + std::to_string(i) : "", "Name " + std::to_string(i)));
    }
    void make_folders(bool with_ids)
    {
        for (int i = 0; i < count; ++i) songs->bare(folder_name(i), {"guitar.ogg", "notes.mid"});
        write_inis(with_ids);
    }
    // Folders with ids and a whole chart, which the song cache keeps.
    void make_clean_folders()
    {
        // The shortest whole chart: one track that only ends.
        const std::vector<std::uint8_t> chart = {'M',  'T', 'h', 'd', 0,   0, 0, 6, 0, 0, 0,    1,    1,
                                                 0xE0, 'M', 'T', 'r', 'k', 0, 0, 0, 4, 0, 0xFF, 0x2F, 0};
        for (int i = 0; i < count; ++i) {
            songs->bare(folder_name(i), {"guitar.ogg"});
            songs->file(folder_name(i), "notes.mid", chart);
        }
        write_inis(true);
    }
    std::string cache_path() const { return vars.user_path_root + "/" + SongCache::kFileName; }
    // Another run of the game: the set is not scanned yet, the records stay in the save.
    void forget_table()
    {
        vars.scanned_songs["custom_songs"] = false;
        vars.song_scans.clear();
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
        if (vars.scanned_songs["custom_songs"].size() != std::size_t(count))
            state.SkipWithError("songs missing from the scan");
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

// Runs work(0) .. work(count - 1) on `threads` threads.
template <typename Work>
void on_threads(std::size_t count, unsigned threads, Work work)
{
    std::atomic<std::size_t> next{0};
    std::vector<std::thread> pool;
    for (unsigned t = 0; t < threads; ++t)
        pool.emplace_back([&] {
            for (std::size_t i; (i = next++) < count;) work(i);
        });
    for (auto& t : pool) t.join();
}

// The floor of writing the ids back: each song.ini with its id line goes to a temporary file
// beside it (8 threads, as the scan), one flush of the file system, and the renames.
void BM_Floor_WriteTenThousandIds(benchmark::State& state)
{
    quiet();
    Library lib;
    lib.make_folders(false);
    std::vector<std::string> paths, texts;
    for (int i = 0; i < kSongs; ++i) {
        paths.push_back((lib.songs->songs_dir() / folder_name(i) / "song.ini").string());
        texts.push_back(song_ini("0123456789abcdef0123456789abcdef", "Name " + std::to_string(i)));
    }
    for (auto _ : state) {
        state.PauseTiming();
        lib.write_inis(false);
        ::sync();
        state.ResumeTiming();
        on_threads(paths.size(), 8, [&](std::size_t i) {
            const int fd = ::open((paths[i] + ".tmp").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
            if (fd < 0) return;
            if (::write(fd, texts[i].data(), texts[i].size()) != ssize_t(texts[i].size()))
                state.SkipWithError("write failed");
            ::close(fd);
        });
        const int fd = ::open(paths[0].c_str(), O_RDONLY | O_CLOEXEC);
        ::syncfs(fd);
        ::close(fd);
        on_threads(paths.size(), 8, [&](std::size_t i) { ::rename((paths[i] + ".tmp").c_str(), paths[i].c_str()); });
    }
}
BENCHMARK(BM_Floor_WriteTenThousandIds)->Unit(benchmark::kMillisecond)->Iterations(3);

// Kilobytes of a line of /proc/self/status ("VmHWM", "VmRSS").
double status_kb(const std::string& key)
{
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind(key + ":", 0) == 0) return std::stod(line.substr(key.size() + 1));
    return 0;
}

// The scan of 100,000 folders with ids, with the memory it takes at its peak and holds after it
// (the scan table and the listings stay; everything else should be given back).
void BM_ScanHundredThousandWithIds(benchmark::State& state)
{
    quiet();
    Library lib(kManySongs);
    lib.make_folders(true);
    lib.forget_scan();
    // The first scan of the process is the one measured: later ones reuse what it left allocated.
    const double before = status_kb("VmRSS");
    const double heap_before = double(mallinfo2().uordblks);
    std::ofstream("/proc/self/clear_refs") << "5";  // restarts the peak count from here
    lib.scan(state);
    const double peak = status_kb("VmHWM") - before;
    const double held = status_kb("VmRSS") - before;
    // Of what is allocated, the part the songs' new progress records take.
    const double in_use = double(mallinfo2().uordblks) - heap_before;
    lib.vars.player["custom_songs_db"] = Json::object();
    const double records = in_use - (double(mallinfo2().uordblks) - heap_before);
    for (auto _ : state) {
        state.PauseTiming();
        lib.forget_scan();
        lib.vars.song_scans.clear();
        state.ResumeTiming();
        lib.scan(state);
    }
    state.counters["peak_MB"] = peak / 1024;
    state.counters["held_MB"] = held / 1024;
    state.counters["held_B_per_song"] = held * 1024 / kManySongs;
    state.counters["in_use_MB"] = in_use / (1024 * 1024);
    state.counters["records_B_per_song"] = records / kManySongs;
    state.counters["rest_B_per_song"] = (in_use - records) / kManySongs;
}
BENCHMARK(BM_ScanHundredThousandWithIds)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->MeasureProcessCPUTime()
    ->UseRealTime();

// 100,000 folders that read clean, made once for the cold and the warm scan.
Library& clean_library()
{
    static std::unique_ptr<Library> lib;
    if (!lib) {
        lib = std::make_unique<Library>(kManySongs);
        lib->make_clean_folders();
        // Files changed within moments of a scan are read again at the next one; a player's are older.
        std::this_thread::sleep_for(std::chrono::milliseconds(SongCache::kRacyNs / 1'000'000 + 100));
    }
    return *lib;
}

// The first scan of a clean library: no song cache yet, so every folder is read, and the cache
// is written. The save holds every song's record already, as after any earlier visit.
void BM_ScanHundredThousandColdCache(benchmark::State& state)
{
    quiet();
    Library& lib = clean_library();
    lib.forget_scan();
    lib.scan(state);
    for (auto _ : state) {
        state.PauseTiming();
        lib.forget_table();
        std::filesystem::remove(lib.cache_path());
        state.ResumeTiming();
        lib.scan(state);
    }
    if (SongCache::load(lib.cache_path()).size() != std::size_t(kManySongs)) state.SkipWithError("cache not written");
}
BENCHMARK(BM_ScanHundredThousandColdCache)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->MeasureProcessCPUTime()
    ->UseRealTime();

// A rescan of the same unchanged library with the cache the last scan left (and the records in
// the save): every folder is taken from it after looking at the folder, its song.ini and its notes.mid.
void BM_ScanHundredThousandWarmCache(benchmark::State& state)
{
    quiet();
    Library& lib = clean_library();
    lib.forget_scan();
    lib.scan(state);
    struct stat before {};
    ::stat(lib.cache_path().c_str(), &before);
    for (auto _ : state) {
        state.PauseTiming();
        lib.forget_table();
        state.ResumeTiming();
        lib.scan(state);
    }
    struct stat after {};
    ::stat(lib.cache_path().c_str(), &after);
    // An unchanged library leaves the cache as it was; a rewrite means folders were read again.
    if (before.st_ino != after.st_ino || before.st_mtim.tv_nsec != after.st_mtim.tv_nsec)
        state.SkipWithError("the cache was rewritten: folders were read again");
}
BENCHMARK(BM_ScanHundredThousandWarmCache)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5)
    ->MeasureProcessCPUTime()
    ->UseRealTime();

// The floor of the same scan: list the songs folder, list each song folder and read its song.ini,
// on 8 threads (as the scan) and on one. With `charts`, each notes.mid is read as well, as the
// first scan of a folder does to report a damaged chart.
void floor_scan(benchmark::State& state, unsigned threads, bool charts = false)
{
    quiet();
    Library lib(kManySongs);
    lib.make_folders(true);
    const std::string root = lib.songs->songs_dir().string();
    std::vector<std::string> dirs;
    for (int i = 0; i < kManySongs; ++i) dirs.push_back(root + "/" + folder_name(i));
    auto read_all = [](const std::string& path, std::size_t& bytes) {
        const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
        char buf[4096];
        for (ssize_t n; fd >= 0 && (n = read(fd, buf, sizeof buf)) > 0;) bytes += std::size_t(n);
        if (fd >= 0) close(fd);
    };
    auto visit = [&](const std::string& d, std::size_t& bytes) {
        if (DIR* dir = opendir(d.c_str())) {
            while (readdir(dir)) {}
            closedir(dir);
        }
        read_all(d + "/song.ini", bytes);
        if (charts) read_all(d + "/notes.mid", bytes);
    };
    for (auto _ : state) {
        if (DIR* top = opendir(root.c_str())) {
            while (readdir(top)) {}
            closedir(top);
        }
        std::atomic<std::size_t> total{0};
        on_threads(dirs.size(), threads, [&](std::size_t i) {
            std::size_t bytes = 0;
            visit(dirs[i], bytes);
            total += bytes;
        });
        benchmark::DoNotOptimize(total.load());
    }
}
void BM_Floor_HundredThousandEightThreads(benchmark::State& state) { floor_scan(state, 8); }
void BM_Floor_HundredThousandOneThread(benchmark::State& state) { floor_scan(state, 1); }
void BM_Floor_HundredThousandWithChartsEightThreads(benchmark::State& state) { floor_scan(state, 8, true); }
void BM_Floor_HundredThousandWithChartsOneThread(benchmark::State& state) { floor_scan(state, 1, true); }
BENCHMARK(BM_Floor_HundredThousandEightThreads)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->MeasureProcessCPUTime()
    ->UseRealTime();
BENCHMARK(BM_Floor_HundredThousandOneThread)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->MeasureProcessCPUTime()
    ->UseRealTime();
BENCHMARK(BM_Floor_HundredThousandWithChartsEightThreads)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->MeasureProcessCPUTime()
    ->UseRealTime();
BENCHMARK(BM_Floor_HundredThousandWithChartsOneThread)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->MeasureProcessCPUTime()
    ->UseRealTime();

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
