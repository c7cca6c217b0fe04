// A headless game that opens the live stage on a tiny chart made in the test and a silent song,
// with inputs scheduled at exact stage times (injected the way a device would deliver them).
#pragma once

#include "Game.hpp"
#include "GameFixture.hpp"
#include "MidiBuilder.hpp"
#include "engine/App.hpp"
#include "engine/Console.hpp"
#include "engine/Error.hpp"
#include "engine/Input.hpp"
#include "engine/audio/AudioPlayer.hpp"
#include "engine/audio/AudioStream.hpp"
#include "gameplay_elements/Hud.hpp"
#include "gameplay_elements/LiveRules.hpp"
#include "gameplay_elements/Note.hpp"
#include "gameplay_elements/Pad.hpp"
#include "screens/Scenario.hpp"
#include "scripts/Config.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace test_support {

struct ChartEvent {
    double t;  // seconds
    int note;
    bool on;
};

// A one-track chart at 120 BPM and 500 ticks a quarter note: one tick is exactly 1 ms.
inline MidiBytes chart_bytes(std::vector<ChartEvent> events)
{
    std::stable_sort(events.begin(), events.end(), [](const ChartEvent& a, const ChartEvent& b) { return a.t < b.t; });
    MidiTrackBuilder t;
    t.tempo_bpm(0, 120);
    long last = 0;
    for (const auto& e : events) {
        const long tick = std::lround(e.t * 1000.0);
        if (e.on) t.note_on(std::uint32_t(tick - last), e.note);
        else t.note_off(std::uint32_t(tick - last), e.note);
        last = tick;
    }
    t.end_of_track(0);
    return MidiBuilder().header(1, 1, 500).track(t).bytes();
}

// A tap: note-on at t, note-off 0.1 s later.
inline void add_tap(std::vector<ChartEvent>& ev, double t, int note)
{
    ev.push_back({t, note, true});
    ev.push_back({t + 0.1, note, false});
}
inline void add_hold(std::vector<ChartEvent>& ev, double t, double length, int note)
{
    ev.push_back({t, note, true});
    ev.push_back({t + length, note, false});
}

struct LiveOptions {
    int diff = 2;
    double velocity = 0.9;
    std::string pad_mode = "curve";
    bool use_skills = false;
    bool camera = false;
    bool fx_disabled = false;
    double audio_offset_ms = 0;
    double song_seconds = 20;
    int fps = 60;
    std::string os;
    // Runs on the fresh game just before the stage opens (bands, live record, drinks).
    std::function<void(Game&)> prepare;
};

class LiveFixture : public GameFixture {
protected:
    void boot_live(const LiveOptions& o)
    {
        engine::AppOptions ao;
        ao.headless = true;
        ao.fps = o.fps;
        boot_app(ao, [&](GameOptions& go) { go.os_override = o.os; });
        if (HasFatalFailure()) return;
        app->add_step(engine::FrameStep::InputStandIn, [this](double) { pump(); });
    }

    // Boots the game and opens the stage on the chart; the live record is fresh.
    Scenario* open_live(const MidiBytes& chart, const LiveOptions& o = {})
    {
        boot_live(o);
        if (!game) return nullptr;
        Config& cfg = *game->config;
        cfg.set_conf_value("live", "notes_velocity", o.velocity);
        cfg.set_conf_value("live", "area_pad_mode", o.pad_mode);
        cfg.set_conf_value("live", "dinamic_camera", o.camera);
        cfg.set_conf_value("live", "visual_fx_disabled", o.fx_disabled);
        cfg.set_conf_value("live", "audio_offset_ms", o.audio_offset_ms);
        auto song_dir = dir / "song";
        std::filesystem::create_directories(song_dir);
        std::ofstream(song_dir / "notes.mid", std::ios::binary)
            .write(reinterpret_cast<const char*>(chart.data()), std::streamsize(chart.size()));
        SongToPlay& song = game->vars.song_to_play_data;
        song = SongToPlay{};
        song.id = "test_song";
        song.name = "Test Song";
        song.artist = "Tester";
        song.midi = (song_dir / "notes.mid").string();
        song.setlist = "custom_songs";
        // Silence, mono at 8 kHz: small even for a long song.
        song.song_stream = engine::AudioStream::from_pcm16(
            std::vector<std::int16_t>(std::size_t(o.song_seconds * 8000), 0), 8000, 1, false);
        game->vars.player["selected_diff"] = o.diff;
        game->vars.reset_live_vars();
        game->vars.live["use_skills"] = o.use_skills;
        if (o.prepare) o.prepare(*game);
        if (game->replace_screen("Scenario") != 0) return nullptr;
        stage = dynamic_cast<Scenario*>(game->current_screen());
        return stage;
    }

