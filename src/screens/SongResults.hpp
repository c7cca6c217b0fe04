// The results of a cleared live: score and judgement counts, a new best recorded with its counts
// and full-combo mark, and a band member's line typed out before the player goes on.
#pragma once

#include "screens/Screen.hpp"
#include "scripts/Vars.hpp"

#include <array>
#include <string>

namespace engine {
class Button;
class Label;
class Sprite;
class Timer;
}  // namespace engine

class SongResults : public Screen {
public:
    static constexpr double kLetterWait = 0.02;

    explicit SongResults(Game& game);

    void ready() override;
    void process(double dt) override;
    void input(engine::InputEvent& event) override;
    void go_on();

    bool new_best_shown() const;
    bool full_combo_shown() const;
    bool continue_enabled() const;
    std::string score_text() const;
    std::string count_text(int judgement) const;
    // The player's mean timing error and its spread, as shown.
    std::string timing_text() const;
    std::string spread_text() const;
    // "12.3" in English, "12,3" in Spanish: one decimal, no sign.
    static std::string one_decimal(double value, const std::string& language);
    // The card of the member who speaks; empty when the slot drawn holds none.
    const std::string& speaker() const { return m_card; }
    const std::string& phrase() const { return m_phrase; }
    std::string typed_text() const;

    // The record update of a finished live: true when the score is a new best.
    static bool record_result(Json& progress, int diff, long long score, const Json& counts);
    static bool is_full_combo(const Json& counts);

private:
    void type_next_letter();
    void show_timing(const Json& errors);

    std::string m_card;
    std::string m_phrase;
    std::size_t m_typed = 0;
    engine::Label* m_song = nullptr;
    engine::Label* m_score = nullptr;
    std::array<engine::Label*, 5> m_counts{};
    engine::Label* m_new_best = nullptr;
    engine::Label* m_full_combo = nullptr;
    engine::Label* m_timing = nullptr;
    engine::Label* m_spread = nullptr;
    engine::Label* m_speech = nullptr;
    engine::Button* m_continue = nullptr;
    bool m_typing = false;
    double m_type_clock = 0;
    bool m_leaving = false;
};
