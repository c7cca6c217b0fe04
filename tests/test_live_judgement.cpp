// Judging: presses at their own time stamps against the timing zones, holds and their end
// notes, stamina per judgement and difficulty, the energy drinks and the pause keys.
#include "engine/ui/Button.hpp"
#include "screens/SceneChanger.hpp"
#include "scripts/Audio.hpp"
#include "scripts/SaveData.hpp"
#include "support/CaseNames.hpp"
#include "support/LiveFixture.hpp"

using namespace test_support;

namespace {

// The chart note that difficulty 2 plays on lane index 2, the pad named "N3". Many tests here open
// a live without setting a difficulty and still press N3 for this note, so they rely on the
// default options playing difficulty 2.
constexpr int kN3Hard = live_rules::notes_dict[2][2];
// Slots of the live record's judgement counts.
constexpr int PERFECT = live_rules::count_slot(live_rules::PERFECT), GREAT = live_rules::count_slot(live_rules::GREAT),
              GOOD = live_rules::count_slot(live_rules::GOOD), BAD = live_rules::count_slot(live_rules::BAD),
              MISS = live_rules::count_slot(live_rules::MISS);

// Judgement counts that are zero everywhere but in one slot. Comparing the whole array with this
// also proves that nothing was counted in any other slot, so a note judged twice or a stray miss
// fails the test.
std::array<int, 5> one(int index, int n = 1)
{
    std::array<int, 5> c{};
    c[index] = n;
    return c;
}

// Most tests on this fixture run the same way: build chart events, open the live, queue presses at
// stage times, advance the stage past the moment of interest, then read counts, score or stamina.
// A note at chart time t reaches its pad at t plus the note velocity, so with the default of 0.9 a
// note at 1.0 arrives at 1.9. Presses are queued before the clock is moved past them.
class LiveJudgement : public LiveFixture {};

}  // namespace

// One press against one note. With velocity 0.3 and offset 0.0404 the note arrives at 1.3 and the
// press is stamped 1.3404, just outside the perfect window, so the expected slot is GREAT. An
// early or late press that reaches no window is listed as MISS, since the note then goes by unhit.
struct PressCase {
    double velocity;
    const char* mode;              // "curve", "rect" (the desktop's two layouts) or "touch"
    std::optional<double> offset;  // press time minus arrival; none: no press
    int judged;                    // index into the judgement counts
};
// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of the
// case type. The offset is read only when the case has one.
void PrintTo(const PressCase& c, std::ostream* os)
{
    *os << "d " << c.velocity << " " << c.mode << ", ";
    if (c.offset) *os << *c.offset * 1000 << " ms";
    else *os << "no press";
}

class LivePressTiming : public LiveJudgement, public ::testing::WithParamInterface<PressCase> {};

