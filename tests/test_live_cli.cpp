// A live opened from the command line: the song folder (on disk or among the resources), and the
// bot's run of a whole live printing its outcome as JSON.
#include "gameplay_elements/LiveSong.hpp"
#include "support/AudioFixtures.hpp"
#include "support/CaseNames.hpp"
#include "support/LiveFixture.hpp"
#include "support/RunCommand.hpp"
#include "support/SongFolderBuilder.hpp"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <set>
#include <sstream>

using namespace test_support;

namespace {

std::vector<std::uint8_t> silent_ogg(double seconds)
{
    // The count is cut to whole frames before it is doubled for two interleaved channels, so the
    // channels stay paired: 5 seconds make 110250 frames and 220500 samples.
    return audio_fixtures::encode_ogg_vorbis(std::vector<float>(std::size_t(seconds * 22050) * 2, 0.f), 22050, 2);
}

void write_bytes(const std::filesystem::path& p, const std::vector<std::uint8_t>& b)
{
    // Built from iterators, the string keeps zero bytes, which MIDI and Ogg data contain.
    write_file(p, std::string(b.begin(), b.end()));
}

// A song folder: song.ini, a chart of six Hard taps and one hold, and a few seconds of silence.
std::filesystem::path make_song(const std::filesystem::path& dir, bool with_audio = true, bool with_chart = true)
{
    write_file(dir / "song.ini",
               "[song]\nid = \"cli_song\"\nname = \"Command Line\"\nartist = \"Bot\"\nalbum = \"Tests\"\n");
    if (with_chart) {
        std::vector<ChartEvent> ev;
        // The taps fall at 0.5, 0.8 and so on to 2.0 seconds, each on a different one of the six
        // Hard notes; the index 2 is the one the bot test passes as --diff 2.
        for (int i = 0; i < 6; ++i) add_tap(ev, 0.5 + 0.3 * i, live_rules::notes_dict[2][i]);
        // The hold runs from 2.5 to 3.3 seconds, after the last tap and well inside the five
        // seconds of audio.
        add_hold(ev, 2.5, 0.8, live_rules::notes_dict[2][2]);
        write_bytes(dir / "notes.mid", chart_bytes(ev));
    }
    if (with_audio) write_bytes(dir / "guitar.ogg", silent_ogg(5));
    return dir;
}

class LiveSongFolder : public GameFixture {};

using RunResult = test_support::CommandResult;

// Runs the real binary through a shell with HOME and XDG_DATA_HOME pointing into the test's
// folder, so that the user's own data is left alone. The args reach the shell as they are, so
// callers quote the paths in them. Error output is merged into the result, which is why the
// callers search it for their lines.
RunResult run_game(const std::filesystem::path& home, const std::string& args)
{
    const std::string cmd = "HOME='" + home.string() + "' XDG_DATA_HOME='" + (home / "data").string() + "' '" +
        ENCORE_BINARY + "' --headless " + args + " 2>&1";
    return test_support::run_command(cmd);
}

// Log lines may surround the outcome, so the last line that opens with a brace wins. With no such
// line the result is null, and a line that does not parse gives a discarded value instead of an
// exception; is_object() is false for both.
nlohmann::json last_json_line(const std::string& out)
{
    std::istringstream in(out);
    std::string line, last;
    while (std::getline(in, line))
        if (!line.empty() && line.front() == '{') last = line;
    return last.empty() ? nlohmann::json() : nlohmann::json::parse(last, nullptr, false);
}

}  // namespace

TEST_F(LiveSongFolder, ReadsAFolderOnDiskOrAmongTheResources)
{
    boot();
    SongToPlay song;
    std::string error;
    const auto disk = make_song(dir / "songs" / "cli");
    ASSERT_TRUE(load_live_song({app->renderer(), game->resources, game->is_android()}, disk.string(), song, &error))
        << error;
    EXPECT_EQ(song.name, "Command Line");
    EXPECT_EQ(song.artist, "Bot");
    EXPECT_EQ(song.album, "Tests");
    EXPECT_EQ(song.id, "cli_song");
    EXPECT_EQ(song.setlist, "custom_songs");
    // A folder on disk yields the full path of its chart, while one among the resources keeps its
    // relative name, as checked below.
    EXPECT_EQ(song.midi, (disk / "notes.mid").string());
    ASSERT_TRUE(song.song_stream);
    EXPECT_NEAR(song.song_stream->length_seconds(), 5.0, 0.05);
    EXPECT_FALSE(song.cover);

    // The same song object is loaded again, so every field checked below must have replaced what
    // the disk folder left, including the cover that was empty.
    ASSERT_TRUE(load_live_song({app->renderer(), game->resources, game->is_android()}, "live_songs/starting_line", song,
                               &error))
        << error;
    EXPECT_EQ(song.name, "Starting Line");
    EXPECT_EQ(song.setlist, "live");
    EXPECT_EQ(song.midi, "live_songs/starting_line/notes.mid");
    EXPECT_TRUE(song.song_stream);
    EXPECT_TRUE(song.cover);
}

