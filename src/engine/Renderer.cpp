/*
 * Draws through SDL's renderer and keeps the caches behind it: textures by resource path, file
 * textures by key, fonts by size and weight, and rendered text. A picture travels from the loader
 * through decoding, on a worker thread if preloaded, to a texture that is uploaded at once or at
 * its first draw. Text is rendered in white, cached as a texture and tinted when drawn, so it ends
 * in the same path as pictures. init() has to succeed before drawing, and shutdown() empties the
 * caches before it destroys the renderer they depend on.
 */
#include "engine/Renderer.hpp"

#include "engine/Console.hpp"
#include "engine/Image.hpp"

#include <SDL_image.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cmath>

namespace engine {
namespace {
constexpr std::size_t kTextCacheSize = 768;

SDL_Color to_sdl(Color c) { return {c.r, c.g, c.b, c.a}; }
// Clamped before the cast, since converting an out-of-range float to a byte is undefined. An alpha
// of 200 at opacity 0.5 gives 100; at opacity 2 it stops at 255.
std::uint8_t alpha_of(Color c, float opacity) { return std::uint8_t(std::clamp(float(c.a) * opacity, 0.f, 255.f)); }

// The picture as a texture of `r`, drawn with alpha blending; null when the upload failed.
SDL_Texture* upload(SDL_Renderer* r, SDL_Surface* picture)
{
    SDL_Texture* t = SDL_CreateTextureFromSurface(r, picture);
    if (t) SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
    return t;
}
}  // namespace

// The size is copied from the surface now, so layout can use it before the upload and after the
// surface is freed.
Texture::Texture(SDL_Renderer* renderer, SDL_Surface* picture, std::string name)
    : m_w(picture->w), m_h(picture->h), m_renderer(renderer), m_picture(picture), m_name(std::move(name))
{}

Texture::~Texture()
{
    // A picture that was never drawn still holds its surface, and one that was drawn holds only
    // the SDL texture.
    if (m_tex) SDL_DestroyTexture(m_tex);
    if (m_picture) SDL_FreeSurface(m_picture);
}

SDL_Texture* Texture::sdl() const
{
    // The picture is the sign that an upload is still due. It is freed and cleared even when the
    // upload fails, so a failure prints once and later calls return null without trying again.
    if (!m_picture) return m_tex;
    m_tex = upload(m_renderer, m_picture);
    if (!m_tex) print_error("Falta la imagen " + m_name + ": " + SDL_GetError());
    SDL_FreeSurface(m_picture);
    m_picture = nullptr;
    return m_tex;
}

Renderer::~Renderer() { shutdown(); }

bool Renderer::init(SDL_Window* window, bool software, int logical_w, int logical_h)
{
    m_window = window;
    m_lw = logical_w;
    m_lh = logical_h;
    Uint32 flags = software ? SDL_RENDERER_SOFTWARE : (SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
    m_r = SDL_CreateRenderer(window, -1, flags);
    // Falls back to software when no accelerated driver with vsync can be had, and only fails if
    // that is refused too.
    if (!m_r && !software) m_r = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
    if (!m_r) {
        print_error(std::string("No se pudo crear el renderer: ") + SDL_GetError());
        return false;
    }
    // SDL reads this hint when a texture is created, so it has to be set before the first upload.
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
    SDL_RenderSetLogicalSize(m_r, logical_w, logical_h);
    SDL_SetRenderDrawBlendMode(m_r, SDL_BLENDMODE_BLEND);
    if (!TTF_WasInit()) TTF_Init();
    return true;
}

// Can be called more than once, and the destructor calls it again: by then the containers are
// empty and the renderer is null.
void Renderer::shutdown()
{
    // get() waits for each decoding thread to end. The surface it returns is a plain pointer that
    // nobody else would free.
    for (auto& [path, decoding] : m_decoding)
        if (SDL_Surface* surface = decoding.get().surface) SDL_FreeSurface(surface);
    m_decoding.clear();
    m_text_lru.clear();
    m_text_index.clear();
    // Textures are released while the renderer still exists, because SDL_DestroyRenderer destroys
    // the textures that belong to it.
    m_textures.clear();
    m_file_textures.clear();
    for (auto& [k, f] : m_fonts) TTF_CloseFont(f);
    m_fonts.clear();
    if (m_r) SDL_DestroyRenderer(m_r);
    m_r = nullptr;
}

// Call it before the first text of a weight is drawn or measured: once font() has loaded that
// weight's bytes, it does not look at the path again.
void Renderer::set_fonts(std::string regular_path, std::string bold_path)
{
    m_font_paths[0] = std::move(regular_path);
    m_font_paths[1] = std::move(bold_path);
}

// The surface stays the caller's to free, whatever the outcome. Null comes back for a null
// surface, before init(), or when the upload fails.
TexturePtr Renderer::texture_from_surface(SDL_Surface* surface)
{
    if (!surface || !m_r) return nullptr;
    SDL_Texture* t = upload(m_r, surface);
    if (!t) return nullptr;
    return std::make_shared<Texture>(t, surface->w, surface->h);
}

TexturePtr Renderer::texture_from_bytes(const std::vector<std::uint8_t>& bytes, std::string* error)
{
    std::string why;
    SDL_Surface* s = decode_image(bytes, &why);
    if (!s) {
        if (error) *error = why;
        return nullptr;
    }
    TexturePtr t = texture_from_surface(s);
    SDL_FreeSurface(s);
    // Decoding worked here, so the reason is SDL's upload error rather than the decoder's text.
    if (!t && error) *error = SDL_GetError();
    return t;
}

// A list in order of use, searched from the front; it is short enough to need no index. A null
// result from make() counts as no pixels but still takes an entry.
TexturePtr Renderer::file_texture(const std::string& key, const std::function<TexturePtr()>& make)
{
    for (auto it = m_file_textures.begin(); it != m_file_textures.end(); ++it)
        if (it->first == key) {
            // splice moves the node without copying it, so `it` stays valid for the return.
            m_file_textures.splice(m_file_textures.begin(), m_file_textures, it);
            return it->second;
        }
    TexturePtr t = make();
    m_file_textures.emplace_front(key, t);
    // The oldest go first once there are too many, or too many pixels kept; the newest always stays.
    auto pixels_of = [](const TexturePtr& p) { return p ? std::uint64_t(p->width()) * std::uint64_t(p->height()) : 0; };
    std::uint64_t pixels = 0;
    for (const auto& [k, p] : m_file_textures) pixels += pixels_of(p);
    // Pictures of 2048x2048 have 4,194,304 pixels each: eight reach the pixel limit exactly and
    // stay, and a ninth pushes out the oldest. A texture dropped here lives on while a caller
    // holds its pointer.
    while (m_file_textures.size() > 1 &&
           (m_file_textures.size() > kFileTextureEntries || pixels > kFileTexturePixels)) {
        pixels -= pixels_of(m_file_textures.back().second);
        m_file_textures.pop_back();
    }
    return t;
}

TexturePtr Renderer::texture(const std::string& path)
{
    auto it = m_textures.find(path);
    if (it != m_textures.end()) return it->second;
    TexturePtr t;
    std::string error = "not found";
    // get() blocks until the decoding is done and can be called only once per future, so the entry
    // is erased right after it.
    if (auto pending = m_decoding.find(path); pending != m_decoding.end()) {
        Decoded decoded = pending->second.get();
        m_decoding.erase(pending);
        error = decoded.error;
        // Its size is known now; it is uploaded when first drawn.
        if (decoded.surface && m_r) t = std::make_shared<Texture>(m_r, decoded.surface, path);
        else if (decoded.surface) SDL_FreeSurface(decoded.surface);
    } else if (m_loader) {
        if (auto bytes = m_loader(path)) t = texture_from_bytes(*bytes, &error);
    }
    // The reported set is separate from the cache: after forget_texture() the path is looked up
    // again, but a second failure prints nothing.
    if (!t && m_reported.insert(path).second) print_error("Falta la imagen " + path + ": " + error);
    m_textures[path] = t;  // a miss is cached too, so it is reported once and not retried every frame
    return t;
}

void Renderer::preload(const std::vector<std::string>& paths)
{
    for (const std::string& path : paths) {
        // Cached misses count as known too, so a path that failed before is not read again here.
        if (m_textures.count(path) || m_decoding.count(path) || !m_loader) continue;
        // Read here, so the picture comes from the resources as they are now; only decoding moves.
        std::optional<std::vector<std::uint8_t>> bytes = m_loader(path);
        if (!bytes) continue;  // texture() reports it
        // The async policy forces a thread of its own; the default could put the work off until
        // get(). The bytes are moved into the lambda, so the thread uses nothing of the renderer
        // or of this loop.
        m_decoding.emplace(path, std::async(std::launch::async, [bytes = std::move(*bytes)] {
                               Decoded d;
                               d.surface = decode_image(bytes, &d.error);
                               // A decoder's error text lives in storage of this thread, which SDL did not start.
                               SDL_TLSCleanup();
                               return d;
                           }));
    }
}

// Makes the next texture() call read the path afresh. A decoding still under way is waited for, so
// that its surface can be freed. Textures already handed out stay alive with their holders.
void Renderer::forget_texture(const std::string& path)
{
    m_textures.erase(path);
    if (auto pending = m_decoding.find(path); pending != m_decoding.end()) {
        if (SDL_Surface* surface = pending->second.get().surface) SDL_FreeSurface(surface);
        m_decoding.erase(pending);
    }
}

void Renderer::clear(Color c)
{
    SDL_SetRenderDrawColor(m_r, c.r, c.g, c.b, 255);
    SDL_RenderClear(m_r);
}

void Renderer::present()
{
    SDL_RenderPresent(m_r);
    m_draw_calls = 0;
}

void Renderer::draw_texture(const Texture& tex, const Transform2D& xf, float opacity, Color mod, bool centered,
                            const Rect* region, Vec2 size, bool flip_h)
{
    // An explicit size wins, then the region's, then the whole texture's. Only size.x decides, so
    // a height given alone is ignored.
    Vec2 sz = size.x > 0 ? size : (region ? Vec2{region->w, region->h} : tex.size());
    Vec2 sc = xf.scale();
    // The rectangle needs positive sides, so the scale's sign is dropped here; a negative y scale
    // returns below as a vertical flip.
    float w = sz.x * std::abs(sc.x), h = sz.y * std::abs(sc.y);
    if (w <= 0 || h <= 0) return;
    // SDL turns the copy around the middle of dst, so a top-left draw first finds where its middle
    // lands. For a plain transform at (100, 50) and a 40x20 size the middle is (120, 60), which
    // puts dst back at (100, 50).
    Vec2 c = centered ? xf.origin() : xf.apply(sz / 2);
    SDL_FRect dst{c.x - w / 2, c.y - h / 2, w, h};
    SDL_Rect src;
    if (region) src = {int(region->x), int(region->y), int(region->w), int(region->h)};
    // Alpha and colour belong to the SDL texture and persist between draws. Since textures are
    // shared through the caches, each draw sets both again.
    SDL_SetTextureAlphaMod(tex.sdl(), alpha_of(mod, opacity));
    SDL_SetTextureColorMod(tex.sdl(), mod.r, mod.g, mod.b);
    double deg = xf.rotation() * 180.0 / kPi;
    int flip = (flip_h ? SDL_FLIP_HORIZONTAL : 0) | (sc.y < 0 ? SDL_FLIP_VERTICAL : 0);
    SDL_RenderCopyExF(m_r, tex.sdl(), region ? &src : nullptr, &dst, deg, nullptr, SDL_RendererFlip(flip));
    ++m_draw_calls;
}

// Takes position and scale from the transform but not its rotation: the nine pieces are always
// upright. The margin is not scaled, which keeps the corners at their texture size.
void Renderer::draw_nine_slice(const Texture& tex, const Transform2D& xf, Rect dest, int m, float opacity, Color mod)
{
    Vec2 o = xf.apply({dest.x, dest.y});
    Vec2 sc = xf.scale();
    float W = dest.w * sc.x, H = dest.h * sc.y;
    int tw = tex.width(), th = tex.height();
    // Margins are cut to half the texture and half the destination so the columns never cross. A
    // 64 pixel wide texture with margin 40, drawn 50 wide, has source cuts 0, 32, 32, 64 and
    // destination cuts 0, 25, 25, 50; the empty middle column is skipped.
    m = std::min({m, tw / 2, th / 2});
    float mx = std::min(float(m), W / 2), my = std::min(float(m), H / 2);
    SDL_SetTextureAlphaMod(tex.sdl(), alpha_of(mod, opacity));
    SDL_SetTextureColorMod(tex.sdl(), mod.r, mod.g, mod.b);
    const int sx[4] = {0, m, tw - m, tw};
    const int sy[4] = {0, m, th - m, th};
    const float dx[4] = {o.x, o.x + mx, o.x + W - mx, o.x + W};
    const float dy[4] = {o.y, o.y + my, o.y + H - my, o.y + H};
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 3; ++i) {
            SDL_Rect s{sx[i], sy[j], sx[i + 1] - sx[i], sy[j + 1] - sy[j]};
            SDL_FRect d{dx[i], dy[j], dx[i + 1] - dx[i], dy[j + 1] - dy[j]};
            if (s.w <= 0 || s.h <= 0 || d.w <= 0 || d.h <= 0) continue;
            SDL_RenderCopyF(m_r, tex.sdl(), &s, &d);
            ++m_draw_calls;
        }
}

void Renderer::fill_rect(const Transform2D& xf, Rect r, Color c, float opacity)
{
    // Each corner goes through the transform by itself, so rotation holds, which SDL's own
    // rectangle fill cannot do. The corners run around the rectangle, and the triangles 0-1-2 and
    // 0-2-3 share its diagonal.
    Vec2 p[4] = {xf.apply({r.x, r.y}), xf.apply({r.x + r.w, r.y}), xf.apply({r.x + r.w, r.y + r.h}),
                 xf.apply({r.x, r.y + r.h})};
    SDL_Color col = to_sdl(c);
    col.a = alpha_of(c, opacity);
    SDL_Vertex v[4];
    for (int i = 0; i < 4; ++i) v[i] = {{p[i].x, p[i].y}, col, {0, 0}};
    const int idx[6] = {0, 1, 2, 0, 2, 3};
    SDL_RenderGeometry(m_r, nullptr, v, 4, idx, 6);
    ++m_draw_calls;
}

void Renderer::outline_rect(const Transform2D& xf, Rect r, Color c, float t, float opacity)
{
    Vec2 p[4] = {xf.apply({r.x, r.y}), xf.apply({r.x + r.w, r.y}), xf.apply({r.x + r.w, r.y + r.h}),
                 xf.apply({r.x, r.y + r.h})};
    // The corners are already stage points, so the thickness is in stage units whatever the scale,
    // and half of it falls on either side of the edge. The modulo closes the outline from the last
    // corner to the first.
    for (int i = 0; i < 4; ++i) line(p[i], p[(i + 1) % 4], t, c, opacity);
}

void Renderer::line(Vec2 a, Vec2 b, float thickness, Color c, float opacity)
{
    Vec2 d = (b - a).normalized();
    // The direction turned by a quarter and cut to half the thickness. From (0, 0) to (10, 0) with
    // thickness 4, n is (0, 2), and the quad spans y from -2 to 2.
    Vec2 n{-d.y * thickness / 2, d.x * thickness / 2};
    SDL_Color col = to_sdl(c);
    col.a = alpha_of(c, opacity);
    SDL_Vertex v[4] = {{{a.x + n.x, a.y + n.y}, col, {0, 0}},
                       {{b.x + n.x, b.y + n.y}, col, {0, 0}},
                       {{b.x - n.x, b.y - n.y}, col, {0, 0}},
                       {{a.x - n.x, a.y - n.y}, col, {0, 0}}};
    const int idx[6] = {0, 1, 2, 0, 2, 3};
    SDL_RenderGeometry(m_r, nullptr, v, 4, idx, 6);
    ++m_draw_calls;
}

void Renderer::fill_circle(Vec2 center, float radius, Color c, float opacity)
{
    constexpr int kSeg = 32;
    SDL_Color col = to_sdl(c);
    col.a = alpha_of(c, opacity);
    SDL_Vertex v[kSeg + 1];
    int idx[kSeg * 3];
    v[0] = {{center.x, center.y}, col, {0, 0}};
    for (int i = 0; i < kSeg; ++i) {
        float a = 2 * kPi * float(i) / kSeg;
        v[i + 1] = {{center.x + std::cos(a) * radius, center.y + std::sin(a) * radius}, col, {0, 0}};
        idx[i * 3] = 0;
        idx[i * 3 + 1] = i + 1;
        // The fan's last triangle wraps back to the first rim vertex: for i = 31 this gives 1, not
        // 33, which would be past the array.
        idx[i * 3 + 2] = (i + 1) % kSeg + 1;
    }
    SDL_RenderGeometry(m_r, nullptr, v, kSeg + 1, idx, kSeg * 3);
    ++m_draw_calls;
}

TTF_Font* Renderer::font(int size, bool bold)
{
    // Clamped before the key is made, so sizes out of range share the font of the nearest limit.
    size = std::clamp(size, 4, 400);
    auto key = std::make_pair(size, bold);
    auto it = m_fonts.find(key);
    if (it != m_fonts.end()) return it->second;
    int i = bold ? 1 : 0;
    // The bytes of a weight are loaded once and serve all its sizes.
    if (m_font_bytes[i].empty() && m_loader && !m_font_paths[i].empty()) {
        if (auto b = m_loader(m_font_paths[i])) m_font_bytes[i] = std::move(*b);
        else if (m_reported.insert(m_font_paths[i]).second) print_error("Falta la fuente " + m_font_paths[i]);
    }
    TTF_Font* f = nullptr;
    if (!m_font_bytes[i].empty())
        f = TTF_OpenFontRW(SDL_RWFromConstMem(m_font_bytes[i].data(), int(m_font_bytes[i].size())), 1, size);
    // A failure is kept as null, so this size and weight are not tried again.
    m_fonts[key] = f;
    return f;
}

// The key has no colour because the text is rendered white and tinted by draw_texture(), so one
// entry serves every colour.
TexturePtr Renderer::text_texture(const std::string& utf8, int size, bool bold, int width)
{
    TextKey key{utf8, size, bold, width};
    auto it = m_text_index.find(key);
    if (it != m_text_index.end()) {
        // Moving a list node keeps its iterator valid, so the index needs no update.
        m_text_lru.splice(m_text_lru.begin(), m_text_lru, it->second);
        return it->second->second;
    }
    TTF_Font* f = font(size, bold);
    if (!f || utf8.empty()) return nullptr;
    SDL_Surface* s = width > 0 ? TTF_RenderUTF8_Blended_Wrapped(f, utf8.c_str(), {255, 255, 255, 255}, Uint32(width))
                               : TTF_RenderUTF8_Blended(f, utf8.c_str(), {255, 255, 255, 255});
    TexturePtr t = texture_from_surface(s);
    if (s) SDL_FreeSurface(s);
    m_text_lru.emplace_front(key, t);
    m_text_index[key] = m_text_lru.begin();
    // One entry is added per call, so removing one is enough. The index entry goes first, as its
    // key is read from the node about to be dropped.
    if (m_text_lru.size() > kTextCacheSize) {
        m_text_index.erase(m_text_lru.back().first);
        m_text_lru.pop_back();
    }
    return t;
}

// Renders the text to measure it, and the texture stays cached for a text() call with the same
// values. Empty text has no texture, so the font size stands in for its height.
Vec2 Renderer::measure_text(const std::string& utf8, int size, bool bold, float width)
{
    if (utf8.empty()) return {0, float(size)};
    TexturePtr t = text_texture(utf8, size, bold, int(width));
    return t ? t->size() : Vec2{};
}

Vec2 Renderer::line_size(const std::string& utf8, int size, bool bold)
{
    TTF_Font* f = font(size, bold);
    if (!f) return {};
    int w = 0, h = 0;
    // An empty line has no width but keeps the font's height.
    if (utf8.empty()) return {0, float(TTF_FontHeight(f))};
    if (TTF_SizeUTF8(f, utf8.c_str(), &w, &h) != 0) return {};
    return {float(w), float(h)};
}

int Renderer::line_height(int size, bool bold)
{
    TTF_Font* f = font(size, bold);
    return f ? TTF_FontLineSkip(f) : size;
}

void Renderer::text(const Transform2D& xf, const std::string& utf8, int size, Color c, float opacity, Align align,
                    bool bold, float width)
{
    if (utf8.empty()) return;
    TexturePtr t = text_texture(utf8, size, bold, int(width));
    if (!t) return;
    float box = width > 0 ? width : float(t->width());
    float x = 0;
    // Without a width, the transform's origin is the anchor: a 100 wide text starts at -50 when
    // centred and at -100 when right-aligned. In a width of 300 the same text starts at 100 or
    // 200.
    if (align == Align::Center) x = (box - float(t->width())) / 2 - (width > 0 ? 0 : box / 2);
    else if (align == Align::Right) x = width > 0 ? box - float(t->width()) : -float(t->width());
    // The offset is applied inside the transform, so it turns and scales with the text.
    Transform2D at = xf * Transform2D::make({x, 0}, 0, {1, 1});
    draw_texture(*t, at, opacity, c, false);
}

// Call it after drawing and before present(), since SDL does not keep the back buffer's content
// past a present.
bool Renderer::save_screenshot(const std::string& png_path)
{
    int w = 0, h = 0;
    if (SDL_GetRendererOutputSize(m_r, &w, &h) != 0) return false;
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ABGR8888);
    if (!s) return false;
    // With the logical size off, the read covers the whole output, letterbox bars included. It is
    // set back before the result is looked at, so a failed read does not leave the stage unscaled.
    SDL_RenderSetLogicalSize(m_r, 0, 0);
    SDL_Rect vp{0, 0, w, h};
    int r = SDL_RenderReadPixels(m_r, &vp, SDL_PIXELFORMAT_ABGR8888, s->pixels, s->pitch);
    SDL_RenderSetLogicalSize(m_r, m_lw, m_lh);
    bool ok = r == 0 && IMG_SavePNG(s, png_path.c_str()) == 0;
    SDL_FreeSurface(s);
    return ok;
}

Vec2 Renderer::window_to_stage(Vec2 px) const
{
    // SDL already maps mouse coordinates through the logical size.
    return px;
}

Vec2 Renderer::touch_to_stage(Vec2 n) const
{
    // Undoes the letterbox by hand. On a 1600x720 window with a 1280x720 stage the scale is 1 and
    // each side bar is 160 wide, so n.x = 0.5 gives 800 - 160 = 640. A touch on the left bar gives
    // a negative x.
    int ww = m_lw, wh = m_lh;
    if (m_window) SDL_GetWindowSize(m_window, &ww, &wh);
    float scale = std::min(float(ww) / float(m_lw), float(wh) / float(m_lh));
    float ox = (float(ww) - float(m_lw) * scale) / 2, oy = (float(wh) - float(m_lh) * scale) / 2;
    return {(n.x * float(ww) - ox) / scale, (n.y * float(wh) - oy) / scale};
}

}  // namespace engine
