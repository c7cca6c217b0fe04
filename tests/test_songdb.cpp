/*
 * Runs the song scanner and the lookup of one song against real folders in a temporary directory,
 * and once against the packaged resources. The fixture gives its tests a new save, a clock that
 * moves when a test moves it and a console kept as a list of lines. A scan fills the registry
 * `Vars` with the scan table, the progress records and the scan report, and lookups then read
 * through that same registry. The save has to exist before a scan, which otherwise stops with an
 * error code. Generated ids hash the folder name with the clock's time, so the tests can work out
 * the expected id themselves.
 */
#include "engine/Console.hpp"
#include "engine/Error.hpp"
#include "engine/Ini.hpp"
#include "engine/Os.hpp"
#include "engine/Resources.hpp"
#include "engine/SecureFile.hpp"
#include "engine/audio/AudioStream.hpp"
#include "scripts/SaveData.hpp"
#include "scripts/SongDB.hpp"
#include "scripts/Vars.hpp"
#include "support/AudioFixtures.hpp"
#include "support/SongFolderBuilder.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using test_support::read_file;
using test_support::song_ini;
using test_support::SongFolderBuilder;
using test_support::TempDir;
using test_support::write_file;

using ScanResult = std::variant<int, std::string>;

namespace {

// Seconds since the epoch of a local wall-clock time today.
std::time_t local_clock(int hour, int minute, int second)
{
    std::tm tm{};
    // `tm_year` counts from 1900 and `tm_mon` from 0, so 124 and 4 mean May 2024. The day is
    // fixed, which makes the generated ids repeatable.
    tm.tm_year = 2024 - 1900;
    tm.tm_mon = 4;
    tm.tm_mday = 10;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_sec = second;
    // -1 lets `mktime` find out whether summer time applies. A fixed 0 could shift the hour by one
    // in zones that have it, and the hour is part of the hashed id text.
    tm.tm_isdst = -1;
    return std::mktime(&tm);
}

// Takes the keys in the order the table yields them, so comparing the result checks the order of
// the songs as well as which ones are there.
std::vector<std::string> keys_of(const OrderedJson& table)
{
    std::vector<std::string> out;
    for (auto it = table.begin(); it != table.end(); ++it) out.push_back(it.key());
    return out;
}

// State shared by the tests that scan: one registry, one clock and one console. What a scan leaves
// behind lives in `vars` and on disk, so several scans in one test build on each other.
struct SongDBTest : ::testing::Test {
    // Declared first, and so destroyed last, after the members that work with paths inside it.
    TempDir tmp{"songdb"};
    Vars vars;
    engine::Os os{"encore-tests", "encore"};
    // 14:07:05 gives the digits "5714" in a generated id: second 5, minute 7, hour 14, without
    // padding zeros.
    std::time_t clock_now = local_clock(14, 7, 5);
    std::vector<std::string> console;
    std::unique_ptr<SongFolderBuilder> songs;

    // The root path comes first because the save and the songs folder are both placed under it. A
    // failed ASSERT here keeps the test body from running, so no test starts without a save.
    void SetUp() override
    {
        vars.user_path_root = (tmp.path() / "Encore").string();
        // The lambda reads `clock_now` at the time of the call, so a test moves the clock by
        // assigning to that member.
        os.set_clock_override([this] { return clock_now; });
        engine::set_console_sink([this](std::string_view l) { console.emplace_back(l); });
        SaveData save(vars, nullptr);
        // A new root has no save yet. Getting this exact code shows that the test does not start
        // from leftovers.
        ASSERT_EQ(save.check_data(), engine::ERR_FILE_NOT_FOUND);
        ASSERT_EQ(save.make_savedata(), engine::OK);
        songs = std::make_unique<SongFolderBuilder>(fs::path(vars.user_path_root) / "songs");
        // Drops whatever was printed while the save was made, so the tests see the lines of their
        // own scans.
        console.clear();
    }
    // The sink captures `this`, so it must be taken away before the fixture is destroyed, or a
    // later line would go to a dead object.
    void TearDown() override { engine::set_console_sink({}); }

    // Makes a new `SongDB` for each scan, so anything a later scan or lookup knows must come from
    // the registry or the disk. Custom songs are read from the disk, hence the null resources.
    std::variant<int, std::string> scan(Vars& v) { return SongDB(v, nullptr, &os).read_songs("custom_songs"); }
    std::variant<int, std::string> scan() { return scan(vars); }
    // Holds a table once a scan has given OK. After a scan that gave EMPTY or an error the value
    // is the boolean `false`, which has no songs to look up.
    const OrderedJson& table() const { return vars.scanned_songs["custom_songs"]; }
    // Looks a song up through another new `SongDB`. A text result such as "NODIR" is recorded as a
    // test failure and an empty `SongData` returned, so the test goes on and reports its other
    // mismatches too.
    SongData data(const std::string& id)
    {
        auto result = SongDB(vars, nullptr, &os).get_song_data(id, "custom_songs");
        if (auto* s = std::get_if<std::string>(&result)) ADD_FAILURE() << "get_song_data gave " << *s;
        auto* d = std::get_if<SongData>(&result);
        return d ? *d : SongData{};
    }
    bool console_has(const std::string& line) const
    {
        return std::find(console.begin(), console.end(), line) != console.end();
    }
    // Matches a part of a line, for messages that carry paths or other text a test does not want
    // to spell out.
    bool console_mentions(const std::string& part) const
    {
        return std::any_of(console.begin(), console.end(),
                           [&](const std::string& l) { return l.find(part) != std::string::npos; });
    }
    // The registry of the next run of the game: it loads the save the last one wrote.
    Vars next_run()
    {
        // Only the root path is carried over. The progress records come from the save file and the
        // scan table starts anew, so a value that was in memory but never saved is absent here.
        Vars v;
        v.user_path_root = vars.user_path_root;
        // EXPECT and not ASSERT, because a failing ASSERT returns without a value and would not
        // compile in a function that returns `Vars`.
        EXPECT_EQ(SaveData(v, nullptr).load_savedata(), engine::OK);
        return v;
    }
};

const std::string kOK = "OK";
const std::string kEmpty = "EMPTY";

}  // namespace

