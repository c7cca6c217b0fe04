// The live stage as its elements see it: the stage clock and the live's settings, the lanes with
// their pads, notes and chibis, the HUD that keeps the outcome, and the few services of the run
// the elements use. Scenario implements it; the elements never see the screens.
#pragma once

#include "engine/Math.hpp"
#include "gameplay_elements/LiveRules.hpp"

#include <memory>
#include <optional>
#include <string>

namespace engine {
class AudioPlayer;
class Input;
class Node;
class Renderer;
class Resources;
class Texture;
class Translation;
}  // namespace engine
class Audio;
class ChibiOnStage;
class Config;
class Functions;
class Hud;
class Note;
class Pad;
class StageClock;
class Vars;
struct MidiChart;

// The run's services that the stage's elements use; they outlive every stage.
struct StageServices {
    engine::Renderer& renderer;
    engine::Input& input;
    engine::Translation& translation;
    engine::Resources& resources;
    Vars& vars;
    Config& config;
    Functions& functions;
    Audio& audio;
};

class LiveStageView {
public:
    virtual ~LiveStageView() = default;

    // What the notes of a lane show of its input: a button picture or a key's letter (or nothing
    // with the layout "hidden" and on Android).
    struct LaneIcon {
        std::shared_ptr<engine::Texture> picture;
        std::string label;
    };

    virtual const StageServices& services() const = 0;
    // The stage as a node of the tree: it is freed when the live is left.
    virtual engine::Node& node() = 0;

    // Where the live goes next, through the game's screen changer.
    virtual bool has_screen(const std::string& name) const = 0;
    virtual void change_screen(const std::string& name) = 0;
    // True while a screen change is under way (the stage is being covered and left).
    virtual bool changing_screen() const = 0;

    // The live's settings, fixed when the stage opens.
    virtual int difficulty() const = 0;
    virtual bool is_android() const = 0;
    virtual bool visual_fx_disabled() const = 0;
    // Seconds a note takes from the spawn point to its pad.
    virtual double travel_time() const = 0;
    virtual const MidiChart& chart() const = 0;
    virtual const LaneIcon& lane_icon(const std::string& lane) const = 0;

    virtual StageClock& clock() = 0;
    virtual const StageClock& clock() const = 0;
    // Whether the intro is over and the chart runs.
    virtual bool song_started() const = 0;
    // Stage time of an input event's time stamp (app clock), with the audio offset applied.
    virtual double stage_time_of_event(double app_time) const = 0;
    // Brings the live up to stage time t before something happens then: the chart events, skill
    // countdowns and misses due by t happen first, each at its own time, in order.
    virtual void advance_to(double t) = 0;
    // The stage time of what is being handled now: a judgement, or a countdown that ends.
    virtual double event_time() const = 0;

    virtual Hud* hud() const = 0;
    virtual Pad* pad(const std::string& lane) const = 0;
    virtual ChibiOnStage* chibi(const std::string& lane) const = 0;
    virtual Note* newest_note(const std::string& lane) const = 0;
    virtual Note* front_note(const std::string& lane) const = 0;
    virtual void remove_from_lane(Note* note) = 0;
    // Spawns a note on a lane as if at stage time `at` (now when not given).
    virtual Note* spawn_note(const std::string& lane, bool note_end, std::optional<double> at) = 0;
    // A note the HUD has counted: its lane, arrival, judgement and, for a hit, its timing error.
    virtual void record_judgement(const live_rules::JudgedNote& judged) = 0;

    // The spawn point, in the stage's coordinates, and the layers the pads and notes stand on.
    virtual engine::Vec2 spawn_position() const = 0;
    virtual engine::Node* pads_layer() const = 0;
    virtual engine::Node* notes_layer() const = 0;
    // The picture of the input behind an action of the button icons: a lane "N1" to "N6" for its
    // pad to carry, or a menu action ("B" accept, "A" back, "UP", "DOWN") for the pause panels.
    virtual std::unique_ptr<engine::Node> make_input_icon(const std::string& action) = 0;

    // Pauses or resumes the stage: the tree, the chart, the song and the stage clock together.
    virtual void set_stage_paused(bool paused) = 0;
    virtual engine::AudioPlayer& song_player() const = 0;
    // Gives the live up (the player declined to go on after running out of stamina).
    virtual void song_failed() = 0;
};
