/*
 * Checks parse_midi by assembling MIDI files event by event and comparing the chart it returns:
 * event order, times in seconds, tempos, duration, warnings and the complete flag. The builders
 * take delta times, so ticks add up along a track. Where no tempo is set the standard's 120 BPM
 * holds, and at 480 ticks per quarter 960 ticks are one second. Tests on timing and events come
 * first, then damaged files, which must still yield what was readable before the damage. The
 * fixture collects console lines throughout, and a test that parses in a loop and looks at them
 * clears them for each round.
 */
#include "scripts/MidiFile.hpp"

#include "engine/Console.hpp"
#include "support/MidiBuilder.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

constexpr std::uint16_t kTpq = 480;

MidiChart parse(const MidiBytes& bytes) { return parse_midi(bytes); }

// One track file of format 0 at 480 ticks per quarter.
MidiBytes single_track(const MidiTrackBuilder& t, std::uint16_t division = kTpq)
{
    // Adds no end-of-track event, so a builder passed without one gives a file that draws a
    // warning. The division may be ticks per quarter or the SMPTE form.
    return MidiBuilder().header(0, 1, division).track(t).bytes();
}

// Note-offs are listed as well as note-ons, so a note that starts and ends shows up twice.
std::vector<int> notes_of(const MidiChart& c)
{
    std::vector<int> out;
    for (const auto& e : c.events) out.push_back(e.note);
    return out;
}

bool any_warning_contains(const MidiChart& c, const std::string& part)
{
    for (const auto& w : c.warnings)
        if (w.find(part) != std::string::npos) return true;
    return false;
}

// Captures console lines so the tests can check that problems are reported there too.
class MidiFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        engine::set_console_sink([this](std::string_view line) { m_lines.emplace_back(line); });
    }
    void TearDown() override { engine::set_console_sink({}); }

    std::vector<std::string> m_lines;
};

}  // namespace

// ---------------------------------------------------------------------------------------------
// Timing

