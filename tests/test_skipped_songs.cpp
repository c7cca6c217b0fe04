// The scan's account of the custom song folders it left out or read only in part: the reason per
// folder in the registry, and skipped_songs.txt in the game folder, written again at every scan.
#include "engine/Error.hpp"
#include "engine/Translation.hpp"
#include "scripts/SaveData.hpp"
#include "scripts/SongDB.hpp"
#include "scripts/Vars.hpp"
#include "support/MidiBuilder.hpp"
#include "support/SongFolderBuilder.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <string>

namespace fs = std::filesystem;
using test_support::read_file;
using test_support::song_ini;
using test_support::TempDir;
using test_support::write_file;

namespace {

MidiBytes good_chart()
{
    MidiTrackBuilder t;
    t.note_on(0, 50).note_off(120, 50).end_of_track();
    return MidiBuilder().header(1, 1, 480).track(t).bytes();
}

struct SkippedSongsTest : ::testing::Test {
    TempDir tmp{"skipped"};
    Vars vars;
    fs::path songs;

    void SetUp() override
    {
        vars.user_path_root = (tmp.path() / "Encore").string();
        SaveData save(vars, nullptr);
        save.check_data();
        ASSERT_EQ(save.make_savedata("Tester"), engine::OK);
        songs = tmp.path() / "Encore" / "songs";
        fs::create_directories(songs);
    }
    void folder(const std::string& dir, const std::string& ini, bool chart = true, bool audio = true)
    {
        fs::create_directories(songs / dir);
        if (!ini.empty()) write_file(songs / dir / "song.ini", ini);
        if (chart) write_file(songs / dir / "notes.mid", good_chart());
        if (audio) write_file(songs / dir / "guitar.ogg", std::string("ogg"));
    }
    std::variant<int, std::string> scan(const engine::Translation* tr = nullptr)
    {
        SongDB db(vars, nullptr, nullptr);
        db.set_translation(tr);
        return db.read_songs("custom_songs");
    }
    // Folder name to its reasons, as the registry keeps them.
    std::map<std::string, std::vector<std::string>> reasons() const
    {
        std::map<std::string, std::vector<std::string>> out;
        for (const SkippedFolder& f : vars.song_scans.at("custom_songs").skipped) out[f.dir].push_back(f.reason);
        return out;
    }
    std::string report() const { return read_file(tmp.path() / "Encore" / "skipped_songs.txt"); }
};

}  // namespace

