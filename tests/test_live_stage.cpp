// The live stage: which chart events make notes, on which lanes and how they look, the pad
// layouts, and giving a live up.
#include "gameplay_elements/LinkLine.hpp"
#include "support/CaseNames.hpp"
#include "support/LiveFixture.hpp"

using namespace test_support;

namespace {

// Builds small charts in memory, opens a live on them and steps stage time forward before reading
// the notes, link lines and pads that result. Notes are looked up by name, Note_1, Note_2 and so
// on in spawn order, and the end of a hold takes a number of its own. A chart event that gives no
// note takes no number, so an expected name depends on all the events before it. The times at
// which a test looks are picked from the chart's times and the 0.9 s a note needs to reach its
// pad.
class LiveStage : public LiveFixture {};

// Returns the link lines in the order of the layer's children, which the chain test relies on. A
// line queued for deletion is still a child, so it is left out here. The stage keeps ownership;
// the pointers hold only while the lines live. Needs an open live, as the result of find is used
// directly.
std::vector<LinkLine*> links(Scenario* s)
{
    std::vector<LinkLine*> out;
    for (const auto& c : s->notes_layer()->find("Links")->children())
        if (auto* l = dynamic_cast<LinkLine*>(c.get()); l && !l->is_queued_for_deletion()) out.push_back(l);
    return out;
}

}  // namespace

TEST_F(LiveStage, NotesOfOneFrameAreSyncedAndLinkedInAChain)
{
    std::vector<ChartEvent> ev;
    add_tap(ev, 1.0, 72);  // N6
    add_tap(ev, 1.0, 77);  // N1
    add_tap(ev, 1.5, 75);  // alone
    add_tap(ev, 2.0, 72);
    add_tap(ev, 2.0, 74);
    add_tap(ev, 2.0, 76);
    ASSERT_TRUE(open_live(chart_bytes(ev)));

    to_stage_time(1.0);
    Note* a = stage->note("Note_1");
    Note* b = stage->note("Note_2");
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->id, "N6");
    EXPECT_EQ(b->id, "N1");
    EXPECT_TRUE(a->sync_mode() && a->sync_bar_shown());
    EXPECT_TRUE(b->sync_mode() && b->sync_bar_shown());
    auto l1 = links(stage);
    ASSERT_EQ(l1.size(), 1u);
    // The ends follow spawn order, not lane order: the N6 note was added first, so it is first()
    // even though N1 is the leftmost lane.
    EXPECT_EQ(l1[0]->first(), a);
    EXPECT_EQ(l1[0]->second(), b);

    to_stage_time(1.5);
    Note* alone = stage->note("Note_3");
    ASSERT_TRUE(alone);
    EXPECT_FALSE(alone->sync_mode());

    to_stage_time(2.0);
    std::vector<std::pair<Note*, Note*>> chain;
    // A note spawned at 1.0 needs until 1.9 to reach its pad, so the line of the first pair may
    // still be around at 2.0. The filter on spawn_time keeps just the new chord. The comparison
    // can be exact because a note carries its chart time, not the time of the frame that delivered
    // it.
    for (LinkLine* l : links(stage))
        if (l->first() && l->first()->spawn_time == 2.0) chain.emplace_back(l->first(), l->second());
    // Three notes give two lines, 4 to 5 and 5 to 6. There is no third line closing the chain from
    // 4 to 6.
    ASSERT_EQ(chain.size(), 2u);
    EXPECT_EQ(chain[0].first->name(), "Note_4");
    EXPECT_EQ(chain[0].second->name(), "Note_5");
    EXPECT_EQ(chain[1].first->name(), "Note_5");
    EXPECT_EQ(chain[1].second->name(), "Note_6");
}

// One difficulty, the chart numbers played on it and the lanes expected. The lists differ in
// length when some numbers give no note on that difficulty.
struct LaneCase {
    int diff;
    std::vector<int> notes;
    std::vector<std::string> lanes;  // lanes of the notes spawned, in order
};
void PrintTo(const LaneCase& c, std::ostream* os)
{
    *os << "difficulty " << c.diff << ", " << c.notes.size() << " notes";
}

class LiveLanes : public LiveStage, public ::testing::WithParamInterface<LaneCase> {};

