// Band skills during a live: charging by judged notes, the queue, the timed effects on judgements
// and the one-shot stamina skills.
#include "gameplay_elements/StageTimer.hpp"
#include "support/CaseNames.hpp"
#include "support/LiveFixture.hpp"

using namespace test_support;

namespace {

constexpr double kStart = 0.5, kStep = 0.25, kD = 0.9;
double arrival(int k) { return kStart + kStep * (k - 1) + kD; }  // k-th note, from 1

class LiveSkills : public LiveFixture {
protected:
    // n taps on N3, each pressed at its arrival plus offsets[k] (0 when not given).
    Scenario* open_taps(int n, std::map<int, double> offsets = {}, std::map<int, bool> unpressed = {})
    {
        std::vector<ChartEvent> ev;
        for (int k = 1; k <= n; ++k) add_tap(ev, kStart + kStep * (k - 1), live_rules::notes_dict[2][2]);
        LiveOptions o;
        o.use_skills = true;
        o.song_seconds = 60;
        if (!open_live(chart_bytes(ev), o)) return nullptr;
        for (int k = 1; k <= n; ++k)
            if (!unpressed.count(k)) tap_at("N3", arrival(k) + (offsets.count(k) ? offsets[k] : 0.0), 0.02);
        return stage;
    }
    std::vector<std::string> queue() const { return stage->cards_skills_to_activate; }
    Json active() const { return game->vars.live["active_skill"]; }
};

}  // namespace

TEST_F(LiveSkills, TheStartingBandFiresAndQueuesItsSkills)
{
    // Note 44 is a GOOD, judged while N4 turns GOODs into GREATs.
    ASSERT_TRUE(open_taps(46, {{44, -0.1}}));
    to_stage_time(arrival(19) + 0.01);
    EXPECT_TRUE(queue().empty());
    EXPECT_TRUE(active().is_null());

    to_stage_time(arrival(20) + 0.01);
    // N1 (score +500 for 5 s) fires at once; N4 waits.
    EXPECT_EQ(queue(), (std::vector<std::string>{"N1", "N4"}));
    EXPECT_EQ(active(), "score_increase");
    EXPECT_EQ(live_int("active_skill_quantity"), 500);
    EXPECT_EQ(live_int("score"), 20 * 500);  // the note that made it ready scored before it
    to_stage_time(arrival(21) + 0.01);
    EXPECT_EQ(live_int("score"), 20 * 500 + 1000);
    EXPECT_EQ(stage->hud()->added_score_text(), "+1000");

    to_stage_time(arrival(25) + 0.01);
    EXPECT_EQ(queue(), (std::vector<std::string>{"N1", "N4", "N2"}));

    // N1's five seconds end: N4 fires (GOOD counts as GREAT for 8 s) and N1 cools down.
    to_stage_time(arrival(20) + 5.0 + 0.02);
    EXPECT_EQ(queue(), (std::vector<std::string>{"N4", "N2"}));
    EXPECT_EQ(active(), "accuracy_improve_good_great");
    EXPECT_FALSE(stage->pad("N1")->time_cooldown()->is_stopped());

    to_stage_time(arrival(44) - 0.15);
    const int score = live_int("score");
    to_stage_time(arrival(44) + 0.01);
    EXPECT_EQ(counts(), (std::array<int, 5>{43, 1, 0, 0, 0}));  // counted as a GREAT
    EXPECT_EQ(live_int("stamina_now"), 1000);                   // costing no stamina
    EXPECT_EQ(live_int("score") - score, 200);                  // and scoring as the GOOD it was
    EXPECT_EQ(live_int("combo"), 44);
}

TEST_F(LiveSkills, MissesDoNotCharge)
{
    // Nineteen judged notes and five misses: the cost-20 skills are not ready.
    ASSERT_TRUE(open_taps(24, {}, {{3, true}, {6, true}, {9, true}, {12, true}, {15, true}}));
    to_stage_time(arrival(24) + 0.3);
    EXPECT_EQ(counts()[4], 5);
    EXPECT_TRUE(queue().empty());
    EXPECT_EQ(stage->pad("N1")->notes_played, 19);
}

