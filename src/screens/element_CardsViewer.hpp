// The card viewer: a scrollable grid of card thumbnails for one of five modes, the details of
// one card with its skill, and its full-size illustration, stacked as overlays over the screen
// that holds it. In the band editor a confirmed card fills a slot of the selected band.
#pragma once

#include "engine/Node.hpp"
#include "scripts/Vars.hpp"

#include <string>
#include <vector>

namespace engine {
class Button;
class Control;
class Label;
class NinePatch;
class ScrollList;
class Sprite;
}  // namespace engine
class Game;

class element_CardsViewer : public engine::Node {
public:
    explicit element_CardsViewer(Game& game);

    std::string mode;
    int position_member_to_change = 0;
    // The card data record of the card whose details opened last; null before.
    Json card;
    // "OK" when a choice is made, "MEMBER_REPEAT" when the band already has that member.
    engine::Signal<const std::string&> member_confirmed;

    // Fills the grid for the current mode and shows it.
    void load_list(int idx_member_to_change);
    bool band_has_member(const std::string& name_member, int idx_band) const;

    void open_details(const std::string& card_id);
    void confirm();
    void cancel_details();
    void zoom();
    void close_zoom();
    void save_illustration();
    void close_list();

    // The list title of the layout, kept in the modes that set none.
    std::string layout_title;
    // Where the focus goes back to when the list closes.
    engine::NodeRef<engine::Control> list_closed_focus;

    bool list_shown() const;
    bool details_shown() const;
    bool zoom_shown() const;
    bool empty_notice_shown() const;
    bool locked_mark_shown() const;
    const std::vector<std::string>& listed() const { return m_listed; }
    engine::Button* card_button(std::size_t i) const;
    engine::Button* confirm_button() const { return m_confirm; }
    engine::Button* cancel_button() const { return m_cancel; }
    engine::Button* zoom_button() const { return m_zoom; }
    engine::Button* close_list_button() const { return m_close_list; }
    engine::ScrollList* grid() const { return m_grid; }
    const std::string& list_title_text() const;
    const std::string& detail_text(const std::string& field) const;

    static constexpr int kColumns = 6;
    static constexpr float kCell = 178;

private:
    void build_list();
    void build_details();
    void build_zoom();

    Game& m_game;
    std::vector<std::string> m_listed;
    engine::Node* m_list_root = nullptr;
    engine::Node* m_details_root = nullptr;
    engine::Node* m_zoom_root = nullptr;
    engine::Label* m_list_title = nullptr;
    engine::Label* m_empty = nullptr;
    engine::ScrollList* m_grid = nullptr;
    engine::Button* m_close_list = nullptr;
    engine::Sprite* m_art = nullptr;
    engine::Node* m_locked = nullptr;
    std::vector<std::pair<std::string, engine::Label*>> m_fields;
    engine::Button* m_confirm = nullptr;
    engine::Button* m_cancel = nullptr;
    engine::Button* m_zoom = nullptr;
    engine::Button* m_save = nullptr;
    engine::Sprite* m_zoom_art = nullptr;
    engine::Button* m_zoom_close = nullptr;
    std::size_t m_opened_from = 0;
};
