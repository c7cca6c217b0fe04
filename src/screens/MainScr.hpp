// The hub of the game: a member of the current band greets the player with a typed phrase, the
// player's name and holdings are shown, and one button per mode leads on. Back quits the game.
#pragma once

#include "screens/Screen.hpp"

#include <optional>
#include <string>
#include <vector>

namespace engine {
class Button;
class Label;
class Sprite;
class Timer;
}  // namespace engine
class element_ScreenTitle;

class MainScr : public Screen {
public:
    static constexpr double kTypingInterval = 0.035;
    static constexpr int kMaxEventPoints = 20000;

    explicit MainScr(Game& game);

    void ready() override;

    // A mode button's option: "show_live_modes", "live", "custom_songs", "band", "album", "story",
    // "event", "gacha", "options", "store", "help", "about" or "more_games".
    void choose(const std::string& option);
    void close_live_modes();
    void go_back();

    // Read by tests.
    const std::optional<std::string>& greeting_member() const { return m_member; }
    const std::string& phrase() const { return m_phrase; }
    const std::string& dialog_text() const;
    bool typing() const { return m_typing; }
    const std::string& name_text() const;
    const std::string& coins_text() const;
    const std::string& stickers_text() const;
    const std::string& event_points_text() const;
    bool live_modes_shown() const;
    engine::Button* button(const std::string& option) const;
    engine::Timer* typing_timer() const { return m_timer; }
    engine::Sprite* character() const { return m_character; }

    // The option of each mode button, in layout order.
    static const std::vector<std::string>& options();

private:
    void build_layout();
    void pick_member();
    void show_record();
    void start_typing();
    void type_next();

    std::optional<std::string> m_member;
    std::string m_phrase = "No phrase for this character.";
    std::size_t m_typed = 0;  // bytes of the phrase typed so far, a whole character at a time
    bool m_typing = false;

    element_ScreenTitle* m_title = nullptr;
    engine::Sprite* m_character = nullptr;
    engine::Label* m_member_name = nullptr;
    engine::Label* m_dialog = nullptr;
    engine::Label* m_name = nullptr;
    engine::Label* m_coins = nullptr;
    engine::Label* m_stickers = nullptr;
    engine::Label* m_event_caption = nullptr;
    engine::Label* m_event_points = nullptr;
    engine::Node* m_live_modes = nullptr;
    engine::Timer* m_timer = nullptr;
    std::vector<std::pair<std::string, engine::Button*>> m_buttons;
    bool m_leaving = false;
};
