// The chapter screen of a story event: its title, picture, description, bonus, end date and the
// player's event points, one button per chapter (each opened by reading the one before) and the
// way to the event gifts.
#pragma once

#include "screens/Screen.hpp"

#include <string>
#include <vector>

namespace engine {
class Button;
class Label;
class Node;
class ScrollList;
class Sprite;
}  // namespace engine
class element_ScreenTitle;

class SelectStory_Chapter : public Screen {
public:
    explicit SelectStory_Chapter(Game& game);

    // The event this screen shows; set before the screen enters the tree.
    int number_event = 1;

    void ready() override;

    void open_chapter(int chapter);
    void open_gifts();

    // Read by tests.
    const std::vector<engine::Button*>& chapter_buttons() const { return m_chapters; }
    engine::Button* gifts_button() const { return m_gifts; }
    const std::string& title_text() const;
    const std::string& points_text() const;
    bool points_shown() const;
    const std::string& description_text() const;
    const std::string& bonus_text() const;
    const std::string& end_date_text() const;
    bool end_date_shown() const;
    const std::string& background_path() const { return m_background_path; }

private:
    void build_layout();

    element_ScreenTitle* m_title = nullptr;
    engine::Sprite* m_background = nullptr;
    engine::Label* m_desc = nullptr;
    engine::Node* m_bonus_panel = nullptr;
    engine::Sprite* m_bonus_icon = nullptr;
    engine::Label* m_bonus = nullptr;
    engine::Label* m_end_date = nullptr;
    engine::Node* m_points_panel = nullptr;
    engine::Label* m_points = nullptr;
    engine::ScrollList* m_list = nullptr;
    engine::Button* m_gifts = nullptr;
    std::vector<engine::Button*> m_chapters;
    std::string m_background_path;
    bool m_leaving = false;
};
