// A frame only samples the live's one time line: the same input gives the same live, note for
// note, at 20, 30, 60, 144, 240 and 1000 frames a second. The charts put notes of one lane close
// together (80 to 250 ms apart), in pairs, and as holds followed closely by taps, where a miss
// judged at the frame instead of at its moment would change what a press finds at the front of
// its lane; the players are the bot with offsets, jitter and many seeds, and scripted presses
// just past a window's close.
#include "gameplay_elements/Autoplay.hpp"
#include "scripts/PlayerRecord.hpp"
#include "support/CaseNames.hpp"
#include "support/LiveFixture.hpp"

#include <sstream>

using namespace test_support;

namespace {

constexpr int kFrameRates[] = {20, 30, 60, 144, 240, 1000};

// Notes of one difficulty: same-lane runs with gaps from 80 to 250 ms, pairs on two lanes, and
// holds with a tap on their lane soon after the note-off.
std::vector<ChartEvent> same_lane_chart(int diff)
{
    const int* row = live_rules::notes_dict[diff];
    const int lanes[] = {0, 2, 3, 5};  // lanes every difficulty plays
    const double gaps[] = {0.080, 0.100, 0.125, 0.140, 0.165, 0.170, 0.200, 0.250};
    std::vector<ChartEvent> ev;
    double t = 1.0;
    for (int round = 0; round < 3; ++round) {
        for (int lane : lanes) {
            for (double gap : gaps) {
                add_tap(ev, t, row[lane]);
                ev.back().t = t + 0.05;  // short taps, so a note-off never follows the next note-on
                t += gap;
            }
            t += 0.3;
        }
        // Pairs: two lanes at once, then the same two 140 ms later.
        for (int i = 0; i < 6; ++i) {
            add_tap(ev, t, row[lanes[i % 4]]);
            ev.back().t = t + 0.05;
            add_tap(ev, t, row[lanes[(i + 1) % 4]]);
            ev.back().t = t + 0.05;
            t += 0.140;
        }
        t += 0.3;
        // Holds, each followed on its lane by a tap 150 ms after its note-off.
        for (int lane : lanes) {
            add_hold(ev, t, 0.45, row[lane]);
            add_tap(ev, t + 0.6, row[lane]);
            ev.back().t = t + 0.65;
            t += 0.9;
        }
    }
    return ev;
}

double chart_end(const std::vector<ChartEvent>& ev)
{
    double end = 0;
    for (const ChartEvent& e : ev) end = std::max(end, e.t);
    return end;
}

struct RateCase {
    const char* what;
    int diff;
    double offset_ms, jitter_ms;
    std::uint32_t seed;
    bool scripted = false;  // presses written below instead of the bot
    bool fails = false;     // the stamina runs out part way
};
void PrintTo(const RateCase& c, std::ostream* os)
{
    *os << c.what << " d" << c.diff << " o" << c.offset_ms << " j" << c.jitter_ms << " s" << c.seed;
}

class LiveFrameRates : public LiveFixture, public ::testing::WithParamInterface<RateCase> {
protected:
    // The outcome of one live at one frame rate, every judged note included.
    nlohmann::json play(const RateCase& c, int fps)
    {
        std::vector<ChartEvent> ev = same_lane_chart(c.diff);
        LiveOptions o;
        o.diff = c.diff;
        o.fps = fps;
        o.use_skills = true;
        o.song_seconds = chart_end(ev) + 3;
        const bool fails = c.fails;
        o.prepare = [fails](Game& g) {
            player_record::set_holding(g.vars.player, player_record::Holding::EnergyDrinks, 0);
            // A live meant to be played to the end gets stamina enough for every miss it holds.
            if (!fails) g.vars.live["stamina_now"] = g.vars.live["stamina_max"] = 1000000;
        };
        if (!open_live(chart_bytes(ev), o)) return {};
        std::unique_ptr<Autoplay> bot;
        if (c.scripted) {
            script(ev, c.diff);
        } else {
            AutoplayOptions b;
            b.offset_ms = c.offset_ms;
            b.jitter_ms = c.jitter_ms;
            b.seed = c.seed;
            bot = std::make_unique<Autoplay>(*app, stage_finder(), b);
            bot->attach(*app);
        }
        until([&] { return stage->song_ended(); }, 400 * fps);
        EXPECT_TRUE(stage->song_ended()) << fps << " fps";
        nlohmann::json out = stage->outcome();
        bot.reset();
        game.reset();
        app.reset();
        stage = nullptr;
        return out;
    }