TEST_F(MidiFileTest, TempoChangeMidSongGivesExactTimesBeforeAndAfter)
{
    // Tempo lives in track 0, notes in track 1: in format 1 the tempo map is shared by all tracks.
    MidiTrackBuilder conductor;
    conductor.tempo(960, 1'000'000).tempo(960, 250'000).end_of_track();
    MidiTrackBuilder notes;
    notes.note_on(0, 60)
        .note_on(480, 61)
        .note_on(480, 62)
        .note_on(480, 63)
        .note_on(480, 64)
        .note_on(480, 65)
        .end_of_track();
    auto chart = parse(MidiBuilder().header(1, 2, kTpq).track(conductor).track(notes).bytes());

    // 120 BPM until tick 960, then 60 BPM until tick 1920, then 240 BPM.
    const std::vector<double> expected{0.0, 0.5, 1.0, 2.0, 3.0, 3.25};
    // For the last note, at tick 2400: 2 quarters at 0.5 s, 2 at 1 s and 1 at 0.25 s make 3.25 s.
    ASSERT_EQ(chart.events.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_DOUBLE_EQ(chart.events[i].time, expected[i]) << i;
    EXPECT_TRUE(chart.complete);
    EXPECT_TRUE(chart.warnings.empty());
}

TEST_F(MidiFileTest, TempoEventInLaterTrackAppliesToEarlierTracks)
{
    MidiTrackBuilder a;
    a.note_on(0, 60).note_on(960, 61).note_on(960, 62).end_of_track();
    MidiTrackBuilder b;
    // The change stands in a later track than the notes it affects, so times can be settled only
    // once the tempo events of all tracks are known. 960 ticks at 0.5 s a quarter give 1.0, and
    // the next 960 at 1 s give 3.0.
    b.tempo(960, 1'000'000).end_of_track();
    auto chart = parse(MidiBuilder().header(1, 2, kTpq).track(a).track(b).bytes());
    ASSERT_EQ(chart.events.size(), 3u);
    EXPECT_DOUBLE_EQ(chart.events[1].time, 1.0);
    EXPECT_DOUBLE_EQ(chart.events[2].time, 3.0);
}

TEST_F(MidiFileTest, TenMinuteChartHasNoDrift)
{
    // An odd tempo (140 BPM is not a whole number of microseconds) and a beat cut in 7 small
    // deltas: summing per-event seconds would drift, integer ticks cannot.
    constexpr std::uint32_t tempo = 428'571;
    constexpr std::uint16_t tpq = 96;
    MidiTrackBuilder t;
    t.tempo(0, tempo);
    std::int64_t tick = 0;
    // The seven deltas add up to 96, one quarter, so the pattern stays in step with the beat.
    const std::uint32_t deltas[] = {13, 14, 13, 14, 14, 14, 14};
    int i = 0;
    // Stops after the first event past ten minutes. After 1400 quarters, at tick 134400, the time
    // is still just under 600 s, so one more delta is written and the last event lands at tick
    // 134413.
    while (static_cast<double>(tick) * tempo / (tpq * 1e6) < 600.0) {
        std::uint32_t d = deltas[i++ % 7];
        t.note_on(d, 60, 100);
        tick += d;
    }
    t.end_of_track();
    auto chart = parse(single_track(t, tpq));
    ASSERT_FALSE(chart.events.empty());
    std::int64_t expected_tick = 0;
    i = 0;
    for (const auto& e : chart.events) {
        expected_tick += deltas[i++ % 7];
        // The product is formed in 64-bit integers and divided once, so the expected value is
        // rounded only at the end. At tick 134413 it is about 5.8e10, too large for 32 bits.
        const double exact = static_cast<double>(expected_tick * tempo) / (tpq * 1e6);
        ASSERT_DOUBLE_EQ(e.time, exact) << "event " << i;
    }
    EXPECT_GT(chart.events.back().time, 600.0);
}

struct SmpteCase {
    int fps;
    int ticks_per_frame;
    std::uint32_t tick;
    double seconds;
};

TEST_F(MidiFileTest, SmpteDivisionCountsFramesAndIgnoresTempo)
{
    // Seconds are ticks / (fps * ticks per frame): 2500 / (25 * 40) = 2.5. For 29 the rate is
    // 30000/1001, so 3000 ticks at 100 a frame are 30 frames, or 1.001 s, and 72000 ticks at 4 a
    // frame are 18000 frames, or 600.6 s.
    const SmpteCase cases[] = {
        {24, 10, 240, 1.0},           {25, 40, 2500, 2.5},
        {30, 80, 1200, 0.5},          {29, 100, 3000, 1.001},  // 29 means 29.97 frames per second
        {29, 4, 30 * 4 * 600, 600.6},
    };
    for (const auto& c : cases) {
        MidiTrackBuilder t;
        t.tempo(0, 1'000'000).note_on(c.tick, 60).end_of_track();
        auto chart = parse(single_track(t, MidiBuilder::smpte_division(c.fps, c.ticks_per_frame)));
        ASSERT_EQ(chart.events.size(), 1u) << c.fps;
        EXPECT_DOUBLE_EQ(chart.events[0].time, c.seconds) << c.fps << " fps, " << c.ticks_per_frame << " tpf";
        EXPECT_TRUE(chart.warnings.empty());
    }
}

// Each track starts where the one before ended, counting the delta in front of its end-of-track
// event and not just its last note.
TEST_F(MidiFileTest, Format2PlaysTracksOneAfterAnother)
{
    MidiTrackBuilder a;
    a.note_on(0, 60).note_off(480, 60).end_of_track(480);  // ends at 1.0 s
    MidiTrackBuilder b;
    b.note_on(240, 61).tempo(0, 1'000'000).note_off(480, 61).end_of_track();  // 1.25 s, then 60 BPM
    MidiTrackBuilder c;
    c.note_on(480, 62).end_of_track();  // the tempo of the previous track still holds
    auto chart = parse(MidiBuilder().header(2, 3, kTpq).track(a).track(b).track(c).bytes());

    ASSERT_EQ(chart.events.size(), 5u);
    // Track 1 starts at 1.0, so its notes fall at 1.0 + 0.25 and, after the change to 1 s a
    // quarter, at 2.25, where it ends. Track 2 then adds one quarter at the same tempo, giving
    // 3.25.
    const double times[] = {0.0, 0.5, 1.25, 2.25, 3.25};
    const int tracks[] = {0, 0, 1, 1, 2};
    for (int i = 0; i < 5; ++i) {
        EXPECT_DOUBLE_EQ(chart.events[i].time, times[i]) << i;
        EXPECT_EQ(chart.events[i].track, tracks[i]) << i;
    }
    EXPECT_DOUBLE_EQ(chart.duration, 3.25);
}

// The first track is silent after tick 0 but ends at tick 1920, which is 2.0 s. The last event is
// at 0.5 s, so a duration taken from the events would be too short.
TEST_F(MidiFileTest, DurationIsTheEndOfTheLongestTrack)
{
    MidiTrackBuilder a;
    a.note_on(0, 60).end_of_track(4 * 480);
    MidiTrackBuilder b;
    b.note_on(480, 61).end_of_track(480);
    auto chart = parse(MidiBuilder().header(1, 2, kTpq).track(a).track(b).bytes());
    EXPECT_DOUBLE_EQ(chart.duration, 2.0);
}

// ---------------------------------------------------------------------------------------------
// Events

TEST_F(MidiFileTest, RunningStatusAndVelocityZeroNoteOff)
{
    MidiTrackBuilder t;
    // running writes data bytes with no status in front, so these three reuse the note-on of
    // channel 3. A velocity of 0 then turns the pairs at tick 240 into note-offs.
    t.note_on(0, 60, 90, 3).running(0, {64, 80}).running(240, {60, 0}).running(0, {64, 0}).end_of_track();
    auto chart = parse(single_track(t));
    ASSERT_EQ(chart.events.size(), 4u);
    struct Want {
        int note, velocity;
        bool on;
        double time;
    };
    const Want want[] = {{60, 90, true, 0}, {64, 80, true, 0}, {60, 0, false, 0.25}, {64, 0, false, 0.25}};
    for (int i = 0; i < 4; ++i) {
        const auto& e = chart.events[i];
        EXPECT_EQ(e.note, want[i].note) << i;
        EXPECT_EQ(e.velocity, want[i].velocity) << i;
        EXPECT_EQ(e.on, want[i].on) << i;
        EXPECT_EQ(e.channel, 3) << i;
        EXPECT_DOUBLE_EQ(e.time, want[i].time) << i;
    }
    EXPECT_TRUE(chart.complete);
}

// A data byte that comes after a meta or SysEx event has no status to reuse. The length of its
// message is then unknown, so the rest of that track is given up and the chart is marked
// incomplete.
TEST_F(MidiFileTest, MetaAndSysExCancelRunningStatus)
{
    struct Case {
        const char* name;
        MidiTrackBuilder track;
    };
    std::vector<Case> cases;
    cases.push_back({"meta", MidiTrackBuilder().note_on(0, 60).text(10, "verse").running(10, {61, 100})});
    cases.push_back({"sysex", MidiTrackBuilder().note_on(0, 60).sysex(10, {0x7E, 0x7F, 0xF7}).running(10, {61, 100})});
    cases.push_back({"escape", MidiTrackBuilder().note_on(0, 60).sysex(10, {0x01}, true).running(10, {61, 100})});
    for (auto& c : cases) {
        // This note carries its own status but stands after the break, so it must not appear.
        c.track.note_on(0, 62).end_of_track();
        m_lines.clear();
        auto chart = parse(single_track(c.track));
        EXPECT_EQ(notes_of(chart), std::vector<int>{60}) << c.name;
        EXPECT_FALSE(chart.complete) << c.name;
        EXPECT_TRUE(any_warning_contains(chart, "no status")) << c.name;
        EXPECT_FALSE(m_lines.empty()) << c.name;
    }
}

TEST_F(MidiFileTest, OtherMessagesAreSkippedByTheirLengths)
{
    // Every kind of channel message, SysEx, escapes and meta events whose payloads look like notes:
    // any wrong length would turn payload bytes into notes or lose the real ones.
    MidiTrackBuilder t;
    t.channel_message(0, 0xC0, 1, {0x10})           // program change, 1 data byte
        .running(0, {0x11})                         // running program change
        .channel_message(0, 0xD0, 1, {0x40})        // channel pressure, 1 byte
        .channel_message(0, 0xB0, 1, {0x07, 0x64})  // control change, 2 bytes
        .channel_message(0, 0xE0, 1, {0x00, 0x40})  // pitch bend, 2 bytes
        .channel_message(0, 0xA0, 1, {0x3C, 0x20})  // key pressure, 2 bytes
        .note_on(0, 70)
        .sysex(0, {0x90, 0x3C, 0x64, 0xF7})
        .sysex(0, {0x90, 0x3D, 0x64}, true)
        .meta(0, 0x7F, MidiBytes(200, 0x90))  // long payload: two-byte length
        .meta(0, 0x03, {0x90, 0x3E})
        .note_off(10, 70)
        .end_of_track();
    auto chart = parse(single_track(t));
    // The two entries are the on and the off of note 70. Payload read as events would bring in 60,
    // 61 or 62, the values 0x3C, 0x3D and 0x3E planted above.
    EXPECT_EQ(notes_of(chart), (std::vector<int>{70, 70}));
    EXPECT_TRUE(chart.complete);
    EXPECT_TRUE(chart.warnings.empty());
}

TEST_F(MidiFileTest, EventsOfEveryChannelAndTrackAreMerged)
{
    MidiTrackBuilder a;
    a.note_on(0, 24, 100, 0).note_on(100, 25, 100, 9).note_on(200, 26, 100, 15).end_of_track();
    MidiTrackBuilder b;
    b.note_on(50, 48, 100, 2).note_on(200, 49, 100, 2).end_of_track();
    MidiTrackBuilder c;
    c.note_on(150, 72, 100, 5).end_of_track();
    auto chart = parse(MidiBuilder().header(1, 3, kTpq).track(a).track(b).track(c).bytes());

    struct Want {
        int note, channel, track;
    };
    // In ticks the six notes stand at 0, 50, 100, 150, 250 and 300, so the tracks take turns, and
    // joining them end to end would fail.
    const Want want[] = {{24, 0, 0}, {48, 2, 1}, {25, 9, 0}, {72, 5, 2}, {49, 2, 1}, {26, 15, 0}};
    ASSERT_EQ(chart.events.size(), 6u);
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(chart.events[i].note, want[i].note) << i;
        EXPECT_EQ(chart.events[i].channel, want[i].channel) << i;
        EXPECT_EQ(chart.events[i].track, want[i].track) << i;
    }
    for (std::size_t i = 1; i < chart.events.size(); ++i) EXPECT_LE(chart.events[i - 1].time, chart.events[i].time);
}

TEST_F(MidiFileTest, SameTimeOrderIsOffsThenFlickMarkerThenFileOrder)
{
    MidiTrackBuilder a;
    a.note_on(0, 74).note_on(480, 60).note_off(0, 74).note_on(0, 62).end_of_track();
    MidiTrackBuilder b;
    b.note_on(480, 63).note_on(0, 116).note_off(0, 61, 0).running(0, {61, 0}).end_of_track();
    auto chart = parse(MidiBuilder().header(1, 2, kTpq).track(a).track(b).bytes());

    struct Want {
        int note;
        bool on;
        int track;
    };
    // All but the first fall on tick 480. The offs of 74 and 61 move ahead of 60 and 63, which
    // stand before them in their tracks, then comes 116, and the other note-ons keep track and
    // file order.
    const Want want[] = {{74, true, 0},  {74, false, 0}, {61, false, 1}, {61, false, 1},
                         {116, true, 1}, {60, true, 0},  {62, true, 0},  {63, true, 1}};
    ASSERT_EQ(chart.events.size(), 8u);
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(chart.events[i].note, want[i].note) << i;
        EXPECT_EQ(chart.events[i].on, want[i].on) << i;
        EXPECT_EQ(chart.events[i].track, want[i].track) << i;
    }
}