TEST_P(LiveLanes, ChartNumbersSpawnOnTheirDifficultysLanes)
{
    const LaneCase& c = GetParam();
    std::vector<ChartEvent> ev;
    double t = 1.0;
    // The time is advanced before it is used, so the first tap is at 1.05 and the sixth at 1.30.
    // Keeping the taps at different times makes the spawn order the order of the list.
    for (int n : c.notes) add_tap(ev, t += 0.05, n);
    LiveOptions o;
    o.diff = c.diff;
    ASSERT_TRUE(open_live(chart_bytes(ev), o));
    // With six numbers this looks at 1.50. The last note has spawned by then, and the first, due
    // at its pad at 1.95, is still on its way and can be found by name.
    to_stage_time(t + 0.2);
    // Also proves that ignored numbers are not counted. On difficulty 0 the numbers 29 to 24 give
    // four notes, so Note_2 is the N3 note from 27, the 28 before it having spawned nothing.
    ASSERT_EQ(stage->total_notes_spawned, int(c.lanes.size()));
    for (std::size_t i = 0; i < c.lanes.size(); ++i) {
        Note* n = stage->note("Note_" + std::to_string(i + 1));
        ASSERT_TRUE(n);
        EXPECT_EQ(n->id, c.lanes[i]);
    }
    if (c.diff == 0) {
        EXPECT_FALSE(stage->pad("N2")->visible);
        EXPECT_FALSE(stage->pad("N5")->visible);
    }
}

// Rows with numbers from another difficulty check that they are ignored: 77 is N1 on difficulty 2
// but gives nothing on difficulty 1, where 53 and 48 are the outer lanes.
INSTANTIATE_TEST_SUITE_P(Table, LiveLanes,
                         ::testing::Values(LaneCase{0, {28, 25}, {}},  // Easy's hidden lanes
                                           LaneCase{0, {29, 28, 27, 26, 25, 24}, {"N1", "N3", "N4", "N6"}},
                                           LaneCase{1, {53, 48, 77}, {"N1", "N6"}},
                                           LaneCase{2, {101, 96, 29}, {}},  // other rows on Hard
                                           LaneCase{2, {77, 76, 75, 74, 73, 72}, {"N1", "N2", "N3", "N4", "N5", "N6"}},
                                           LaneCase{3, {101, 96, 60}, {"N1", "N6"}}),
                         test_support::CaseName());

struct FlickCase {
    const char* os;
    int diff;
    bool flick;
};
void PrintTo(const FlickCase& c, std::ostream* os) { *os << (*c.os ? c.os : "desktop") << ", difficulty " << c.diff; }

class LiveFlick : public LiveStage, public ::testing::WithParamInterface<FlickCase> {};

TEST_P(LiveFlick, FlickNotesOnlyOnAndroidAboveEasy)
{
    const FlickCase& c = GetParam();
    // The lane has to be one that spawns on all the difficulties in the table, Easy included,
    // because the lookups below count on four notes: two taps, a hold's head and its end.
    const int n3 = live_rules::notes_dict[c.diff][2];
    std::vector<ChartEvent> ev{{1.0, live_rules::kFlickNote, true}, {1.3, live_rules::kFlickNote, false}};
    add_tap(ev, 1.05, n3);
    add_tap(ev, 1.6, n3);                               // after the marker: plain
    ev.push_back({2.0, live_rules::kFlickNote, true});  // a long note under the marker becomes a plain hold
    ev.push_back({2.6, live_rules::kFlickNote, false});
    add_hold(ev, 2.05, 0.4, n3);
    LiveOptions o;
    o.os = c.os;
    o.diff = c.diff;
    ASSERT_TRUE(open_live(chart_bytes(ev), o));
    // At 1.7 both taps have spawned, at 1.05 inside the marker and at 1.6 after its end at 1.3.
    // The first would reach its pad at 1.95, so both are still there to look at.
    to_stage_time(1.7);
    Note* first = stage->note("Note_1");
    Note* second = stage->note("Note_2");
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->flicker, c.flick);
    EXPECT_EQ(first->flick_mark_shown(), c.flick);
    EXPECT_FALSE(second->flicker);
    // The hold runs from 2.05 to 2.45, so its end note exists by 2.5, while the marker stays on
    // until 2.6. Both ends of the hold therefore lie under the marker and must still come out
    // without a flick.
    to_stage_time(2.5);
    Note* head = stage->note("Note_3");
    Note* end = stage->note("Note_4");
    ASSERT_TRUE(head && end);
    EXPECT_FALSE(head->flicker);
    EXPECT_FALSE(head->flick_mark_shown());
    EXPECT_TRUE(head->tail_visible());
    EXPECT_TRUE(end->is_note_end);
    EXPECT_FALSE(end->flicker);
}

