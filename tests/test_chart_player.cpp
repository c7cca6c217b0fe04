/*
 * Drives a ChartPlayer with hand-picked clock values and checks which note events come out, in
 * which update() call and with what time. The fixture connects a slot to note_event that stores
 * each delivery in got, with the number of the running update(). A test sets a chart, starts the
 * player at some clock value and then calls the fixture's update(), which keeps that count. Chart
 * time is the clock less the start value and less the time spent paused.
 */
#include "scripts/ChartPlayer.hpp"

#include "support/MidiBuilder.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct Delivered {
    int note;
    bool on;
    double time;
    int update;  // which update() call delivered it
};

MidiNoteEvent ev(double time, int note, bool on = true) { return {time, note, on ? 100 : 0, on, 0, 0}; }

// Events must come in time order, since the duration is taken from the last one. An empty list
// gives duration 0 instead of reading a last element that is not there.
MidiChart chart_of(std::vector<MidiNoteEvent> events)
{
    MidiChart c;
    c.events = std::move(events);
    c.duration = c.events.empty() ? 0 : c.events.back().time;
    return c;
}

class ChartPlayerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        player.note_event.connect([this](int note, bool on, double time) {
            got.push_back({note, on, time, m_update});
        });
    }
    void update(double clock)
    {
        // Counted before the player runs, because the slot reads the number during the call; the
        // first update() is number 1.
        ++m_update;
        player.update(clock);
    }

    ChartPlayer player;
    std::vector<Delivered> got;

private:
    int m_update = 0;
};

}  // namespace

TEST_F(ChartPlayerTest, EventsOfOneUpdateArriveInThatUpdateInOrderWithTheirOwnTimes)
{
    player.set_chart(chart_of({ev(0.0, 72), ev(0.1, 77), ev(0.1, 72, false), ev(0.125, 75), ev(0.5, 76)}));
    player.start(10.0);
    update(10.0);     // chart time 0: the event at 0 is due
    update(10.0625);  // nothing due
    update(10.25);    // three events fall into this frame
    update(10.25);    // the same clock again delivers nothing twice
    update(11.0);

    // Updates 2 and 4 deliver nothing, so the numbers go 1, 3, 3, 3, 5. At clock 10.25 the chart
    // stands at 0.25, past 0.1 and 0.125 but short of 0.5.
    const std::vector<Delivered> want{
        {72, true, 0.0, 1}, {77, true, 0.1, 3}, {72, false, 0.1, 3}, {75, true, 0.125, 3}, {76, true, 0.5, 5}};
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i) {
        EXPECT_EQ(got[i].note, want[i].note) << i;
        EXPECT_EQ(got[i].on, want[i].on) << i;
        EXPECT_EQ(got[i].time, want[i].time) << i;
        EXPECT_EQ(got[i].update, want[i].update) << i;
    }
    EXPECT_TRUE(player.finished());
    EXPECT_EQ(player.events_delivered(), 5u);
}

TEST_F(ChartPlayerTest, LateUpdateDeliversEveryDueEventWithItsChartTime)
{
    player.set_chart(chart_of({ev(0.25, 60), ev(0.5, 61), ev(0.75, 62), ev(3.0, 63)}));
    player.start(0.0);
    update(2.0);  // a frame that came very late
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0].time, 0.25);
    EXPECT_EQ(got[1].time, 0.5);
    EXPECT_EQ(got[2].time, 0.75);
    EXPECT_FALSE(player.finished());
    EXPECT_EQ(player.events_delivered(), 3u);
    EXPECT_DOUBLE_EQ(player.chart_time(2.0), 2.0);
}

