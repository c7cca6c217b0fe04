// The live stage: sets the stage up from the settings and the song to play, plays the intro, then
// runs the chart, the notes and the song on one stage clock, and ends the live when the song ends
// or the player gives up. It keeps the live notes of each lane and fires the band's skills.
#pragma once

#include "gameplay_elements/LiveRules.hpp"
#include "gameplay_elements/LiveStageView.hpp"
#include "gameplay_elements/StageClock.hpp"
#include "screens/Screen.hpp"
#include "scripts/ChartPlayer.hpp"

#include <nlohmann/json.hpp>

#include <array>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace engine {
class AnimationPlayer;
class AudioPlayer;
class Label;
class Sprite;
class Timer;
class Texture;
class VideoPlayer;
}  // namespace engine
class ChibiOnStage;
class ClearPaths;
class Hud;
class Note;
class NoteDestroyer;
class Pad;
class SkillDisplay;
class StageScenery;

class Scenario : public Screen, public LiveStageView {
public:
    // Notes that spawn within kChordGap of the previous one are a chord, shown in sync and linked;
    // a note that spawns less than kOffsetGap after the previous one has the offset look.
    static constexpr double kChordGap = 0.010;
    static constexpr double kOffsetGap = 0.15;
    // The stage's rest pose, in the screen's coordinates; the stage's children are placed relative to it.
    static constexpr float kRestX = 519.033f, kRestY = 363.246f;
    // The spawn point and the arc of the pads, in the screen's coordinates.
    static constexpr float kSpawnX = 640.f, kSpawnY = 120.f;
    static constexpr float kArcRadius = 450.f;
    static constexpr float kArcStepDeg = 24.f;
    static constexpr float kRectPadY = 485.f;
    static constexpr double kIntroLength = 1.6;
    // The audio offset setting is used within this range, in milliseconds.
    static constexpr double kMaxAudioOffsetMs = 500.0;

    explicit Scenario(Game& game);
    ~Scenario() override;

    struct CardTextures {
        std::shared_ptr<engine::Texture> thumbnail;
        std::shared_ptr<engine::Texture> character;
    };

    std::map<std::string, std::deque<engine::NodeRef<Note>>> lines_notes;
    int total_notes_spawned = 0;
    bool flicker = false;
    bool song_fail = false;
    std::map<std::string, CardTextures> cards_characters_textures;

    // Read once, when the stage opens.
    const LaneIcon& lane_icon(const std::string& lane) const override;
    std::vector<std::string> cards_skills_to_activate;

    const StageServices& services() const override { return m_services; }
    engine::Node& node() override { return *this; }
    bool has_screen(const std::string& name) const override;
    void change_screen(const std::string& name) override;
    bool changing_screen() const override;
    engine::Vec2 spawn_position() const override { return m_spawn_pos; }
    std::unique_ptr<engine::Node> make_input_icon(const std::string& action) override;

    // Spawns a note on a lane as if at stage time `at` (now when not given).
    Note* spawn_note(const std::string& name, bool note_end = false, std::optional<double> at = {}) override;
    // Ends the tail of the lane's newest note at stage time `at` (now when not given).
    void cut_note_tail(const std::string& name, std::optional<double> at = {});
    void song_failed() override;
    // The end-of-audio handler.
    void on_song_finished();
    void _on_card_event(const std::string& event, const std::string& card_id, const std::string& lane);

    // Brings the live up to stage time t: every chart event, skill timer and miss due by then
    // happens in time order, each at its own moment. Called before a press, a release or a touch
    // is judged and at the frame's own moment. Stops at the moment the stage pauses (the player
    // paused or the stamina ran out) and goes on from there when it resumes.
    void advance_to(double t) override;
    double event_time() const override { return m_event_time; }
    // The stage time the song starts at: the travel time less the audio offset (it may be negative).
    double audio_origin() const { return m_d - m_audio_offset; }

    void set_stage_paused(bool paused) override;

    Hud* hud() const override { return m_hud; }
    Pad* pad(const std::string& lane) const override;
    ChibiOnStage* chibi(const std::string& lane) const override;
    Note* note(const std::string& name) const;
    // The newest note of a lane, or none when its list is empty.
    Note* newest_note(const std::string& lane) const override;
    Note* front_note(const std::string& lane) const override;
    void remove_from_lane(Note* note) override;

