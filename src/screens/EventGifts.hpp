// The event gifts: five gifts that open as the event-point total reaches each one's threshold, each
// claimed once after the game web service confirms that the event still runs.
#pragma once

#include "screens/Screen.hpp"

#include <array>
#include <memory>
#include <optional>
#include <string>

namespace engine {
class Button;
class ColorRect;
class HttpRequest;
class Label;
class LineEdit;
class Node;
class Translation;
struct HttpResult;
}  // namespace engine
class element_ScreenTitle;

class EventGifts : public Screen {
public:
    static constexpr int kGifts = 5;
    // The bar is full at the last gift's threshold.
    static constexpr long long kBarRange = 12000;
    // The labels of the gift buttons: the thresholds are read back from them.
    static const std::array<const char*, kGifts>& threshold_labels();
    // A threshold label as the player reads it, in the language of `tr`.
    static std::string points_text(const engine::Translation& tr, const std::string& label);

    explicit EventGifts(Game& game);
    ~EventGifts() override;

    void ready() override;

    void claim(int gift);
    // The developer panel's button: the point total from `text` (0 when it holds no number).
    void set_points_from(const std::string& text);

    // Read by tests.
    engine::Button* gift_button(int gift) const { return m_buttons[std::size_t(gift)]; }
    long long threshold(int gift) const { return m_thresholds[std::size_t(gift)]; }
    const std::string& total_text() const;
    float bar_fill() const;
    bool loading_shown() const;
    std::optional<int> pending_gift() const { return m_pending; }
    engine::Node* developer_panel() const { return m_dev_panel; }

private:
    void build_layout();
    void refresh();
    void enable_gifts();
    void focus_first();
    void on_answer(const engine::HttpResult& result);
    std::string service_url() const;

    element_ScreenTitle* m_title = nullptr;
    engine::Label* m_total = nullptr;
    engine::ColorRect* m_bar = nullptr;
    engine::Label* m_loading = nullptr;
    engine::Node* m_dev_panel = nullptr;
    engine::LineEdit* m_dev_field = nullptr;
    std::array<engine::Button*, kGifts> m_buttons{};
    std::array<engine::Label*, kGifts> m_claimed{};
    std::array<long long, kGifts> m_thresholds{};
    std::optional<int> m_pending;
    std::unique_ptr<engine::HttpRequest> m_http;
    bool m_leaving = false;
};