INSTANTIATE_TEST_SUITE_P(Table, LiveFlick,
                         ::testing::Values(FlickCase{"android", 2, true}, FlickCase{"android", 1, true},
                                           FlickCase{"android", 0, false}, FlickCase{"", 2, false}),
                         test_support::CaseName());

struct HoldCase {
    double length;
    bool hold;
};
void PrintTo(const HoldCase& c, std::ostream* os) { *os << c.length << " s"; }

class LiveHoldLength : public LiveStage, public ::testing::WithParamInterface<HoldCase> {};

TEST_P(LiveHoldLength, ANoteLongerThanTwoTenthsIsAHold)
{
    std::vector<ChartEvent> ev;
    add_hold(ev, 1.0, GetParam().length, 75);
    ASSERT_TRUE(open_live(chart_bytes(ev)));
    // The longest case has its note-off at exactly 1.5, so by now the length of the note is known
    // in all cases.
    to_stage_time(1.5);
    Note* n = stage->note("Note_1");
    ASSERT_TRUE(n);
    EXPECT_NEAR(n->time_elapsed, GetParam().length, 1e-9);  // the clock stopped at the note-off
    EXPECT_EQ(n->tail_visible(), GetParam().hold);
    // The limit is strict: 0.20 s stays a single tap, 0.21 s becomes a hold. A hold counts as two
    // spawned notes, head and end, and the head points to its end through note_after.
    EXPECT_EQ(stage->total_notes_spawned, GetParam().hold ? 2 : 1);
    if (GetParam().hold) {
        Note* end = stage->note("Note_2");
        ASSERT_TRUE(end);
        EXPECT_TRUE(end->is_note_end);
        EXPECT_EQ(n->note_after.get(), end);
        EXPECT_TRUE(end->end_look_shown());
        EXPECT_FALSE(end->head_shown());
    }
}

INSTANTIATE_TEST_SUITE_P(Table, LiveHoldLength,
                         ::testing::Values(HoldCase{0.20, false}, HoldCase{0.21, true}, HoldCase{0.5, true}),
                         test_support::CaseName());

TEST_F(LiveStage, NotesMoveByTheClockAndGrowAndFadeIn)
{
    std::vector<ChartEvent> ev;
    add_tap(ev, 10.0, 75);
    ASSERT_TRUE(open_live(chart_bytes(ev)));
    to_stage_time(10.0);
    Note* n = stage->note("Note_1");
    ASSERT_TRUE(n);
    // Spawned as if at its chart time, whatever frame delivered it.
    EXPECT_DOUBLE_EQ(n->spawn_time, 10.0);
    EXPECT_DOUBLE_EQ(n->arrival_time(), 10.9);
    to_stage_time(10.135);
    // Opacity rises in a straight line over 0.135 s and then stays at 1. The expected value is
    // worked out from the clock, since the frame reached may lie slightly past the time asked for.
    EXPECT_NEAR(n->opacity, std::min(1.0, (stage->clock().now() - 10.0) / 0.135), 1e-5);
    to_stage_time(10.9);
    const double e = stage->clock().now() - 10.0;
    // Growth runs from 0.1 to 1.0 over the 0.9 s of travel, so halfway, at 0.45 s, it would be
    // 0.55. It is capped at the pad, while the position check below is not: a frame just past 10.9
    // expects the note just beyond its pad.
    const float progress = float(std::min(1.0, e / 0.9));
    EXPECT_NEAR(n->growth(), 0.1f + 0.9f * progress, 1e-5);
    EXPECT_NEAR(n->body_position().distance_to(n->start) / n->path_length(), e / 0.9, 1e-4);
    // The song's audio has then played the note's chart time.
    EXPECT_NEAR(stage->song_player().playback_position(), stage->clock().now() - 0.9, 1e-4);
}

struct LayoutCase {
    const char* mode;
};
void PrintTo(const LayoutCase& c, std::ostream* os) { *os << c.mode; }
class LiveLayout : public LiveStage, public ::testing::WithParamInterface<LayoutCase> {};