TEST_F(MidiFileTest, SortIsDeterministicAcrossManyTracks)
{
    // Tracks hitting the same ticks, in counts that take every merging path (a few tracks at once,
    // and many tracks merged pairwise first): ordered by time, then tie class, then track, and
    // within a track by position (checked through the velocities, which count up).
    for (int tracks : {2, 3, 8, 9, 11, 17}) {
        MidiBuilder file;
        std::size_t written = 0;
        file.header(1, tracks, kTpq);
        for (int k = 0; k < tracks; ++k) {
            MidiTrackBuilder t;
            int velocity = 1;
            for (int beat = 0; beat < 20; ++beat) {
                // Odd tracks start 10 ticks late. After that a beat takes 120 + 60 ticks whichever
                // branch runs, so tracks of the same parity keep hitting the same ticks.
                t.note_on(beat == 0 ? static_cast<std::uint32_t>(k % 2 * 10) : 120, 40, velocity++).note_off(0, 40);
                t.note_on(0, 41, velocity++);
                written += 3;
                if (beat % 3 == k % 3) {
                    t.note_on(0, 116, velocity++).note_off(60, 116);
                    written += 2;
                } else {
                    // An empty text event uses up the 60 ticks that the marker's note-off takes in
                    // the other branch; without it the tracks would drift apart.
                    t.delta(60).raw({0xFF, 0x01, 0x00});
                }
            }
            file.track(t.end_of_track());
        }
        auto chart = parse(file.bytes());
        ASSERT_EQ(chart.events.size(), written) << tracks;
        auto rank = [](const MidiNoteEvent& e) { return !e.on ? 0 : e.note == 116 ? 1 : 2; };
        for (std::size_t i = 1; i < chart.events.size(); ++i) {
            const auto& p = chart.events[i - 1];
            const auto& e = chart.events[i];
            ASSERT_LE(p.time, e.time) << tracks << " tracks, event " << i;
            if (p.time != e.time || rank(p) != rank(e)) continue;
            ASSERT_LE(p.track, e.track) << tracks << " tracks, event " << i;
            // Only note-ons take a number from the counter, so offs are left out. It reaches 47 at
            // most, within the range of a velocity byte.
            if (p.track == e.track && p.on) {
                ASSERT_LT(p.velocity, e.velocity) << tracks << " tracks, event " << i;
            }
        }
        EXPECT_TRUE(chart.events == parse(file.bytes()).events) << tracks;
    }
}

