// The rewards of a cleared live: base star coins and event points, and while an event runs a
// bonus from the band's event members and attribute, the difficulty and the note speed.
#pragma once

#include "screens/Screen.hpp"
#include "scripts/PlayerRecord.hpp"

#include <string>
#include <vector>

namespace engine {
class Button;
class Label;
class Node;
}  // namespace engine

struct LiveReward {
    int base_coins = 0;
    int base_points = 0;
    int member_bonus = 0;
    int attribute_bonus = 0;
    int difficulty_bonus = 0;
    std::string difficulty_key;  // the message key of the difficulty's name
    int speed_bonus = 0;
    int total_bonus = 0;
    int bonus_coins = 0;
    int bonus_points = 0;
    std::vector<std::string> member_cards;     // the band's cards of event members
    std::vector<std::string> attribute_cards;  // the band's cards of the event attribute
};

class LiveClearedRewards : public Screen {
public:
    explicit LiveClearedRewards(Game& game);

    // The whole reward of a live, from its PERFECT count and score.
    static LiveReward compute(const player_record::BandCards& band, int perfect, long long score, int selected_diff,
                              double notes_velocity, int current_event, const Json& event_row);
    static int speed_bonus_for(double notes_velocity);

    void ready() override;
    void input(engine::InputEvent& event) override;
    void go_on();

    const LiveReward& reward() const { return m_reward; }
    std::string label_text(const std::string& name) const;
    bool panel_visible(const std::string& name) const;

private:
    LiveReward m_reward;
    engine::Button* m_continue = nullptr;
    bool m_leaving = false;
};