    // Every other note of each same-lane run is left alone and the next one pressed 10 ms early,
    // and every hold is released 128 ms after its end note arrives: each press comes just after
    // the window of the note before it closed.
    void script(const std::vector<ChartEvent>& ev, int diff)
    {
        const double d = 0.9;
        std::vector<std::vector<std::pair<double, double>>> notes(live_rules::kLaneCount);
        for (const ChartEvent& e : ev) {
            const int lane = live_rules::lane_of_note(diff, e.note);
            if (lane < 0) continue;
            if (e.on) notes[lane].push_back({e.t, -1});
            else if (!notes[lane].empty()) notes[lane].back().second = e.t;
        }
        for (int lane = 0; lane < live_rules::kLaneCount; ++lane) {
            const std::string name = live_rules::kLanes[lane];
            for (std::size_t i = 0; i < notes[lane].size(); ++i) {
                const auto [on, off] = notes[lane][i];
                if (live_rules::is_hold(off - on)) {
                    key_at(name, true, on + d);
                    key_at(name, false, off + d + 0.128);
                } else if (i % 2 == 1) {
                    tap_at(name, on + d - 0.010, 0.02);
                }
            }
        }
    }
};

}  // namespace

TEST_P(LiveFrameRates, TheSameInputGivesTheSameLiveAtEveryFrameRate)
{
    const RateCase& c = GetParam();
    std::vector<nlohmann::json> out;
    for (int fps : kFrameRates) out.push_back(play(c, fps));
    ASSERT_FALSE(out[0].is_null());
    // Each case reaches what it is about: notes hit and notes missed, and a failed live that
    // ended part way through the chart.
    EXPECT_GT(out[0]["notes_spawned"].get<int>(), 20);
    EXPECT_GT(out[0]["hit_error_ms"]["count"].get<int>(), 0);
    if (c.scripted || c.fails) {
        EXPECT_GT(out[0]["judgements"]["miss"].get<int>(), 0);
    }
    EXPECT_EQ(out[0]["cleared"], !c.fails) << out[0]["judgements"].dump();
    for (std::size_t i = 1; i < out.size(); ++i) {
        SCOPED_TRACE(std::to_string(kFrameRates[i]) + " fps against " + std::to_string(kFrameRates[0]));
        for (const char* key : {"cleared", "judgements", "score", "max_combo", "stamina", "notes_spawned"})
            EXPECT_EQ(out[i][key], out[0][key]) << key;
        EXPECT_EQ(out[i]["notes"], out[0]["notes"]);
    }
}

std::vector<RateCase> rate_cases()
{
    std::vector<RateCase> cases = {
        {"pressed just after the window before closed", 2, 0, 0, 1, true},
        {"pressed just after the window before closed", 3, 0, 0, 1, true},
        {"bot early", 2, -60, 40, 3},
        {"bot late", 2, 60, 80, 16},
        {"bot late", 3, 60, 80, 16},
        {"bot loose until the stamina runs out", 3, 0, 150, 5, false, true},
        {"bot loose until the stamina runs out", 1, 20, 160, 9, false, true},
    };
    // Many seeds with the offset and jitter that split outcomes by frame rate most often.
    for (std::uint32_t seed = 20; seed < 28; ++seed) cases.push_back({"bot seeds", 2, 60, 80, seed});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Table, LiveFrameRates, ::testing::ValuesIn(rate_cases()), test_support::CaseName());
