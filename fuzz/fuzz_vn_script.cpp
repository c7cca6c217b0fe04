// Reads any bytes as a story chapter, as a data pack can replace one: the part before the first NUL
// byte as the chapter's tables, the rest as its script. The scene player then runs the script on
// SDL's dummy video driver with the software renderer and a closed mixer, pressing on through
// every line. Lines it cannot use must be skipped, and the end is reported once.
#include "engine/Console.hpp"
#include "engine/Renderer.hpp"
#include "engine/audio/Mixer.hpp"
#include "engine/vn/VnPlayer.hpp"
#include "scripts/StoryEvent.hpp"

#include <SDL.h>

#include <cstdint>
#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace {

struct Stage {
    SDL_Window* window = nullptr;
    engine::Renderer renderer;
    engine::Mixer mixer;

    Stage()
    {
        engine::set_console_sink([](std::string_view) {});
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");
        if (SDL_Init(SDL_INIT_VIDEO) != 0) std::abort();
        window = SDL_CreateWindow("vn", 0, 0, 128, 72, SDL_WINDOW_HIDDEN);
        if (!window || !renderer.init(window, true, 128, 72)) std::abort();
        // Pictures and sounds the tables name are a few fixed bytes: not pictures, not sounds.
        renderer.set_loader([](const std::string&) { return std::vector<std::uint8_t>{0x89, 'P', 'N', 'G'}; });
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static Stage stage;
    const std::string_view all(reinterpret_cast<const char*>(data), size);
    const std::size_t nul = all.find('\0');
    const std::map<std::string, std::string> files = {
        {story_event::tables_path(1, 1), std::string(all.substr(0, nul))},
        {story_event::script_path(1, 1, "en"),
         nul == std::string_view::npos ? std::string() : std::string(all.substr(nul + 1))},
    };
    auto content = story_event::load_chapter(
        [&](const std::string& p) -> std::optional<std::string> {
            auto it = files.find(p);
            return it == files.end() ? std::nullopt : std::optional<std::string>(it->second);
        },
        1, 1, "en");
    if (!content) return 0;
    const std::size_t lines = content->script.size();

    engine::vn::VnPlayer player(stage.renderer, stage.mixer, [](const std::string&) {
        return std::optional<std::vector<std::uint8_t>>(std::vector<std::uint8_t>{'O', 'g', 'g', 'S'});
    });
    int ends = 0;
    player.script_finished.connect(player, [&] { ++ends; });
    player.set_content(std::move(*content));
    if (!player.start()) std::abort();
    // Presses and frames, more than enough for every line and fade.
    for (std::size_t i = 0; i < 4 * lines + 16 && !player.finished(); ++i) {
        player.advance();
        player.process(engine::vn::VnPlayer::kFadeSeconds);
    }
    if (!player.finished() || ends != 1) std::abort();
    player.advance();
    player.process(0.1);
    if (ends != 1) std::abort();
    return 0;
}
