// The song cache: a rescan of custom folders nobody touched takes what the last scan learned, and
// every change, damaged cache or doubtful timestamp gives exactly what a scan without it gives.
#include "engine/Console.hpp"
#include "engine/Error.hpp"
#include "engine/Os.hpp"
#include "engine/Resources.hpp"
#include "scripts/SaveData.hpp"
#include "scripts/SongCache.hpp"
#include "scripts/SongDB.hpp"
#include "scripts/SongScan.hpp"
#include "scripts/Vars.hpp"
#include "support/SongFolderBuilder.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using test_support::read_file;
using test_support::song_ini;
using test_support::SongFolderBuilder;
using test_support::TempDir;
using test_support::write_file;

namespace {

// The shortest whole chart: one track that only ends.
const std::vector<std::uint8_t> kChart = {'M',  'T', 'h', 'd', 0,   0, 0, 6, 0, 0, 0,    1,    1,
                                          0xE0, 'M', 'T', 'r', 'k', 0, 0, 0, 4, 0, 0xFF, 0x2F, 0};

// Everything a scan shows: result, list, report, scan table, console and the song.ini files as
// they are afterwards, with the game folder's path written as "<root>".
struct Outcome {
    // The text that the scan returned, or "code " and the number when it returned an error code.
    std::string result;
    std::vector<std::string> songs;
    std::vector<std::string> skipped;
    std::string table;
    std::vector<std::string> console;
    std::vector<std::string> inis;
    // Compares all the fields, so two scans are equal only when they agree on the console lines
    // and the song.ini files as well.
    bool operator==(const Outcome&) const = default;
};

// Makes scans of two game folders comparable by hiding where each one lies. `root` must not be
// empty or be part of "<root>", or the search would find it again without end.
std::string relative(std::string text, const std::string& root)
{
    for (std::size_t at; (at = text.find(root)) != std::string::npos;) text.replace(at, root.size(), "<root>");
    return text;
}

// Used by gtest to print an `Outcome` when a comparison fails; it has to be in the namespace of
// the type to be found. The song.ini texts are not printed.
std::ostream& operator<<(std::ostream& out, const Outcome& o)
{
    out << o.result << "\nsongs:\n";
    for (const auto& s : o.songs) out << "  " << s << "\n";
    out << "skipped:\n";
    for (const auto& s : o.skipped) out << "  " << s << "\n";
    out << "table: " << o.table << "\nconsole:\n";
    for (const auto& s : o.console) out << "  " << s << "\n";
    return out;
}

// Compares a scan that may use the cache with one that cannot. Both start from the same player
// record and clock, so a difference between them comes from the cache.
struct SongCacheTest : ::testing::Test {
    TempDir tmp{"songcache"};
    engine::Os os{"encore-tests", "encore"};
    // Ahead of the files' times, so that what the scans record is trusted at the next scan.
    std::time_t clock_now = std::time(nullptr) + 10;
    std::vector<std::string> console;
    // Built from `tmp`, so it has to stay below it: members are initialised in the order they are
    // declared.
    std::string root = (tmp.path() / "Encore").string();
    std::unique_ptr<SongFolderBuilder> songs;
    Json player;  // the player record every scan starts from

    void SetUp() override
    {
        // The clock stands still during a test, so generated ids and the times recorded in the
        // cache are the same from scan to scan.
        os.set_clock_override([this] { return clock_now; });
        engine::set_console_sink([this](std::string_view l) { console.emplace_back(l); });
        Vars vars;
        vars.user_path_root = root;
        SaveData save(vars, nullptr);
        ASSERT_EQ(save.check_data(), engine::ERR_FILE_NOT_FOUND);
        ASSERT_EQ(save.make_savedata(), engine::OK);
        // Taken before any scan, so it holds no record of a song yet.
        player = vars.player;
        songs = std::make_unique<SongFolderBuilder>(fs::path(root) / "songs");
    }
    void TearDown() override { engine::set_console_sink({}); }

