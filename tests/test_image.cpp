/*
 * Checks that a picture is judged by its header before it is decoded, and that PNG and JPEG within
 * a pixel budget are the only ones let through. The helpers build input either by saving real
 * pictures through SDL and reading them back, or by assembling headers that claim a size but carry
 * no pixels. One table gives such bytes straight to the header reader; the fixture tests send them
 * through the renderer, with a loader that serves bytes from memory. Refusals are read from an
 * error string or from captured console lines. Those lines and the recorded reads add up during a
 * test, so the order of its requests matters.
 */
#include "engine/Console.hpp"
#include "engine/Image.hpp"
#include "engine/Renderer.hpp"
#include "support/HiddenWindow.hpp"
#include "support/SongFolderBuilder.hpp"

#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

using engine::ImageFormat;
using test_support::read_file;
using test_support::TempDir;

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes bytes_of(const std::string& text) { return Bytes(text.begin(), text.end()); }

// Appends the low `count` bytes of v, highest first, the order PNG and JPEG both use. 20000 is
// 0x4E20, so a count of 4 appends 00 00 4E 20. The count may not exceed 4, as v has no more bytes
// to shift down.
void put_be(Bytes& out, std::uint32_t v, int count)
{
    for (int i = count - 1; i >= 0; --i) out.push_back(std::uint8_t(v >> (8 * i)));
}

// A PNG that is only its signature and an IHDR stating the size (8-bit grey), then the end chunk:
// what a bomb looks like to anything that trusts the header.
Bytes png_header(std::uint32_t w, std::uint32_t h)
{
    // The eight signature bytes fix the offsets the table below counts on: chunk length at 8,
    // chunk type at 12, width at 16, height at 20.
    Bytes out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    // The length counts the chunk's data alone: 4 bytes of width, 4 of height and the 5 single
    // bytes after them make 13.
    put_be(out, 13, 4);
    for (char c : std::string("IHDR")) out.push_back(std::uint8_t(c));
    put_be(out, w, 4);
    put_be(out, h, 4);
    out.insert(out.end(), {8, 0, 0, 0, 0});
    put_be(out, 0, 4);  // CRC, never checked before the size
    put_be(out, 0, 4);
    for (char c : std::string("IEND")) out.push_back(std::uint8_t(c));
    put_be(out, 0xAE426082u, 4);
    return out;
}

// The stored length counts its own two bytes but not the marker, hence the + 2: the 14-byte JFIF
// body is written with length 16. A body over 65533 bytes would no longer fit the field.
void segment(Bytes& out, std::uint8_t marker, const Bytes& body)
{
    out.insert(out.end(), {0xFF, marker});
    put_be(out, std::uint32_t(body.size() + 2), 2);
    out.insert(out.end(), body.begin(), body.end());
}

// A JPEG header: start of image, a JFIF segment, whatever `before` adds, then the frame header.
Bytes jpeg_header(std::uint16_t w, std::uint16_t h, std::uint8_t frame_marker = 0xC0,
                  const std::function<void(Bytes&)>& before = {})
{
    // The start marker stands alone, without a length, so it cannot be written with segment().
    Bytes out = {0xFF, 0xD8};
    // The explicit 14 is needed because the literal holds zero bytes; without it the string would
    // end after "JFIF".
    segment(out, 0xE0, bytes_of(std::string("JFIF\0\1\1\0\0\1\0\1\0\0", 14)));
    // An empty function tests false, so by default nothing is added. What the hook appends must be
    // stepped over before the size is reached.
    if (before) before(out);
    Bytes frame = {8};
    // JPEG stores the height before the width, the other way round from PNG.
    put_be(frame, h, 2);
    put_be(frame, w, 2);
    frame.insert(frame.end(), {1, 1, 0x11, 0});
    segment(out, frame_marker, frame);
    out.insert(out.end(), {0xFF, 0xD9});
    return out;
}

