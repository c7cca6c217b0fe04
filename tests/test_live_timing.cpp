// Timing of a live: the same play gives the same result at any frame rate, the bot's exact play
// is all PERFECT on every difficulty, notes stay on the song's time line over a long song even
// when the audio runs at its own pace, and the audio offset setting moves judging and display.
#include "engine/audio/Mixer.hpp"
#include "gameplay_elements/Autoplay.hpp"
#include "support/CaseNames.hpp"
#include "support/LiveFixture.hpp"

using namespace test_support;

namespace {

class LiveTiming : public LiveFixture {
protected:
    std::unique_ptr<Autoplay> bot;
    void attach_bot(AutoplayOptions o = {})
    {
        bot = std::make_unique<Autoplay>(*app, stage_finder(), o);
        bot->attach(*app);
    }
    nlohmann::json play_to_end(int max_frames = 400000)
    {
        until([&] { return stage->song_ended(); }, max_frames);
        EXPECT_TRUE(stage->song_ended());
        return stage->outcome();
    }
};

// Taps, chords and holds over every lane of one difficulty, with the tempo changing under them.
MidiBytes dense_chart(int diff, bool flicks = false, double* last = nullptr)
{
    MidiTrackBuilder t;
    const int tpq = 480;
    t.tempo_bpm(0, 150);
    std::uint32_t pending = tpq;  // start one beat in
    auto wait = [&](std::uint32_t ticks) { pending += ticks; };
    auto on = [&](int n) {
        t.note_on(pending, n);
        pending = 0;
    };
    auto off = [&](int n) {
        t.note_off(pending, n);
        pending = 0;
    };
    const int* row = live_rules::notes_dict[diff];
    const double bpms[] = {150, 97, 183, 120};
    for (int section = 0; section < 4; ++section) {
        t.tempo_bpm(pending, bpms[section]);
        pending = 0;
        if (flicks && section == 2) on(live_rules::kFlickNote);
        // Sixteenth notes walking across the lanes.
        for (int i = 0; i < 24; ++i) {
            on(row[i % 6]);
            wait(tpq / 8);
            off(row[i % 6]);
            wait(tpq / 8);
        }
        if (flicks && section == 2) off(live_rules::kFlickNote);
        // Chords of two and three.
        for (int i = 0; i < 4; ++i) {
            on(row[i % 6]);
            on(row[5 - i % 6]);
            if (i % 2) on(row[(i + 2) % 6]);
            wait(tpq / 4);
            off(row[i % 6]);
            off(row[5 - i % 6]);
            if (i % 2) off(row[(i + 2) % 6]);
            wait(tpq / 4);
        }
        // Holds on two lanes, overlapping.
        on(row[0]);
        wait(tpq / 2);
        on(row[5]);
        wait(tpq);
        off(row[0]);
        wait(tpq / 2);
        off(row[5]);
        wait(tpq / 2);
    }
    t.end_of_track(pending);
    MidiBytes bytes = MidiBuilder().header(1, 1, tpq).track(t).bytes();
    if (last) *last = parse_midi(bytes).duration;
    return bytes;
}

}  // namespace

struct DiffCase {
    int diff;
    const char* os;
    bool flicks;  // the chart marks a section with the flick note
    bool swipes;  // and the bot swipes through it
    const char* pads = "curve";
};
void PrintTo(const DiffCase& c, std::ostream* os)
{
    *os << (*c.os ? c.os : "desktop") << ", difficulty " << c.diff << ", " << c.pads;
}

class LiveBotPerfect : public LiveTiming, public ::testing::WithParamInterface<DiffCase> {};

