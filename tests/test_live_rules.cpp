// The live's rulebook on its own: what the live tests do not reach through a stage — every band
// skill's effect on a judgement, the end note's score at its edges, the hold length to the
// hundredth, and the lane names and numbers outside the six lanes.
#include "gameplay_elements/LiveRules.hpp"

#include <gtest/gtest.h>

using namespace live_rules;

TEST(LiveRules, EachSkillChangesOnlyTheJudgementItNames)
{
    struct Case {
        const char* skill;
        Judged judged, expected;
    };
    const Case cases[] = {
        {"score_increase", {PERFECT, 500}, {PERFECT, 750}},
        {"score_increase", {BAD, 0}, {BAD, 250}},
        {"score_increase", {MISS, 0}, {MISS, 0}},  // a miss earns no bonus
        {"accuracy_improve_bad_good", {BAD, 0}, {GOOD, 0}},
        {"accuracy_improve_bad_good", {GOOD, 200}, {GOOD, 200}},
        {"accuracy_improve_bad_great", {BAD, 0}, {GREAT, 0}},
        {"accuracy_improve_good_great", {GOOD, 200}, {GREAT, 200}},  // the score stays the GOOD's
        {"accuracy_improve_good_great", {BAD, 0}, {BAD, 0}},
        {"accuracy_improve_great_perfect", {GREAT, 300}, {PERFECT, 300}},
        {"accuracy_improve_great_perfect", {PERFECT, 500}, {PERFECT, 500}},
        {"accuracy_improve_great_perfect", {MISS, 0}, {MISS, 0}},
        {"stamina_increase", {GOOD, 200}, {GOOD, 200}},  // a one-shot skill is never in effect
    };
    for (const Case& c : cases) {
        const Judged got = apply_skill(c.skill, 250, c.judged);
        EXPECT_EQ(got.code, c.expected.code) << c.skill << " on code " << c.judged.code;
        EXPECT_EQ(got.score, c.expected.score) << c.skill << " on code " << c.judged.code;
    }
}

TEST(LiveRules, AnEndNoteScoresByItsAgeAndNeverBelowItsBase)
{
    struct Case {
        int code;
        bool note_end;
        double age;
        int score;
    };
    const Case cases[] = {
        {PERFECT, false, 3.0, 500}, {GREAT, false, 0.0, 300},   {PERFECT, true, 0.9, 950},
        {GOOD, true, 1.25, 450},    {BAD, true, 2.0, 0},        {PERFECT, true, -0.2, 500},
        {MISS, true, 1.0, 0},       {GREAT, true, 0.0015, 300},  // 300.45 rounds down
    };
    for (const Case& c : cases)
        EXPECT_EQ(hit_score(c.code, c.note_end, c.age), c.score) << "code " << c.code << ", age " << c.age;
}

TEST(LiveRules, AHoldIsLongerThanTwentyHundredths)
{
    const std::pair<double, bool> cases[] = {{0.0, false},  {0.2, false}, {0.204, false},
                                             {0.206, true}, {0.21, true}, {3.0, true}};
    for (auto [seconds, hold] : cases) EXPECT_EQ(is_hold(seconds), hold) << seconds << " s";
}

TEST(LiveRules, LanesAreNamedAndNumberedOnlyWithinTheSix)
{
    for (int diff = 0; diff < 4; ++diff)
        for (int i = 0; i < kLaneCount; ++i) {
            EXPECT_EQ(lane_of_note(diff, notes_dict[diff][i]), i);
            EXPECT_EQ(lane_index(kLanes[i]), i);
            EXPECT_EQ(lane_action(i), "n" + std::to_string(i + 1));
        }
    EXPECT_EQ(lane_of_note(2, kFlickNote), -1);
    EXPECT_EQ(lane_of_note(-1, 29), -1);
    EXPECT_EQ(lane_of_note(4, 29), -1);
    for (const char* name : {"", "N0", "N7", "n1", "N1 "}) EXPECT_EQ(lane_index(name), -1) << '"' << name << '"';
    EXPECT_EQ(lane_action(-1), "");
    EXPECT_EQ(lane_action(kLaneCount), "");
}