    StageClock& clock() override { return m_clock; }
    const StageClock& clock() const override { return m_clock; }
    bool song_started() const override { return m_song_started; }
    double stage_time_of_event(double app_time) const override;
    // The song clock: seconds of the song that the player hears now (chart time minus d).
    std::optional<double> song_clock() const;
    // The same at an app time of the coming frame, before the frame reads the clock.
    std::optional<double> song_clock_at(double app_time) const;
    double travel_time() const override { return m_d; }
    double audio_offset() const { return m_audio_offset; }
    int difficulty() const override { return m_diff; }
    bool is_android() const override;
    bool visual_fx_disabled() const override { return m_fx_disabled; }
    bool rect_layout() const { return m_rect; }
    const MidiChart& chart() const override { return m_chart.chart(); }
    ChartPlayer& chart_player() { return m_chart; }
    engine::AudioPlayer& song_player() const override { return *m_song; }
    bool song_audio_started() const { return m_audio_started; }
    bool song_ended() const { return m_song_ended; }
    engine::Node* notes_layer() const override { return m_notes_layer; }
    engine::Node* pads_layer() const override { return m_pads_layer; }
    engine::Node* stage_node() const { return m_stage; }
    engine::AnimationPlayer* stage_anim() const { return m_stage_anim; }
    SkillDisplay* skill_display() const { return m_skill_display; }
    StageScenery* scenery() const { return m_scenery; }
    engine::VideoPlayer* video() const { return m_video; }
    // Where the lane's pad stands in the stage's coordinates in each layout.
    static engine::Vec2 pad_position(int lane_index, bool rect);

    // The signed error, in seconds, of every hit (hit time minus the note's arrival time).
    std::vector<double> hit_errors() const;
    void record_judgement(const live_rules::JudgedNote& judged) override;
    // Every judged note in the order it was judged.
    const std::vector<live_rules::JudgedNote>& judged_notes() const { return m_judged; }
    int max_combo() const;
    // The outcome of the live as one JSON object (judgement counts, score, combo, stamina, timing).
    nlohmann::json outcome() const;
    // Raised once when the live has ended (cleared or given up), after the end-of-audio handler.
    engine::Signal<> live_ended;

    void entered_tree() override;
    void ready() override;
    void exiting_tree() override;
    void process(double dt) override;

private:
    void build_stage();
    void build_details_panel();
    void build_intro();
    void on_intro_finished();
    void on_delay_finished();
    void start_song_audio_when_due();
    void on_frame_started(double dt);
    void on_chart_event(int note, bool on, double at);
    // The untouched note whose last window closes first, and when, or none.
    Note* next_miss(double& at) const;
    bool skills_play_at(double t) const;
    // A file of the song: a packaged resource for built-in songs, a file on disk otherwise.
    std::vector<std::uint8_t> read_song_file(const std::string& path, std::size_t max_bytes) const;
    void place_effects_on_pads();
    void stop_camera();

    StageServices m_services;
    double m_d = 0.9;
    double m_audio_offset = 0;  // seconds the player's audio comes late
    int m_diff = 2;
    bool m_rect = false;
    bool m_fx_disabled = false;
    bool m_camera = true;
    bool m_has_video = false;
    bool m_audio_pending = false;
    bool m_audio_started = false;
    bool m_song_ended = false;
    bool m_ended_once = false;
    bool m_stage_paused = false;
    bool m_song_started = false;
    double m_event_time = 0;

    StageClock m_clock;
    ChartPlayer m_chart;
    std::unique_ptr<engine::AudioPlayer> m_song;
    std::vector<live_rules::JudgedNote> m_judged;
    std::optional<double> m_last_spawn;
    bool m_halted = false;

    engine::Vec2 m_spawn_pos;
    engine::Node* m_stage = nullptr;
    engine::AnimationPlayer* m_stage_anim = nullptr;
    engine::AnimationPlayer* m_intro_anim = nullptr;
    StageScenery* m_scenery = nullptr;
    engine::VideoPlayer* m_video = nullptr;
    engine::Node* m_chibis = nullptr;
    engine::Node* m_pads_layer = nullptr;
    engine::Node* m_notes_layer = nullptr;
    engine::Node* m_spawn_center = nullptr;
    engine::AnimationPlayer* m_spawn_anim = nullptr;
    NoteDestroyer* m_destroyer = nullptr;
    engine::Node* m_details = nullptr;
    Hud* m_hud = nullptr;
    SkillDisplay* m_skill_display = nullptr;
    ClearPaths* m_clear_paths = nullptr;
    engine::Timer* m_timer_delay = nullptr;
    std::array<Pad*, live_rules::kLaneCount> m_pads{};
    std::map<std::string, LaneIcon> m_lane_icons;
};