TEST_P(LiveBotPerfect, ExactPlayIsAllPerfect)
{
    const DiffCase& c = GetParam();
    double length = 0;
    MidiBytes chart = dense_chart(c.diff, c.flicks, &length);
    LiveOptions o;
    o.diff = c.diff;
    o.os = c.os;
    o.pad_mode = c.pads;
    o.camera = true;
    o.song_seconds = length + 3;
    ASSERT_TRUE(open_live(chart, o));
    attach_bot();
    auto out = play_to_end();
    const int spawned = out["notes_spawned"];
    EXPECT_GT(spawned, c.diff == 0 ? 60 : 100);
    EXPECT_EQ(out["judgements"]["perfect"], spawned) << out.dump();
    EXPECT_EQ(out["misses"], 0);
    EXPECT_EQ(out["max_combo"], spawned);
    EXPECT_LT(out["hit_error_ms"]["max"].get<double>(), 1e-3);
    int swipes = 0;
    for (const auto& a : bot->actions()) swipes += a.kind == Autoplay::Action::Kind::Swipe;
    if (c.swipes) EXPECT_GT(swipes, 10);
    else EXPECT_EQ(swipes, 0);
}

INSTANTIATE_TEST_SUITE_P(Difficulties, LiveBotPerfect,
                         ::testing::Values(DiffCase{0, "", false, false}, DiffCase{1, "", false, false},
                                           DiffCase{2, "", false, false}, DiffCase{3, "", true, false},
                                           DiffCase{2, "android", true, true}, DiffCase{0, "android", true, false},
                                           DiffCase{3, "", false, false, "rect"},
                                           DiffCase{2, "android", true, true, "rect"}),
                         test_support::CaseName());

TEST_F(LiveTiming, SamePlayGivesTheSameResultAtAnyFrameRate)
{
    double length = 0;
    MidiBytes chart = dense_chart(2, false, &length);
    std::vector<nlohmann::json> results;
    for (int fps : {30, 60, 144, 240}) {
        LiveOptions o;
        o.fps = fps;
        o.camera = true;
        o.use_skills = true;  // skills start and end at exact stage times too
        o.song_seconds = length + 3;
        ASSERT_TRUE(open_live(chart, o));
        AutoplayOptions bot_options;
        bot_options.jitter_ms = 90;  // spreads the hits over every judgement
        bot_options.offset_ms = 15;
        bot_options.seed = 7;
        attach_bot(bot_options);
        auto out = play_to_end();
        results.push_back(out);
        bot.reset();
        game.reset();
        app.reset();
    }
    const auto& first = results[0];
    EXPECT_GT(first["judgements"]["great"].get<int>(), 10);
    EXPECT_GT(first["judgements"]["good"].get<int>() + first["judgements"]["bad"].get<int>(), 3);
    EXPECT_GT(first["score"].get<int>(), 500 * first["notes_spawned"].get<int>() / 2);
    for (std::size_t i = 1; i < results.size(); ++i) {
        EXPECT_EQ(results[i]["judgements"], first["judgements"]);
        EXPECT_EQ(results[i]["score"], first["score"]);
        EXPECT_EQ(results[i]["max_combo"], first["max_combo"]);
        EXPECT_EQ(results[i]["stamina"], first["stamina"]);
        EXPECT_NEAR(results[i]["hit_error_ms"]["mean"].get<double>(), first["hit_error_ms"]["mean"].get<double>(),
                    1e-3);
    }
}

TEST_F(LiveTiming, NotesStayOnTheSongsTimeLineOverTenMinutes)
{
    // A note every half second for ten minutes, and audio that runs 0.05 % fast against the app
    // clock, as a sound card's own clock does: 0.3 s apart by the end.
    std::vector<ChartEvent> ev;
    const double length = 600;
    for (int i = 0; i < int((length - 2) * 2); ++i) add_tap(ev, 0.5 + 0.5 * i, live_rules::notes_dict[2][i % 6]);
    LiveOptions o;
    o.fps = 30;
    o.song_seconds = length;
    ASSERT_TRUE(open_live(chart_bytes(ev), o));
    attach_bot();
    app->add_step(engine::FrameStep::Audio, [this](double dt) { game->mixer.advance_virtual(dt * 0.0005); });
    double worst = 0;
    long checked = 0;
    until(
        [&] {
            if (stage->song_audio_started() && !stage->song_ended()) {
                const double audio = stage->song_player().playback_position();
                for (Note* n : notes_on_stage()) {
                    if (n->touched || n->missed()) continue;
                    // Where the note stands tells when it will reach its pad, in song time.
                    const double shown = n->body_position().distance_to(n->start) / n->path_length() * n->duration;
                    if (shown >= n->duration || shown <= 0) continue;
                    const double arrives_at = audio + (n->duration - shown);
                    worst = std::max(worst, std::abs(arrives_at - n->spawn_time));
                    ++checked;
                }
            }
            return stage->song_ended();
        },
        int(length * 30 * 1.2));
    ASSERT_TRUE(stage->song_ended());
    EXPECT_GT(checked, 10000);
    EXPECT_LT(worst, 0.001);
    const auto out = stage->outcome();
    EXPECT_EQ(out["judgements"]["perfect"], out["notes_spawned"]);
}

