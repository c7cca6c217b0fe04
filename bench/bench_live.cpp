// Figures of the live stage in headless runs: how much faster than real time a whole live of a
// three-minute chart with 2,000 notes plays (the bot hitting every note), and what one frame with
// about 60 notes on the stage costs in CPU (update only, the drawing left out as headless runs
// do), with the number of draw calls such a frame makes when it is drawn.
#include "../tests/support/MidiBuilder.hpp"
#include "Game.hpp"
#include "engine/App.hpp"
#include "engine/audio/AudioStream.hpp"
#include "gameplay_elements/Autoplay.hpp"
#include "gameplay_elements/LiveRules.hpp"
#include "gameplay_elements/Note.hpp"
#include "screens/Scenario.hpp"
#include "scripts/Config.hpp"

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>

namespace {

namespace fs = std::filesystem;

// A chart at 120 BPM, 500 ticks a quarter note (1 tick = 1 ms): `count` notes from t = 1 s, one
// every `step` seconds walking over the lanes, every `chord`-th a chord of two, every 16th a hold.
MidiBytes make_chart(int count, double step, int chord)
{
    struct Ev {
        long tick;
        int note;
        bool on;
    };
    std::vector<Ev> ev;
    const int* row = live_rules::notes_dict[2];
    int made = 0;
    for (int i = 0; made < count; ++i) {
        const long t = std::lround((1.0 + step * i) * 1000);
        const int lane = i % 6;
        const long len = (i % 16 == 0) ? std::lround(step * 1000 * 5) : 60;
        ev.push_back({t, row[lane], true});
        ev.push_back({t + len, row[lane], false});
        ++made;
        if (chord && i % chord == 0 && made < count) {
            ev.push_back({t, row[(lane + 3) % 6], true});
            ev.push_back({t + 60, row[(lane + 3) % 6], false});
            ++made;
        }
    }
    std::stable_sort(ev.begin(), ev.end(),
                     [](const Ev& a, const Ev& b) { return a.tick < b.tick || (a.tick == b.tick && !a.on && b.on); });
    MidiTrackBuilder tr;
    tr.tempo_bpm(0, 120);
    long last = 0;
    for (const auto& e : ev) {
        if (e.on) tr.note_on(std::uint32_t(e.tick - last), e.note);
        else tr.note_off(std::uint32_t(e.tick - last), e.note);
        last = e.tick;
    }
    tr.end_of_track(0);
    return MidiBuilder().header(1, 1, 500).track(tr).bytes();
}

struct Live {
    fs::path home = fs::temp_directory_path() / "encore-bench-live";
    std::unique_ptr<engine::App> app;
    std::unique_ptr<Game> game;
    std::unique_ptr<Autoplay> bot;
    Scenario* stage = nullptr;

    bool open(const MidiBytes& chart, double song_seconds, double velocity)
    {
        fs::create_directories(home);
        engine::AppOptions ao;
        ao.headless = true;
        ao.fps = 60;
        app = std::make_unique<engine::App>(ao);
        if (!app->init()) return false;
        GameOptions go;
        go.config_dir_override = (home / "config").string();
        go.documents_override = (home / "Documents").string();
        game = std::make_unique<Game>(*app, go);
        if (!game->init()) return false;
        game->config->set_conf_value("live", "notes_velocity", velocity);
        const fs::path mid = home / "notes.mid";
        std::ofstream(mid, std::ios::binary)
            .write(reinterpret_cast<const char*>(chart.data()), std::streamsize(chart.size()));
        SongToPlay& song = game->vars.song_to_play_data;
        song = SongToPlay{};
        song.name = "Benchmark";
        song.midi = mid.string();
        song.setlist = "custom_songs";
        song.song_stream = engine::AudioStream::from_pcm16(
            std::vector<std::int16_t>(std::size_t(song_seconds * 48000 * 2), 0), 48000, 2, false);
        game->vars.player["selected_diff"] = 2;
        game->vars.reset_live_vars();
        bot = std::make_unique<Autoplay>(
            *app, [this]() -> LiveStageView* { return dynamic_cast<Scenario*>(game->current_screen()); },
            AutoplayOptions{});
        bot->attach(*app);
        if (game->replace_screen("Scenario") != 0) return false;
        stage = dynamic_cast<Scenario*>(game->current_screen());
        return stage != nullptr;
    }
    ~Live()
    {
        bot.reset();
        game.reset();
        app.reset();
    }
};

void BM_HeadlessLiveThreeMinutes2000Notes(benchmark::State& state)
{
    const double song = 180;
    const MidiBytes chart = make_chart(2000, 176.0 / 1800.0, 10);
    double wall = 0, notes = 0, perfect = 0;
    for (auto _ : state) {
        state.PauseTiming();
        Live live;
        if (!live.open(chart, song, 0.9)) {
            state.SkipWithError("the live did not open");
            return;
        }
        state.ResumeTiming();
        const auto t0 = std::chrono::steady_clock::now();
        while (!live.stage->song_ended() && live.app->frame_count() < 60 * 200) live.app->step_frame();
        wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        state.PauseTiming();
        const auto out = live.stage->outcome();
        notes = out["notes_spawned"];
        perfect = out["judgements"]["perfect"];
        state.ResumeTiming();
    }
    state.counters["notes"] = notes;
    state.counters["perfect"] = perfect;
    state.counters["x_real_time"] = song / wall;
}
BENCHMARK(BM_HeadlessLiveThreeMinutes2000Notes)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_FrameWith60NotesOnStage(benchmark::State& state)
{
    // A note every 15 ms: with a travel time of 0.9 s about 60 notes are on the stage at once.
    Live live;
    if (!live.open(make_chart(4000, 0.015, 0), 90, 0.9)) {
        state.SkipWithError("the live did not open");
        return;
    }
    while (live.stage->clock().now() < 3.0) live.app->step_frame();
    double on_stage = 0;
    long frames = 0;
    for (auto _ : state) {
        live.app->step_frame();
        state.PauseTiming();
        on_stage += double(live.stage->notes_layer()->children().size() - 1);
        ++frames;
        state.ResumeTiming();
    }
    state.counters["notes_on_stage"] = on_stage / double(frames);
    // One drawn frame: the calls it makes (the software renderer itself is not timed).
    engine::Renderer& r = live.app->renderer();
    r.clear({0, 0, 0, 255});
    live.app->tree().draw(r);
    state.counters["draw_calls"] = r.draw_calls();
    r.present();
}
BENCHMARK(BM_FrameWith60NotesOnStage)->Unit(benchmark::kMicrosecond)->Iterations(1500);

}  // namespace

BENCHMARK_MAIN();
