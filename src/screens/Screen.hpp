// A screen of the game: one is active at a time, created by name and freed when the next opens.
#pragma once

#include "engine/Node.hpp"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

class Game;

class Screen : public engine::Node {
public:
    Screen(Game& game, std::string name) : Node(std::move(name)), m_game(game) {}
    Game& game() const { return m_game; }

private:
    Game& m_game;
};

class ScreenRegistry {
public:
    using Factory = std::function<std::unique_ptr<Screen>(Game&)>;
    void add(const std::string& name, Factory f) { m_factories[name] = std::move(f); }
    bool has(const std::string& name) const { return m_factories.count(name) != 0; }
    std::unique_ptr<Screen> create(const std::string& name, Game& game) const
    {
        auto it = m_factories.find(name);
        return it == m_factories.end() ? nullptr : it->second(game);
    }
    std::vector<std::string> names() const
    {
        std::vector<std::string> out;
        for (const auto& [n, f] : m_factories) out.push_back(n);
        return out;
    }

private:
    std::map<std::string, Factory> m_factories;
};

// Every screen the game has, registered by name.
void register_screens(ScreenRegistry& registry);