// A picture saved by SDL_image or SDL itself, read back as bytes.
enum class Saved { Png, Jpeg, Bmp };
// Returns no bytes when the surface cannot be made or saved, so a caller can tell a failed setup
// by empty().
Bytes saved_picture(Saved kind, int w, int h)
{
    TempDir tmp("image");
    const std::string path = (tmp.path() / "picture").string();
    // One byte a pixel keeps the large ones small in memory; PNG and BMP keep the palette.
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(
        0, w, h, kind == Saved::Jpeg ? 24 : 8, kind == Saved::Jpeg ? SDL_PIXELFORMAT_RGB24 : SDL_PIXELFORMAT_INDEX8);
    if (!s) return {};
    // One value everywhere lets PNG and JPEG pack even 5000 x 5000 pixels into little data.
    SDL_FillRect(s, nullptr, 0);
    int r = kind == Saved::Png ? IMG_SavePNG(s, path.c_str())
        : kind == Saved::Jpeg  ? IMG_SaveJPG(s, path.c_str(), 80)
                               : SDL_SaveBMP(s, path.c_str());
    // Freed before the result is looked at, so a failed save does not leak the surface.
    SDL_FreeSurface(s);
    if (r != 0) return {};
    std::string text = read_file(path);
    return Bytes(text.begin(), text.end());
}

// A row without a format expects a refusal; its width and height stay 0 and are not compared.
struct InfoCase {
    const char* what;
    Bytes bytes;
    std::optional<ImageFormat> format;  // none: refused
    std::uint32_t width = 0, height = 0;
};

}  // namespace

TEST(ImageInfo, TheHeaderTellsFormatAndSizeOfPngAndJpegOnly)
{
    const Bytes png = saved_picture(Saved::Png, 7, 5);
    const Bytes jpeg = saved_picture(Saved::Jpeg, 7, 5);
    // Without this stop, the row that copies the first 20 bytes of `png` would read past the end
    // of an empty vector.
    ASSERT_FALSE(png.empty());
    ASSERT_FALSE(jpeg.empty());
    Bytes fake_frame_in_exif = bytes_of("Exif");
    {
        // Reads like a frame header of 65535 x 65535. A reader that searched for FF C0 instead of
        // stepping from segment to segment would report this size and not 300 x 200.
        Bytes inner = {0xFF, 0xC0, 0, 17, 8, 0xFF, 0xFF, 0xFF, 0xFF};
        fake_frame_in_exif.insert(fake_frame_in_exif.end(), inner.begin(), inner.end());
    }
    // Real files come first, then valid but unusual headers, other formats and damaged data. The
    // PNG cut at 20 bytes still has its width (bytes 16 to 19) but not its height, so half a size
    // must not be accepted.
    const InfoCase cases[] = {
        {"PNG saved by SDL_image", png, ImageFormat::Png, 7, 5},
        {"JPEG saved by SDL_image", jpeg, ImageFormat::Jpeg, 7, 5},
        {"PNG header of a 20000 x 20000 bomb", png_header(20000, 20000), ImageFormat::Png, 20000, 20000},
        {"JPEG header claiming 65500 x 65500", jpeg_header(65500, 65500), ImageFormat::Jpeg, 65500, 65500},
        {"progressive JPEG", jpeg_header(300, 200, 0xC2), ImageFormat::Jpeg, 300, 200},
        {"a frame header inside EXIF data is skipped with its segment",
         jpeg_header(300, 200, 0xC0, [&](Bytes& b) { segment(b, 0xE1, fake_frame_in_exif); }), ImageFormat::Jpeg, 300,
         200},
        {"Huffman tables (C4) are not a frame header",
         jpeg_header(640, 480, 0xC0,
                     [](Bytes& b) {
                         // C4 lies in the same C0 to CF range as the frame markers, so a plain
                         // range test would take these bytes for a size.
                         segment(b, 0xC4, {0x00, 1, 2, 3});
                     }),
         ImageFormat::Jpeg, 640, 480},
        {"fill bytes and stray bytes between segments",
         jpeg_header(640, 480, 0xC0,
                     [](Bytes& b) {
                         // Two bytes that belong to no segment, then fill bytes. The frame segment
                         // adds its own FF, so four of them stand before its marker.
                         b.insert(b.end(), {0x12, 0x34, 0xFF, 0xFF, 0xFF});
                     }),
         ImageFormat::Jpeg, 640, 480},
        {"SVG", bytes_of("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"20000\" height=\"20000\"/>"), std::nullopt},
        {"GIMP XCF", bytes_of(std::string("gimp xcf v011\0\0\x4e\x20\0\0\x4e\x20", 21)), std::nullopt},
        {"PCX", Bytes{0x0A, 5, 1, 8, 0, 0, 0, 0, 0x4F, 0x4E, 0x1F, 0x4E}, std::nullopt},
        {"BMP", saved_picture(Saved::Bmp, 4, 4), std::nullopt},
        {"GIF", bytes_of("GIF89a\x10\0\x10\0"), std::nullopt},
        {"empty", {}, std::nullopt},
        {"PNG cut inside IHDR", Bytes(png.begin(), png.begin() + 20), std::nullopt},
        {"PNG whose first chunk is not IHDR",
         [] {
             Bytes b = png_header(10, 10);
             // Byte 12 is the first letter of the chunk type, so "IHDR" becomes "tHDR" while the
             // size behind it stays readable.
             b[12] = 't';
             return b;
         }(),
         std::nullopt},
        {"JPEG whose data starts before any frame header",
         [] {
             Bytes b = {0xFF, 0xD8};
             // DA starts the compressed data, so a size has to be found before it or not at all.
             segment(b, 0xDA, {1, 1, 0, 0, 0x3F, 0});
             return b;
         }(),
         std::nullopt},
        {"JPEG cut inside its frame header",
         [] {
             Bytes b = jpeg_header(640, 480);
             // The frame segment takes 13 bytes and the end marker 2. Dropping 8 of these 15
             // leaves the marker, length, precision and height, but no width.
             b.resize(b.size() - 8);
             return b;
         }(),
         std::nullopt},
        {"JPEG segment of length 0",
         [] {
             // A length counts its own two bytes, so 2 is the smallest valid one. Stepping forward
             // by 0 would never leave this segment.
             Bytes b = {0xFF, 0xD8, 0xFF, 0xE0, 0, 0};
             return b;
         }(),
         std::nullopt},
    };
    for (const InfoCase& c : cases) {
        SCOPED_TRACE(c.what);
        std::string why;
        auto info = engine::read_image_info(c.bytes, &why);
        // Once this holds, a value in `info` means the row has a format too, so both can be
        // dereferenced below.
        ASSERT_EQ(info.has_value(), c.format.has_value()) << why;
        if (!info) {
            EXPECT_FALSE(why.empty());
            continue;
        }
        EXPECT_EQ(info->format, *c.format);
        EXPECT_EQ(info->width, c.width);
        EXPECT_EQ(info->height, c.height);
    }
}