TEST_F(SkippedSongsTest, EveryBrokenFolderIsReportedWithItsReason)
{
    folder("good", song_ini("good", "Good"));
    folder("no_chart", song_ini("nc", "No chart"), false);
    folder("no_ini_no_audio", "", true, false);
    // Garbage lines make the file readable only in part; the id is then not written into it.
    folder("half_ini", "[song]\nname = \"Half\"\n\x01\x02 garbage\n[diff]\neasy = 1\n");
    MidiBytes cut = good_chart();
    cut.resize(cut.size() - 6);
    folder("cut_chart", song_ini("cut", "Cut chart"));
    write_file(songs / "cut_chart" / "notes.mid", cut);
    // Larger than the live reads: a sparse file, so the test writes next to nothing.
    folder("huge_chart", song_ini("huge", "Huge"));
    fs::resize_file(songs / "huge_chart" / "notes.mid", SongDB::kMaxChartBytes + 1);
    folder("dup_a", song_ini("same", "First"));
    folder("dup_b", song_ini("same", "Second"));

    ASSERT_EQ(std::get<std::string>(scan()), "OK");
    const std::map<std::string, std::vector<std::string>> expected = {
        {"cut_chart", {"SKIPPED_CHART_PART"}},
        {"dup_a", {"SKIPPED_SAME_ID"}},
        {"half_ini", {"SKIPPED_INI_PART", "SKIPPED_ID_PART"}},
        {"huge_chart", {"SKIPPED_CHART_TOO_LARGE"}},
        {"no_chart", {"SKIPPED_MISSING"}},
        {"no_ini_no_audio", {"SKIPPED_MISSING"}},
    };
    EXPECT_EQ(reasons(), expected);

    // Left out or listed, and what is missing, in the values of the reason.
    for (const SkippedFolder& f : vars.song_scans.at("custom_songs").skipped) {
        EXPECT_EQ(f.listed, f.dir == "cut_chart" || f.dir == "half_ini" || f.dir == "huge_chart") << f.dir;
        if (f.dir == "no_ini_no_audio") {
            EXPECT_EQ(f.values, (std::vector<std::string>{"song.ini, guitar.ogg"}));
        }
        if (f.dir == "cut_chart") {
            EXPECT_NE(f.values.at(0).find("byte"), std::string::npos) << f.values.at(0);
        }
    }
    EXPECT_EQ(vars.song_scans.at("custom_songs").songs.size(), 5u);  // good, half_ini, cut_chart, huge_chart, dup_b

    // The file says the same in the player's words, a folder a line.
    engine::Translation tr;
    ASSERT_EQ(tr.load_tsv(read_file(fs::path(ENCORE_SOURCE_DIR) / "res/translations/messages.tsv")), engine::OK);
    scan(&tr);
    const std::string text = report();
    EXPECT_NE(text.find("no_chart: left out: no notes.mid\n"), std::string::npos) << text;
    EXPECT_NE(text.find("dup_a: left out: folder dup_b has the same id"), std::string::npos) << text;
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 7) << text;
    tr.set_locale("es");
    scan(&tr);
    EXPECT_NE(report().find("no_chart: omitida: falta notes.mid\n"), std::string::npos) << report();
}

TEST_F(SkippedSongsTest, TheReportIsWrittenAgainAtEveryScan)
{
    folder("good", song_ini("good", "Good"));
    folder("broken", song_ini("b", "Broken"), false);
    scan();
    EXPECT_NE(report().find("broken"), std::string::npos);

    // Mended: the next scan's report no longer names it.
    write_file(songs / "broken" / "notes.mid", good_chart());
    scan();
    EXPECT_EQ(report(), "");
    EXPECT_TRUE(vars.song_scans.at("custom_songs").skipped.empty());

    // Only broken folders: the scan finds nothing to list, and still says why.
    fs::remove_all(songs / "good");
    fs::remove(songs / "broken" / "guitar.ogg");
    EXPECT_EQ(std::get<std::string>(scan()), "EMPTY");
    EXPECT_NE(report().find("broken: SKIPPED_MISSING"), std::string::npos) << report();
}

TEST_F(SkippedSongsTest, AnIdThatMustNotBeWrittenBackIsReported)
{
    // A song.ini linked from outside the songs folder is never written through.
    write_file(tmp.path() / "elsewhere.ini", song_ini("", "Linked"));
    folder("linked", "");
    fs::create_symlink(tmp.path() / "elsewhere.ini", songs / "linked" / "song.ini");
    scan();
    EXPECT_EQ(reasons(), (std::map<std::string, std::vector<std::string>>{{"linked", {"SKIPPED_ID_LINK"}}}));
    EXPECT_EQ(read_file(tmp.path() / "elsewhere.ini"), song_ini("", "Linked"));
}

TEST_F(SkippedSongsTest, AnIdThatCannotBeWrittenBackIsReported)
{
    if (geteuid() == 0) GTEST_SKIP() << "a read-only folder does not stop root";
    folder("locked", song_ini("", "Locked"));
    ASSERT_EQ(chmod((songs / "locked").c_str(), 0555), 0);
    scan();
    chmod((songs / "locked").c_str(), 0755);
    EXPECT_EQ(reasons(), (std::map<std::string, std::vector<std::string>>{{"locked", {"SKIPPED_ID_NOT_WRITTEN"}}}));
    EXPECT_EQ(vars.song_scans.at("custom_songs").songs.size(), 1u);
}