struct BadFolderCase {
    const char* what;
    // A function and not a path, because the table is built before any fixture exists; the test
    // calls it with its own folder.
    std::function<std::string(const std::filesystem::path&)> make;  // the DIR argument
    const char* message;
};

void PrintTo(const BadFolderCase& c, std::ostream* os) { *os << c.what; }

class LiveBadSongFolder : public LiveSongFolder, public ::testing::WithParamInterface<BadFolderCase> {};

TEST_P(LiveBadSongFolder, AClearReasonAndNoLive)
{
    boot();
    SongToPlay song;
    std::string error;
    EXPECT_FALSE(
        load_live_song({app->renderer(), game->resources, game->is_android()}, GetParam().make(dir), song, &error))
        << GetParam().what;
    // The table holds only a fragment of the message, so the wording around it may change freely.
    EXPECT_NE(error.find(GetParam().message), std::string::npos) << error;
}

INSTANTIATE_TEST_SUITE_P(
    Table, LiveBadSongFolder,
    ::testing::Values(
        BadFolderCase{"no audio", [](const auto& d) { return make_song(d / "a", false).string(); }, "guitar.ogg"},
        BadFolderCase{"no chart", [](const auto& d) { return make_song(d / "b", true, false).string(); }, "notes.mid"},
        BadFolderCase{"audio that is not Vorbis",
                      [](const auto& d) {
                          auto p = make_song(d / "c", false);
                          // The file exists and opens with the Ogg capture pattern, so the failure
                          // has to come from decoding and not from a missing file or a wrong first
                          // four bytes.
                          write_file(p / "guitar.ogg", "OggS but not really");
                          return p.string();
                      },
                      "cannot be decoded"},
        BadFolderCase{"nowhere", [](const auto& d) { return (d / "missing").string(); }, "no such song folder"},
        BadFolderCase{"unknown resource", [](const auto&) { return std::string("live_songs/none"); },
                      "no such song folder"},
        BadFolderCase{"outside the resources", [](const auto&) { return std::string("../../encore-nowhere/etc"); },
                      "no such song folder"}),
    test_support::CaseName());

TEST_F(LiveSongFolder, TheBotPlaysAWholeLiveAndPrintsItsOutcome)
{
    const auto song = make_song(dir / "song");
    RunResult r = run_game(dir / "home", "--live '" + song.string() + "' --autoplay --diff 2");
    ASSERT_EQ(r.code, 0) << r.out;
    nlohmann::json out = last_json_line(r.out);
    ASSERT_TRUE(out.is_object()) << r.out;
    EXPECT_EQ(out["notes_spawned"], 8);  // six taps, a hold's head and its end note
    EXPECT_EQ(out["judgements"]["perfect"], 8);
    EXPECT_EQ(out["misses"], 0);
    EXPECT_EQ(out["max_combo"], 8);
    EXPECT_EQ(out["stamina"], 1000);
    EXPECT_TRUE(out["cleared"].get<bool>());
    EXPECT_EQ(out["hit_error_ms"]["count"], 8);

    const auto report = dir / "report.json";
    // This run passes no --diff and still expects the chart's eight notes. Pressing 60 ms off
    // turns each of them from perfect to great.
    r = run_game(dir / "home",
                 "--live '" + song.string() + "' --autoplay --offset-ms 60 --fps 144 --report '" + report.string() +
                     "'");
    out = last_json_line(r.out);
    EXPECT_EQ(out["judgements"]["great"], 8) << r.out;
    // A frame at 144 fps lasts about 6.9 ms, so a mean within 0.01 ms of 60 shows that the error
    // is not rounded to frames; the spread near zero shows that every note has the same error.
    EXPECT_NEAR(out["hit_error_ms"]["mean"].get<double>(), 60.0, 0.01);
    EXPECT_NEAR(out["hit_error_ms"]["spread"].get<double>(), 0.0, 0.01);
    EXPECT_NEAR(out["hit_error_ms"]["max"].get<double>(), 60.0, 0.01);

    // The report holds the same outcome, with every judged note.
    std::ifstream in(report);
    nlohmann::json written = nlohmann::json::parse(in, nullptr, false);
    // Stops here if the report is missing or broken, since indexing a value that is not an object
    // by key would throw.
    ASSERT_TRUE(written.is_object()) << "no report at " << report;
    EXPECT_EQ(written, out);
    // Also guards the fixed index 6 and back() used below.
    ASSERT_EQ(written["notes"].size(), 8u);
    std::set<std::string> lanes;
    for (const auto& n : written["notes"]) {
        EXPECT_EQ(n["judgement"], "great");
        EXPECT_NEAR(n["error_ms"].get<double>(), 60.0, 0.01);
        EXPECT_GT(n["time"].get<double>(), 0.0);
        lanes.insert(n["lane"].get<std::string>());
    }
    EXPECT_GT(lanes.size(), 1u);
    // The hold's head and its end note come last in the chart, at indexes 6 and 7; the check
    // accepts them in either order.
    EXPECT_TRUE(written["notes"].back()["end_note"].get<bool>() || written["notes"][6]["end_note"].get<bool>());
}

