// The band details panel: one row per slot with the member, the card's thumbnail and its skill.
#pragma once

#include "engine/Node.hpp"

#include <array>
#include <string>

namespace engine {
class Label;
class Sprite;
}  // namespace engine
class Game;

class element_BandMemberDetails : public engine::Node {
public:
    explicit element_BandMemberDetails(Game& game);

    void update_details(int idx_band);

    struct Row {
        engine::Node* root;
        engine::Sprite* thumb;
        engine::Label* name;
        engine::Label* skill;
        engine::Label* time;
        engine::Label* cooldown;
    };
    const Row& row(int slot) const { return m_rows[std::size_t(slot)]; }

private:
    Game& m_game;
    std::array<Row, 6> m_rows{};
};
