// The song checker against charts built in the test: the edges of its rules (how close two notes
// of a lane may be, where a hold begins, which lanes and flicks a difficulty plays), its time
// format and what it tells tools.
#include "gameplay_elements/SongCheck.hpp"
#include "support/MidiBuilder.hpp"
#include "support/SongFolderBuilder.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using test_support::TempDir;
using test_support::write_file;

namespace {

// Chart events in seconds at the default 120 BPM with 480 ticks a quarter: 960 ticks a second.
struct Ev {
    double at;
    int note;
    bool on;
};

MidiBytes chart(std::vector<Ev> events)
{
    std::stable_sort(events.begin(), events.end(), [](const Ev& a, const Ev& b) { return a.at < b.at; });
    MidiTrackBuilder t;
    std::uint32_t last = 0;
    for (const Ev& e : events) {
        const auto tick = static_cast<std::uint32_t>(std::lround(e.at * 960));
        if (e.on) t.note_on(tick - last, e.note);
        else t.note_off(tick - last, e.note);
        last = tick;
    }
    t.end_of_track();
    return MidiBuilder().header(1, 1, 480).track(t).bytes();
}

std::vector<Ev> tap(double at, int note, double length = 0.1) { return {{at, note, true}, {at + length, note, false}}; }

std::vector<Ev> join(std::initializer_list<std::vector<Ev>> parts)
{
    std::vector<Ev> out;
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// A folder with every level 5, a 9 s guitar.ogg, and the chart given; the codes of what is found,
// leaving out the missing preview and cover every such folder has.
std::vector<std::string> codes(const std::vector<Ev>& events, std::vector<SongFinding>* all = nullptr)
{
    TempDir dir("songcheck");
    write_file(dir.path() / "song.ini",
               std::string("[song]\nid = \"t\"\nname = \"T\"\n[diff]\neasy = 5\nmedium = 5\nhard = 5\npro = 5\n"));
    fs::copy_file(fs::path(ENCORE_SOURCE_DIR) / "res/assets/sfx/live_start_public.ogg", dir.path() / "guitar.ogg");
    write_file(dir.path() / "notes.mid", chart(events));
    const SongCheckReport r = check_song_folder(dir.path().string());
    std::vector<std::string> out;
    for (const SongFinding& f : r.findings)
        if (f.code != "no_preview" && f.code != "no_cover") out.push_back(f.code);
    if (all) *all = r.findings;
    return out;
}

// Notes on every difficulty far apart, so that no difficulty is left empty.
std::vector<Ev> filler() { return join({tap(8.0, 29), tap(8.0, 53), tap(8.0, 77), tap(8.0, 101)}); }

// `count` pairs of Hard notes on N1, 20 ms apart, a second from one pair to the next.
std::vector<Ev> close_pairs(int count)
{
    std::vector<Ev> out = filler();
    for (int i = 0; i < count; ++i) {
        const auto pair = join({tap(0.5 + 0.5 * i, 77, 0.01), tap(0.52 + 0.5 * i, 77, 0.01)});
        out.insert(out.end(), pair.begin(), pair.end());
    }
    return out;
}

}  // namespace

TEST(SongCheck, FindsWhatAPlayerWouldRunIntoAtTheEdgesOfTheRules)
{
    struct Case {
        const char* what;
        std::vector<Ev> events;
        std::vector<std::string> expected;
    } cases[] = {
        {"a clean chart", filler(), {}},
        {"same lane 39 ms apart", join({filler(), tap(1.0, 77, 0.01), tap(1.039, 77, 0.01)}), {"notes_too_close"}},
        {"same lane 41 ms apart", join({filler(), tap(1.0, 77, 0.01), tap(1.041, 77, 0.01)}), {}},
        {"two lanes at once", join({filler(), tap(1.0, 77), tap(1.0, 72)}), {}},
        {"a hold's end 20 ms before the next note",
         join({filler(), tap(1.0, 77, 0.5), tap(1.52, 77)}),
         {"notes_too_close"}},
        {"a tap's end is no note", join({filler(), tap(1.0, 77, 0.2), tap(1.22, 77)}), {"short_hold"}},
        {"0.21 s is a hold", join({filler(), tap(1.0, 77, 0.21)}), {}},
        {"0.15 s is plainly a tap", join({filler(), tap(1.0, 77, 0.15)}), {}},
        {"Easy's hidden lanes", join({filler(), tap(1.0, 28), tap(2.0, 25)}), {"hidden_lane_notes"}},
        {"N2 above Easy is shown", join({filler(), tap(1.0, 52)}), {}},
        {"a flick marker over a Medium note",
         join({filler(), {{0.9, 116, true}, {1.1, 116, false}}, tap(1.0, 53)}),
         {}},
        {"a flick marker over Easy alone",
         join({filler(), {{0.9, 116, true}, {1.1, 116, false}}, tap(1.0, 29)}),
         {"flick_without_notes"}},
        {"a note after the audio", join({filler(), tap(9.5, 53)}), {"notes_after_audio"}},
        {"a run of one kind is cut after ten", close_pairs(12), std::vector<std::string>(11, "notes_too_close")},
    };
    for (const Case& c : cases) EXPECT_EQ(codes(c.events), c.expected) << c.what;
}

TEST(SongCheck, EachFindingSaysWhenAndWhere)
{
    std::vector<SongFinding> all;
    codes(join({filler(), tap(1.0, 77, 0.01), tap(1.02, 77, 0.01), tap(3.0, 28)}), &all);
    std::erase_if(all, [](const SongFinding& f) { return f.severity == Severity::Info; });
    ASSERT_EQ(all.size(), 2u);
    // Ordered by difficulty: Easy's hidden lane first, then Hard's close notes.
    EXPECT_EQ(all[0].code, "hidden_lane_notes");
    EXPECT_EQ(all[0].diff, 0);
    EXPECT_EQ(all[0].time, 3.0);
    EXPECT_EQ(all[1].severity, Severity::Error);
    EXPECT_EQ(all[1].diff, 2);
    ASSERT_TRUE(all[1].time);
    EXPECT_NEAR(*all[1].time, 1.02, 0.001);
    EXPECT_NE(all[1].message.find("N1"), std::string::npos) << all[1].message;
}

TEST(SongCheck, TimesReadAsMinutesSecondsAndMilliseconds)
{
    struct Case {
        double seconds;
        const char* text;
    } cases[] = {{0, "0:00.000"},     {1.0205, "0:01.021"}, {59.9996, "1:00.000"},
                 {61.25, "1:01.250"}, {3600, "60:00.000"},  {-1, "0:00.000"}};
    for (const Case& c : cases) EXPECT_EQ(format_song_time(c.seconds), c.text) << c.seconds;
}

TEST(SongCheck, ToolsGetJsonAndAnExitStatusThatOnlyErrorsSet)
{
    const SongFinding warning{Severity::Warning, "short_hold", 2, 1.5, "w"};
    const SongFinding error{Severity::Error, "no_notes", 1, std::nullopt, "e"};
    const std::vector<SongCheckReport> warned = {{"a", {warning}}, {"b", {}}};
    const std::vector<SongCheckReport> failed = {{"a", {warning}}, {"b", {error}}};
    EXPECT_EQ(reports_exit_status(warned), 0);
    EXPECT_EQ(reports_exit_status(failed), 1);

    const nlohmann::json j = nlohmann::json::parse(reports_json(failed));
    EXPECT_EQ(j["exit_status"], 1);
    ASSERT_EQ(j["folders"].size(), 2u);
    EXPECT_EQ(j["folders"][0]["ok"], true);
    EXPECT_EQ(j["folders"][0]["findings"][0],
              (nlohmann::json{{"severity", "warning"},
                              {"code", "short_hold"},
                              {"difficulty", "Hard"},
                              {"time", 1.5},
                              {"at", "0:01.500"},
                              {"message", "w"}}));
    EXPECT_EQ(j["folders"][1]["ok"], false);
    EXPECT_TRUE(j["folders"][1]["findings"][0]["time"].is_null());

    // A folder of song folders is checked song by song; a song folder, as itself.
    TempDir dir("songcheck-tree");
    write_file(dir.path() / "b" / "song.ini", std::string("[song]\n"));
    write_file(dir.path() / "a" / "notes.mid", std::string("x"));
    EXPECT_EQ(song_folders_in(dir.path().string()),
              (std::vector<std::string>{(dir.path() / "a").string(), (dir.path() / "b").string()}));
    EXPECT_EQ(song_folders_in((dir.path() / "a").string()), (std::vector<std::string>{(dir.path() / "a").string()}));
    EXPECT_EQ(check_song_folder((dir.path() / "none").string()).findings.at(0).code, "no_folder");
}
