// Loads any bytes as a custom song's cover the way the song list does (the file read, SDL_image,
// a texture on the renderer), on SDL's dummy video driver with the software renderer, and draws
// it into the song list's cover box. The sanitizers watch every read and write on the way. PNG
// chunk checksums are set right first, so changed bytes reach the decoder instead of being refused.
#include "engine/Console.hpp"
#include "engine/Renderer.hpp"
#include "scripts/MediaLoader.hpp"

#include <SDL.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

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

std::uint32_t crc32(const std::uint8_t* p, std::size_t n)
{
    std::uint32_t c = 0xFFFFFFFFu;
    for (std::size_t i = 0; i < n; ++i) {
        c ^= p[i];
        for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
    }
    return c ^ 0xFFFFFFFFu;
}

void fix_png_checksums(std::vector<std::uint8_t>& b)
{
    static constexpr std::uint8_t kSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (b.size() < 8 || !std::equal(std::begin(kSignature), std::end(kSignature), b.begin())) return;
    std::size_t i = 8;
    while (i + 12 <= b.size()) {
        const std::size_t length =
            std::size_t(b[i]) << 24 | std::size_t(b[i + 1]) << 16 | std::size_t(b[i + 2]) << 8 | b[i + 3];
        if (length > b.size() - i - 12) break;
        const std::uint32_t c = crc32(&b[i + 4], length + 4);
        for (int k = 0; k < 4; ++k) b[i + 8 + length + k] = std::uint8_t(c >> (24 - 8 * k));
        i += 12 + length;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static Screen screen;
    std::vector<std::uint8_t> bytes(data, data + size);
    fix_png_checksums(bytes);
    {
        std::ofstream out(screen.cover_path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    engine::TexturePtr cover = create_texture_from(screen.renderer, screen.cover_path);
    if (!cover) return 0;

    screen.renderer.clear({});
    screen.renderer.draw_texture(*cover, engine::Transform2D::make({64, 36}, 0.f, {1, 1}), 1.f, {}, true, nullptr,
                                 {40, 40});
    screen.renderer.present();
    return 0;
}