struct FlagCase {
    const char* args;
    const char* message;
};

void PrintTo(const FlagCase& c, std::ostream* os) { *os << c.args; }

class LiveBadFlags : public LiveSongFolder, public ::testing::WithParamInterface<FlagCase> {};

TEST_P(LiveBadFlags, RefusedWithAMessage)
{
    RunResult r = run_game(dir / "home", GetParam().args);
    // Code 2 marks a refused command line, and a song folder that does not exist is refused the
    // same way as a bad flag value.
    EXPECT_EQ(r.code, 2) << r.out;
    EXPECT_NE(r.out.find(GetParam().message), std::string::npos) << r.out;
}

// The values fail in different ways: 4 is out of range, 1.5 is not whole, -3 is negative, x is not
// a number, and the last line ends before its value.
INSTANTIATE_TEST_SUITE_P(Table, LiveBadFlags,
                         ::testing::Values(FlagCase{"--live live_songs/starting_line --diff 4", "--diff takes"},
                                           FlagCase{"--live live_songs/starting_line --diff 1.5", "--diff takes"},
                                           FlagCase{"--live live_songs/starting_line --autoplay --jitter-ms -3",
                                                    "--jitter-ms"},
                                           FlagCase{"--live live_songs/starting_line --seed x", "--seed"},
                                           FlagCase{"--live /no/such/folder", "no such song folder"},
                                           FlagCase{"--live", "needs a song folder"}),
                         test_support::CaseName());

// `print screen` lists what a player can read: the head-up display only once it has faded in, the
// pause panel only while it is shown.
TEST_F(LiveSongFolder, PrintScreenListsOnlyTheTextsThatAreDrawn)
{
    const auto script = dir / "print.txt";
    // Prints at about 0.5 and 2.0 seconds, on either side of the fade-in, then taps ui_select to
    // pause and waits 0.2 seconds before the third print.
    write_file(script, "wait 0.5\nprint screen\nwait 1.5\nprint screen\ntap ui_select\nwait 0.2\nprint screen\nquit\n");
    const auto r = run_game(dir, "--live live_songs/starting_line --script '" + script.string() + "'");
    ASSERT_EQ(r.code, 0) << r.out;
    std::vector<nlohmann::json> lists;
    std::istringstream in(r.out);
    // Each print is one line holding a JSON array. Unlike last_json_line, parse throws here on bad
    // text, so no other output line may begin with a square bracket.
    for (std::string line; std::getline(in, line);)
        if (!line.empty() && line.front() == '[') lists.push_back(nlohmann::json::parse(line));
    ASSERT_EQ(lists.size(), 3u) << r.out;
    // Compares whole entries, so a longer text that merely contains the word does not count.
    auto has = [](const nlohmann::json& list, const std::string& text) {
        return std::find(list.begin(), list.end(), text) != list.end();
    };
    // Fading in: the stage's song panel is there, the head-up display not yet.
    EXPECT_TRUE(has(lists[0], "Starting Line")) << lists[0];
    EXPECT_FALSE(has(lists[0], "SCORE")) << lists[0];
    EXPECT_FALSE(has(lists[0], "PAUSE")) << lists[0];
    EXPECT_TRUE(has(lists[1], "SCORE")) << lists[1];
    EXPECT_FALSE(has(lists[1], "PAUSE")) << lists[1];
    // The first two lists lack PAUSE, so its presence here is due to the tap.
    EXPECT_TRUE(has(lists[2], "PAUSE")) << lists[2];
}