    std::string cache_file(const std::string& at) const { return at + "/" + SongCache::kFileName; }

    // Makes a folder the cache can keep: complete, with its id and a chart that reads whole. The
    // placeholder that `song` writes for notes.mid by default would be reported as a damaged
    // chart.
    void clean_song(const std::string& dir, const std::string& id, const std::string& name) const
    {
        songs->song(dir, song_ini(id, name), {"guitar.ogg"});
        songs->file(dir, "notes.mid", kChart);
    }

    // A scan of the game folder at `at` as a new run of the game would make it.
    Outcome scan(const std::string& at)
    {
        Vars vars;
        vars.user_path_root = at;
        // Starting from the same record each time makes each scan announce the same new songs.
        // With records kept from the scan before, a warm scan would print fewer lines than an
        // uncached one.
        vars.player = player;
        console.clear();
        const auto result = SongDB(vars, nullptr, &os).read_songs("custom_songs");
        Outcome o;
        if (auto* text = std::get_if<std::string>(&result)) o.result = *text;
        else o.result = "code " + std::to_string(std::get<int>(result));
        const SongScan& report = vars.song_scans["custom_songs"];
        // Joins the fields with "|" and the four levels without a separator, so levels 1, 2, 3 and
        // 4 end the line as "1234".
        for (const SongListing& l : report.songs)
            o.songs.push_back(l.id + "|" + l.dir + "|" + l.name + "|" + l.artist + "|" + l.album + "|" +
                              std::to_string(l.levels[0]) + std::to_string(l.levels[1]) + std::to_string(l.levels[2]) +
                              std::to_string(l.levels[3]));
        for (const SkippedFolder& f : report.skipped) {
            std::string line = f.dir + "|" + (f.listed ? "listed" : "left out") + "|" + f.reason;
            for (const auto& v : f.values) line += "|" + v;
            o.skipped.push_back(line);
        }
        o.table = vars.scanned_songs["custom_songs"].dump();
        for (const auto& l : console) o.console.push_back(relative(l, at));
        // With an error code a missing songs folder ends the walk at once instead of throwing. The
        // walk does not follow links to folders, so the song.ini files behind them are not
        // collected.
        std::error_code ec;
        for (auto it = fs::recursive_directory_iterator(at + "/songs", ec); !ec && it != fs::end(it); it.increment(ec))
            if (it->path().filename() == "song.ini")
                o.inis.push_back(relative(it->path().string(), at) + ": " + read_file(it->path()));
        // A directory walk has no fixed order, and the copy may list its files differently from
        // the original.
        std::sort(o.inis.begin(), o.inis.end());
        return o;
    }
    Outcome scan() { return scan(root); }

    // The same scan of a copy of the game folder without its cache: what the game shows with no cache.
    Outcome uncached()
    {
        // Scanning a copy leaves the real game folder as it is: ids written back go to the copy,
        // so this can be called before the real scan. Links are copied as links, and absolute ones
        // still lead to where the originals do.
        const std::string copy = (tmp.path() / "Copy").string();
        fs::remove_all(copy);
        fs::copy(root, copy, fs::copy_options::recursive | fs::copy_options::copy_symlinks);
        // The copy brings the cache along; removing it here is what makes the scan read every
        // file.
        fs::remove(cache_file(copy));
        Outcome o = scan(copy);
        fs::remove_all(copy);
        return o;
    }

