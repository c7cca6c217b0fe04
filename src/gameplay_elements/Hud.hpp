// The live's head-up display and the keeper of its outcome: every judged note comes here, gets
// the band skill in effect applied, charges the skills and moves the combo, the score, the
// judgement counts and the stamina of the live record. It pauses and resumes the live, offers to
// go on with energy drinks when the stamina runs out, and shows the end title. Its pause and fail
// panels are driven by keys and gamepad as well as by touch: the focus starts on the panel's
// first button, up and down move it, accept presses it, and back resumes (pause) or gives up
// (fail); a row of key hints says so.
#pragma once

#include "engine/Math.hpp"
#include "engine/Node.hpp"

#include <nlohmann/json_fwd.hpp>

#include <string>
#include <utility>
#include <vector>

namespace engine {
class AnimationPlayer;
class Button;
class ColorRect;
class Label;
class NinePatch;
class Sprite;
class Timer;
}  // namespace engine
class LblAccuracy;
class LiveStageView;

class Hud : public engine::Node {
public:
    static constexpr int required_energy_drinks = 2;
    static constexpr double kCountdownWait = 3.0;
    static constexpr double kEndWait = 4.0;
    static constexpr double kInputGuard = 0.5;
    // Places in the screen's coordinates, in the margins the lanes leave free in both pad layouts.
    static constexpr engine::Vec2 kComboPos{1222, 330};
    static constexpr int kComboSize = 46;
    static constexpr engine::Vec2 kJudgementPos{640, 54};

    explicit Hud(LiveStageView& stage);

    // The screen after a cleared live; song selection after a live given up.
    std::string next_screen;

    // Counts a judged note; false when the live no longer counts (the stamina has run out).
    bool note_destroyed(int code = -1, int score = 0);
    void update_stamina(int amount = 0, const std::string& direction = "+", bool limited = true);
    void start_timertoend(bool failed = false);
    void change_chibis_sprite(const std::string& look = "normal");

    // The pause actions. Once the live has ended its result stands: a pause is refused.
    void pause();
    void continue_live();
    void spend_energy_drink();
    void live_fail();
    void exit_live();

    int max_combo() const { return m_max_combo; }
    bool overlay_shown() const;
    bool pause_panel_shown() const;
    bool fail_panel_shown() const;
    bool counting_down() const;
    bool input_guarded() const { return m_guard > 0; }
    bool combo_panel_shown() const;
    bool end_title_shown(bool failed) const;
    // Which fill the stamina bar shows: "red", "green", "blue" or "" when empty.
    const std::string& stamina_fill() const { return m_fill; }
    std::string stamina_text() const;
    std::string score_text() const;
    std::string added_score_text() const;
    std::string combo_text() const;
    std::string fail_text() const;
    engine::Button* fail_accept_button() const { return m_fail_accept; }
    engine::Button* fail_decline_button() const { return m_fail_decline; }
    engine::Button* continue_button() const { return m_continue; }
    engine::Button* exit_button() const { return m_exit; }
    engine::Button* pause_button() const { return m_pause_button; }
    // Whether the panel on show has its row of key hints (not on touch screens, nor without icons).
    bool key_hints_shown() const;
    LblAccuracy* accuracy_label() const { return m_accuracy; }

    void entered_tree() override;
    void process(double dt) override;

private:
    void build();
    void build_pause_panel();
    void build_fail_panel();
    // A row of key hints centred on x: for each, the pictures of its keys and what they do.
    engine::Node* add_key_hints(engine::Node* panel, engine::Vec2 center, float max_width,
                                const std::vector<std::pair<std::vector<std::string>, std::string>>& hints);
    // The menu keys, seen before the panels' buttons: the input guard, pausing, and the panels'
    // own keys. Returns whether the key was used (nothing beneath sees it then).
    bool menu_key(engine::InputEvent& event);
    // Whether the press of an action is also a lane's press (one button bound to both).
    bool plays_a_lane(const engine::InputEvent& event) const;
    // The buttons of the panel on show, top to bottom.
    std::vector<engine::Button*> panel_buttons() const;
    engine::Button* focused_panel_button() const;
    void focus_first_panel_button();
    void release_panel_focus();
    void show_overlay(bool fail_panel);
    void start_countdown();
    void on_countdown_end();
    void show_score();
    void go_to_song_selection();
    std::string song_selection_screen() const;
    nlohmann::json& live() const;

    LiveStageView& m_stage;
    engine::Label* m_score = nullptr;
    engine::Label* m_added = nullptr;
    engine::AnimationPlayer* m_added_anim = nullptr;
    engine::Node* m_combo_panel = nullptr;
    engine::Label* m_combo = nullptr;
    engine::AnimationPlayer* m_combo_anim = nullptr;
    engine::Sprite* m_bar_fill = nullptr;
    engine::Label* m_stamina = nullptr;
    LblAccuracy* m_accuracy = nullptr;
    engine::Button* m_pause_button = nullptr;
    engine::ColorRect* m_overlay = nullptr;
    engine::Node* m_pause_panel = nullptr;
    engine::Node* m_fail_panel = nullptr;
    engine::Label* m_fail_label = nullptr;
    engine::Button* m_fail_accept = nullptr;
    engine::Button* m_fail_decline = nullptr;
    engine::Button* m_continue = nullptr;
    engine::Button* m_exit = nullptr;
    engine::Node* m_pause_hints = nullptr;
    engine::Node* m_fail_hints = nullptr;
    engine::Label* m_countdown = nullptr;
    engine::Label* m_title_cleared = nullptr;
    engine::Label* m_title_failed = nullptr;
    engine::AnimationPlayer* m_title_anim = nullptr;
    engine::Timer* m_timer_continue = nullptr;
    engine::Timer* m_timer_end = nullptr;
    std::string m_fill;
    double m_guard = 0;
    int m_max_combo = 0;
    // From the end of the song (or the live given up) on, the result stands.
    bool m_ended = false;
};
