// Loads any bytes as a custom song's cover the way the song list does (the file read, SDL_image,
// a texture on the renderer), on SDL's dummy video driver with the software renderer, and draws
// it into the song list's cover box. The sanitizers watch every read and write on the way.
#include "engine/Console.hpp"
#include "engine/Renderer.hpp"
#include "scripts/MediaLoader.hpp"

#include <SDL.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

struct Screen {
    SDL_Window* window = nullptr;
    engine::Renderer renderer;
    std::string folder;
    std::string cover_path;

    Screen()
    {
        engine::set_console_sink([](std::string_view) {});
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");
        if (SDL_Init(SDL_INIT_VIDEO) != 0) std::abort();
        // A small stage keeps each draw cheap; the scaling path is the same at any size.
        window = SDL_CreateWindow("cover", 0, 0, 128, 72, SDL_WINDOW_HIDDEN);
        if (!window || !renderer.init(window, true, 128, 72)) std::abort();
        char dir[] = "/dev/shm/encore-fuzz-cover-XXXXXX";
        if (!mkdtemp(dir)) std::abort();
        folder = dir;
        cover_path = folder + "/cover.jpg";
    }
    ~Screen()
    {
        unlink(cover_path.c_str());
        rmdir(folder.c_str());
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static Screen screen;
    {
        std::ofstream out(screen.cover_path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
    }
    engine::TexturePtr cover = create_texture_from(screen.renderer, screen.cover_path);
    if (!cover) return 0;

    screen.renderer.clear({});
    screen.renderer.draw_texture(*cover, engine::Transform2D::make({64, 36}, 0.f, {1, 1}), 1.f, {}, true, nullptr,
                                 {40, 40});
    screen.renderer.present();
    return 0;
}
