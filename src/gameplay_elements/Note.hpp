// One note of the chart on the stage: it travels from the spawn point to its pad in d seconds and
// on beyond it, placed every frame by the stage clock (never by adding up frame times), so where it
// stands depends only on the time. A note is a tap, a flick (hit by a swipe), the head of a hold
// with its tail, or a hold's end note; it reports its hit or miss to the HUD.
#pragma once

#include "engine/Node.hpp"
#include "gameplay_elements/LiveRules.hpp"

#include <optional>
#include <string>

namespace engine {
class Area;
}  // namespace engine
class LiveStageView;

class Note : public engine::Node {
public:
    // Layer of note bodies, as the pads' zones and the note destroyer look for them.
    static constexpr const char* kBodyLayer = "note_body";
    static constexpr const char* kBodiesGroup = "note_bodies";
    // Look of a body at full size (the picture is 96 px).
    static constexpr float kFullScale = 0.92f;

    Note(LiveStageView& stage, std::string name);

    // Set by the stage before the note is added.
    std::string id;
    engine::Vec2 move_to;
    engine::Vec2 start;
    double duration = 0.9;
    bool flicker = false;
    bool is_note_end = false;
    bool is_offset = false;
    // Kept by the note.
    bool touched = false;
    int accuracy = live_rules::MISS;
    double time_elapsed = 0;
    engine::NodeRef<Note> note_after;
    // The stage time the note counts as spawned at: its chart event's time.
    double spawn_time = 0;

    void set_sync_mode();
    // Ends the tail on the chart note-off at stage time `at`.
    void move_tail_end(double at);
    // The note is hit at stage time `at` (its code is accuracy, 0 to 3).
    void destroy(engine::Vec2 pospad, double at);
    void disable_note();
    void note_free();
    // Takes the note off the stage without judging it (the live was given up).
    void remove_silently();

    // The code the note has at stage time t, from its timing zones (-1 outside them, or once it
    // has been hit, missed or removed).
    int code_at(double t) const;
    double arrival_time() const { return spawn_time + duration; }
    // The moment an unhit note is missed: its last window closes.
    double miss_time() const;
    // Whether at stage time t the note has reached its pad's outermost zone.
    bool reached_zone(double t) const;
    // Hit, missed or removed: the stage no longer judges it.
    bool judged_or_gone() const { return touched || m_missed || m_freed; }
    bool tail_visible() const;
    bool sync_mode() const { return m_sync; }
    bool missed() const { return m_missed; }
    bool freed() const { return m_freed; }
    bool head_shown() const { return m_show_head; }
    bool end_look_shown() const { return m_show_end; }
    bool flick_mark_shown() const { return m_show_flick; }
    bool sync_bar_shown() const { return m_show_sync_bar; }
    bool glow_center_shown() const { return m_show_glow_center; }
    engine::Area* body() const { return m_body; }
    // Where the body stands, in the stage's coordinates.
    engine::Vec2 body_position() const;
    // The tail's end marker, in the stage's coordinates.
    engine::Vec2 tail_end_position() const { return m_tail_end; }
    // The body's look scale (0.1 at the spawn point, 1 at the pad).
    float growth() const;
    // The look scale of a body `along` of its way (0 at the spawn point, 1 at the pad and beyond).
    static float growth_at(double along);
    double path_length() const;

    void entered_tree() override;
    void process(double dt) override;

private:
    friend class NoteLook;
    void place(double now);
    void report(int code, int score, std::optional<double> error = std::nullopt);

    LiveStageView& m_stage;
    // Few nodes a note: the tail, the body and one drawing of the body's look (notes are many).
    engine::Area* m_body = nullptr;
    engine::Node* m_look = nullptr;
    engine::Node* m_tail = nullptr;
    engine::Vec2 m_tail_end;
    bool m_show_head = true;
    bool m_show_end = false;
    bool m_show_flick = false;
    bool m_show_glow_center = false;
    bool m_show_sync_bar = false;
    bool m_sync = false;
    bool m_missed = false;
    bool m_freed = false;
    bool m_tail_cut = false;
    double m_cut_time = 0;
    float m_growth = 0.1f;
};
