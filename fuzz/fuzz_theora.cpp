// Opens any bytes as an Ogg Theora video and plays a few frames: forwards, past the end, looping and
// backwards. Page checksums are set right first, so changed bytes inside a page reach the video
// code instead of being dropped by the Ogg layer.
#include "engine/Console.hpp"
#include "engine/Error.hpp"
#include "engine/Renderer.hpp"
#include "engine/video/VideoPlayer.hpp"

#include "OggPages.hpp"

#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const bool quiet = (engine::set_console_sink([](std::string_view) {}), true);
    (void)quiet;
    std::vector<std::uint8_t> bytes(data, data + size);
    fuzz::fix_ogg_page_checksums(bytes);

    engine::Renderer renderer;  // no window: frames are decoded and kept, no textures made
    engine::VideoPlayer player(renderer);
    if (player.open(std::move(bytes)) != engine::OK) return 0;
    player.play();
    for (int i = 0; i < 4; ++i) player.process(0.4 / player.frame_rate());
    player.sync_to(player.duration() + 1.0);
    player.process(0.0);
    player.loop = true;
    player.play(player.duration() * 0.5);
    player.process(player.duration() * 0.75);
    player.sync_to(0.0);
    player.process(0.0);
    const engine::VideoPicture& p = player.picture();
    if (player.current_frame_index() >= 0 &&
        (p.y.size() != std::size_t(p.width) * std::size_t(p.height) ||
         p.u.size() != std::size_t(p.chroma_width()) * std::size_t(p.chroma_height())))
        __builtin_trap();
    return 0;
}
