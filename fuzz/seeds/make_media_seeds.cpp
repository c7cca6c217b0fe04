// Writes the picture and Ogg Vorbis seeds of the cover and Ogg fuzz targets: small files made
// here, a few of each shape the game meets (sizes, channel counts, rates, a chained stream).
// Build and run from the tree's root:
//   c++ -std=c++20 -Itests fuzz/seeds/make_media_seeds.cpp $(pkg-config --cflags --libs sdl2 SDL2_image vorbisenc vorbis ogg) -o /tmp/make_media_seeds
//   /tmp/make_media_seeds fuzz/corpus
#include "support/AudioFixtures.hpp"

#include <SDL.h>
#include <SDL_image.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fx = audio_fixtures;

bool write(const std::string& path, const std::vector<std::uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return bool(out);
}

// A diagonal gradient with a transparent corner, so every channel carries something.
SDL_Surface* gradient(int w, int h)
{
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            auto* p = static_cast<std::uint8_t*>(s->pixels) + y * s->pitch + 4 * x;
            p[0] = std::uint8_t(255 * x / std::max(1, w - 1));
            p[1] = std::uint8_t(255 * y / std::max(1, h - 1));
            p[2] = std::uint8_t((x ^ y) * 16);
            p[3] = x + y < 2 ? 0 : 255;
        }
    return s;
}

// Sine tones chained one after another, each its own logical stream with its own format.
std::vector<std::uint8_t> chained(std::initializer_list<std::pair<int, int>> rate_channels)
{
    std::vector<std::uint8_t> out;
    for (auto [rate, channels] : rate_channels) {
        auto part = fx::encode_ogg_vorbis(fx::sine_float(rate / 20, rate, channels), rate, channels, 0.0f);
        out.insert(out.end(), part.begin(), part.end());
    }
    return out;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s CORPUS_FOLDER\n", argv[0]);
        return 2;
    }
    const std::string root = argv[1];
    bool ok = true;

    struct Picture {
        const char* name;
        int w, h;
        int jpeg_quality;  // 0: PNG
    };
    for (Picture p : {Picture{"cover/gradient_8x8.png", 8, 8, 0}, Picture{"cover/wide_17x3.png", 17, 3, 0},
                      Picture{"cover/gradient_8x8.jpg", 8, 8, 90}, Picture{"cover/odd_13x7.jpg", 13, 7, 30},
                      Picture{"cover/single_pixel.jpg", 1, 1, 75}}) {
        SDL_Surface* s = gradient(p.w, p.h);
        const std::string path = root + "/" + p.name;
        ok = ok && (p.jpeg_quality ? IMG_SaveJPG(s, path.c_str(), p.jpeg_quality) : IMG_SavePNG(s, path.c_str())) == 0;
        if (p.w == 8 && p.jpeg_quality == 0) {
            SDL_Surface* rgb = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_RGB24, 0);
            ok = ok && SDL_SaveBMP(rgb, (root + "/cover/gradient_8x8.bmp").c_str()) == 0;
            SDL_FreeSurface(rgb);
        }
        SDL_FreeSurface(s);
    }

    ok = ok && write(root + "/ogg/mono_8k.ogg", fx::encode_ogg_vorbis(fx::sine_float(800, 8000, 1), 8000, 1, 0.0f));
    ok = ok &&
        write(root + "/ogg/stereo_44k.ogg", fx::encode_ogg_vorbis(fx::sine_float(2205, 44100, 2), 44100, 2, 0.0f));
    ok = ok && write(root + "/ogg/five_samples.ogg", fx::encode_ogg_vorbis(fx::sine_float(5, 22050, 1), 22050, 1));
    ok = ok &&
        write(root + "/ogg/three_channels.ogg", fx::encode_ogg_vorbis(fx::sine_float(400, 11025, 3), 11025, 3, 0.0f));
    ok = ok && write(root + "/ogg/chained_mono_then_stereo.ogg", chained({{8000, 1}, {16000, 2}}));

    if (!ok) std::fprintf(stderr, "a seed could not be written: %s\n", SDL_GetError());
    return ok ? 0 : 1;
}