TEST_F(MidiFileTest, KeptNotesAreExactlyTheWholeReadsEventsOfThoseNotes)
{
    // Nine tracks (so the pairwise merge runs), tempo changes, a flick marker, notes out of the tie
    // order at one tick, other messages, and a last track cut short.
    MidiBuilder file;
    file.header(1, 10, kTpq);
    // The last change is a tempo of 0, which is reported and not applied, so the warnings compared
    // further down are not empty.
    file.track(MidiTrackBuilder().tempo(0, 400'000).tempo(960, 700'000).tempo(480, 0).end_of_track());
    for (int k = 0; k < 8; ++k) {
        MidiTrackBuilder t;
        for (int beat = 0; beat < 12; ++beat) {
            // Gives 24 to 29, 48 to 53, 72 to 77 or 96 to 101, depending on the track. None of
            // them collides with 60 + k, so note 61 comes from one track only, and 96 to 101 are
            // covered by the set pro.
            const int note = 24 * (k % 4 + 1) + beat % 6;
            t.note_on(beat == 0 ? static_cast<std::uint32_t>(k) : 60, note, 10 + beat)
                .note_on(0, 116)
                .note_off(0, 60 + k)
                .channel_message(0, 0xE0, k, {0, 64});
            t.note_off(120, note).note_off(0, 116).note_on(0, 60 + k);
        }
        file.track(t.end_of_track());
    }
    MidiTrackBuilder cut;
    // The raw bytes are a delta of 5, a note-on status and a note number with no velocity, so the
    // track ends inside an event.
    cut.note_on(0, 96).note_on(10, 29).raw({0x05, 0x90, 0x30});
    const MidiBytes bytes = file.track(cut).bytes();
    const MidiChart whole = parse(bytes);
    ASSERT_FALSE(whole.complete);
    // 8 tracks of 12 beats with 6 note events each, plus the 2 in the cut track, make 578; the
    // bound just guards against comparing almost nothing.
    ASSERT_GT(whole.events.size(), 150u);

    MidiNoteSet pro = MidiNoteSet::none().add(116);
    for (int note = 96; note <= 101; ++note) pro.add(note);
    const struct {
        const char* name;
        MidiNoteSet keep;
    } cases[] = {
        {"none", MidiNoteSet::none()},
        {"pro and flick", pro},
        {"one note", MidiNoteSet::none().add(61)},
        {"all", MidiNoteSet::all()},
    };
    for (const auto& c : cases) {
        m_lines.clear();
        const MidiChart part = parse_midi(bytes, true, c.keep);
        std::vector<MidiNoteEvent> expected;
        // Filtering the whole read in its own order makes the expected list, so a choice of notes
        // must not change how the kept ones are sorted.
        for (const auto& e : whole.events)
            if (c.keep.has(e.note)) expected.push_back(e);
        EXPECT_TRUE(part.events == expected) << c.name;
        // What lies outside the events must not depend on the set: even with no notes kept, the
        // messages, the loss, the duration and the tempo map are those of the whole read.
        EXPECT_EQ(part.warnings, whole.warnings) << c.name;
        EXPECT_EQ(m_lines.size(), whole.warnings.size()) << c.name;
        EXPECT_EQ(part.complete, whole.complete) << c.name;
        EXPECT_EQ(part.first_loss, whole.first_loss) << c.name;
        EXPECT_DOUBLE_EQ(part.duration, whole.duration) << c.name;
        ASSERT_EQ(part.tempos.size(), whole.tempos.size()) << c.name;
        for (std::size_t i = 0; i < part.tempos.size(); ++i) {
            EXPECT_DOUBLE_EQ(part.tempos[i].time, whole.tempos[i].time) << c.name;
            EXPECT_EQ(part.tempos[i].us_per_quarter, whole.tempos[i].us_per_quarter) << c.name;
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Hostile files

struct HostileCase {
    const char* name;
    MidiBytes bytes;
    std::vector<int> kept_notes;  // the note numbers that must still be read, in order
    // True where the file is odd but nothing was lost, such as more tracks than stated or no
    // end-of-track event; a warning is expected all the same.
    bool complete;
    const char* warning;  // a part of the expected warning
};

std::vector<HostileCase> hostile_cases()
{
    std::vector<HostileCase> cases;
    const auto two_notes = MidiTrackBuilder().note_on(0, 60).note_on(10, 61);

    cases.push_back({"empty file", {}, {}, false, "no MThd"});
    cases.push_back(
        {"RIFF instead of MThd", {'R', 'I', 'F', 'F', 0, 0, 0, 4, 'R', 'M', 'I', 'D'}, {}, false, "no MThd"});
    cases.push_back({"header cut short", MidiBuilder().header(0, 1, kTpq).truncated(10), {}, false, "inside the MThd"});
    cases.push_back({"header length below 6",
                     MidiBuilder().chunk("MThd", {0, 0, 0, 1}).track(two_notes).bytes(),
                     {},
                     false,
                     "6 are needed"});
    {
        MidiTrackBuilder t = two_notes;
        t.note_on(10, 62).end_of_track();
        auto full = MidiBuilder().header(0, 1, kTpq).track(t).bytes();
        // The five bytes are the 4 of the end-of-track event and the velocity of note 62, so that
        // note is cut and dropped.
        cases.push_back(
            {"track chunk cut inside an event", MidiBytes(full.begin(), full.end() - 5), {60, 61}, false, "claims"});
    }
    {
        MidiTrackBuilder t = two_notes;
        t.end_of_track();
        cases.push_back({"track length past the end",
                         MidiBuilder().header(0, 1, kTpq).track_claiming(t, 0xFFFFFFFF).bytes(),
                         {60, 61},
                         false,
                         "claims 4294967295 bytes"});
    }
    {
        MidiTrackBuilder t = two_notes;
        // The length 0x7F claims 127 bytes, far more than is left, and note 62 lies inside the
        // claimed text.
        t.raw({0x00, 0xFF, 0x01, 0x7F, 'x'}).note_on(0, 62).end_of_track();
        cases.push_back(
            {"meta length past the end of the track", single_track(t), {60, 61}, false, "past the end of the track"});
    }
    {
        MidiTrackBuilder t = two_notes;
        // Four length bytes are still well formed and decode to 33,554,431, so this fails on the
        // track's end and not on the form of the length.
        t.raw({0x00, 0xF0, 0x8F, 0xFF, 0xFF, 0x7F, 0x01}).end_of_track();
        cases.push_back(
            {"sysex length past the end of the track", single_track(t), {60, 61}, false, "past the end of the track"});
    }
    {
        MidiTrackBuilder t = two_notes;
        // The fourth byte still has its top bit set, which asks for a fifth; the format stops at
        // four.
        t.raw({0x81, 0x81, 0x81, 0x81, 0x01, 0x90, 62, 100}).end_of_track();
        cases.push_back({"delta time of 5 bytes", single_track(t), {60, 61}, false, "longer than 4 bytes"});
    }
    {
        MidiTrackBuilder t = two_notes;
        // Decoded without the limit, these five bytes would mean a length of 1, so only the count
        // of bytes gives the error.
        t.raw({0x00, 0xFF, 0x01, 0x80, 0x80, 0x80, 0x80, 0x01}).end_of_track();
        cases.push_back({"meta length of 5 bytes", single_track(t), {60, 61}, false, "longer than 4 bytes"});
    }
    {
        auto bytes = MidiBuilder().header(1, 3, kTpq).track(MidiTrackBuilder(two_notes).end_of_track()).bytes();
        cases.push_back({"fewer tracks than stated", bytes, {60, 61}, false, "states 3 tracks, only 1"});
    }
    {
        // The second track is read although the header states one. Its note at tick 5 sorts
        // between 60 and 61, at ticks 0 and 10.
        auto bytes = MidiBuilder()
                         .header(1, 1, kTpq)
                         .track(MidiTrackBuilder(two_notes).end_of_track())
                         .track(MidiTrackBuilder().note_on(5, 70).end_of_track())
                         .bytes();
        cases.push_back({"more tracks than stated", bytes, {60, 70, 61}, true, "2 are present"});
    }
    cases.push_back({"zero tracks", MidiBuilder().header(1, 0, kTpq).bytes(), {}, true, "no tracks"});
    cases.push_back(
        {"tracks stated, none present", MidiBuilder().header(1, 2, kTpq).bytes(), {}, false, "no track chunks"});
    {
        auto bytes = MidiBuilder().header(1, 0, kTpq).track(MidiTrackBuilder(two_notes).end_of_track()).bytes();
        cases.push_back({"zero tracks stated, one present", bytes, {60, 61}, true, "states 0 tracks"});
    }
    cases.push_back({"data byte with no status at the start",
                     single_track(MidiTrackBuilder().running(0, {60, 100}).note_on(0, 61).end_of_track()),
                     {},
                     false,
                     "no status"});
    {
        MidiTrackBuilder t = two_notes;
        // The last 0x90 has its top bit set and stands where a velocity belongs. The half-read
        // note 0x3C is not kept.
        t.raw({0x00, 0x90, 0x3C, 0x90}).end_of_track();
        cases.push_back(
            {"status byte where data belongs", single_track(t), {60, 61}, false, "where a data byte belongs"});
    }
    {
        auto bytes = MidiBuilder()
                         .header(1, 2, kTpq)
                         .track(MidiTrackBuilder().note_on(0, 60).end_of_track())
                         .chunk("XFIH", {1, 2, 3, 4, 5})
                         .chunk({"\x01\x02\x03\x04", 4}, {})
                         .track(MidiTrackBuilder().note_on(10, 61).end_of_track())
                         .bytes();
        cases.push_back({"unknown chunks between tracks", bytes, {60, 61}, true, "unknown chunk 'XFIH'"});
    }
    {
        auto bytes = MidiBuilder()
                         .header(1, 1, kTpq)
                         .track(MidiTrackBuilder(two_notes).end_of_track())
                         .chunk_claiming("JUNK", {1, 2, 3}, 1000)
                         .bytes();
        cases.push_back({"unknown chunk past the end", bytes, {60, 61}, false, "claims 1000 bytes"});
    }
    {
        auto bytes = MidiBuilder()
                         .header(1, 1, kTpq)
                         .track(MidiTrackBuilder(two_notes).end_of_track())
                         .raw({'M', 'T', 'r', 'k', 0})
                         .bytes();
        cases.push_back({"file ends inside a chunk header", bytes, {60, 61}, false, "inside a chunk header"});
    }
    cases.push_back({"tempo of 0",
                     single_track(MidiTrackBuilder().tempo(0, 0).note_on(480, 60).end_of_track()),
                     {60},
                     false,
                     "tempo of 0"});
    cases.push_back({"tempo event of 2 bytes",
                     single_track(MidiTrackBuilder().meta(0, 0x51, {1, 2}).note_on(480, 60).end_of_track()),
                     {60},
                     false,
                     "tempo event of 2 bytes"});
    cases.push_back({"division of 0",
                     single_track(MidiTrackBuilder(two_notes).end_of_track(), 0),
                     {60, 61},
                     false,
                     "0 ticks per quarter"});
    cases.push_back({"huge division",
                     single_track(MidiTrackBuilder(two_notes).end_of_track(), 0x7FFF),
                     {60, 61},
                     true,
                     "32767 ticks per quarter"});
    cases.push_back({"SMPTE with 0 ticks per frame",
                     single_track(MidiTrackBuilder(two_notes).end_of_track(), MidiBuilder::smpte_division(25, 0)),
                     {60, 61},
                     false,
                     "0 ticks per frame"});
    // The high byte 0x80 is -128 as a signed number, hence 128 frames per second; the low byte
    // gives 255 ticks per frame. Odd but usable, so nothing counts as lost.
    cases.push_back({"SMPTE with 128 frames per second",
                     single_track(MidiTrackBuilder(two_notes).end_of_track(), 0x80FF),
                     {60, 61},
                     true,
                     "128 frames per second"});
    cases.push_back({"no end-of-track event", single_track(two_notes), {60, 61}, true, "no end-of-track"});
    {
        MidiTrackBuilder t = two_notes;
        t.raw({0x00, 0xF4}).note_on(0, 62).end_of_track();
        cases.push_back({"undefined system status", single_track(t), {60, 61}, false, "undefined status byte 0xF4"});
    }
    return cases;
}

TEST_F(MidiFileTest, HostileFilesWarnAndKeepWhatCouldBeRead)
{
    for (const auto& c : hostile_cases()) {
        m_lines.clear();
        MidiChart chart = parse(c.bytes);
        EXPECT_EQ(notes_of(chart), c.kept_notes) << c.name;
        EXPECT_EQ(chart.complete, c.complete) << c.name;
        EXPECT_TRUE(any_warning_contains(chart, c.warning)) << c.name << ": no warning with '" << c.warning << "'";
        // Every warning also reached the console.
        ASSERT_EQ(m_lines.size(), chart.warnings.size()) << c.name;
        for (std::size_t i = 0; i < m_lines.size(); ++i) EXPECT_EQ(m_lines[i], "MIDI: " + chart.warnings[i]) << c.name;
        EXPECT_GE(chart.duration, chart.events.empty() ? 0.0 : chart.events.back().time) << c.name;
    }
}

TEST_F(MidiFileTest, TempoOfZeroKeepsThePreviousTempo)
{
    // The note is at tick 960: 480 ticks at 1 s a quarter and 480 more at the kept tempo give 2.0
    // s. A return to the default would give 1.5 s.
    auto chart =
        parse(single_track(MidiTrackBuilder().tempo(0, 1'000'000).tempo(480, 0).note_on(480, 60).end_of_track()));
    ASSERT_EQ(chart.events.size(), 1u);
    EXPECT_DOUBLE_EQ(chart.events[0].time, 2.0);
}

TEST_F(MidiFileTest, HugeDivisionStillGivesExactTimes)
{
    MidiTrackBuilder t;
    // 0x0FFFFFFF is the largest four-byte delta and 0xFFFFFF the largest tempo. Their product is
    // just under 2^52, so a double still holds it exactly before the division. The next 32767
    // ticks are one quarter, 16.777215 s.
    t.tempo(0, 0xFFFFFF).note_on(0x0FFFFFFF, 60).note_on(32767, 61).end_of_track();
    auto chart = parse(single_track(t, 0x7FFF));
    ASSERT_EQ(chart.events.size(), 2u);
    EXPECT_DOUBLE_EQ(chart.events[0].time, static_cast<double>(std::int64_t{0x0FFFFFFF} * 0xFFFFFF) / 32767e6);
    EXPECT_NEAR(chart.events[1].time - chart.events[0].time, 16.777215, 1e-9);
}

TEST_F(MidiFileTest, EveryTruncationOfAValidFileKeepsAPrefixOfItsEvents)
{
    MidiTrackBuilder t;
    // The tempo comes first, so a cut that keeps a note also keeps the tempo, and the note's time
    // cannot change. The six note events counted below include the running {64, 0}, which is a
    // note-off.
    t.tempo(0, 400'000)
        .note_on(0, 60)
        .running(120, {62, 90})
        .sysex(0, {0x41, 0x10, 0xF7})
        .note_off(120, 60)
        .text(0, "chorus")
        .note_on(60, 116)
        .running(5, {64, 0})
        .channel_message(10, 0xE0, 0, {0, 64})
        .note_off(120, 116)
        .end_of_track();
    const auto full = MidiBuilder().header(0, 1, kTpq).track(t).bytes();
    const MidiChart whole = parse(full);
    ASSERT_TRUE(whole.complete);
    ASSERT_EQ(whole.events.size(), 6u);

    // Runs from 0 to one byte short of the full file; even the last of these breaks the
    // end-of-track event, so none may pass as complete.
    for (std::size_t n = 0; n < full.size(); ++n) {
        MidiChart part = parse(MidiBytes(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(n)));
        EXPECT_FALSE(part.complete) << n;
        EXPECT_FALSE(part.warnings.empty()) << n;
        ASSERT_LE(part.events.size(), whole.events.size()) << n;
        for (std::size_t i = 0; i < part.events.size(); ++i) {
            EXPECT_EQ(part.events[i].note, whole.events[i].note) << n;
            EXPECT_EQ(part.events[i].on, whole.events[i].on) << n;
            EXPECT_DOUBLE_EQ(part.events[i].time, whole.events[i].time) << n;
        }
    }
}

TEST_F(MidiFileTest, ManyProblemsDoNotFloodTheConsole)
{
    MidiBuilder file;
    file.header(1, 1, kTpq);
    // A thousand unknown chunks could each draw a warning; the list has to be capped, and the one
    // track behind them must still be read.
    for (int i = 0; i < 1000; ++i) file.chunk("JUNK", {});
    file.track(MidiTrackBuilder().note_on(0, 60).end_of_track());
    auto chart = parse(file.bytes());
    EXPECT_EQ(notes_of(chart), std::vector<int>{60});
    EXPECT_LE(m_lines.size(), 40u);
    // The cap holds for the chart's own list as well as for the console, and one of the messages
    // tells that more were left out.
    EXPECT_EQ(m_lines.size(), chart.warnings.size());
    EXPECT_TRUE(any_warning_contains(chart, "not shown"));
}
