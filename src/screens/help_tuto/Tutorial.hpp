// The three first-time tutorials: a help pager whose flag in the player record turns true, and is
// saved, the moment it is shown.
#pragma once

#include "engine/Node.hpp"

#include <string>
#include <utility>
#include <vector>

class Game;
class element_HelpScreen;

class Tutorial : public engine::Node {
public:
    // pages: (message key, picture path or empty)
    Tutorial(Game& game, std::string name, std::string flag, const std::string& title,
             const std::vector<std::pair<std::string, std::string>>& pages);

    void show();
    bool flag_set() const;
    const std::string& flag() const { return m_flag; }
    element_HelpScreen* help() const { return m_help; }

private:
    Game& m_game;
    std::string m_flag;
    element_HelpScreen* m_help;
};

class HowPlay : public Tutorial {
public:
    explicit HowPlay(Game& game);
};

class SelectSong : public Tutorial {
public:
    explicit SelectSong(Game& game);
};

class BeforeSelectSong : public Tutorial {
public:
    explicit BeforeSelectSong(Game& game);
};