TEST_F(LiveSkills, NoSkillsWithoutALivePass)
{
    std::vector<ChartEvent> ev;
    for (int k = 1; k <= 22; ++k) add_tap(ev, kStart + kStep * (k - 1), live_rules::notes_dict[2][2]);
    ASSERT_TRUE(open_live(chart_bytes(ev)));  // use_skills false
    for (int k = 1; k <= 22; ++k) tap_at("N3", arrival(k), 0.02);
    to_stage_time(arrival(22) + 0.1);
    EXPECT_EQ(counts()[0], 22);
    EXPECT_TRUE(queue().empty());
    EXPECT_TRUE(active().is_null());
    EXPECT_EQ(live_int("score"), 22 * 500);
    EXPECT_EQ(stage->pad("N1")->notes_played, 22);  // the charges count all the same
}

TEST_F(LiveSkills, StaminaMaxAddGoesAboveTheMaximum)
{
    std::vector<ChartEvent> ev;
    for (int k = 1; k <= 20; ++k) add_tap(ev, kStart + kStep * (k - 1), live_rules::notes_dict[2][2]);
    LiveOptions o;
    o.use_skills = true;
    o.prepare = [](Game& g) {
        g.vars.player["bands"][0][0] = "reded_live";  // N1 adds 800 stamina, past the ceiling
        g.vars.live["stamina_now"] = 900;
    };
    ASSERT_TRUE(open_live(chart_bytes(ev), o));
    for (int k = 1; k <= 20; ++k) tap_at("N3", arrival(k), 0.02);
    to_stage_time(arrival(20) + 0.01);
    EXPECT_EQ(live_int("stamina_now"), 1700);
    EXPECT_EQ(stage->hud()->stamina_fill(), "blue");
    EXPECT_EQ(stage->hud()->stamina_text(), "1700 / 1000");
    // A limited recovery changes nothing above the maximum; a loss brings it down.
    stage->hud()->update_stamina(100);
    EXPECT_EQ(live_int("stamina_now"), 1700);
    stage->hud()->update_stamina(800, "-");
    EXPECT_EQ(stage->hud()->stamina_fill(), "green");
    stage->hud()->update_stamina(500);
    EXPECT_EQ(live_int("stamina_now"), 1000);
}

class LiveSkillMoment : public LiveSkills, public ::testing::WithParamInterface<int> {};

TEST_P(LiveSkillMoment, ASkillEndsAtItsExactMomentAtAnyFrameRate)
{
    // N1's score skill fires at the 20th note (6.15 s) and ends 5 s later, at 11.15 s: a note hit
    // 5 ms before that scores the bonus and one hit 5 ms after does not, whatever the frame rate.
    std::vector<ChartEvent> ev;
    for (int k = 1; k <= 20; ++k) add_tap(ev, kStart + kStep * (k - 1), live_rules::notes_dict[2][2]);
    add_tap(ev, 11.145 - kD, live_rules::notes_dict[2][0]);
    add_tap(ev, 11.155 - kD, live_rules::notes_dict[2][5]);
    LiveOptions o;
    o.use_skills = true;
    o.fps = GetParam();
    ASSERT_TRUE(open_live(chart_bytes(ev), o));
    for (int k = 1; k <= 20; ++k) tap_at("N3", arrival(k), 0.02);
    tap_at("N1", 11.145, 0.02);
    tap_at("N6", 11.155, 0.02);
    // Both late notes may fall into one frame: their scores tell on which side of the end each was.
    to_stage_time(11.2);
    EXPECT_EQ(live_int("score"), 20 * 500 + 1000 + 500);
    EXPECT_EQ(active(), "accuracy_improve_good_great");  // N4 took over at the end
    EXPECT_NEAR(stage->pad("N4")->time_active()->deadline(), 11.15 + 8, 1e-9);
}

INSTANTIATE_TEST_SUITE_P(FrameRates, LiveSkillMoment, ::testing::Values(30, 60, 240), test_support::CaseName());
