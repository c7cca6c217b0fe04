// The help screen: the three tutorials, shown again on request, and two web pages about custom
// songs. Back returns to the main screen.
#pragma once

#include "screens/Screen.hpp"

#include <string>
#include <vector>

namespace engine {
class Button;
}
class Tutorial;

class Help : public Screen {
public:
    explicit Help(Game& game);

    void ready() override;

    // "how_play", "select_song_screen", "select_song_after", "download_custom_songs" or "make_custom_songs".
    void choose(const std::string& option);

    // The web pages of the last two options.
    static std::string download_songs_url();
    static std::string make_songs_url();

    Tutorial* tutorial(const std::string& option) const;
    engine::Button* button(const std::string& option) const;

private:
    std::vector<std::pair<std::string, engine::Button*>> m_buttons;
    std::vector<std::pair<std::string, Tutorial*>> m_tutorials;
};
