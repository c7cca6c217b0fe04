// The album: the cards the player owns, in the order obtained, or the cards still missing,
// shown with the locked mark.
#pragma once

#include "screens/Screen.hpp"

namespace engine {
class Button;
}  // namespace engine
class element_CardsViewer;

class AlbumCards : public Screen {
public:
    explicit AlbumCards(Game& game);

    void ready() override;
    // "view_my_cards" or "view_available_cards".
    void open(const std::string& mode);

    element_CardsViewer* viewer() const { return m_viewer; }
    engine::Button* my_cards_button() const { return m_mine; }
    engine::Button* missing_cards_button() const { return m_missing; }

private:
    element_CardsViewer* m_viewer = nullptr;
    engine::Button* m_mine = nullptr;
    engine::Button* m_missing = nullptr;
};