TEST_P(LivePressTiming, APressIsJudgedAtItsOwnTimeStamp)
{
    const PressCase& c = GetParam();
    std::vector<ChartEvent> ev;
    add_tap(ev, 1.0, kN3Hard);
    LiveOptions o;
    o.velocity = c.velocity;
    const std::string mode = c.mode;
    // "curve" changes nothing, so those cases run on the fixture's default layout. Touch cases
    // switch the platform instead of the layout.
    if (mode == "rect") o.pad_mode = "rect";
    if (mode == "touch") o.os = "android";
    ASSERT_TRUE(open_live(chart_bytes(ev), o));
    const double arrival = 1.0 + c.velocity;
    if (c.offset && mode == "touch") {
        // The pad's position is local to its layer, so it goes through the layer's global
        // transform to become the point a finger would touch.
        const engine::Vec2 at = stage->pads_layer()->global_transform().apply(stage->pad("N3")->position);
        using T = engine::InputEvent::Type;
        schedule(arrival + *c.offset,
                 [at](double s) { return engine::InputEvent::make_touch(T::TouchDown, at, s, 1); });
        schedule(arrival + *c.offset + 0.05,
                 [at](double s) { return engine::InputEvent::make_touch(T::TouchUp, at, s, 1); });
    } else if (c.offset) {
        tap_at("N3", arrival + *c.offset);
    }
    // The last window closes 125 ms after arrival, so a full second later an unpressed note has
    // surely been counted as a miss and the total is final.
    to_stage_time(arrival + 1.0);
    EXPECT_EQ(counts(), one(c.judged));
    if (c.judged != MISS) {
        ASSERT_EQ(stage->hit_errors().size(), 1u);
        // The recorded error is in seconds and must match the scripted offset to a microsecond.
        // That is far finer than a frame, so it holds only if the press is judged by its own time
        // stamp and not by the frame that delivered it.
        EXPECT_NEAR(stage->hit_errors()[0], *c.offset, 1e-6);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Windows, LivePressTiming,
    ::testing::Values(PressCase{0.9, "curve", 0.0, PERFECT}, PressCase{0.9, "curve", 0.039, PERFECT},
                      PressCase{0.9, "curve", -0.039, PERFECT}, PressCase{0.9, "curve", 0.060, GREAT},
                      PressCase{0.9, "curve", -0.060, GREAT}, PressCase{0.9, "curve", -0.100, GOOD},
                      PressCase{0.9, "curve", 0.100, GOOD}, PressCase{0.9, "curve", 0.120, GOOD},
                      PressCase{0.9, "curve", -0.150, BAD}, PressCase{0.9, "curve", 0.135, MISS},
                      PressCase{0.9, "curve", -0.200, MISS}, PressCase{0.9, "curve", std::nullopt, MISS}),
    test_support::CaseName());

// Every window edge, 0.4 ms inside and outside, at the fastest, the reference and the slowest note
// speed, in both layouts and by touch: the windows are the same in milliseconds everywhere.
std::vector<PressCase> window_edge_cases()
{
    struct Edge {
        double offset;
        int judged;
    };
    // The edges are 40, 80 and 125 ms on both sides, plus 170 ms on the early side only. The
    // windows are therefore lopsided: 125.4 ms late is already a miss, while 125.4 ms early is
    // still BAD and stays so up to 170 ms.
    const Edge edges[] = {{0.0396, PERFECT}, {0.0404, GREAT},  {-0.0396, PERFECT}, {-0.0404, GREAT}, {0.0796, GREAT},
                          {0.0804, GOOD},    {-0.0796, GREAT}, {-0.0804, GOOD},    {0.1246, GOOD},   {0.1254, MISS},
                          {-0.1246, GOOD},   {-0.1254, BAD},   {-0.1696, BAD},     {-0.1704, MISS}};
    std::vector<PressCase> out;
    // The curve runs at three speeds and the other two modes at 0.9 only, which makes five
    // combinations of 14 edges, or 70 cases.
    for (const char* mode : {"curve", "rect", "touch"})
        for (double d : {0.3, 0.9, 2.0}) {
            // Both layouts and touch at the reference speed; the curve at every speed.
            if (std::string(mode) != "curve" && d != 0.9) continue;
            for (const Edge& e : edges) out.push_back({d, mode, e.offset, e.judged});
        }
    return out;
}

INSTANTIATE_TEST_SUITE_P(Edges, LivePressTiming, ::testing::ValuesIn(window_edge_cases()), test_support::CaseName());

// The press at 1.99 is 90 ms late for the first note, which is GOOD, and 10 ms early for the
// second, which would be PERFECT. Zero perfects shows that the closer note did not take it, and
// the one miss is the second note passing with no press of its own.
TEST_F(LiveJudgement, APressHitsOnlyTheFrontNoteOfItsLane)
{
    std::vector<ChartEvent> ev;
    add_tap(ev, 1.0, kN3Hard);  // arrives at 1.9
    add_tap(ev, 1.1, kN3Hard);  // arrives at 2.0
    ASSERT_TRUE(open_live(chart_bytes(ev)));
    // 90 ms after the first note and 10 ms before the second: the front note takes the press.
    tap_at("N3", 1.99, 0.005);
    to_stage_time(3.5);
    EXPECT_EQ(counts()[GOOD], 1);
    EXPECT_EQ(counts()[PERFECT], 0);
    EXPECT_EQ(counts()[MISS], 1);
}

// A hold whose head is always hit exactly, so that only the release varies. The offset is counted
// from the end note's arrival at 2.9, and the score is what the end note adds to the 500 of the
// head.
struct EndCase {
    double release_offset;
    int code;
    int end_score;
};
void PrintTo(const EndCase& c, std::ostream* os) { *os << "release " << c.release_offset * 1000 << " ms"; }

class LiveEndNote : public LiveJudgement, public ::testing::WithParamInterface<EndCase> {};

TEST_P(LiveEndNote, AnEndNoteScoresWithItsClock)
{
    std::vector<ChartEvent> ev;
    add_hold(ev, 1.0, 1.0, kN3Hard);  // head arrives at 1.9, the end note at 2.9
    ASSERT_TRUE(open_live(chart_bytes(ev)));
    key_at("N3", true, 1.9);
    key_at("N3", false, 2.9 + GetParam().release_offset);
    // A check in mid-hold, after the head at 1.9 and before any release in the table, the earliest
    // being 2.75. Only the head has scored by then.
    to_stage_time(2.5);
    EXPECT_TRUE(stage->pad("N3")->sustaining());
    EXPECT_EQ(live_int("score"), 500);
    to_stage_time(4.0);
    // The head's PERFECT is the base and the end note adds one to its own slot, so a perfect
    // release expects two in the same slot. Releasing 100 ms late gives one PERFECT and one GOOD,
    // and a score of 500 + 400 = 900.
    auto expected = one(PERFECT);
    expected[GetParam().code] += 1;
    EXPECT_EQ(counts(), expected);
    EXPECT_EQ(live_int("score"), 500 + GetParam().end_score);
    EXPECT_FALSE(stage->pad("N3")->sustaining());
}

INSTANTIATE_TEST_SUITE_P(Table, LiveEndNote,
                         ::testing::Values(EndCase{0.0, PERFECT, 950}, EndCase{0.1, GOOD, 400}, EndCase{-0.15, BAD, 0}),
                         test_support::CaseName());

// Press and release are absolute stage times here, not offsets, and either can be left out. The
// counts cover the head and the end together, with perfects in the first slot and misses in the
// last.
struct HoldOutcome {
    const char* what;
    std::optional<double> press, release;
    std::array<int, 5> counts;
};
void PrintTo(const HoldOutcome& c, std::ostream* os) { *os << c.what; }

class LiveHoldOutcome : public LiveJudgement, public ::testing::WithParamInterface<HoldOutcome> {};

TEST_P(LiveHoldOutcome, FiveWaysAHoldEnds)
{
    const HoldOutcome& c = GetParam();
    std::vector<ChartEvent> ev;
    add_hold(ev, 1.0, 1.0, kN3Hard);
    ASSERT_TRUE(open_live(chart_bytes(ev)));
    if (c.press) key_at("N3", true, *c.press);
    if (c.release) key_at("N3", false, *c.release);
    to_stage_time(4.0);
    EXPECT_EQ(counts(), c.counts) << c.what;
    // However the hold ended, the pad has to let go of it: neither the sustaining state nor the
    // held note may outlive it, or the next note on the lane would start from a stale hold.
    EXPECT_FALSE(stage->pad("N3")->sustaining());
    EXPECT_FALSE(stage->pad("N3")->note_sustained);
    // The extra two seconds let whatever is still moving leave the stage, so a head or end note
    // that is judged but never removed shows up here.
    to_stage_time(6.0);
    EXPECT_TRUE(notes_on_stage().empty());
}

// A release that is too early costs one miss, while holding past the end note or never hitting the
// head costs two. The head arrives at 1.9 and the note-off is at chart time 2.0, so the release at
// 1.95 comes before the end note has even been spawned.
INSTANTIATE_TEST_SUITE_P(
    Table, LiveHoldOutcome,
    ::testing::Values(HoldOutcome{"released on the end note", 1.9, 2.9, {2, 0, 0, 0, 0}},
                      HoldOutcome{"released before the end note reached a zone", 1.9, 2.5, {1, 0, 0, 0, 1}},
                      HoldOutcome{"released before the note-off", 1.9, 1.95, {1, 0, 0, 0, 1}},
                      HoldOutcome{"held past the end note", 1.9, std::nullopt, {1, 0, 0, 0, 2}},
                      HoldOutcome{"never hit", std::nullopt, std::nullopt, {0, 0, 0, 0, 2}}),
    test_support::CaseName());

// The end note is spawned at the note-off, chart time 2.0, and only if the lane is still held.
// Letting go at 1.95 leaves the head as the only note ever spawned, although the hold still counts
// one miss in the table above.
TEST_F(LiveJudgement, ReleasingBeforeTheNoteOffSpawnsNoEndNote)
{
    std::vector<ChartEvent> ev;
    add_hold(ev, 1.0, 1.0, kN3Hard);
    ASSERT_TRUE(open_live(chart_bytes(ev)));
    key_at("N3", true, 1.9);
    key_at("N3", false, 1.95);
    to_stage_time(3.0);
    EXPECT_EQ(stage->total_notes_spawned, 1);
}

// The stamina is what remains of a full 1000 after one judgement. The cost depends on the
// difficulty: BAD takes nothing on 0 but 80 on 1 and 2, GOOD takes 30 on 2 and 3, and a miss takes
// 130 on both 0 and 3.
struct StaminaCase {
    int diff;
    std::optional<double> offset;
    int judged;
    int stamina;
};
void PrintTo(const StaminaCase& c, std::ostream* os) { *os << "difficulty " << c.diff << ", judged " << c.judged; }

class LiveStamina : public LiveJudgement, public ::testing::WithParamInterface<StaminaCase> {};

TEST_P(LiveStamina, StaminaPerJudgementAndDifficulty)
{
    const StaminaCase& c = GetParam();
    std::vector<ChartEvent> ev;
    // The note number comes from the case's own difficulty row, because the live maps notes to
    // lanes by difficulty. Index 2 is the N3 pad in each row used.
    add_tap(ev, 1.0, live_rules::notes_dict[c.diff][2]);
    LiveOptions o;
    o.diff = c.diff;
    ASSERT_TRUE(open_live(chart_bytes(ev), o));
    if (c.offset) tap_at("N3", 1.9 + *c.offset);
    to_stage_time(3.0);
    EXPECT_EQ(counts(), one(c.judged));
    EXPECT_EQ(live_int("stamina_now"), c.stamina);
}

INSTANTIATE_TEST_SUITE_P(Table, LiveStamina,
                         ::testing::Values(StaminaCase{0, 0.0, PERFECT, 1000}, StaminaCase{0, -0.1, GOOD, 1000},
                                           StaminaCase{0, -0.15, BAD, 1000}, StaminaCase{0, std::nullopt, MISS, 870},
                                           StaminaCase{1, -0.15, BAD, 920}, StaminaCase{2, 0.06, GREAT, 1000},
                                           StaminaCase{2, -0.1, GOOD, 970}, StaminaCase{2, -0.15, BAD, 920},
                                           StaminaCase{3, std::nullopt, MISS, 870}, StaminaCase{3, -0.1, GOOD, 970}),
                         test_support::CaseName());

TEST_F(LiveJudgement, ComboPanelShowsFromTheThirtiethNote)
{
    std::vector<ChartEvent> ev;
    for (int i = 0; i < 31; ++i) add_tap(ev, 1.0 + 0.2 * i, live_rules::notes_dict[2][i % 6]);
    ASSERT_TRUE(open_live(chart_bytes(ev)));
    // Even notes are pressed on time for 500 points and odd ones 60 ms late for 300. The presses
    // are 260 and 140 ms apart in turn, so they stay in note order, and a lane comes round again
    // only after 1.2 seconds.
    for (int i = 0; i < 31; ++i) tap_at(live_rules::kLanes[i % 6], 1.9 + 0.2 * i + (i % 2 ? 0.06 : 0.0));
    // Stops at 7.57, after note index 28 was pressed at 7.50 and before index 29 is pressed at
    // 7.76. That makes 29 hits, one short of showing the panel.
    to_stage_time(1.9 + 0.2 * 28 + 0.07);
    EXPECT_EQ(stage->hud()->combo_text(), "029");
    EXPECT_FALSE(stage->hud()->combo_panel_shown());
    to_stage_time(1.9 + 0.2 * 29 + 0.07);
    EXPECT_EQ(stage->hud()->combo_text(), "030");
    EXPECT_TRUE(stage->hud()->combo_panel_shown());
    EXPECT_EQ(live_int("stamina_now"), 1000);
    // Thirty hits are 15 perfects and 15 greats, 7500 + 4500 = 12000, shown padded to eight digits
    // as "00012000". The 31st note is pressed at 7.90, after this check at 7.77.
    EXPECT_EQ(stage->hud()->score_text(), "000" + std::to_string(15 * 500 + 15 * 300));
}

// Going on costs two drinks, so 2 is the smallest stock that allows it and 1 the largest that does
// not.
struct DrinkCase {
    int drinks;
    bool can_go_on;
};
void PrintTo(const DrinkCase& c, std::ostream* os) { *os << c.drinks << " drinks"; }

class LiveDrinks : public LiveJudgement, public ::testing::WithParamInterface<DrinkCase> {};

TEST_P(LiveDrinks, RunningOutOfStaminaOffersTheDrinks)
{
    const DrinkCase& c = GetParam();
    std::vector<ChartEvent> ev;
    add_tap(ev, 1.0, kN3Hard);
    add_tap(ev, 8.0, kN3Hard);
    ASSERT_TRUE(open_live(chart_bytes(ev)));
    // Accepting the drinks saves the player's data, which is read back from this directory further
    // down, so it has to exist before the accept key is pressed.
    std::filesystem::create_directories(game->vars.user_path_root);
    game->vars.player["energy_drink"] = c.drinks;
    // Less than the 130 a miss costs, so the first unpressed note brings the panel up. The stamina
    // must then read exactly 0 and not -30.
    game->vars.live["stamina_now"] = 100;
    until([&] { return stage->hud()->fail_panel_shown(); });
    Hud* hud = stage->hud();
    ASSERT_TRUE(hud->fail_panel_shown());
    EXPECT_EQ(live_int("stamina_now"), 0);
    EXPECT_EQ(hud->stamina_text(), "0000 / 1000");
    EXPECT_EQ(hud->stamina_fill(), "");
    EXPECT_TRUE(app->tree().paused());
    EXPECT_EQ(hud->fail_text(), game->translation.tr_format("YOURSTAMINABARISEMPTY", {"2", std::to_string(c.drinks)}));
    EXPECT_EQ(hud->fail_accept_button()->disabled, !c.can_go_on);

    const double frozen = stage->clock().now();
    for (int i = 0; i < 40; ++i) app->step_frame();  // past the input guard, still paused
    EXPECT_DOUBLE_EQ(stage->clock().now(), frozen);
    // Without enough drinks the only way on, giving up, holds the focus: accept takes it and
    // leaves the drinks as they were.
    EXPECT_EQ(app->tree().focus_owner(), c.can_go_on ? hud->fail_accept_button() : hud->fail_decline_button());
    action_now("ui_accept");
    if (!c.can_go_on) {
        EXPECT_EQ(game->vars.player["energy_drink"], c.drinks);
        EXPECT_FALSE(hud->overlay_shown());
        EXPECT_TRUE(hud->end_title_shown(true));
        return;
    }
    EXPECT_EQ(game->vars.player["energy_drink"], c.drinks - 2);
    EXPECT_EQ(live_int("stamina_now"), 1000);
    EXPECT_EQ(hud->stamina_fill(), "green");
    EXPECT_TRUE(hud->counting_down());
    EXPECT_TRUE(app->tree().paused());
    // Loading into a separate set of variables proves that the spent drinks reached the disk, and
    // did so while the countdown was still running. Checking the running game's variables alone
    // would not show that.
    Vars stored;
    stored.user_path_root = game->vars.user_path_root;
    ASSERT_EQ(SaveData(stored, nullptr).load_savedata(), engine::OK);
    EXPECT_EQ(stored.player["energy_drink"], c.drinks - 2);
    until([&] { return !app->tree().paused(); }, 400);
    EXPECT_FALSE(hud->overlay_shown());
    // The clock is compared only after one more frame, since the frame that ends the pause need
    // not have moved it yet.
    app->step_frame();
    EXPECT_GT(stage->clock().now(), frozen);
}

INSTANTIATE_TEST_SUITE_P(Table, LiveDrinks,
                         ::testing::Values(DrinkCase{10, true}, DrinkCase{2, true}, DrinkCase{1, false}),
                         test_support::CaseName());

// The key that opens the panel starts a short guard during which accept is ignored. The guard has
// to run on frames and not on stage time, because the stage clock stands still while the tree is
// paused.
TEST_F(LiveJudgement, PauseKeysWaitForTheInputGuard)
{
    std::vector<ChartEvent> ev;
    add_tap(ev, 5.0, kN3Hard);
    ASSERT_TRUE(open_live(chart_bytes(ev)));
    to_stage_time(1.0);
    Hud* hud = stage->hud();
    action_now("ui_select");
    ASSERT_TRUE(hud->pause_panel_shown());
    EXPECT_TRUE(app->tree().paused());
    EXPECT_TRUE(hud->input_guarded());
    const double frozen = stage->clock().now();
    action_now("ui_accept");  // too soon
    EXPECT_TRUE(hud->pause_panel_shown());
    EXPECT_FALSE(hud->counting_down());
    for (int i = 0; i < 30; ++i) app->step_frame();  // the guard runs while the game is paused
    EXPECT_FALSE(hud->input_guarded());
    action_now("ui_accept");
    EXPECT_TRUE(hud->counting_down());
    EXPECT_TRUE(app->tree().paused());
    until([&] { return !app->tree().paused(); }, 400);
    EXPECT_FALSE(hud->overlay_shown());
    // Some slack is needed because the stage may already have run for a frame or so when the pause
    // is seen to be over.
    EXPECT_NEAR(stage->clock().now(), frozen, 0.05);  // the stage stood still through the pause
    // The next pause shows the pause panel again, and the note is still judged on time.
    tap_at("N3", 5.9);
    to_stage_time(7.0);
    EXPECT_EQ(counts(), one(PERFECT));
}

// What each menu key does in a live, from each state of the pause overlay; a press acts once.
struct LiveKeyCase {
    const char* state;              // "playing", "paused", "failed" (drinks to go on), "failed dry" (none)
    std::vector<const char*> keys;  // pressed one after another, past the input guard
    const char* outcome;  // "playing", "pause panel", "fail panel", "counting down", "song selection", "given up"
    const char* focus;    // the panel button that holds the focus afterwards; "" for none
};

void PrintTo(const LiveKeyCase& c, std::ostream* os)
{
    *os << c.state;
    for (const char* k : c.keys) *os << " " << k;
    *os << " " << c.outcome;
    if (*c.focus) *os << " on " << c.focus;
}

class LiveKeys : public LiveJudgement, public ::testing::WithParamInterface<LiveKeyCase> {
protected:
    // Brings the live into the case's state, past the input guard.
    void enter_state(const std::string& state)
    {
        std::vector<ChartEvent> ev;
        add_tap(ev, 2.0, kN3Hard);
        add_tap(ev, 12.0, kN3Hard);
        LiveOptions o;
        // One drink is below the price of two, so "failed dry" opens the panel with accepting
        // disabled, while 10 leaves 8 after going on.
        o.prepare = [state](Game& g) { g.vars.player["energy_drink"] = state == "failed dry" ? 1 : 10; };
        ASSERT_TRUE(open_live(chart_bytes(ev), o));
        Hud* hud = stage->hud();
        if (state == "failed" || state == "failed dry") {
            // Set once the live is open, and below the cost of one miss. The note at 2.0 arrives
            // at 2.9 and fails the live, while the playing and paused states stop at 1.0, before
            // that note matters.
            game->vars.live["stamina_now"] = 100;  // the first note's miss empties it
            until([&] { return hud->fail_panel_shown(); });
            ASSERT_TRUE(hud->fail_panel_shown());
        } else {
            to_stage_time(1.0);
        }
        if (state == "paused") {
            action_now("ui_select");
            ASSERT_TRUE(hud->pause_panel_shown());
        }
        // Long enough for the guard of a freshly opened panel to run out. Without it the keys
        // under test would be ignored and the cases that expect no change would pass for the wrong
        // reason.
        for (int i = 0; i < 40; ++i) app->step_frame();
        ASSERT_FALSE(hud->input_guarded());
    }
    // The first match wins, so the order counts: a screen change or the end title is reported
    // before any panel that might still be up. An overlay that fits no known state gives
    // "overlay", a word no case expects, so it fails the test instead of passing as "playing".
    std::string outcome() const
    {
        const Hud* hud = stage->hud();
        if (game->scene_changer->changing_scene) return "song selection";
        if (hud->end_title_shown(true)) return "given up";
        if (hud->counting_down()) return "counting down";
        if (hud->pause_panel_shown()) return "pause panel";
        if (hud->fail_panel_shown()) return "fail panel";
        return hud->overlay_shown() ? "overlay" : "playing";
    }
    std::string focus() const
    {
        const engine::Node* owner = app->tree().focus_owner();
        return owner ? owner->name() : "";
    }
};

TEST_P(LiveKeys, EachKeyDoesItsOneThing)
{
    const LiveKeyCase& c = GetParam();
    enter_state(c.state);
    // An ASSERT in a helper returns only from the helper, so the test has to ask whether one
    // failed. Otherwise it would press keys in a live that never reached its state.
    if (HasFatalFailure()) return;
    for (const char* key : c.keys) action_now(key);
    EXPECT_EQ(outcome(), c.outcome);
    EXPECT_EQ(focus(), c.focus);
    const std::string o = c.outcome;
    // The tree stays paused under a panel and through the countdown. It must be running again for
    // "song selection" and "given up", or the screen change and the end title would start from a
    // frozen tree.
    EXPECT_EQ(app->tree().paused(), o == "pause panel" || o == "fail panel" || o == "counting down");
    // Leaving stops the judging: nothing of the live counts while the screen changes.
    if (o == "song selection") {
        EXPECT_EQ(live_int("stamina_now"), 0);
    }
    if (o == "counting down" && std::string(c.state) == "failed") {
        EXPECT_EQ(game->vars.player["energy_drink"], 8);
        EXPECT_EQ(live_int("stamina_now"), 1000);
    }
    // Nothing more comes of those presses in the frames after them.
    for (int i = 0; i < 3; ++i) app->step_frame();
    EXPECT_EQ(outcome(), c.outcome);
    EXPECT_EQ(focus(), c.focus);
}

// Accept follows the focus, whereas cancel has a fixed meaning: it resumes from the pause panel
// even with Exit focused, and gives up from the fail panel. Up and down wrap around the two
// buttons, so two downs lead back to Continue. When the drinks are too few, Accept is disabled and
// the focus stays on Decline.
INSTANTIATE_TEST_SUITE_P(
    Table, LiveKeys,
    ::testing::Values(
        LiveKeyCase{"playing", {"ui_cancel"}, "pause panel", "Continue"},
        LiveKeyCase{"playing", {"ui_select"}, "pause panel", "Continue"},
        LiveKeyCase{"playing", {"ui_accept"}, "playing", ""}, LiveKeyCase{"playing", {"ui_up"}, "playing", ""},
        LiveKeyCase{"playing", {"ui_down"}, "playing", ""}, LiveKeyCase{"playing", {"ui_left"}, "playing", ""},
        LiveKeyCase{"playing", {"ui_right"}, "playing", ""}, LiveKeyCase{"paused", {"ui_accept"}, "counting down", ""},
        LiveKeyCase{"paused", {"ui_cancel"}, "counting down", ""},
        LiveKeyCase{"paused", {"ui_select"}, "pause panel", "Continue"},
        LiveKeyCase{"paused", {"ui_down"}, "pause panel", "Exit"},
        LiveKeyCase{"paused", {"ui_up"}, "pause panel", "Exit"},
        LiveKeyCase{"paused", {"ui_down", "ui_down"}, "pause panel", "Continue"},
        LiveKeyCase{"paused", {"ui_left"}, "pause panel", "Continue"},
        LiveKeyCase{"paused", {"ui_right"}, "pause panel", "Continue"},
        LiveKeyCase{"paused", {"ui_down", "ui_accept"}, "song selection", ""},
        LiveKeyCase{"paused", {"ui_down", "ui_cancel"}, "counting down", ""},
        LiveKeyCase{"paused", {"ui_down", "ui_select"}, "pause panel", "Exit"},
        LiveKeyCase{"failed", {"ui_accept"}, "counting down", ""}, LiveKeyCase{"failed", {"ui_cancel"}, "given up", ""},
        LiveKeyCase{"failed", {"ui_select"}, "fail panel", "Accept"},
        LiveKeyCase{"failed", {"ui_down"}, "fail panel", "Decline"},
        LiveKeyCase{"failed", {"ui_left"}, "fail panel", "Accept"},
        LiveKeyCase{"failed", {"ui_down", "ui_accept"}, "given up", ""},
        LiveKeyCase{"failed", {"ui_down", "ui_up", "ui_accept"}, "counting down", ""},
        LiveKeyCase{"failed dry", {"ui_select"}, "fail panel", "Decline"},
        LiveKeyCase{"failed dry", {"ui_up"}, "fail panel", "Decline"},
        LiveKeyCase{"failed dry", {"ui_accept"}, "given up", ""},
        LiveKeyCase{"failed dry", {"ui_cancel"}, "given up", ""}),
    test_support::CaseName());

// The press that brings a panel up, and any key right after it, does nothing more: not even Esc
// twice in a row both pauses and resumes.
TEST_F(LiveJudgement, NoMenuKeyActsWhileTheGuardRuns)
{
    std::vector<ChartEvent> ev;
    add_tap(ev, 2.0, kN3Hard);
    add_tap(ev, 12.0, kN3Hard);
    ASSERT_TRUE(open_live(chart_bytes(ev)));
    to_stage_time(1.0);
    Hud* hud = stage->hud();
    action_now("ui_cancel");
    ASSERT_TRUE(hud->pause_panel_shown());
    for (const char* key : {"ui_cancel", "ui_accept", "ui_down", "ui_select", "ui_up"}) {
        // Checked before each key, since the guard may run down as keys are sent. If it ended
        // halfway through the list, the remaining keys would no longer be testing what the name
        // says.
        ASSERT_TRUE(hud->input_guarded()) << key;
        action_now(key);
        EXPECT_TRUE(hud->pause_panel_shown()) << key;
        EXPECT_FALSE(hud->counting_down()) << key;
        EXPECT_EQ(app->tree().focus_owner(), hud->continue_button()) << key;
    }
    EXPECT_FALSE(game->scene_changer->changing_scene);
    EXPECT_TRUE(app->tree().paused());
}

// The gamepad's circle is both back and lane 5: in a running live it plays the lane, while back
// from the keyboard still pauses.
TEST_F(LiveJudgement, TheGamepadsCirclePlaysLaneFiveWithoutPausing)
{
    std::vector<ChartEvent> ev;
    add_tap(ev, 1.0, live_rules::notes_dict[2][4]);  // N5, arrives at 1.9
    ASSERT_TRUE(open_live(chart_bytes(ev)));
    Hud* hud = stage->hud();
    // The press is sent about 10 ms before the arrival. It goes in through SDL's own event queue,
    // so that the real mapping of the button to both back and a lane is exercised.
    to_stage_time(1.9 - 0.01);
    for (Uint32 type : {SDL_CONTROLLERBUTTONDOWN, SDL_CONTROLLERBUTTONUP}) {
        SDL_Event e{};
        e.type = type;
        e.cbutton.which = 0;
        e.cbutton.button = SDL_CONTROLLER_BUTTON_B;
        e.cbutton.state = type == SDL_CONTROLLERBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
        ASSERT_EQ(SDL_PushEvent(&e), 1);
        app->step_frame();
        EXPECT_FALSE(hud->overlay_shown());
    }
    to_stage_time(2.5);
    EXPECT_EQ(counts()[MISS], 0);
    // No exact stage time is set for this press, unlike the scheduled ones, so a GREAT is accepted
    // as well as a PERFECT.
    EXPECT_EQ(counts()[PERFECT] + counts()[GREAT], 1);
    EXPECT_FALSE(app->tree().paused());
    action_now("ui_cancel");
    EXPECT_TRUE(hud->pause_panel_shown());
}

// Key hints and a focus ring belong where there are keys: not on touch screens, and no hints where
// the player hid every key picture.
struct PanelHintCase {
    const char* os;
    const char* layout;
    bool hints;
    bool focus;
};
void PrintTo(const PanelHintCase& c, std::ostream* os) { *os << (*c.os ? c.os : "desktop") << " " << c.layout; }

class LivePanelHints : public LiveJudgement, public ::testing::WithParamInterface<PanelHintCase> {};

TEST_P(LivePanelHints, BothPanelsShowTheirKeysWhereThereAreKeys)
{
    const PanelHintCase& c = GetParam();
    std::vector<ChartEvent> ev;
    add_tap(ev, 2.0, kN3Hard);
    LiveOptions o;
    o.os = c.os;
    o.prepare = [&c](Game& g) { g.config->set_conf_value("controls", "layout", std::string(c.layout)); };
    ASSERT_TRUE(open_live(chart_bytes(ev), o));
    to_stage_time(1.0);
    Hud* hud = stage->hud();
    // Paused by a direct call and not by a key, so that the same steps work in the touch case too.
    hud->pause();
    ASSERT_TRUE(hud->pause_panel_shown());
    EXPECT_EQ(hud->key_hints_shown(), c.hints);
    EXPECT_EQ(hud->continue_button()->has_focus(), c.focus);
    hud->continue_live();
    // The countdown has to finish before the stamina is lowered, because the note at 2.0 can only
    // be missed once the stage is moving again.
    until([&] { return !hud->overlay_shown(); }, 400);
    game->vars.live["stamina_now"] = 100;
    until([&] { return hud->fail_panel_shown(); });
    ASSERT_TRUE(hud->fail_panel_shown());
    EXPECT_EQ(hud->key_hints_shown(), c.hints);
    EXPECT_EQ(hud->fail_accept_button()->has_focus(), c.focus);
}

// The two flags are independent: hiding the key pictures removes the hints but keeps the focus
// ring on the desktop, while on Android both are gone even with a key layout chosen.
INSTANTIATE_TEST_SUITE_P(Table, LivePanelHints,
                         ::testing::Values(PanelHintCase{"", "key", true, true}, PanelHintCase{"", "xbox", true, true},
                                           PanelHintCase{"", "hidden", false, true},
                                           PanelHintCase{"android", "key", false, false}),
                         test_support::CaseName());

TEST_F(LiveJudgement, AfterTheSongHasEndedThePauseIsRefusedAndTheClearedLiveIsRecorded)
{
    std::vector<ChartEvent> ev;
    for (double t : {0.5, 1.0, 1.5}) add_tap(ev, t, kN3Hard);
    LiveOptions o;
    // The last note arrives at 1.5 + 0.9 = 2.4, so all three are judged before the song ends at 3.
    o.song_seconds = 3;
    o.prepare = [](Game& g) { g.vars.current_mode = "custom_songs"; };
    ASSERT_TRUE(open_live(chart_bytes(ev), o));
    for (double t : {0.5, 1.0, 1.5}) tap_at("N3", t + o.velocity);
    until([&] { return stage->song_ended(); });
    ASSERT_TRUE(stage->song_ended());
    ASSERT_EQ(counts(), one(PERFECT, 3));
    Hud* hud = stage->hud();

    // Neither the key nor the button pauses now, and leaving from a pause panel cannot happen.
    action_now("ui_select");
    EXPECT_FALSE(hud->overlay_shown());
    EXPECT_FALSE(app->tree().paused());
    // The on-screen button and the direct call are tried as well as the key, because each is a
    // separate way into the pause and each has to be refused.
    hud->pause_button()->pressed.emit();
    hud->pause();
    EXPECT_FALSE(hud->overlay_shown());
    EXPECT_FALSE(app->tree().paused());
    action_now("ui_cancel");
    EXPECT_EQ(game->current_screen(), stage);
    EXPECT_FALSE(game->scene_changer->changing_scene);

    // The limit is a number of frames: the end wait plus three seconds of slack, at 60 frames a
    // second.
    until([&] { return game->current_screen_name() == "SongResults"; }, int((Hud::kEndWait + 3) * 60));
    ASSERT_EQ(game->current_screen_name(), "SongResults");
    EXPECT_EQ(live_int("stamina_now"), 1000);
    const Json& rec = game->vars.player["custom_songs_db"]["test_song"];
    // Index 2 is the difficulty played. The entry sits in the custom song table because the mode
    // was set to custom songs before the live opened.
    EXPECT_EQ(rec["score"][2], live_int("score"));
    EXPECT_TRUE(rec["full_combo"][2].get<bool>());
}

TEST_F(LiveJudgement, ANoteMissedAfterTheSongsEndCannotGiveTheLiveUp)
{
    // The second note is still on its way when the song ends, and its miss empties the stamina.
    std::vector<ChartEvent> ev;
    add_tap(ev, 0.5, kN3Hard);
    add_tap(ev, 2.5, kN3Hard);
    LiveOptions o;
    // The first note arrives at 1.4 and is hit, while the second arrives at 3.4, well after the
    // song's end at 2. With a stamina of 1, its miss is certain to empty it.
    o.song_seconds = 2;
    o.prepare = [](Game& g) {
        g.vars.current_mode = "custom_songs";
        g.vars.live["stamina_now"] = 1;
    };
    ASSERT_TRUE(open_live(chart_bytes(ev), o));
    tap_at("N3", 0.5 + o.velocity);
    until([&] { return stage->song_ended(); });
    ASSERT_TRUE(stage->song_ended());
    ASSERT_EQ(live_int("stamina_now"), 1);
    // Also stops if the screen changes first. The assertion after it then ends the test before
    // anything reads from a stage that is no longer the current screen.
    until([&] { return live_int("stamina_now") <= 0 || game->current_screen() != stage; });
    ASSERT_EQ(game->current_screen(), stage);
    EXPECT_EQ(counts(), (std::array<int, 5>{1, 0, 0, 0, 1}));
    EXPECT_FALSE(stage->hud()->fail_panel_shown());
    EXPECT_FALSE(app->tree().paused());
    action_now("ui_cancel");  // what would give the live up from the stamina panel
    EXPECT_FALSE(stage->song_fail);
    until([&] { return game->current_screen_name() == "SongResults"; }, int((Hud::kEndWait + 3) * 60));
    EXPECT_EQ(game->current_screen_name(), "SongResults");
}

struct SwipeCase {
    engine::Vec2 drag;
    const char* direction;
};

void PrintTo(const SwipeCase& c, std::ostream* os) { *os << c.drag.x << "," << c.drag.y; }

class LiveSwipe : public ::testing::TestWithParam<SwipeCase> {};

// An axis counts only beyond 30 units: 30 on both is still "center", and 31 is a swipe. The
// vertical one wins whenever it counts, however long the horizontal drag, so (-200, -31) is "up",
// while (31, -30) is "right" because 30 is not enough. Positive y points down.
TEST_P(LiveSwipe, TheVerticalAxisIsTestedFirst)
{
    EXPECT_EQ(Pad::swipe_direction({100, 100}, engine::Vec2{100, 100} + GetParam().drag), GetParam().direction);
}

INSTANTIATE_TEST_SUITE_P(Table, LiveSwipe,
                         ::testing::Values(SwipeCase{{100, 31}, "down"}, SwipeCase{{30, 30}, "center"},
                                           SwipeCase{{-31, 0}, "left"}, SwipeCase{{31, -30}, "right"},
                                           SwipeCase{{0, -45}, "up"}, SwipeCase{{-200, -31}, "up"}),
                         test_support::CaseName());

struct TouchCase {
    const char* what;
    const char* os;
    const char* layout;
    bool flick;       // the note sounds under the flick marker
    const char* how;  // "key", "touch" or "swipe", at the note's arrival
    int judged;
};

void PrintTo(const TouchCase& c, std::ostream* os) { *os << c.what; }

class LiveTouch : public LiveJudgement, public ::testing::WithParamInterface<TouchCase> {};

TEST_P(LiveTouch, TouchesPlayThePadsWhereTheyShould)
{
    const TouchCase& c = GetParam();
    std::vector<ChartEvent> ev;
    // The marker lasts from 0.9 to 1.2, so the note at 1.0 falls inside it and becomes a flick
    // note.
    if (c.flick) ev = {{0.9, live_rules::kFlickNote, true}, {1.2, live_rules::kFlickNote, false}};
    add_tap(ev, 1.0, kN3Hard);
    LiveOptions o;
    o.os = c.os;
    const std::string layout = c.layout;
    o.prepare = [layout](Game& g) { g.config->set_conf_value("controls", "layout", layout); };
    ASSERT_TRUE(open_live(chart_bytes(ev), o));
    const engine::Vec2 at = stage->pads_layer()->global_transform().apply(stage->pad("N3")->position);
    const std::string how = c.how;
    using T = engine::InputEvent::Type;
    if (how == "key") {
        tap_at("N3", 1.9);
    } else {
        // A swipe starts 30 ms before the arrival and moves on it. Both moments lie within the 40
        // ms perfect window, so the expected result does not depend on which of them is judged.
        schedule(how == "swipe" ? 1.87 : 1.9,
                 [at](double s) { return engine::InputEvent::make_touch(T::TouchDown, at, s, 1); });
        if (how == "swipe")
            schedule(1.9, [at](double s) {
                // The 40 units downwards exceed the 30 that a swipe needs.
                auto m = engine::InputEvent::make_touch(T::TouchMove, at + engine::Vec2{0, 40}, s, 1);
                m.relative = {0, 40};
                return m;
            });
        schedule(1.95, [at](double s) { return engine::InputEvent::make_touch(T::TouchUp, at, s, 1); });
    }
    to_stage_time(3.0);
    EXPECT_EQ(counts(), one(c.judged));
}

INSTANTIATE_TEST_SUITE_P(Table, LiveTouch,
                         ::testing::Values(TouchCase{"android touch", "android", "key", false, "touch", PERFECT},
                                           TouchCase{"android keys are off", "android", "key", false, "key", MISS},
                                           TouchCase{"android flick needs a swipe", "android", "key", true, "touch",
                                                     MISS},
                                           TouchCase{"android flick swiped", "android", "key", true, "swipe", PERFECT},
                                           TouchCase{"desktop keys", "", "key", false, "key", PERFECT},
                                           TouchCase{"desktop touch does nothing", "", "key", false, "touch", MISS},
                                           TouchCase{"hidden layout: no keys", "", "hidden", false, "key", MISS},
                                           TouchCase{"hidden layout: touch", "", "hidden", false, "touch", PERFECT}),
                         test_support::CaseName());

// Tells three answers to a press apart: a quick glow when nothing is hit, the full glow on a hit,
// and neither when a flick note is in reach but has not been swiped. A press at 1.6 is 300 ms
// early, outside the 170 ms early edge, and so counts as hitting nothing.
struct FeedbackCase {
    const char* what;
    const char* os;
    bool flick;
    double press;  // stage time of the press (the note arrives at 1.9)
    int quick_glows, hit_glows;
};

void PrintTo(const FeedbackCase& c, std::ostream* os) { *os << c.what; }

class LivePressFeedback : public LiveJudgement, public ::testing::WithParamInterface<FeedbackCase> {};

TEST_P(LivePressFeedback, APressThatHitsNothingGlowsQuickly)
{
    const FeedbackCase& c = GetParam();
    std::vector<ChartEvent> ev;
    if (c.flick) ev = {{0.9, live_rules::kFlickNote, true}, {1.2, live_rules::kFlickNote, false}};
    add_tap(ev, 1.0, kN3Hard);
    LiveOptions o;
    o.os = c.os;
    ASSERT_TRUE(open_live(chart_bytes(ev), o));
    const engine::Vec2 at = stage->pads_layer()->global_transform().apply(stage->pad("N3")->position);
    if (std::string(c.os) == "android")
        schedule(c.press, [at](double s) {
            return engine::InputEvent::make_touch(engine::InputEvent::Type::TouchDown, at, s, 1);
        });
    else key_at("N3", true, c.press);
    // Stops right at the press, since the glows are passing effects and have to be counted while
    // they are still among the layer's children.
    to_stage_time(c.press);
    auto count = [&](const char* name) {
        int n = 0;
        // Names are compared whole, so a "PadGlowAnimQuick" is not counted as a "PadGlowAnim" too.
        for (const auto& e : game->effects_layer->children()) n += e->name() == name;
        return n;
    };
    EXPECT_EQ(count("PadGlowAnimQuick"), c.quick_glows);
    EXPECT_EQ(count("PadGlowAnim"), c.hit_glows);
    // The press sound goes with the quick glow only: it must be silent both for a hit and for a
    // flick note that was merely touched.
    EXPECT_EQ(game->audio->is_sfx_playing("pad_press"), c.quick_glows > 0);
}

INSTANTIATE_TEST_SUITE_P(Table, LivePressFeedback,
                         ::testing::Values(FeedbackCase{"lane without notes", "", false, 1.0, 1, 0},
                                           FeedbackCase{"note still far away", "", false, 1.6, 1, 0},
                                           FeedbackCase{"note hit", "", false, 1.9, 0, 1},
                                           FeedbackCase{"flick note in its zones", "android", true, 1.9, 0, 0}),
                         test_support::CaseName());