    // Steps frames until the stage clock has reached t (or the frame limit).
    void to_stage_time(double t, int max_frames = 200000)
    {
        for (int i = 0; i < max_frames; ++i) {
            if (stage && stage->clock().running() && stage->clock().now() >= t) return;
            app->step_frame();
        }
        ADD_FAILURE() << "stage time " << t << " not reached";
    }
    void until(const std::function<bool()>& done, int max_frames = 200000)
    {
        for (int i = 0; i < max_frames && !done(); ++i) app->step_frame();
    }

    // An input at stage time `at`, delivered in the frame that reaches it, stamped with the
    // app time that maps onto `at`.
    void schedule(double at, std::function<engine::InputEvent(double stamp)> make)
    {
        m_scheduled.push_back({at, std::move(make)});
        std::stable_sort(m_scheduled.begin(), m_scheduled.end(),
                         [](const auto& a, const auto& b) { return a.at < b.at; });
    }
    void key_at(const std::string& lane, bool pressed, double at)
    {
        std::string action = live_rules::lane_action(live_rules::lane_index(lane));
        schedule(at,
                 [action, pressed](double stamp) { return engine::InputEvent::make_action(action, pressed, stamp); });
    }
    void tap_at(const std::string& lane, double at, double hold = 0.05)
    {
        key_at(lane, true, at);
        key_at(lane, false, at + hold);
    }
    void action_now(const std::string& action)
    {
        app->inject(engine::InputEvent::make_action(action, true, app->now()));
        app->step_frame();
        app->inject(engine::InputEvent::make_action(action, false, app->now()));
        app->step_frame();
    }

    std::array<int, live_rules::kCountSlots> counts() const
    {
        std::array<int, live_rules::kCountSlots> c{};
        for (int i = 0; i < live_rules::kCountSlots; ++i) c[i] = game->vars.live["notes"][i].get<int>();
        return c;
    }
    int live_int(const char* key) const { return game->vars.live.value(key, 0); }
    // How the bot finds the stage, as the game gives it.
    std::function<LiveStageView*()> stage_finder()
    {
        return [this]() -> LiveStageView* { return game ? dynamic_cast<Scenario*>(game->current_screen()) : nullptr; };
    }
    std::vector<Note*> notes_on_stage() const
    {
        std::vector<Note*> out;
        for (const auto& c : stage->notes_layer()->children())
            if (auto* n = dynamic_cast<Note*>(c.get()); n && !n->freed()) out.push_back(n);
        return out;
    }

    Scenario* stage = nullptr;

private:
    struct Scheduled {
        double at;
        std::function<engine::InputEvent(double)> make;
    };
    void pump()
    {
        auto* s = game ? dynamic_cast<Scenario*>(game->current_screen()) : nullptr;
        if (!s || !s->clock().running()) return;
        const bool paused = app->tree().paused();
        const double now = s->clock().peek(app->frame_time(), paused);
        while (!paused && !m_scheduled.empty() && m_scheduled.front().at <= now) {
            auto item = std::move(m_scheduled.front());
            m_scheduled.erase(m_scheduled.begin());
            app->inject(item.make(app->frame_time() - (now - item.at)));
        }
    }
    std::vector<Scheduled> m_scheduled;
};

}  // namespace test_support