namespace {

// A hidden window with the software renderer, as in a headless run.
struct ImageTexture : test_support::HiddenWindowTest {
    // The drawing test reads its pixel at (32, 32), which is the middle only for this size.
    ImageTexture() : HiddenWindowTest(64, 64) {}
    std::vector<std::string> console;
    void SetUp() override
    {
        HiddenWindowTest::SetUp();
        // A fatal failure in the base SetUp ends just that function, so it has to be asked for
        // here.
        if (HasFatalFailure()) return;
        engine::set_console_sink([this](std::string_view l) { console.emplace_back(l); });
    }
    void TearDown() override
    {
        // The sink holds `this`. It is dropped before the fixture goes away, or a later console
        // line would be added to a destroyed vector.
        engine::set_console_sink({});
        HiddenWindowTest::TearDown();
    }
};

// The refusal is a piece of the message to look for, not the whole of it.
struct TextureCase {
    const char* what;
    Bytes bytes;
    const char* refusal;  // null: decoded
};

}  // namespace

// There are two limits, one on the area and one on the side. 4096 x 4096 is 16777216 pixels and
// passes, while 4097 x 4096 has 4096 more and fails. 16385 x 1 is tiny in area and is refused for
// its side alone. The header-only rows must fail with the size message, which shows that the size
// is judged before missing pixel data can matter.
TEST_F(ImageTexture, OnlyPngAndJpegWithinTheBudgetAreDecoded)
{
    const TextureCase cases[] = {
        {"small PNG", saved_picture(Saved::Png, 7, 5), nullptr},
        {"small JPEG", saved_picture(Saved::Jpeg, 7, 5), nullptr},
        {"4096 x 4096, the whole budget", saved_picture(Saved::Png, 4096, 4096), nullptr},
        {"16384 x 1, the longest side", saved_picture(Saved::Png, 16384, 1), nullptr},
        {"4097 x 4096", saved_picture(Saved::Png, 4097, 4096), "4097 x 4096 pixels, over the limit of 4096 x 4096"},
        {"5000 x 5000 JPEG", saved_picture(Saved::Jpeg, 5000, 5000), "5000 x 5000 pixels, over the limit"},
        {"16385 x 1", saved_picture(Saved::Png, 16385, 1), "16385 x 1 pixels, over the limit"},
        {"a 20000 x 20000 PNG header", png_header(20000, 20000), "20000 x 20000 pixels, over the limit"},
        {"a JPEG header claiming 65500 x 65500", jpeg_header(65500, 65500), "65500 x 65500 pixels, over the limit"},
        {"a PNG without a size", png_header(0, 10), "without a size"},
        {"BMP", saved_picture(Saved::Bmp, 8, 8), "not a PNG or JPEG"},
        {"small SVG", bytes_of("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"64\" height=\"64\"/>"),
         "not a PNG or JPEG"},
    };
    for (const TextureCase& c : cases) {
        SCOPED_TRACE(c.what);
        // A picture that could not be saved must stop the test here, not be taken for a refused
        // one.
        ASSERT_FALSE(c.bytes.empty());
        std::string error;
        engine::TexturePtr t = renderer.texture_from_bytes(c.bytes, &error);
        if (!c.refusal) {
            EXPECT_TRUE(t) << error;
            continue;
        }
        EXPECT_FALSE(t);
        EXPECT_NE(error.find(c.refusal), std::string::npos) << error;
    }
}

