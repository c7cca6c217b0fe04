// Drawing on a logical 1280x720 stage letterboxed into the window: textures, UTF-8 text,
// rectangles and thick lines, each with opacity, scale and rotation.
#pragma once

#include "engine/Math.hpp"

#include <SDL.h>

#include <cstdint>
#include <functional>
#include <future>
#include <list>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

typedef struct _TTF_Font TTF_Font;

namespace engine {

class Texture {
public:
    Texture(SDL_Texture* tex, int w, int h) : m_tex(tex), m_w(w), m_h(h) {}
    // A decoded picture (the texture takes it) that goes to `renderer` when first used, so a
    // screen's first frame does not wait for pictures it does not show yet. `name` is for the
    // console line when the upload fails.
    Texture(SDL_Renderer* renderer, SDL_Surface* picture, std::string name);
    ~Texture();
    Texture(const Texture&) = delete;
    Texture& operator=(const Texture&) = delete;
    // Uploads a waiting picture first; null when that failed.
    SDL_Texture* sdl() const;
    int width() const { return m_w; }
    int height() const { return m_h; }
    Vec2 size() const { return {float(m_w), float(m_h)}; }

private:
    mutable SDL_Texture* m_tex = nullptr;
    int m_w, m_h;
    SDL_Renderer* m_renderer = nullptr;
    mutable SDL_Surface* m_picture = nullptr;
    std::string m_name;
};
using TexturePtr = std::shared_ptr<Texture>;

enum class Align { Left, Center, Right };

class Renderer {
public:
    using Loader = std::function<std::optional<std::vector<std::uint8_t>>(const std::string&)>;

    Renderer() = default;
    ~Renderer();

    bool init(SDL_Window* window, bool software, int logical_w = 1280, int logical_h = 720);
    void shutdown();
    SDL_Renderer* sdl() const { return m_r; }
    Vec2 logical_size() const { return {float(m_lw), float(m_lh)}; }

    // Where resource bytes come from (the packaged resources and mounted packs).
    void set_loader(Loader loader) { m_loader = std::move(loader); }
    void set_fonts(std::string regular_path, std::string bold_path);

    // A cached texture from a resource path; a missing or broken file is reported once.
    TexturePtr texture(const std::string& path);
    // Starts decoding the pictures of these paths on background threads, so the texture() calls
    // that follow wait for the slowest of them rather than for each in turn.
    void preload(const std::vector<std::string>& paths);
    // A texture of PNG or JPEG bytes within the pixel budget of engine/Image.hpp; anything else is
    // refused before it is decoded.
    TexturePtr texture_from_bytes(const std::vector<std::uint8_t>& bytes, std::string* error = nullptr);
    TexturePtr texture_from_surface(SDL_Surface* surface);
    void forget_texture(const std::string& path);
    // Textures of files outside the resources (custom songs' covers), kept under a key that names
    // the file's version: the texture made for `key` before, or `make()`'s (a null one too), kept
    // for the next time. Only the most recently used few stay, so a long song list cannot fill the
    // video memory.
    TexturePtr file_texture(const std::string& key, const std::function<TexturePtr()>& make);
    static constexpr std::size_t kFileTextureEntries = 32;
    static constexpr std::uint64_t kFileTexturePixels = 32ull * 1024 * 1024;

    void clear(Color c);
    void present();

    // Draws a texture centred on the transform's origin (or from its top-left when !centered).
    void draw_texture(const Texture& tex, const Transform2D& xf, float opacity, Color modulate = {},
                      bool centered = true, const Rect* region = nullptr, Vec2 size = {}, bool flip_h = false);
    // A texture cut in nine parts so its corners keep their size: for buttons and panels.
    void draw_nine_slice(const Texture& tex, const Transform2D& xf, Rect dest, int margin, float opacity,
                         Color modulate = {});
    void fill_rect(const Transform2D& xf, Rect r, Color c, float opacity);
    void outline_rect(const Transform2D& xf, Rect r, Color c, float thickness, float opacity);
    // A line of the given thickness between two stage points.
    void line(Vec2 a, Vec2 b, float thickness, Color c, float opacity);
    void fill_circle(Vec2 center, float radius, Color c, float opacity);

    // UTF-8 text; `width` > 0 wraps it and aligns it inside that width.
    void text(const Transform2D& xf, const std::string& utf8, int size, Color c, float opacity,
              Align align = Align::Left, bool bold = false, float width = 0);
    Vec2 measure_text(const std::string& utf8, int size, bool bold = false, float width = 0);
    // The size of one unwrapped line, measured without drawing it (for fitting texts in boxes).
    Vec2 line_size(const std::string& utf8, int size, bool bold = false);
    // The distance from one wrapped line to the next.
    int line_height(int size, bool bold = false);

    bool save_screenshot(const std::string& png_path);

    Vec2 window_to_stage(Vec2 px) const;
    Vec2 touch_to_stage(Vec2 normalized) const;

    // Draw calls since the last present; benchmarks read it.
    int draw_calls() const { return m_draw_calls; }

private:
    struct TextKey {
        std::string text;
        int size;
        bool bold;
        int width;
        bool operator==(const TextKey&) const = default;
    };
    struct TextKeyHash {
        std::size_t operator()(const TextKey& k) const
        {
            return std::hash<std::string>()(k.text) ^ (std::size_t(k.size) * 31) ^ (k.bold ? 7 : 0) ^
                (std::size_t(k.width) << 8);
        }
    };
    TTF_Font* font(int size, bool bold);
    TexturePtr text_texture(const std::string& utf8, int size, bool bold, int width);

    SDL_Renderer* m_r = nullptr;
    SDL_Window* m_window = nullptr;
    int m_lw = 1280, m_lh = 720;
    Loader m_loader;
    std::map<std::string, TexturePtr> m_textures;
    // Pictures being decoded for texture(): the surface, or none with the reason.
    struct Decoded {
        SDL_Surface* surface = nullptr;
        std::string error;
    };
    std::map<std::string, std::future<Decoded>> m_decoding;
    std::list<std::pair<std::string, TexturePtr>> m_file_textures;  // most recently used first
    std::set<std::string> m_reported;
    std::string m_font_paths[2];
    std::vector<std::uint8_t> m_font_bytes[2];
    std::map<std::pair<int, bool>, TTF_Font*> m_fonts;
    // Rendered text, most recently used first.
    std::list<std::pair<TextKey, TexturePtr>> m_text_lru;
    std::unordered_map<TextKey, std::list<std::pair<TextKey, TexturePtr>>::iterator, TextKeyHash> m_text_index;
    int m_draw_calls = 0;
};

}  // namespace engine
