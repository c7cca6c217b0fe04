// The store: two sections of offers, one paid with star coins and one with gacha stickers; a
// confirmed purchase changes two balances at once and is saved.
#pragma once

#include "screens/Screen.hpp"
#include "screens/ScreenDecor.hpp"
#include "scripts/Vars.hpp"

#include <vector>

namespace engine {
class Button;
class Label;
}  // namespace engine
class element_StoreItem;

class Store : public Screen {
public:
    explicit Store(Game& game);

    void ready() override;

    void refresh();
    // "star_coins" or "gacha_stickers".
    void show_section(const std::string& section);
    void on_item_pressed(element_StoreItem* item, const Json& data);
    void answer(bool yes);
    void on_bought(bool status);

    const std::vector<element_StoreItem*>& items(const std::string& section) const;
    bool confirmation_shown() const;
    bool buying_shown() const;
    bool section_shown(const std::string& section) const;
    const std::string& confirm_text() const;
    const std::string& coins_text() const;
    const std::string& stickers_text() const;
    engine::Button* yes_button() const { return m_yes; }

private:
    void focus_section(const std::string& section);

    BalancePanel m_balance{};
    engine::Button* m_coin_tab = nullptr;
    engine::Button* m_sticker_tab = nullptr;
    engine::Node* m_coin_panel = nullptr;
    engine::Node* m_sticker_panel = nullptr;
    std::vector<element_StoreItem*> m_coin_items;
    std::vector<element_StoreItem*> m_sticker_items;
    engine::Node* m_confirm_root = nullptr;
    engine::Label* m_confirm_text = nullptr;
    engine::Button* m_yes = nullptr;
    engine::Button* m_no = nullptr;
    engine::Node* m_buying = nullptr;
    engine::NodeRef<element_StoreItem> m_item;
    bool m_leaving = false;
};