TEST_F(ImageTexture, PackPicturesOverTheBudgetAreReportedAndNotDecoded)
{
    const Bytes big = saved_picture(Saved::Png, 5000, 5000);
    const Bytes small = saved_picture(Saved::Png, 32, 16);
    // The loader refers to locals of this test, so it must not be called after the test body has
    // returned.
    renderer.set_loader([&](const std::string& path) -> std::optional<Bytes> {
        if (path == "character_cards/x/character.png") return big;
        if (path == "character_cards/x/chibi.png") return small;
        return std::nullopt;
    });
    EXPECT_FALSE(renderer.texture("character_cards/x/character.png"));
    // Exactly one line, and a fatal check, since console[0] is read next.
    ASSERT_EQ(console.size(), 1u);
    EXPECT_NE(console[0].find("character_cards/x/character.png"), std::string::npos) << console[0];
    EXPECT_NE(console[0].find("5000 x 5000 pixels, over the limit"), std::string::npos) << console[0];
    auto chibi = renderer.texture("character_cards/x/chibi.png");
    ASSERT_TRUE(chibi);
    EXPECT_EQ(chibi->width(), 32);

    // The window icon goes through the same door.
    std::string why;
    EXPECT_EQ(engine::decode_image(big, &why), nullptr);
    EXPECT_NE(why.find("over the limit"), std::string::npos) << why;
    SDL_Surface* icon = engine::decode_image(small, &why);
    ASSERT_NE(icon, nullptr) << why;
    EXPECT_EQ(icon->w, 32);
    // The surface belongs to the caller of decode_image.
    SDL_FreeSurface(icon);
}