// Pins how an id is made: the folder name without its blanks, then second, minute and hour as
// plain numbers, all hashed with MD5. The date takes no part.
TEST(SongDBId, FolderNameAndLocalSecondMinuteHourWithoutBlanks)
{
    struct Case {
        const char* folder;
        engine::LocalTime at;
        // The text before hashing. For "Canción" at 09:59:30 it is the name followed by 30, 59 and
        // 9, so "Canción30599"; midnight adds "000".
        const char* hashed_text;
    };
    const Case cases[] = {
        {"My Song", {2024, 5, 10, 14, 7, 5}, "MySong5714"},
        {"  Neon  Rush ", {2024, 1, 1, 0, 0, 0}, "NeonRush000"},
        {"Canción", {2024, 1, 1, 9, 59, 30}, "Canción30599"},
        {"song", {2024, 1, 1, 23, 10, 10}, "song101023"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder);
        // Both sides go through `md5_hex`, so this loop checks how the text is put together,
        // whatever the hash function does with it.
        EXPECT_EQ(SongDB::make_song_id(c.folder, c.at), SongDB::md5_hex(c.hashed_text));
    }
    // Known digests, so the hash itself is checked too.
    EXPECT_EQ(SongDB::make_song_id("My Song", {2024, 5, 10, 14, 7, 5}), "2b196f7787be0fbdc071e996257d5ba0");
    EXPECT_EQ(SongDB::md5_hex("NeonRush000"), "b33045b44aa9cecd896612616900757b");
}

