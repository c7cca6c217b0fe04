// A headless game with its own temporary documents and settings folders, for tests of services
// and screens that need the whole run.
#pragma once

#include "Game.hpp"
#include "engine/App.hpp"
#include "engine/Console.hpp"
#include "engine/Error.hpp"
#include "screens/SceneChanger.hpp"
#include "scripts/SaveData.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace test_support {

inline std::filesystem::path make_fixture_dir(const std::string& tag)
{
    std::random_device rd;
    auto dir = std::filesystem::temp_directory_path() / ("encore-" + tag + "-" + std::to_string(rd()));
    std::filesystem::create_directories(dir);
    return dir;
}

class GameFixture : public ::testing::Test {
protected:
    void SetUp() override { dir = make_fixture_dir("game"); }
    void TearDown() override
    {
        game.reset();
        app.reset();
        engine::set_console_sink({});
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }

    // Boots the game; `configure` may change the options first.
    void boot(const std::function<void(GameOptions&)>& configure = {})
    {
        engine::AppOptions ao;
        ao.headless = true;
        ao.fps = 60;
        boot_app(ao, configure);
    }
    // Boots the game on an app made with `ao`.
    void boot_app(const engine::AppOptions& ao, const std::function<void(GameOptions&)>& configure = {})
    {
        app = std::make_unique<engine::App>(ao);
        ASSERT_TRUE(app->init());
        GameOptions go;
        go.config_dir_override = (dir / "config").string();
        go.documents_override = (dir / "Documents").string();
        go.locale_override = "en_US";
        if (configure) configure(go);
        game = std::make_unique<Game>(*app, go);
        ASSERT_TRUE(game->init());
    }
    // Boots the game for a player who has just named themselves: a fresh game folder and save.
    void boot_with_new_player(const std::string& name)
    {
        std::filesystem::create_directories(dir / "Documents");
        boot();
        SaveData save(game->vars, &game->resources);
        ASSERT_EQ(save.check_data(), engine::ERR_FILE_NOT_FOUND);
        ASSERT_EQ(save.make_savedata(name), engine::OK);
    }
    void capture_console()
    {
        engine::set_console_sink([this](std::string_view l) { console.emplace_back(l); });
    }
    void frames(int n)
    {
        for (int i = 0; i < n; ++i) app->step_frame();
    }
    void seconds(double s) { frames(int(s * app->fps() + 0.5)); }
    // Opens a screen at once and lets it settle for two frames.
    template <class T>
    T* open(const std::string& name)
    {
        EXPECT_EQ(game->replace_screen(name), engine::OK);
        frames(2);
        return dynamic_cast<T*>(game->current_screen());
    }
    // Runs frames until the change of screen has ended; the name of the screen then shown.
    std::string after_change()
    {
        for (int i = 0; i < 600 && game->scene_changer->changing_scene; ++i) frames(1);
        return game->current_screen_name();
    }
    void press(const std::string& action)
    {
        app->inject(engine::InputEvent::make_action(action, true, app->now()));
        frames(1);
        app->inject(engine::InputEvent::make_action(action, false, app->now()));
        frames(1);
    }

    std::filesystem::path dir;
    std::unique_ptr<engine::App> app;
    std::unique_ptr<Game> game;
    std::vector<std::string> console;
};

}  // namespace test_support