// Follows five names through preload and then texture: two good pictures, one too large, one cut
// short and one missing. Reads happen in preload, while reports wait until a texture is asked for.
TEST_F(ImageTexture, PicturesDecodedAheadGiveTheSameTexturesAndReports)
{
    const Bytes big = saved_picture(Saved::Png, 5000, 5000);
    const Bytes small = saved_picture(Saved::Png, 32, 16);
    const Bytes photo = saved_picture(Saved::Jpeg, 40, 30);
    std::vector<std::string> reads;
    renderer.set_loader([&](const std::string& path) -> std::optional<Bytes> {
        reads.push_back(path);
        if (path == "big.png") return big;
        if (path == "small.png") return small;
        if (path == "photo.jpg") return photo;
        // 40 bytes hold the signature and the whole IHDR chunk (33 bytes), so the size is readable
        // and only decoding the pixels can fail.
        if (path == "broken.png") return Bytes(small.begin(), small.begin() + 40);
        return std::nullopt;
    });
    renderer.preload({"big.png", "small.png", "photo.jpg", "broken.png", "missing.png", "small.png"});
    // Each file is read once, when it is asked for ahead.
    EXPECT_EQ(reads, (std::vector<std::string>{"big.png", "small.png", "photo.jpg", "broken.png", "missing.png"}));

    auto chibi = renderer.texture("small.png");
    ASSERT_TRUE(chibi);
    EXPECT_EQ(chibi->width(), 32);
    EXPECT_EQ(chibi->height(), 16);
    auto cover = renderer.texture("photo.jpg");
    ASSERT_TRUE(cover);
    EXPECT_EQ(cover->width(), 40);
    // The same pointer shows that the texture is kept and not made again.
    EXPECT_EQ(renderer.texture("small.png"), chibi);
    EXPECT_EQ(reads.size(), 5u);  // the bytes read ahead were the ones decoded
    // Three of the names read ahead cannot be loaded, yet nothing is reported before someone asks
    // for them.
    EXPECT_TRUE(console.empty());

    // What cannot be decoded is reported once, as when it was not asked for ahead.
    for (const char* path : {"big.png", "broken.png", "missing.png", "big.png"}) EXPECT_FALSE(renderer.texture(path));
    // Four requests give three lines: the second one for big.png fails silently, because its
    // failure is remembered.
    ASSERT_EQ(console.size(), 3u);
    EXPECT_NE(console[0].find("big.png: 5000 x 5000 pixels, over the limit"), std::string::npos) << console[0];
    EXPECT_NE(console[1].find("broken.png"), std::string::npos) << console[1];
    EXPECT_NE(console[2].find("missing.png: not found"), std::string::npos) << console[2];

    // A picture forgotten while it is still being decoded, or never asked for, is freed.
    renderer.preload({"photo.jpg", "small.png"});
    renderer.forget_texture("photo.jpg");
    auto again = renderer.texture("photo.jpg");
    ASSERT_TRUE(again);
    // `cover` still holds the old texture, so its address cannot have been reused and a different
    // pointer proves a new one.
    EXPECT_NE(again, cover);
    renderer.forget_texture("small.png");
    renderer.preload({"small.png"});
}

// A picture decoded ahead is uploaded when first drawn: it must draw as one read at once does.
TEST_F(ImageTexture, APictureDecodedAheadDrawsLikeOneReadWhenAskedFor)
{
    TempDir tmp("image-draw");
    const std::string path = (tmp.path() / "tint.png").string();
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 8, 8, 32, SDL_PIXELFORMAT_RGBA32);
    ASSERT_NE(s, nullptr);
    SDL_FillRect(s, nullptr, SDL_MapRGBA(s->format, 200, 40, 90, 128));  // half see-through
    ASSERT_EQ(IMG_SavePNG(s, path.c_str()), 0) << IMG_GetError();
    SDL_FreeSurface(s);
    const std::string text = read_file(path);
    const Bytes png(text.begin(), text.end());
    // Any path gives the same bytes, so the two names below yield two separate textures of one
    // picture, one read ahead and one not.
    renderer.set_loader([&](const std::string&) -> std::optional<Bytes> { return png; });

    renderer.preload({"ahead.png"});
    auto ahead = renderer.texture("ahead.png");
    auto direct = renderer.texture("direct.png");
    ASSERT_TRUE(ahead);
    ASSERT_TRUE(direct);
    EXPECT_EQ(ahead->width(), 8);
    EXPECT_EQ(ahead->height(), 8);

    // Each covers the whole stage over white, blended by its own alpha.
    auto drawn = [&](const engine::Texture& t) {
        // Without clearing, the second drawing would blend over the first and could not match it.
        renderer.clear({255, 255, 255, 255});
        renderer.draw_texture(t, engine::Transform2D{}, 1.0f, {}, false, nullptr, {1280, 720});
        Uint32 px = 0;
        SDL_Rect at{32, 32, 1, 1};
        EXPECT_EQ(SDL_RenderReadPixels(renderer.sdl(), &at, SDL_PIXELFORMAT_RGBA32, &px, 4), 0) << SDL_GetError();
        return px;
    };
    const Uint32 from_ahead = drawn(*ahead);
    EXPECT_EQ(from_ahead, drawn(*direct));
    const auto* bytes = reinterpret_cast<const Uint8*>(&from_ahead);
    // An alpha of 128 takes about half from the picture and half from the white: 200 * 128/255 +
    // 255 * 127/255 is about 227, as is (200 + 255) / 2. The margin of 2 allows for rounding.
    EXPECT_NEAR(bytes[0], (200 + 255) / 2, 2);
    EXPECT_NEAR(bytes[1], (40 + 255) / 2, 2);
    EXPECT_NEAR(bytes[2], (90 + 255) / 2, 2);
    EXPECT_TRUE(console.empty());
}