    // Loads what the last scan left and fails the test if the file is reported as unusable, so a
    // size of 0 cannot be mistaken for an empty cache.
    SongCache cache() const
    {
        std::string problem;
        SongCache c = SongCache::load(cache_file(root), &problem);
        EXPECT_EQ(problem, "");
        return c;
    }
};

// A file with its checksum made again after a change, as a hostile file would carry.
std::string resealed(std::string bytes)
{
    // The sum covers everything after the 32-byte header and is stored inside that header at
    // offset 24, so storing it does not change what it covers. The text needs at least 32 bytes.
    const std::uint64_t sum = SongCache::checksum(std::string_view(bytes).substr(32));
    std::memcpy(bytes.data() + 24, &sum, sizeof sum);
    return bytes;
}

// Overwrites as many bytes as `T` has, so the callers name the type of the value. Sealing it again
// makes the loader meet the bad field itself and not a wrong checksum.
template <typename T>
std::string with(std::string bytes, std::size_t at, T value)
{
    std::memcpy(bytes.data() + at, &value, sizeof value);
    return resealed(std::move(bytes));
}

// Puts back the access and modification times. The change time cannot be set this way and moves to
// the present, so it still gives the edit away.
void set_times(const fs::path& path, const struct stat& like)
{
    const struct timespec times[2] = {like.st_atim, like.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

// Each case starts from a warm cache of three songs and changes folder "b". The scan after it must
// show the change and agree with a scan that has no cache.
TEST_F(SongCacheTest, EveryChangeIsSeenOnTheNextScan)
{
    struct Case {
        const char* what;
        std::function<void(SongCacheTest&, const fs::path& folder)> change;
        std::function<void(const Outcome&)> check;
    };
    const std::vector<Case> cases = {
        {"song.ini edited with the same size and its mtime put back",
         [](SongCacheTest&, const fs::path& folder) {
             // "Name X" is as long as "Name B", so size and modification time are both as before;
             // what is left to notice is the change time.
             struct stat before {};
             ASSERT_EQ(::stat((folder / "song.ini").c_str(), &before), 0);
             write_file(folder / "song.ini", song_ini("id-b", "Name X"));
             set_times(folder / "song.ini", before);
         },
         [](const Outcome& o) { EXPECT_NE(o.songs[1].find("|Name X|"), std::string::npos) << o; }},
        {"notes.mid damaged",
         [](SongCacheTest&, const fs::path& folder) { write_file(folder / "notes.mid", std::string("MThd junk")); },
         [](const Outcome& o) {
             // The song is still listed and also reported, because its files are all present and
             // only the chart cannot be read.
             ASSERT_EQ(o.skipped.size(), 1u) << o;
             EXPECT_NE(o.skipped[0].find("b|listed|SKIPPED_CHART"), std::string::npos) << o;
         }},
        {"guitar.ogg removed", [](SongCacheTest&, const fs::path& folder) { fs::remove(folder / "guitar.ogg"); },
         [](const Outcome& o) {
             // A missing file takes the song off the list, so "a" and "c" remain.
             EXPECT_EQ(o.songs.size(), 2u) << o;
             ASSERT_EQ(o.skipped.size(), 1u) << o;
             EXPECT_EQ(o.skipped[0], "b|left out|SKIPPED_MISSING|guitar.ogg");
         }},
        {"folder renamed",
         [](SongCacheTest&, const fs::path& folder) { fs::rename(folder, folder.parent_path() / "b2"); },
         [](const Outcome& o) { EXPECT_NE(o.songs[1].find("|b2|"), std::string::npos) << o; }},
        {"folder replaced by a link to another song",
         [](SongCacheTest& t, const fs::path& folder) {
             // Lies outside the game folder, so the copy made by `uncached` reaches the same files
             // through the link.
             const fs::path other = t.tmp.path() / "elsewhere" / "b";
             fs::create_directories(other.parent_path());
             fs::copy(folder, other);
             write_file(other / "song.ini", song_ini("id-b", "Linked"));
             // The folder has to go first, as a link cannot be made under a name in use.
             fs::remove_all(folder);
             fs::create_directory_symlink(other, folder);
         },
         [](const Outcome& o) { EXPECT_NE(o.songs[1].find("|b|Linked|"), std::string::npos) << o; }},
        {"id removed from song.ini",
         [](SongCacheTest&, const fs::path& folder) { write_file(folder / "song.ini", song_ini("", "Name B")); },
         [](const Outcome& o) {
             // The id the cache knew must not come back once the file no longer has it; a new one
             // is generated instead.
             EXPECT_EQ(o.songs[1].find("id-b|"), std::string::npos) << o;
             // A generated id is 32 hex digits. The empty part between the last bars is the album.
             EXPECT_EQ(o.songs[1].size(), 32 + std::string("|b|Name B|Test Artist||1234").size()) << o;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Songs and cache are both removed, so no case inherits links, new names or entries from
        // the one before.
        fs::remove_all(songs->songs_dir());
        fs::remove(cache_file(root));
        for (const char* dir : {"a", "b", "c"}) clean_song(dir, std::string("id-") + dir, std::string("Name ") + dir);
        scan();
        // Makes sure that all three songs were recorded; otherwise the warm scan would prove
        // nothing about the cache.
        ASSERT_EQ(cache().size(), 3u);
        const Outcome warm = scan();
        ASSERT_EQ(warm, uncached());

        c.change(*this, songs->songs_dir() / "b");
        const Outcome after = scan();
        c.check(after);
        EXPECT_EQ(after, uncached());
        // And the scan after it, from the cache the changed scan left.
        EXPECT_EQ(scan(), uncached());
    }
}

// Puts songs the cache keeps beside folders it must not keep, in one library, so that cached and
// newly read songs have to be merged in the right order.
TEST_F(SongCacheTest, CachedAndUncachedScansAgreeOnAMixedLibrary)
{
    clean_song("Clean 1", "c1", "First");
    clean_song("Clean 2", "c2", "Second");
    clean_song("Ñandú y más", "c3", "Acentos");
    songs->song("No id", song_ini("", "Fresh"), {"guitar.ogg"});
    songs->file("No id", "notes.mid", kChart);
    songs->song("Damaged chart", song_ini("dc", "Damaged"));  // placeholder bytes for notes.mid
    songs->song("Missing audio", song_ini("ma", "Missing"), {"notes.mid"});
    clean_song("Same id 1", "same", "Same first");
    clean_song("Same id 2", "same", "Same second");
    // One byte longer than a text in the cache may be. The song is listed as usual, but read from
    // its files at each scan.
    clean_song("Long name", "long", std::string(SongCache::kMaxTextBytes + 1, 'x'));
    // The name has no closing quote, so song.ini is read only in part and the song is not
    // recorded.
    songs->song("Part ini", "[song]\nid = \"part\"\nname = \"Part\n", {"guitar.ogg"});
    songs->file("Part ini", "notes.mid", kChart);
    fs::create_directory_symlink(songs->songs_dir() / "Clean 1", songs->songs_dir() / "Link to clean 1");
    fs::create_directory_symlink(tmp.path() / "nowhere", songs->songs_dir() / "Dangling");
    write_file(songs->songs_dir() / "not a folder", std::string("x"));

    // Taken before the first real scan, while "No id" still lacks its id in the game folder.
    const Outcome truth = uncached();
    ASSERT_EQ(truth.result, "OK");
    EXPECT_EQ(scan(), truth);  // cold: writes the generated id back and records the clean folders
    // Taken again because the cold scan changed the library: the song.ini of "No id" now carries
    // the generated id.
    const Outcome steady = uncached();
    for (int run = 0; run < 2; ++run) EXPECT_EQ(scan(), steady) << "warm scan " << run;
    // Clean 1, its link, Clean 2, Ñandú, No id (now with its id) and both Same id folders.
    EXPECT_EQ(cache().size(), 7u);
}

// Whatever is wrong with the file, loading gives no entries and a reason. The scan then reads the
// folders, prints one line more and writes a good cache again.
TEST_F(SongCacheTest, ADamagedOrForeignCacheIsIgnoredAndRewritten)
{
    for (const char* dir : {"a", "b"}) clean_song(dir, std::string("id-") + dir, std::string("Name ") + dir);
    scan();
    const std::string good = read_file(cache_file(root));
    ASSERT_GT(good.size(), 32u);
    const Outcome truth = uncached();

    struct Case {
        const char* what;
        std::string bytes;
    };
    // One changed bit near the end, with the checksum left as it was, so the checksum has to catch
    // it.
    std::string flipped = good;
    flipped[good.size() - 3] ^= 1;
    // Each entry starts with its size, which counts those four bytes too, so the second entry
    // starts at 32 + `first_length`.
    std::uint32_t first_length = 0;
    std::memcpy(&first_length, good.data() + 32, sizeof first_length);
    // The two entries swapped: out of order.
    const std::string swapped =
        resealed(good.substr(0, 32) + good.substr(32 + first_length) + good.substr(32, first_length));
    // In the header the version is at offset 8 and the number of entries at 12; the first entry's
    // size is at 32. The cases made through `with` or `resealed` have a right checksum, so only
    // the check of the field in question can refuse them.
    const std::vector<Case> cases = {
        {"another version", with(good, 8, std::uint32_t(2))},
        {"a count past the file", with(good, 12, std::uint32_t(0xffffffff))},
        {"a count short of the file", with(good, 12, std::uint32_t(1))},
        {"an entry size past the file", with(good, 32, std::uint32_t(0xfffffff0))},
        {"an entry size below its fixed part", with(good, 32, std::uint32_t(8))},
        // The name's size, after the fixed fields and the sizes of the folder and the id.
        {"a text size past its entry", with(good, 32 + 148 + 8, std::uint32_t(0x7fffffff))},
        {"entries out of order", swapped},
        {"empty", ""},
        {"cut short", good.substr(0, good.size() / 2)},
        {"header only", good.substr(0, 32)},
        {"one byte changed", flipped},
        {"not a cache", std::string(4096, 'z')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        write_file(cache_file(root), c.bytes);
        std::string problem;
        // Loaded directly first, because the scan below replaces the file.
        EXPECT_EQ(SongCache::load(cache_file(root), &problem).size(), 0u);
        EXPECT_NE(problem, "");
        Outcome o = scan();
        // The one line more tells that the cache was not used.
        ASSERT_FALSE(o.console.empty());
        EXPECT_NE(o.console.front().find(SongCache::kFileName), std::string::npos);
        // With the notice removed, nothing else may differ from the scan without a cache.
        o.console.erase(o.console.begin());
        EXPECT_EQ(o, truth);
        // The files are unchanged and the clock stands still, so the rewritten cache equals the
        // first one byte for byte.
        EXPECT_EQ(read_file(cache_file(root)), good);
    }
}

TEST_F(SongCacheTest, ACacheThatIsNoFileIsIgnoredWithoutWaiting)
{
    clean_song("a", "id-a", "Name a");
    const Outcome truth = uncached();
    // Opening a pipe for reading would wait for a writer that never comes, so the loader has to
    // see that this is no regular file.
    ASSERT_EQ(::mkfifo(cache_file(root).c_str(), 0600), 0);
    Outcome o = scan();
    // Told when read, and again as the pipe is no file to replace; it stays as it was.
    const auto told = std::erase_if(
        o.console, [](const std::string& l) { return l.find(SongCache::kFileName) != std::string::npos; });
    // `std::erase_if` returns how many lines it removed, so this counts the notices and clears
    // them for the comparison below.
    EXPECT_EQ(told, 2u) << o;
    EXPECT_EQ(o, truth);
    struct stat st {};
    // `lstat` looks at the entry itself, to see that neither a regular file nor a link has taken
    // the place of the pipe.
    ASSERT_EQ(::lstat(cache_file(root).c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

// A rescan with nothing new must not write the cache at all. Writing the same bytes again would
// pass a comparison of content, so the identity of the file is compared.
TEST_F(SongCacheTest, AnUnchangedLibraryLeavesTheCacheFileAsItIs)
{
    for (const char* dir : {"a", "b"}) clean_song(dir, std::string("id-") + dir, std::string("Name ") + dir);
    scan();
    struct stat first {};
    ASSERT_EQ(::stat(cache_file(root).c_str(), &first), 0);
    scan();
    struct stat second {};
    ASSERT_EQ(::stat(cache_file(root).c_str(), &second), 0);
    // A file put in place of the old one would normally have another inode number.
    EXPECT_EQ(first.st_ino, second.st_ino);
    EXPECT_EQ(engine::identity_of(first), engine::identity_of(second));
    // A folder gone is dropped from the cache.
    fs::remove_all(songs->songs_dir() / "a");
    scan();
    EXPECT_EQ(cache().size(), 1u);
}

// A cache entry that names the folder's files as they are, with a listing no file holds: the scan
// shows it only when it trusts the entry, which it does only when the files are clearly older.
TEST_F(SongCacheTest, EntriesMadeTooCloseToTheirFilesLastChangeAreReadAgain)
{
    clean_song("a", "id-a", "Name a");
    const std::string folder = (songs->songs_dir() / "a").string();
    // The identity of a song is that of three entries in this order: the folder, song.ini and
    // notes.mid. They are taken from the real files, so the crafted entry matches them and its
    // time alone decides.
    FolderIdentity identity{*engine::entry_identity(folder), *engine::entry_identity(folder + "/song.ini"),
                            *engine::entry_identity(folder + "/notes.mid")};
    // The latest modification or change time among the three, the moment from which the age of an
    // entry is measured.
    std::int64_t newest = 0;
    for (const engine::FileIdentity& f : identity) newest = std::max({newest, f.modified_ns, f.changed_ns});

    struct Case {
        const char* what;
        // Nanoseconds from the newest file time to the making of the entry; negative when the
        // entry is older than the files.
        std::int64_t made_after_newest;
        bool trusted;
    };
    const std::vector<Case> cases = {
        {"long after", 10'000'000'000, true},
        {"just past the racy window", SongCache::kRacyNs + 1, true},
        {"within the racy window", SongCache::kRacyNs - 1, false},
        {"the same moment", 0, false},
        {"before the files changed", -5'000'000'000, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // An empty cache to build from, so the file holds the crafted entry and no other.
        SongCache none;
        SongCache::Builder builder(none);
        SongListing l;
        l.id = "id-a";
        l.dir = "a";
        // No file holds this name. Seeing it in the scan means the entry was used, and seeing
        // "Name a" means the files were read.
        l.name = "From the cache";
        l.artist = "Test Artist";
        l.levels = {1, 2, 3, 4};
        ASSERT_TRUE(builder.add(l, identity, newest + c.made_after_newest));
        const std::string crafted = builder.finish();
        write_file(cache_file(root), crafted);
        const Outcome o = scan();
        ASSERT_EQ(o.songs.size(), 1u);
        EXPECT_EQ(o.songs[0],
                  std::string("id-a|a|") + (c.trusted ? "From the cache" : "Name a") + "|Test Artist||1234");
        // A trusted entry is kept as it was; a doubtful one is made again from the files.
        const std::string now = read_file(cache_file(root));
        // Equal bytes mean that the scan did not rewrite the cache, so a trusted entry also keeps
        // its old time.
        EXPECT_EQ(now == crafted, c.trusted);
        if (!c.trusted) {
            EXPECT_EQ(cache().listing(0).name, "Name a");
        }
    }
}

// Scanning the packaged songs must not create a cache file in the player's folder.
TEST_F(SongCacheTest, BuiltInSongsAreNotCached)
{
    clean_song("a", "id-a", "Name a");
    engine::Resources res;
    ASSERT_TRUE(res.init(nullptr, ENCORE_SOURCE_DIR "/res")) << res.last_error();
    Vars vars;
    vars.user_path_root = root;
    vars.player = player;
    // Uses the same root as the custom scan below, so a cache written for "live" would turn up
    // where the next check looks.
    ASSERT_EQ(SongDB(vars, &res, &os).read_songs("live"), (std::variant<int, std::string>(std::string("OK"))));
    ASSERT_FALSE(vars.song_scans["live"].songs.empty());
    EXPECT_FALSE(fs::exists(cache_file(root)));
    scan();
    // Just the custom song "a"; the packaged songs scanned before have left no entry.
    EXPECT_EQ(cache().size(), 1u);
}

}  // namespace