// Follows one generated id through its life: made in the first scan, written to song.ini, found
// there by a later scan and by the next run. If it were made anew each time, the player's progress
// would be lost with the old id.
TEST_F(SongDBTest, GeneratedIdIsWrittenBackAndStaysAcrossScansAndRuns)
{
    // The empty first argument leaves the song without an id, which is what makes the scan
    // generate one.
    songs->song("My Song", song_ini("", "Mine"));
    const fs::path ini_path = songs->songs_dir() / "My Song" / "song.ini";
    // Mode 0640, so that a rewritten song.ini that fell back to other default permissions would be
    // noticed below.
    fs::permissions(ini_path, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    // The MD5 of "MySong5714", from the folder "My Song" and the fixture's clock at 14:07:05.
    const std::string id = "2b196f7787be0fbdc071e996257d5ba0";

    ASSERT_EQ(scan(), ScanResult(kOK));
    EXPECT_EQ(keys_of(table()), std::vector<std::string>{id});
    EXPECT_EQ(table()[id], (OrderedJson{{"name_dir", "My Song"}, {"name", "Mine"}}));
    // Printed when an id has no progress record yet; the scan then adds an empty one, which the
    // next line checks.
    EXPECT_TRUE(console_has(id + " no esta en dic (songdb)"));
    EXPECT_EQ(vars.player["custom_songs_db"][id], Vars::new_progress_record());

    engine::IniFile ini;
    ASSERT_EQ(ini.load((songs->songs_dir() / "My Song" / "song.ini").string()).error, engine::OK);
    EXPECT_EQ(ini.get_string("song", "id"), id);
    EXPECT_EQ(ini.get_string("song", "name"), "Mine");
    // The levels written by `song_ini` must outlive the rewriting, not just the section that
    // receives the id.
    EXPECT_EQ(ini.get_int("diff", "pro"), 4);
    EXPECT_EQ(fs::status(ini_path).permissions(),
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    // The new text passes through a temporary file beside song.ini; none may stay behind.
    EXPECT_FALSE(fs::exists(ini_path.string() + engine::kReplaceTempSuffix));

    // Later: the clock has moved, the id has not.
    clock_now = local_clock(20, 30, 40);
    // Set in memory only. Nothing but the scan below writes the save after this, so finding 777 in
    // the next run shows that the scan saved it.
    vars.player["custom_songs_db"][id]["score"][2] = 777;
    console.clear();
    // `false` marks the set as not scanned yet, the state in which a new run finds it.
    vars.scanned_songs["custom_songs"] = false;
    ASSERT_EQ(scan(), ScanResult(kOK));
    EXPECT_EQ(keys_of(table()), std::vector<std::string>{id});
    // The id already has a record in `vars.player`, so it is not announced as new a second time.
    EXPECT_FALSE(console_mentions("no esta en dic"));

    // The next run finds the same id and the record the save kept.
    Vars run2 = next_run();
    ASSERT_EQ(scan(run2), ScanResult(kOK));
    EXPECT_EQ(keys_of(run2.scanned_songs["custom_songs"]), std::vector<std::string>{id});
    EXPECT_EQ(run2.player["custom_songs_db"][id]["score"][2], 777);
}

// No save is made by hand here: the records reach the next run only if `read_songs` itself writes
// the save after adding them.
TEST_F(SongDBTest, TheScanWritesTheSaveWithTheNewRecords)
{
    songs->song("a", song_ini("song_a", "A"));
    songs->song("b", song_ini("song_b", "B"));
    ASSERT_EQ(scan(), ScanResult(kOK));
    Vars run2 = next_run();
    EXPECT_EQ(run2.player["custom_songs_db"]["song_a"], Vars::new_progress_record());
    EXPECT_EQ(run2.player["custom_songs_db"]["song_b"], Vars::new_progress_record());
    EXPECT_TRUE(console_has("song_a no esta en dic (songdb)"));
}

// A folder is a song when it holds song.ini, guitar.ogg and notes.mid under exactly these names.
// Folders short of one are passed over without making the scan fail.
TEST_F(SongDBTest, IncompleteFoldersAreLeftOutAndTheRestListedByName)
{
    songs->song("z complete", song_ini("z", "Z"));
    // The third argument replaces the files put beside song.ini, so this folder has no guitar.ogg.
    songs->song("no guitar", song_ini("ng", "NG"), {"notes.mid"});
    songs->song("no notes", song_ini("nn", "NN"), {"guitar.ogg"});
    songs->bare("no ini", {"guitar.ogg", "notes.mid"});
    // "Song.ini" does not stand in for "song.ini": the names are compared with their letter case.
    songs->bare("wrong case", {"Song.ini", "guitar.ogg", "notes.mid"});
    songs->bare("only others", {"preview.ogg", "cover.jpg"});
    songs->song("a complete", song_ini("a", "A"));
    // Required names that are folders still count as present; the ini then reads as nothing.
    songs->bare("odd", {"guitar.ogg", "notes.mid"});
    // Makes song.ini a folder. The name is present, so the song is listed, but there is nothing to
    // read, so it gets the name "Unknown" and a generated id.
    fs::create_directories(songs->songs_dir() / "odd" / "song.ini");
    write_file(songs->songs_dir() / "loose file.txt", std::string("not a folder"));

    ASSERT_EQ(scan(), ScanResult(kOK));
    ASSERT_EQ(table().size(), 3u);
    // The id of "odd" is a generated hash, so its entry is reached by its position, second between
    // "a complete" and "z complete".
    const std::vector<std::string> order = keys_of(table());
    EXPECT_EQ(order[0], "a");
    EXPECT_EQ(table()[order[1]]["name_dir"], "odd");
    EXPECT_EQ(table()[order[1]]["name"], "Unknown");
    EXPECT_EQ(order[2], "z");
}

// EMPTY is given both for no folders at all and for folders of which none is complete. The set
// stays `false`, so songs added later are found by the next call.
TEST_F(SongDBTest, EmptyLeavesTheSetUnscannedAndTheNextCallScansAgain)
{
    ASSERT_EQ(scan(), ScanResult(kEmpty));
    EXPECT_EQ(vars.scanned_songs["custom_songs"], false);

    // Has notes.mid but no guitar.ogg.
    songs->song("half", song_ini("h", "H"), {"notes.mid"});
    ASSERT_EQ(scan(), ScanResult(kEmpty));
    EXPECT_EQ(vars.scanned_songs["custom_songs"], false);
    // A folder that is left out gets no progress record, even though its song.ini names an id.
    EXPECT_FALSE(vars.player["custom_songs_db"].contains("h"));

    songs->song("whole", song_ini("w", "W"));
    ASSERT_EQ(scan(), ScanResult(kOK));
    EXPECT_EQ(keys_of(table()), std::vector<std::string>{"w"});
}

// The save is checked before the songs, so a failure there returns its error code and leaves both
// the scan table and the progress records as they were.
TEST_F(SongDBTest, AFailedSaveFolderCheckStopsTheScan)
{
    songs->song("song", song_ini("s", "S"));
    // Takes away the save made in `SetUp`; the songs folder itself is still in order.
    fs::remove(vars.savedata_path());
    EXPECT_EQ(scan(), ScanResult(engine::ERR_FILE_NOT_FOUND));
    EXPECT_EQ(vars.scanned_songs["custom_songs"], false);
    EXPECT_FALSE(vars.player["custom_songs_db"].contains("s"));
    // The save is still gone here, yet the answer is about the parameter: an unknown set name is
    // refused ahead of the save check.
    EXPECT_EQ(SongDB(vars, nullptr, &os).read_songs("karaoke"), ScanResult(engine::ERR_INVALID_PARAMETER));
}

// The table is keyed by id, so a second folder with the same id overwrites the value while the key
// keeps its first place. "dup" therefore stays ahead of "other" but shows "c second".
TEST_F(SongDBTest, TwoFoldersWithOneIdGiveOneEntryShowingTheLaterFolder)
{
    songs->song("a first", song_ini("dup", "First"));
    songs->song("b other", song_ini("other", "Other"));
    songs->song("c second", song_ini("dup", "Second"));

    ASSERT_EQ(scan(), ScanResult(kOK));
    EXPECT_EQ(keys_of(table()), (std::vector<std::string>{"dup", "other"}));
    EXPECT_EQ(table()["dup"], (OrderedJson{{"name_dir", "c second"}, {"name", "Second"}}));
    // The first folder adds the progress record, so the second one finds it and prints nothing.
    EXPECT_EQ(std::count_if(console.begin(), console.end(),
                            [](const std::string& l) { return l == "dup no esta en dic (songdb)"; }),
              1);
}

// Enough folders that the scan spreads them over several threads: what it lists, prints, writes
// back and creates still follows the folders' order, as one thread would give it.
TEST_F(SongDBTest, ManyFoldersAreScannedInListingOrderOnEveryCount)
{
    // The same moment as the fixture's clock, so the ids worked out here equal those the scan
    // generates.
    const engine::LocalTime at{2024, 5, 10, 14, 7, 5};
    // Gives one song a record with a score beforehand. The scan must neither announce it as new
    // nor replace its record with an empty one.
    vars.player["custom_songs_db"]["s0004"] = Vars::new_progress_record();
    vars.player["custom_songs_db"]["s0004"]["score"][1] = 55;
    std::vector<std::string> want_ids, want_new;
    for (int i = 0; i < 500; ++i) {
        char dir[16];
        std::snprintf(dir, sizeof dir, "f%04d", i);
        // True for 7, 57, 107 and so on up to 457, ten folders in all.
        if (i % 50 == 7) {
            songs->bare(dir, {"guitar.ogg"});  // left out: no song.ini, no notes.mid
            continue;
        }
        // Every third folder has no id yet; 499 shares the id of 11, and its entry replaces 11's.
        const std::string id = i % 3 == 0 ? "" : i == 499 ? "s0011" : "s" + std::string(dir + 1);
        // The rest of the folder name after its "f" gives the id, so "f0004" becomes "s0004".
        songs->song(dir, song_ini(id, "Name " + std::to_string(i)));
        const std::string got = id.empty() ? SongDB::make_song_id(dir, at) : id;
        // Folder 499 adds no key and no console line: its id "s0011" already has both from folder
        // 11. That leaves 500 - 10 - 1 = 489 expected ids.
        if (i == 499) continue;
        want_ids.push_back(got);
        if (got != "s0004") want_new.push_back(got + " no esta en dic (songdb)");
    }

    ASSERT_EQ(scan(), ScanResult(kOK));
    EXPECT_EQ(keys_of(table()), want_ids);
    EXPECT_EQ(table()["s0011"], (OrderedJson{{"name_dir", "f0499"}, {"name", "Name 499"}}));
    std::vector<std::string> printed_new;
    for (const std::string& line : console)
        if (line.find(" no esta en dic") != std::string::npos) printed_new.push_back(line);
    // Compares the order of the lines too, so lines printed as the threads happen to finish would
    // fail here.
    EXPECT_EQ(printed_new, want_new);
    EXPECT_EQ(vars.player["custom_songs_db"]["s0004"]["score"][1], 55);
    // One record for each listed id, 489 with the one added beforehand, and none for the folders
    // left out.
    EXPECT_EQ(vars.player["custom_songs_db"].size(), want_ids.size());

    std::vector<std::string> listed;
    // The report lists a shared id once as well, at the place of its first folder, like the table.
    for (const SongListing& l : vars.song_scans.at("custom_songs").songs) listed.push_back(l.id);
    EXPECT_EQ(listed, want_ids);
    // Other reasons are filtered out, because the report also covers songs that are listed, such
    // as those whose chart cannot be read.
    std::vector<std::string> missing;
    for (const SkippedFolder& f : vars.song_scans.at("custom_songs").skipped)
        if (f.reason == "SKIPPED_MISSING") missing.push_back(f.dir);
    EXPECT_EQ(missing,
              (std::vector<std::string>{"f0007", "f0057", "f0107", "f0157", "f0207", "f0257", "f0307", "f0357", "f0407",
                                        "f0457"}));

    // Multiples of three, so folders without an id, taken from the start, the middle and the end
    // of the list. Each must have received its own id and kept its own name.
    for (int i : {0, 3, 249, 498}) {
        char dir[16];
        std::snprintf(dir, sizeof dir, "f%04d", i);
        engine::IniFile ini;
        ASSERT_EQ(ini.load((songs->songs_dir() / dir / "song.ini").string()).error, engine::OK);
        EXPECT_EQ(ini.get_string("song", "id"), SongDB::make_song_id(dir, at)) << dir;
        EXPECT_EQ(ini.get_string("song", "name"), "Name " + std::to_string(i)) << dir;
    }
}

// A folder's listing comes in several reads when it holds many files; the required ones may be in any of them.
TEST_F(SongDBTest, FoldersOfManyFilesAreJudgedByTheirWholeListing)
{
    // Maps each folder to the required files it is to lack.
    const std::map<std::string, std::vector<std::string>> cases = {
        {"complete", {}},
        {"no chart", {"notes.mid"}},
        {"only stems", {"song.ini", "guitar.ogg", "notes.mid"}},
    };
    for (const auto& [dir, missing] : cases) {
        // Makes the folder alone; the files follow one by one.
        songs->bare(dir, {});
        for (const char* name : SongDB::kRequiredFiles)
            if (std::find(missing.begin(), missing.end(), name) == missing.end())
                songs->file(dir, name, std::string(name) == "song.ini" ? song_ini(dir, dir) : "placeholder");
        // 1500 names of up to 60 bytes come to some 90 KB for a folder, too much for a listing to
        // arrive in one small buffer.
        for (int i = 0; i < 1500; ++i)
            songs->file(dir, "multitrack export, stem number " + std::to_string(i) + " of the whole session.ogg", "");
    }
    ASSERT_EQ(scan(), ScanResult(kOK));
    EXPECT_EQ(keys_of(table()), std::vector<std::string>{"complete"});
    // Keyed by folder, so the check does not depend on the order of the report.
    std::map<std::string, std::vector<std::string>> reported;
    for (const SkippedFolder& f : vars.song_scans.at("custom_songs").skipped)
        if (f.reason == "SKIPPED_MISSING") reported[f.dir] = f.values;
    // The missing names arrive as one value joined by ", ", not as one value for each name. "only
    // stems" therefore has a single string with three names in it.
    EXPECT_EQ(reported,
              (std::map<std::string, std::vector<std::string>>{{"no chart", {"notes.mid"}},
                                                               {"only stems", {"song.ini, guitar.ogg, notes.mid"}}}));
}

// Byte order puts capitals before small letters and both before accented letters, whose UTF-8 form
// starts with 0xC3. "Á" is C3 81 and "Ñ" is C3 91, so "Ángel caído" precedes "Ñu".
TEST_F(SongDBTest, NamesWithBlanksAndAccentsAreListedInByteOrder)
{
    for (const char* dir : {"Zeta", "Ángel caído", "alpha", "Beta song", "Ñu"})
        songs->song(dir, song_ini(std::string("id ") + dir, dir));
    ASSERT_EQ(scan(), ScanResult(kOK));
    std::vector<std::string> dirs;
    for (const auto& entry : table()) dirs.push_back(entry["name_dir"]);
    EXPECT_EQ(dirs, (std::vector<std::string>{"Beta song", "Zeta", "alpha", "Ángel caído", "Ñu"}));
    // An id with blanks and accents works as a key just as it stands in song.ini.
    EXPECT_EQ(data("id Ángel caído").name, "Ángel caído");
}

// Puts entries into the songs folder that could trap a scan: links that never resolve, a link back
// to the folder itself and a pipe. The scan has to finish and still list the songs that can be
// reached.
TEST_F(SongDBTest, LinksLoopsPipesAndUnreadableEntriesAreSurvived)
{
    const fs::path dir = songs->songs_dir();
    songs->song("real", song_ini("real", "Real"));
    TempDir elsewhere("songdb-linked");
    SongFolderBuilder outside(elsewhere.path());
    outside.song("linked", song_ini("linked", "Linked"));
    // A link to a real song folder elsewhere counts as a song folder, listed under the name of the
    // link.
    fs::create_directory_symlink(elsewhere.path() / "linked", dir / "via link");
    // Points at itself, so resolving it fails with too many levels of links; "loop a" and "loop b"
    // do the same by way of each other.
    fs::create_directory_symlink(dir / "self loop", dir / "self loop");
    fs::create_directory_symlink(dir / "loop b", dir / "loop a");
    fs::create_directory_symlink(dir / "loop a", dir / "loop b");
    fs::create_directory_symlink(dir, dir / "up");  // the songs folder inside itself
    fs::create_directory_symlink(dir / "gone", dir / "dangling");
    // A pipe where song.ini should be must not block the scan.
    songs->bare("pipe", {"guitar.ogg", "notes.mid"});
    // Opening a pipe for reading normally waits for a writer, and none ever comes here.
    ASSERT_EQ(::mkfifo((dir / "pipe" / "song.ini").c_str(), 0644), 0);

    ASSERT_EQ(scan(), ScanResult(kOK));
    std::vector<std::string> dirs;
    for (const auto& entry : table()) dirs.push_back(entry["name_dir"]);
    EXPECT_TRUE(std::find(dirs.begin(), dirs.end(), "real") != dirs.end());
    EXPECT_TRUE(std::find(dirs.begin(), dirs.end(), "via link") != dirs.end());
    EXPECT_TRUE(std::find(dirs.begin(), dirs.end(), "pipe") != dirs.end());
    for (const char* left_out : {"self loop", "loop a", "loop b", "dangling", "up"})
        EXPECT_TRUE(std::find(dirs.begin(), dirs.end(), left_out) == dirs.end()) << left_out;
    // The song in "pipe" has no id to read and gets a generated one, but the pipe must not be
    // replaced by a regular file to hold it.
    EXPECT_TRUE(fs::is_fifo(dir / "pipe" / "song.ini"));
    EXPECT_EQ(data("linked").name, "Linked");

    SongDB db(vars, nullptr, &os);
    // A path that does not exist and a path that is no folder both give an empty list, not an
    // exception.
    EXPECT_TRUE(db.get_dirs((dir / "missing").string()).empty());
    EXPECT_TRUE(db.get_files((dir / "real" / "song.ini").string()).empty());
}

// An id is written through a link only when the file it leads to lies in the songs folder. Songs
// whose file lies outside are still listed, under an id that stays in memory.
TEST_F(SongDBTest, ALinkedSongIniGetsItsIdOnlyWhereTheLinkStaysInTheSongsFolder)
{
    TempDir elsewhere("songdb-ini");
    // A song.ini linked to a file outside, and a whole song folder linked to one outside.
    const fs::path shared = elsewhere.path() / "shared.ini";
    // No id, so the scan has a reason to write to this file; it must hold back because of where
    // the file is.
    write_file(shared, song_ini("", "Shared"));
    songs->bare("linked out", {"guitar.ogg", "notes.mid"});
    const fs::path link_out = songs->songs_dir() / "linked out" / "song.ini";
    fs::create_symlink(shared, link_out);
    SongFolderBuilder(elsewhere.path()).song("pack", song_ini("", "Packed"));
    // Here song.ini itself is a regular file and the folder above it is the link, so looking at
    // the last part of the path alone would not show that it lies outside.
    fs::create_directory_symlink(elsewhere.path() / "pack", songs->songs_dir() / "folder out");
    // A song.ini linked to a file in another folder of the songs folder.
    write_file(songs->songs_dir() / "common" / "inside.ini", song_ini("", "Inside"));
    songs->bare("linked in", {"guitar.ogg", "notes.mid"});
    const fs::path link_in = songs->songs_dir() / "linked in" / "song.ini";
    // A relative link target is resolved from the folder that holds the link, "linked in", so ".."
    // is the songs folder.
    fs::create_symlink("../common/inside.ini", link_in);
    const std::string shared_before = read_file(shared);
    const std::string pack_before = read_file(elsewhere.path() / "pack" / "song.ini");

    ASSERT_EQ(scan(), ScanResult(kOK));
    // Nothing outside the songs folder is written; the songs are listed and load all the same.
    EXPECT_EQ(read_file(shared), shared_before);
    EXPECT_EQ(read_file(elsewhere.path() / "pack" / "song.ini"), pack_before);
    EXPECT_TRUE(fs::is_symlink(link_out));
    EXPECT_EQ(fs::read_symlink(link_out), shared);
    // The line names both the link and the resolved target, so a player can tell which file was
    // left as it was.
    EXPECT_TRUE(console_has(link_out.string() +
                            ": no se escribe el id porque el archivo apunta fuera de la carpeta de "
                            "canciones (" +
                            fs::canonical(shared).string() + ")"));
    EXPECT_TRUE(console_mentions((songs->songs_dir() / "folder out" / "song.ini").string() +
                                 ": no se escribe el id porque el archivo apunta fuera"));
    // The id was not stored, but the clock stands still, so the same id can be worked out again to
    // find the song.
    EXPECT_EQ(data(SongDB::make_song_id("linked out", os.local_time())).name, "Shared");
    EXPECT_EQ(data(SongDB::make_song_id("folder out", os.local_time())).name, "Packed");
    // The two entries are shared.ini and the folder "pack"; a third would be a temporary file left
    // beside the target.
    EXPECT_EQ(std::distance(fs::directory_iterator(elsewhere.path()), fs::directory_iterator()), 2)
        << "no temporary file outside";

    // Inside the songs folder the id goes where the link points, and the link stays.
    EXPECT_TRUE(fs::is_symlink(link_in));
    engine::IniFile ini;
    ASSERT_EQ(ini.load((songs->songs_dir() / "common" / "inside.ini").string()).error, engine::OK);
    // The generated id uses the folder holding the link, "linked in", and not "common", where the
    // file lies.
    EXPECT_EQ(ini.get_string("song", "id"), SongDB::make_song_id("linked in", os.local_time()));
    EXPECT_FALSE(fs::exists(link_in.string() + engine::kReplaceTempSuffix));
    // "common" holds no song.ini, guitar.ogg or notes.mid, so it is not a fourth song.
    EXPECT_EQ(keys_of(table()).size(), 3u);
}

// Writing the id back must leave every other byte alone: the byte order mark, the comments, the
// spacing, the quotes and the CRLF line ends.
TEST_F(SongDBTest, AnIdWrittenBackIsOneLineMoreInThePlayersFile)
{
    const std::string by_hand = "\xEF\xBB\xBF; my own chart, v2\r\n[Song]\r\n  name   = \"Hand Made\"  ; the title\r\n"
                                "artist='Me'\r\n\r\n# levels below\r\n[diff]\r\nhard = 7\r\n";
    songs->song("by hand", by_hand);
    ASSERT_EQ(scan(), ScanResult(kOK));
    const std::string id = SongDB::make_song_id("by hand", os.local_time());
    // The new line belongs right after the last key of [Song] and before the blank line. Put at
    // the end of the file it would land in [diff].
    const std::size_t after_artist = by_hand.find("artist='Me'\r\n") + std::string("artist='Me'\r\n").size();
    std::string expected = by_hand;
    expected.insert(after_artist, "id=\"" + id + "\"\r\n");
    // Compares the whole text byte by byte, so a changed line end or a tidied blank would fail.
    EXPECT_EQ(read_file(songs->songs_dir() / "by hand" / "song.ini"), expected);
    EXPECT_EQ(data(id).name, "Hand Made");
    EXPECT_EQ(data(id).diff_hard, 7);
}

// `get_dirs` gives folders only, while `get_files` gives every entry, folders such as "extras"
// included. Both return bare names, sorted whatever the order of creation.
TEST_F(SongDBTest, GetDirsAndGetFilesListSortedEntries)
{
    songs->song("b", song_ini("b", "B"), {"notes.mid", "guitar.ogg", "cover.jpg"});
    fs::create_directories(songs->songs_dir() / "b" / "extras");
    songs->song("a", song_ini("a", "A"));
    SongDB db(vars, nullptr, &os);
    EXPECT_EQ(db.get_dirs(songs->songs_dir().string()), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(db.get_files((songs->songs_dir() / "b").string()),
              (std::vector<std::string>{"cover.jpg", "extras", "guitar.ogg", "notes.mid", "song.ini"}));
    EXPECT_EQ(db.get_dirs((songs->songs_dir() / "b").string()), std::vector<std::string>{"extras"});
}

// A list long enough to be sorted in parts still comes out whole in byte order.
TEST_F(SongDBTest, ALongListOfFoldersIsInByteOrder)
{
    // Pieces with blanks, signs, both letter cases and accents, so that an order by locale or by
    // letter case would differ from the byte order.
    const char* pieces[] = {"Ñandú", "a", "B", " ", "zz", "É", "0", "~", "Song", "-"};
    std::vector<std::string> want;
    std::uint32_t seed = 12345;
    for (int i = 0; i < 17000; ++i) {
        std::string name;
        for (int k = 0; k < 3; ++k) {
            // Unsigned arithmetic wraps at 32 bits, and the seed is fixed, so each run makes the
            // same names. The upper bits are used because the low bits of such a generator repeat
            // after few steps.
            seed = seed * 1664525u + 1013904223u;
            name += pieces[(seed >> 16) % std::size(pieces)];
        }
        // The number makes each name different, so `want` has no duplicates and as many entries as
        // there are folders.
        name += std::to_string(i);
        want.push_back(name);
        fs::create_directory(songs->songs_dir() / name);
    }
    // `std::string` compares its characters as unsigned bytes, so accented letters come after "~"
    // here too.
    std::sort(want.begin(), want.end());
    EXPECT_EQ(SongDB(vars, nullptr, &os).get_dirs(songs->songs_dir().string()), want);
}

TEST_F(SongDBTest, SongIniAsPlayersWriteIt)
{
    struct Case {
        const char* dir;
        std::string text;
        const char* name;
        const char* artist;
        int hard;
    };
    // The loop below expects the ids q1, q2 and so on in the order of this list. In "duplicates"
    // the last value wins and a repeated section goes on with the first, so the name is "New", the
    // artist "Later" and hard 11.
    const Case cases[] = {
        {"bom crlf",
         "\xEF\xBB\xBF[song]\r\nid = \"q1\"\r\nname = \"Bom\"\r\nartist = \"Crlf\"\r\n[diff]\r\nhard = 6\r\n", "Bom",
         "Crlf", 6},
        {"spaces", "[song]\n  id=q2\nname   =   \"Spaced Out\"  \n\tartist\t=\tTabbed\n[diff]\nhard=7\n", "Spaced Out",
         "Tabbed", 7},
        {"letter case", "[DIFF]\nHARD = 8\n[Song]\nNAME = \"Loud\"\nArtist = \"Caps\"\nId = \"q3\"\n", "Loud", "Caps",
         8},
        {"comments",
         "; made by hand\n# another comment\n[song]\nid = \"q4\" ; trailing\nname = \"Commented\" # trailing\n"
         "artist = Bare Words ; note\n[diff]\nhard = 9 # nine\n",
         "Commented", "Bare Words", 9},
        {"unquoted", "[song]\nid = q5\nname = Plain Name\nartist = 'Single'\n[diff]\nhard = \"10\"\n", "Plain Name",
         "Single", 10},
        {"duplicates",
         "[song]\nid = \"q6\"\nname = \"Old\"\nname = \"New\"\n[diff]\nhard = 1\n[song]\nartist = \"Later\"\n"
         "[diff]\nhard = 11\n",
         "New", "Later", 11},
        {"no diff", "[song]\nid = \"q7\"\n", "Unknown", "Unknown", 0},
    };
    for (const Case& c : cases) songs->song(c.dir, c.text);
    ASSERT_EQ(scan(), ScanResult(kOK));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dir);
        // The distance from the start of the array gives the id: the first case is q1, the third
        // q3. A case added in the middle needs the ids after it renumbered.
        const std::string id = "q" + std::to_string(&c - cases + 1);
        ASSERT_TRUE(table().contains(id));
        SongData d = data(id);
        EXPECT_EQ(d.name, c.name);
        EXPECT_EQ(d.artist, c.artist);
        EXPECT_EQ(d.diff_hard, c.hard);
        // None of the cases sets `pro`, and a level that is not given reads as 0.
        EXPECT_EQ(d.diff_pro, 0);
        // A file that carries its id is never rewritten.
        EXPECT_EQ(read_file(songs->songs_dir() / c.dir / "song.ini"), c.text);
    }
}

// When a song.ini has parts that could not be read, the song is listed with a generated id that is
// not written back, since replacing the file could lose what the player had in it.
TEST_F(SongDBTest, AFileReadOnlyInPartIsNeverReplaced)
{
    // The blank after `\xFF` ends the escape. Without it the "b" of "binary" would be taken as one
    // more hex digit.
    const std::string damaged = "[song]\nname = \"Half\"\n\x01\x02\xFF binary junk\nartist = \"Still Read\"\n";
    songs->song("damaged", damaged);
    // The quote opened on the name line is never closed.
    const std::string unclosed = "[song]\nname = \"Unclosed\n[diff]\nhard = 3\n";
    songs->song("unclosed", unclosed);
    // The counterpart without an id: a comment alone is no damage, so this file does receive its
    // id.
    songs->song("clean", "; keep me?\n[song]\nname = \"Clean\"\n");

    ASSERT_EQ(scan(), ScanResult(kOK));
    ASSERT_EQ(table().size(), 3u);
    EXPECT_EQ(read_file(songs->songs_dir() / "damaged" / "song.ini"), damaged);
    EXPECT_EQ(read_file(songs->songs_dir() / "unclosed" / "song.ini"), unclosed);
    EXPECT_TRUE(console_mentions("no se escribe el id"));

    // The part that was read still describes the song.
    for (const auto& [id, entry] : table().items())
        if (entry["name_dir"] == "damaged") {
            EXPECT_EQ(data(id).artist, "Still Read");
        }

    engine::IniFile clean;
    ASSERT_EQ(clean.load((songs->songs_dir() / "clean" / "song.ini").string()).error, engine::OK);
    EXPECT_EQ(clean.get_string("song", "id"), SongDB::make_song_id("clean", os.local_time()));
    EXPECT_EQ(clean.get_string("song", "name"), "Clean");
}

// Sets a file that is large but allowed beside one a single byte past `SongDB::kMaxSongIniBytes`.
TEST_F(SongDBTest, HugeSongIniIsReadOrSkippedWithALine)
{
    // 10 MB of comments around a real description: read.
    std::string big = "[song]\nid = \"big\"\nname = \"Big\"\n";
    // Each line is 2 + 98 + 1 = 101 bytes, and the loop below adds them until the text reaches 10
    // MB.
    const std::string filler = "; " + std::string(98, 'x') + "\n";
    while (big.size() < 10u * 1024u * 1024u) big += filler;
    // Stands behind the filler, so reading hard as 5 shows that the file was read to its end.
    big += "[diff]\nhard = 5\n";
    songs->song("big", big);
    // Past the limit: not read, listed with the defaults, left as it is.
    std::string huge(SongDB::kMaxSongIniBytes + 1, ';');
    songs->song("huge", huge);

    ASSERT_EQ(scan(), ScanResult(kOK));
    ASSERT_TRUE(table().contains("big"));
    EXPECT_EQ(data("big").diff_hard, 5);
    EXPECT_TRUE(console_mentions("over the limit"));
    bool found = false;
    // The id of "huge" was generated, so its entry is searched by folder name. `found` keeps the
    // test from passing when there is no such entry.
    for (const auto& [id, entry] : table().items())
        if (entry["name_dir"] == "huge") {
            found = true;
            EXPECT_EQ(entry["name"], "Unknown");
        }
    EXPECT_TRUE(found);
    // The size shows that no id was added to a file that was not read.
    EXPECT_EQ(fs::file_size(songs->songs_dir() / "huge" / "song.ini"), huge.size());
}

// Checks each field of a song's description twice: for a folder that sets all of them and for one
// with nothing but an id.
TEST_F(SongDBTest, DescriptionOfACustomSong)
{
    const auto ogg = audio_fixtures::encode_ogg_vorbis(audio_fixtures::sine_float(22050, 22050, 2), 22050, 2);
    // guitar.ogg is missing from the list because real audio is written right after. It has to be
    // there before the scan, which would otherwise leave the folder out.
    songs->song("full",
                "[song]\nid = \"full\"\nname = \"Full\"\nartist = \"Band\"\nalbum = \"LP\"\nbeatmaker = \"Me\"\n"
                "lock_id = \"1_3\"\n[diff]\neasy = 1\nmedium = 3\nhard = 5\npro = 12\n",
                {"notes.mid", "cover.jpg", "video.ogv"});
    songs->file("full", "guitar.ogg", ogg);
    songs->song("bare", "[song]\nid = \"bare\"\n", {"notes.mid"});
    songs->file("bare", "guitar.ogg", ogg);
    ASSERT_EQ(scan(), ScanResult(kOK));

    const fs::path full = songs->songs_dir() / "full";
    SongData d = data("full");
    EXPECT_EQ(d.id, "full");
    EXPECT_EQ(d.namedir, "full");
    EXPECT_EQ(d.name, "Full");
    EXPECT_EQ(d.artist, "Band");
    EXPECT_EQ(d.album, "LP");
    EXPECT_EQ(d.beatmaker, "Me");
    EXPECT_EQ(d.lock_id, "1_3");
    EXPECT_EQ((std::vector<int>{d.diff_easy, d.diff_medium, d.diff_hard, d.diff_pro}), (std::vector<int>{1, 3, 5, 12}));
    EXPECT_EQ(d.midi, (full / "notes.mid").string());
    EXPECT_EQ(d.video, (full / "video.ogv").string());
    ASSERT_TRUE(d.song_audio);
    EXPECT_FALSE(d.song_audio->loop());
    EXPECT_EQ(d.song_audio->channels(), 2);
    // Without preview.ogg the song audio previews, looping.
    ASSERT_TRUE(d.preview);
    EXPECT_TRUE(d.preview->loop());
    // The preview carries the same encoded bytes as the song, but is a stream of its own that
    // loops while the song does not.
    EXPECT_EQ(d.preview->encoded_bytes(), ogg);
    EXPECT_TRUE(d.has_cover);
    EXPECT_FALSE(d.cover);  // no renderer in this test

    // The defaults differ by field: "Unknown" for name and artist, empty for album and beatmaker,
    // "no_id" for the lock and 0 for the levels.
    SongData b = data("bare");
    EXPECT_EQ(b.name, "Unknown");
    EXPECT_EQ(b.artist, "Unknown");
    EXPECT_EQ(b.album, "");
    EXPECT_EQ(b.beatmaker, "");
    EXPECT_EQ(b.lock_id, "no_id");
    EXPECT_EQ(b.diff_pro, 0);
    EXPECT_FALSE(b.video);
    EXPECT_FALSE(b.has_cover);

    // A preview of its own is used when there is one.
    const auto short_ogg = audio_fixtures::encode_ogg_vorbis(audio_fixtures::sine_float(4410, 22050, 1), 22050, 1);
    // Added after the scan and found without a new one, so the lookup checks the folder's files
    // when it is asked for a song.
    songs->file("bare", "preview.ogg", short_ogg);
    EXPECT_EQ(data("bare").preview->encoded_bytes(), short_ogg);

    // video.ogv is still in the folder, but under this system name the description carries no
    // video.
    os.set_name_override("android");
    EXPECT_FALSE(data("full").video);
}

// The third argument is a hint for where the id stands in the table. The id decides: a wrong place
// or one past the end still finds the song.
TEST_F(SongDBTest, APlaceInTheScanTableOnlySparesTheLookup)
{
    songs->song("a", song_ini("first", "First"));
    songs->song("b", song_ini("second", "Second"));
    ASSERT_EQ(scan(), ScanResult(kOK));
    SongDB db(vars, nullptr, &os);
    struct Case {
        const char* id;
        // "second" stands at 1, so 0 points at another song and 7 past the table of two. "gone"
        // with place 1 must not return the song that happens to be there.
        std::size_t place;
        const char* dir;  // null: NODIR
    };
    const Case cases[] = {
        {"second", 1, "b"}, {"second", 0, "b"}, {"second", 7, "b"}, {"first", 0, "a"}, {"gone", 1, nullptr},
    };
    for (const Case& c : cases) {
        auto result = db.get_song_data(c.id, "custom_songs", c.place);
        if (!c.dir) {
            EXPECT_EQ(std::get<std::string>(result), "NODIR") << c.id << " at " << c.place;
            continue;
        }
        ASSERT_TRUE(std::holds_alternative<SongData>(result)) << c.id << " at " << c.place;
        EXPECT_EQ(std::get<SongData>(result).namedir, c.dir) << c.id << " at " << c.place;
        EXPECT_EQ(std::get<SongData>(result).id, c.id) << c.id << " at " << c.place;
    }
}

// NODIR covers three cases: a folder removed after the scan, an id that the scan never saw and a
// set that has not been scanned.
TEST_F(SongDBTest, VanishedOrUnknownSongsAreNodir)
{
    songs->song("going", song_ini("going", "Going"));
    ASSERT_EQ(scan(), ScanResult(kOK));
    // The table still has the entry, so the lookup has to notice by itself that the folder is
    // gone.
    fs::remove_all(songs->songs_dir() / "going");
    SongDB db(vars, nullptr, &os);
    EXPECT_EQ(std::get<std::string>(db.get_song_data("going", "custom_songs")), "NODIR");
    EXPECT_EQ(std::get<std::string>(db.get_song_data("never scanned", "custom_songs")), "NODIR");
    EXPECT_EQ(std::get<std::string>(db.get_song_data("going", "live")), "NODIR");
    // The progress record outlives the folder.
    EXPECT_TRUE(vars.player["custom_songs_db"].contains("going"));
}

// The same calls as for custom songs, but with "live" as the set and files read from the resources
// instead of the player's folder.
TEST_F(SongDBTest, BuiltInSongsComeFromThePackagedResources)
{
    engine::Resources res;
    ASSERT_TRUE(res.init(nullptr, ENCORE_SOURCE_DIR "/res")) << res.last_error();
    // Calls that name no set use the current mode, so `read_songs()` and `get_song_data(id)` below
    // both mean "live".
    vars.current_mode = "live";
    SongDB db(vars, &res, &os);
    ASSERT_EQ(db.read_songs(), ScanResult(kOK));

    const auto& live = vars.scanned_songs["live"];
    std::vector<std::string> dirs;
    for (const auto& entry : live) dirs.push_back(entry["name_dir"]);
    // The table follows the listing of the resources one to one, so an incomplete folder among the
    // packaged songs would fail here.
    EXPECT_EQ(dirs, res.list("live_songs"));
    ASSERT_FALSE(dirs.empty());
    for (const auto& [id, entry] : live.items()) {
        SCOPED_TRACE(id);
        // Progress is kept for each set apart, under the name of the set followed by "_db".
        EXPECT_TRUE(vars.player["live_db"].contains(id));
        engine::IniFile ini;
        ASSERT_EQ(ini.parse(*res.read_text("live_songs/" + entry["name_dir"].get<std::string>() + "/song.ini")).error,
                  engine::OK);
        // Every packaged song has to carry its id in song.ini, since no id can be written back
        // into the resources.
        EXPECT_EQ(ini.get_string("song", "id"), id);

        auto result = db.get_song_data(id);
        ASSERT_TRUE(std::holds_alternative<SongData>(result));
        const SongData& d = std::get<SongData>(result);
        EXPECT_EQ(d.name, entry["name"]);
        EXPECT_EQ(d.midi, "res://live_songs/" + d.namedir + "/notes.mid");
        EXPECT_TRUE(res.exists(d.midi));
        ASSERT_TRUE(d.song_audio);
        EXPECT_FALSE(d.song_audio->loop());
        ASSERT_TRUE(d.preview);
        EXPECT_TRUE(d.preview->loop());
        EXPECT_EQ(d.has_cover, res.exists("live_songs/" + d.namedir + "/cover.jpg"));
        EXPECT_GT(d.diff_hard, 0);
    }
    // Built-in songs never write into the resources.
    EXPECT_FALSE(console_mentions("no se escribe"));
}