TEST_P(LiveLayout, PadsStandOnAnArcOrInARow)
{
    LiveOptions o;
    o.pad_mode = GetParam().mode;
    ASSERT_TRUE(open_live(chart_bytes({}), o));
    const bool rect = std::string(GetParam().mode) == "rect";
    float prev_x = -1e9f;
    for (const char* lane : live_rules::kLanes) {
        Pad* p = stage->pad(lane);
        ASSERT_TRUE(p);
        EXPECT_GT(p->position.x, prev_x);  // N1 to N6 from left to right
        prev_x = p->position.x;
        // In a row the pads share one height; on the curve they share one distance from the spawn
        // point, which makes their paths equally long.
        if (rect) EXPECT_FLOAT_EQ(p->position.y, 485.f);
        else EXPECT_NEAR(p->position.distance_to(stage->spawn_position()), Scenario::kArcRadius, 0.01);
        // The lane's off-screen point lies as far beyond the pad as the pad from the spawn point.
        EXPECT_NEAR((p->offscreen_position() - p->position).length(), p->path_length(), 0.01);
    }
}

INSTANTIATE_TEST_SUITE_P(Table, LiveLayout, ::testing::Values(LayoutCase{"curve"}, LayoutCase{"rect"}),
                         test_support::CaseName());

TEST_F(LiveStage, GivingUpRemovesEveryNoteWithoutAMiss)
{
    std::vector<ChartEvent> ev;
    for (int i = 0; i < 40; ++i) add_tap(ev, 1.0 + 0.2 * i, live_rules::notes_dict[2][i % 6]);
    ASSERT_TRUE(open_live(chart_bytes(ev)));
    // Starting from 200 of 1000 lets two misses empty the stamina, which opens the fail panel and
    // pauses the tree while notes are still on the stage.
    game->vars.live["stamina_now"] = 200;
    until([&] { return stage->hud()->fail_panel_shown(); });
    ASSERT_TRUE(stage->hud()->fail_panel_shown());
    EXPECT_TRUE(app->tree().paused());
    EXPECT_EQ(stage->hud()->stamina_text(), "0000 / 1000");
    const auto before = counts();
    EXPECT_EQ(before[4], 2);
    ASSERT_FALSE(notes_on_stage().empty());

    action_now("ui_cancel");  // within the input guard: ignored
    EXPECT_TRUE(stage->hud()->fail_panel_shown());
    // Frames are stepped to let the input guard run out while the tree is paused. Without them the
    // second cancel would be ignored like the first.
    for (int i = 0; i < 40; ++i) app->step_frame();
    action_now("ui_cancel");
    EXPECT_TRUE(stage->song_fail);
    EXPECT_FALSE(app->tree().paused());
    app->step_frame();
    EXPECT_TRUE(notes_on_stage().empty());
    // The notes taken away by giving up must not show up as misses, so the counts stay as they
    // were when the panel opened. The chart runs on to 8.8 s, which leaves events that could still
    // spawn if the player had not stopped.
    EXPECT_EQ(counts(), before);
    for (const char* lane : live_rules::kLanes) EXPECT_FALSE(stage->pad(lane)->visible);
    EXPECT_TRUE(stage->hud()->end_title_shown(true));
    EXPECT_FALSE(stage->hud()->end_title_shown(false));
    // Nothing more spawns: the chart player stopped.
    const int spawned = stage->total_notes_spawned;
    for (int i = 0; i < 60; ++i) app->step_frame();
    EXPECT_EQ(stage->total_notes_spawned, spawned);
}

TEST_F(LiveStage, MissedNotesTravelOnAndLeaveTheStage)
{
    std::vector<ChartEvent> ev;
    for (int i = 0; i < 6; ++i) add_tap(ev, 1.0 + 0.1 * i, live_rules::notes_dict[2][i]);
    LiveOptions o;
    o.pad_mode = "rect";  // the longest and shortest paths
    ASSERT_TRUE(open_live(chart_bytes(ev), o));
    // The last note is due at 2.4, so at 2.525 all six are past their pads by at least 0.125 s and
    // count as missed.
    to_stage_time(1.5 + 0.9 + 0.125);
    EXPECT_EQ(counts()[4], 6);
    // The way from the pad to the off-screen point is as long as the way to the pad, so a missed
    // note needs another 0.9 s to leave. The last one is out at 3.3 and the look is at 3.4.
    // Leaving must not count it as missed a second time.
    to_stage_time(1.5 + 2 * 0.9 + 0.1);
    EXPECT_TRUE(notes_on_stage().empty());
    EXPECT_EQ(counts()[4], 6);
}
