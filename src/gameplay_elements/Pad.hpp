// One of the six pads of the live stage. A press, a release or a swipe hits the front note of its
// lane, judged by the timing zones (windows in time, gameplay_elements/TimingZones.hpp) at the
// event's own time stamp, after the stage has brought the live up to that moment; it holds a
// hold's head while it is sustained, and carries its band member's skill charge and timers.
#pragma once

#include "engine/Node.hpp"

#include <nlohmann/json.hpp>

#include <array>
#include <optional>
#include <string>

namespace engine {
class AnimationPlayer;
class Sprite;
}  // namespace engine
class LiveStageView;
class Note;
class StageTimer;

class Pad : public engine::Node {
public:
    // The waits of the skill timers for cards whose time or cooldown is 1 s or less.
    static constexpr double kDefaultActiveWait = 3.0;
    static constexpr double kDefaultCooldownWait = 10.0;
    // The touch button and the swipe area: a circle over the pad.
    static constexpr float kTouchRadius = 70.f;
    static constexpr float kSize = 112.f;

    Pad(LiveStageView& stage, std::string lane);

    std::string id;
    std::string thumb;  // card id of the band member on this lane
    nlohmann::json data_card;
    engine::NodeRef<Note> note_sustained;
    std::optional<engine::Vec2> swipe_start;
    float minimum_drag = 30.f;
    std::string swipe_dir = "center";
    std::string input_icons = "hidden";
    int notes_played = 0;

    // (event, card id, lane): "skill_ready", "skill_activated", "skill_end".
    engine::Signal<const std::string&, const std::string&, const std::string&> card_event;

    void init_pad();
    bool initialised() const { return m_initialised; }
    // The press and release handler, at stage time `at`.
    void press_release(bool pressed, double at);
    void anim_note_sustain(bool on);
    bool sustaining() const { return m_sustain_on; }
    void add_note_played_count();
    void activate_skill();

    // The direction of a drag from the swipe start: "up", "down", "left", "right" or "center".
    static std::string swipe_direction(engine::Vec2 from, engine::Vec2 to, float minimum_drag = 30.f);

    // The lane's off-screen point, in the stage's coordinates.
    engine::Vec2 offscreen_position() const;
    // Spawn point to pad, in pixels.
    float path_length() const { return m_path; }
    StageTimer* time_active() const { return m_active; }
    StageTimer* time_cooldown() const { return m_cooldown; }
    bool pressed_look() const;

    void input(engine::InputEvent& event) override;
    void exiting_tree() override;

private:
    bool takes_keys() const;
    bool takes_touch() const;
    void set_held(bool held);

    LiveStageView& m_stage;
    std::string m_action;
    engine::Sprite* m_base = nullptr;
    engine::Sprite* m_pressed = nullptr;
    engine::Sprite* m_thumb = nullptr;
    engine::Sprite* m_sustain_glow = nullptr;
    engine::AnimationPlayer* m_sustain_anim = nullptr;
    engine::Node* m_icon = nullptr;  // the picture of the lane's input
    engine::Node* m_offscreen = nullptr;
    StageTimer* m_active = nullptr;
    StageTimer* m_cooldown = nullptr;
    float m_path = 450.f;
    bool m_initialised = false;
    bool m_android = false;
    bool m_sustain_on = false;
    bool m_held = false;
    int m_touch_finger = -1;
    int m_swipe_finger = -1;
};
