// The credits of the game, with buttons that open the pages of the people who made it, and a
// note on what comes next. Back returns to the main screen.
#pragma once

#include "screens/Screen.hpp"

#include <string>
#include <vector>

namespace engine {
class Button;
}

class About : public Screen {
public:
    struct Link {
        std::string option;  // the button's name
        std::string key;     // its label
        std::string url;
    };

    explicit About(Game& game);

    void ready() override;

    // The seven pages: the maker's blog, social page and two portfolios, the composer's social
    // page and music page, and the music site.
    static const std::vector<Link>& links();
    void open_link(const std::string& option);
    void show_future_plans();

    engine::Button* button(const std::string& option) const;

private:
    std::vector<std::pair<std::string, engine::Button*>> m_buttons;
};
