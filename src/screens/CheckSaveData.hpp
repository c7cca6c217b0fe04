// The save check of start-up: prepares the game folder and loads the save, or asks for the
// player's name and makes the first save, then opens the data-pack screen. A save that cannot be
// read stops start-up here, so the file is never written over.
#pragma once

#include "screens/Screen.hpp"

#include <string>
#include <string_view>

namespace engine {
class Button;
class ColorRect;
class Label;
class LineEdit;
}  // namespace engine

class CheckSaveData : public Screen {
public:
    explicit CheckSaveData(Game& game);

    // At least 5 characters, no white space at either end, none of : / \ ? * " | % < > anywhere.
    static bool is_valid_player_name(std::string_view name);

    void ready() override;

    void create();
    void retry();
    void show_terms();
    void hide_terms();

    // Read by tests.
    bool stopped() const { return m_stopped; }
    bool cover_shown() const;
    bool retry_shown() const;
    bool terms_shown() const;
    const std::string& loading_text() const;
    engine::LineEdit* name_entry() const { return m_name; }
    engine::Button* create_button() const { return m_create; }
    engine::Button* retry_button() const { return m_retry; }

private:
    // What closing the message box does next.
    enum class OnClose { Nothing, AskPermission, FocusName };

    void build_layout();
    void run_check();
    void on_msg_closed();
    void show(const std::string& msg, OnClose then);
    void stop_with(const std::string& msg);

    engine::Node* m_form = nullptr;
    engine::LineEdit* m_name = nullptr;
    engine::Button* m_create = nullptr;
    engine::Button* m_terms_button = nullptr;
    engine::Node* m_terms = nullptr;
    engine::Button* m_terms_close = nullptr;
    engine::Node* m_cover = nullptr;
    engine::Label* m_loading = nullptr;
    engine::Button* m_retry = nullptr;
    OnClose m_on_close = OnClose::Nothing;
    bool m_stopped = false;
    bool m_leaving = false;
};