struct OffsetCase {
    double offset_ms;
    double velocity = 0.9;
};
void PrintTo(const OffsetCase& c, std::ostream* os) { *os << c.offset_ms << " ms, d " << c.velocity; }

class LiveAudioOffset : public LiveTiming, public ::testing::WithParamInterface<OffsetCase> {};

TEST_P(LiveAudioOffset, NotesReachThePadsWhenTheDelayedSoundIsHeard)
{
    std::vector<ChartEvent> ev;
    for (int i = 0; i < 16; ++i) add_tap(ev, 0.2 + 0.4 * i, live_rules::notes_dict[2][i % 6]);
    LiveOptions o;
    o.audio_offset_ms = GetParam().offset_ms;
    o.velocity = GetParam().velocity;
    ASSERT_TRUE(open_live(chart_bytes(ev), o));
    attach_bot();
    const double late = GetParam().offset_ms / 1000.0;
    double worst = 0;
    std::optional<double> first_heard;
    until([&] {
        // The song is played from its start, even when its sound comes later than the notes travel.
        if (stage->song_audio_started() && !first_heard) first_heard = stage->song_player().playback_position();
        if (stage->song_audio_started())
            for (Note* n : notes_on_stage()) {
                if (n->touched || n->missed()) continue;
                const double shown = n->body_position().distance_to(n->start) / n->path_length() * n->duration;
                if (shown >= n->duration || shown <= 0) continue;
                // The player hears the song `late` seconds after it is played.
                const double heard_on_arrival = stage->song_player().playback_position() + (n->duration - shown) - late;
                worst = std::max(worst, std::abs(heard_on_arrival - n->spawn_time));
            }
        return stage->song_ended();
    });
    EXPECT_LT(worst, 0.001);
    ASSERT_TRUE(first_heard);
    EXPECT_LT(*first_heard, 0.02);
    const auto out = stage->outcome();
    EXPECT_EQ(out["judgements"]["perfect"], 16);
}

INSTANTIATE_TEST_SUITE_P(Table, LiveAudioOffset,
                         ::testing::Values(OffsetCase{0}, OffsetCase{50}, OffsetCase{-30}, OffsetCase{120},
                                           // Later than the fastest notes travel.
                                           OffsetCase{450, 0.3}, OffsetCase{500, 0.3}, OffsetCase{-500, 0.3}),
                         test_support::CaseName());

TEST_F(LiveTiming, AnAudioOffsetOutsideItsRangeIsUsedAtItsLimitAndSaysSo)
{
    std::string console;
    engine::set_console_sink([&](std::string_view line) { console += std::string(line) + "\n"; });
    for (double ms : {800.0, -2000.0, 400.0}) {
        console.clear();
        LiveOptions o;
        o.audio_offset_ms = ms;
        std::vector<ChartEvent> ev;
        add_tap(ev, 1.0, live_rules::notes_dict[2][0]);
        ASSERT_TRUE(open_live(chart_bytes(ev), o));
        const double used = std::clamp(ms, -500.0, 500.0);
        EXPECT_DOUBLE_EQ(stage->audio_offset() * 1000.0, used);
        const bool told = console.find("audio_offset_ms") != std::string::npos &&
            console.find("outside -500 to 500") != std::string::npos;
        EXPECT_EQ(told, ms != used) << ms << ": " << console;
        game.reset();
        app.reset();
    }
    engine::set_console_sink({});
}
