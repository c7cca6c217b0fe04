// The ticket exchange: a three- or four-star ticket buys a missing card of that rarity, chosen
// in the card viewer and shown by the reveal; no server is involved.
#pragma once

#include "screens/Screen.hpp"

namespace engine {
class Button;
class Label;
}  // namespace engine
class element_CardsViewer;
class elementNewMemberObtained;

class GachaTicket : public Screen {
public:
    explicit GachaTicket(Game& game);

    void ready() override;

    // 3 or 4: opens the viewer on the missing cards of that rarity.
    void use_ticket(int stars);
    void on_member_confirmed(const std::string& result);

    engine::Button* use_button(int stars) const { return stars == 4 ? m_use4 : m_use3; }
    const std::string& count_text(int stars) const;
    element_CardsViewer* viewer() const { return m_viewer; }
    elementNewMemberObtained* reveal() const { return m_reveal; }

private:
    engine::Label* m_count3 = nullptr;
    engine::Label* m_count4 = nullptr;
    engine::Button* m_use3 = nullptr;
    engine::Button* m_use4 = nullptr;
    element_CardsViewer* m_viewer = nullptr;
    elementNewMemberObtained* m_reveal = nullptr;
    bool m_leaving = false;
};
