// A headless game for benchmarks, in its own folders under `home`, ready for a first screen.
#pragma once

#include "Game.hpp"
#include "engine/App.hpp"

#include <filesystem>
#include <memory>
#include <string>

namespace bench_support {

struct HeadlessGame {
    std::unique_ptr<engine::App> app;
    std::unique_ptr<Game> game;
};

// Both are null when the app or the game does not start. An empty `locale` leaves the machine's.
inline HeadlessGame boot_headless_game(const std::filesystem::path& home, const std::string& locale = {})
{
    HeadlessGame run;
    engine::AppOptions ao;
    ao.headless = true;
    run.app = std::make_unique<engine::App>(ao);
    if (!run.app->init()) return {};
    GameOptions go;
    go.config_dir_override = (home / "config").string();
    go.documents_override = (home / "Documents").string();
    if (!locale.empty()) go.locale_override = locale;
    run.game = std::make_unique<Game>(*run.app, go);
    if (!run.game->init()) return {};
    return run;
}

}  // namespace bench_support
