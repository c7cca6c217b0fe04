// The card draw: a normal or a special draw for star coins, confirmed, asked of the game web
// service, and revealed; a card already owned pays gacha stickers instead. Leads to the ticket
// exchange.
#pragma once

#include "screens/Screen.hpp"
#include "screens/ScreenDecor.hpp"
#include "scripts/Vars.hpp"

#include <memory>

namespace engine {
class Button;
class HttpRequest;
class Label;
struct HttpResult;
}  // namespace engine
class elementNewMemberObtained;
class element_ScreenTitle;

class Gacha : public Screen {
public:
    explicit Gacha(Game& game);
    ~Gacha() override;

    void ready() override;

    // "simple" or "special": sets the kind and its price, then opens the confirmation.
    void choose_kind(const std::string& type_gacha);
    void open_confirmation();
    void cancel();
    void confirm();
    void on_answer(const engine::HttpResult& res);
    void on_reveal_closed();
    void open_tickets();

    // The address of the draw: the service's base address and "gachapon.php".
    static std::string draw_url(const Game& game);

    long long star_coins_required = 500;
    OrderedJson data_send;
    bool card_repeated = false;
    long long gacha_stickers_add = 0;

    bool confirmation_shown() const;
    bool loading_shown() const;
    const std::string& confirm_text() const;
    const std::string& coins_text() const;
    engine::Button* confirm_button() const { return m_confirm; }
    engine::Button* normal_button() const { return m_normal; }
    engine::Button* special_button() const { return m_special; }
    engine::Button* tickets_button() const { return m_tickets; }
    elementNewMemberObtained* reveal() const { return m_reveal; }
    const std::string& ticket_text(int stars) const;
    bool request_busy() const;

private:
    void show_balances();

    std::unique_ptr<engine::HttpRequest> m_http;
    BalancePanel m_balance{};
    engine::Label* m_ticket3 = nullptr;
    engine::Label* m_ticket4 = nullptr;
    engine::Button* m_normal = nullptr;
    engine::Button* m_special = nullptr;
    engine::Button* m_tickets = nullptr;
    engine::Node* m_confirm_root = nullptr;
    engine::Label* m_confirm_text = nullptr;
    engine::Label* m_coins_text = nullptr;
    engine::Button* m_confirm = nullptr;
    engine::Button* m_cancel = nullptr;
    engine::Node* m_loading = nullptr;
    elementNewMemberObtained* m_reveal = nullptr;
    element_ScreenTitle* m_title = nullptr;
    // The price of the draw that was confirmed: what an answer takes.
    long long m_confirmed_price = 0;
    bool m_waiting = false;
    bool m_leaving = false;
};