TEST_F(ChartPlayerTest, PauseFreezesChartTimeAndResumeGoesOnFromThere)
{
    player.set_chart(chart_of({ev(0.1, 60), ev(0.3, 61), ev(0.6, 62)}));
    player.start(1.0);
    update(1.2);
    ASSERT_EQ(got.size(), 1u);

    player.set_paused(true, 1.25);
    EXPECT_FALSE(player.is_playing());
    EXPECT_TRUE(player.is_paused());
    update(5.0);  // long pause: nothing moves
    EXPECT_EQ(got.size(), 1u);
    EXPECT_DOUBLE_EQ(player.chart_time(5.0), 0.25);

    // Resuming at 5.0 with 0.25 frozen has the effect of a start at 4.75, so clock 5.03125 gives
    // 0.28125, just short of the event at 0.3.
    player.set_paused(false, 5.0);
    EXPECT_TRUE(player.is_playing());
    EXPECT_DOUBLE_EQ(player.chart_time(5.0), 0.25);
    update(5.03125);  // chart time 0.28125
    EXPECT_EQ(got.size(), 1u);
    update(5.125);  // chart time 0.375
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[1].note, 61);
    EXPECT_EQ(got[1].time, 0.3);
    EXPECT_DOUBLE_EQ(player.chart_time(5.125), 0.375);

    // Pausing twice or resuming twice changes nothing.
    player.set_paused(true, 5.25);
    player.set_paused(true, 6.0);
    player.set_paused(false, 7.0);
    // The pause at 5.25 froze 0.5, and the resume at 7.0 acts like a start at 6.5. If this call
    // counted, 7.5 would not give 1.0.
    player.set_paused(false, 8.0);
    EXPECT_DOUBLE_EQ(player.chart_time(7.0), 0.5);
    EXPECT_DOUBLE_EQ(player.chart_time(7.5), 1.0);
}

TEST_F(ChartPlayerTest, StopEndsDeliveryAndStartPlaysFromTheBeginning)
{
    player.set_chart(chart_of({ev(0.0, 60), ev(0.5, 61), ev(1.0, 62)}));
    player.start(0.0);
    update(0.6);
    ASSERT_EQ(got.size(), 2u);

    player.stop();
    EXPECT_FALSE(player.is_playing());
    update(5.0);
    EXPECT_EQ(got.size(), 2u);
    EXPECT_EQ(player.events_delivered(), 0u);
    EXPECT_EQ(player.chart_time(5.0), 0.0);

    player.start(20.0);
    update(20.0);
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[2].note, 60);
    // Chart time 1.0 meets the last event exactly, and an event is due at its own time. Two
    // deliveries from the first run and three from this one make five.
    update(21.0);
    EXPECT_EQ(got.size(), 5u);
    EXPECT_TRUE(player.finished());
}

TEST_F(ChartPlayerTest, StopFromASlotEndsTheUpdateAtOnce)
{
    player.set_chart(chart_of({ev(0.0, 116), ev(0.0, 60), ev(0.0, 61)}));
    // All three events are due in the same update(), so the stop comes in the middle of its
    // deliveries: 116 and 60 are recorded, 61 must not follow.
    player.note_event.connect([this](int note, bool, double) {
        if (note == 60) player.stop();
    });
    player.start(0.0);
    update(1.0);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[1].note, 60);
}

TEST_F(ChartPlayerTest, NothingIsDeliveredBeforeStartOrAfterANewChart)
{
    player.set_chart(chart_of({ev(0.0, 60)}));
    update(3.0);
    EXPECT_TRUE(got.empty());
    player.set_paused(true, 3.0);  // pausing a player that is not running does nothing
    EXPECT_FALSE(player.is_paused());

    player.start(3.0);
    player.set_chart(chart_of({ev(0.0, 61)}));  // a new chart stops the old one
    update(4.0);
    EXPECT_TRUE(got.empty());
    player.start(4.0);
    update(4.0);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].note, 61);
}

TEST_F(ChartPlayerTest, PlaysAParsedChartAtItsTempo)
{
    MidiTrackBuilder t;
    // At 1,000,000 microseconds and 480 ticks per quarter note, 240 ticks last 0.5 s. Ticks count
    // from the event before, so the three events fall at 0, 0.5 and 1.0.
    t.tempo(0, 1'000'000).note_on(0, 74).note_off(240, 74).note_on(240, 75).end_of_track();
    player.set_chart(parse_midi(MidiBuilder().header(0, 1, 480).track(t).bytes()));
    player.start(0.0);
    update(0.4);
    ASSERT_EQ(got.size(), 1u);
    update(0.5);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_FALSE(got[1].on);
    update(0.99);
    EXPECT_EQ(got.size(), 2u);
    update(1.0);
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[2].time, 1.0);
}

TEST_F(ChartPlayerTest, EmptyChartIsFinishedAtOnce)
{
    player.set_chart({});
    player.start(0.0);
    update(1.0);
    EXPECT_TRUE(got.empty());
    EXPECT_TRUE(player.finished());
}
