// A pager of help pages over a screen: previous and next buttons (next turns into close on the last
// page), left and right step the pages, and the host hears when it is shown and closed.
#pragma once

#include "engine/Node.hpp"
#include "engine/Renderer.hpp"

#include <string>
#include <vector>

namespace engine {
class Button;
class Label;
}  // namespace engine
class Game;

class element_HelpScreen : public engine::Node {
public:
    explicit element_HelpScreen(Game& game, std::string title = "");

    // A page with a heading, a text (message keys are translated) and an optional picture.
    engine::Node* add_page(const std::string& text_key, const std::string& picture = {});

    void show();
    void action_prev();
    void action_next();
    void action_close();

    int current_page() const { return m_current; }
    int page_count() const { return int(m_pages.size()); }
    bool last_page() const { return m_last_page; }
    bool is_shown() const { return visible; }
    engine::Button* prev_button() const { return m_prev; }
    engine::Button* next_button() const { return m_next; }

    engine::Signal<> shown;
    engine::Signal<> closed;

    void input(engine::InputEvent& event) override;

private:
    void update_buttons();
    void hide_pages();

    Game& m_game;
    engine::Node* m_page_root;
    std::vector<engine::Node*> m_pages;
    engine::Button* m_prev;
    engine::Button* m_next;
    engine::Button* m_close;
    engine::Label* m_counter;
    int m_current = 0;
    bool m_last_page = false;
};
