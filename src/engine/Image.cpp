/*
 * Turns a picture's bytes into an SDL surface, but only after the size stated in its header has
 * passed the limits. The first bytes choose between a PNG check at fixed offsets and a walk over
 * JPEG segments, and both yield a format, width and height. decode_image compares these with the
 * budget before SDL_image gets the bytes, so an oversized picture is refused before memory for its
 * pixels is needed. Failures come back as an empty or null result.
 */
#include "engine/Image.hpp"

#include <SDL.h>
#include <SDL_image.h>

#include <array>
#include <climits>
#include <cstring>

namespace engine {
namespace {

constexpr std::array<std::uint8_t, 8> kPngSignature = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

std::uint32_t be32(const std::uint8_t* p)
{
    // Each byte is widened before its shift, since p[0] << 24 as a plain int would overflow from
    // 0x80 up. Bytes 00 00 04 00 give 1024.
    return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) | p[3];
}
std::uint32_t be16(const std::uint8_t* p) { return (std::uint32_t(p[0]) << 8) | p[1]; }

std::optional<ImageInfo> fail(std::string* why, const char* reason)
{
    if (why) *why = reason;
    return std::nullopt;
}

std::optional<ImageInfo> png_info(std::span<const std::uint8_t> b, std::string* why)
{
    // The IHDR chunk comes first: its length (13), its name, then width and height.
    if (b.size() < 24) return fail(why, "PNG header cut short");
    if (be32(&b[8]) != 13 || std::memcmp(&b[12], "IHDR", 4) != 0) return fail(why, "PNG without its IHDR chunk first");
    return ImageInfo{ImageFormat::Png, be32(&b[16]), be32(&b[20])};
}

// Frame headers: every SOFn marker except DHT (C4), JPG (C8) and DAC (CC).
bool is_frame_marker(std::uint8_t m) { return m >= 0xC0 && m <= 0xCF && m != 0xC4 && m != 0xC8 && m != 0xCC; }

std::optional<ImageInfo> jpeg_info(std::span<const std::uint8_t> b, std::string* why)
{
    // The segments are walked as the decoder walks them, so the frame header found here is the
    // one it uses: bytes between segments are skipped up to the next 0xFF, fill bytes dropped.
    std::size_t pos = 2;
    for (;;) {
        while (pos < b.size() && b[pos] != 0xFF) ++pos;
        while (pos < b.size() && b[pos] == 0xFF) ++pos;
        if (pos >= b.size()) return fail(why, "JPEG without a frame header");
        const std::uint8_t marker = b[pos++];
        if (marker == 0x00 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) continue;  // no length
        if (marker == 0xD8) return fail(why, "JPEG with a second start of image");
        if (marker == 0xD9 || marker == 0xDA) return fail(why, "JPEG without a frame header before its data");
        if (pos + 2 > b.size()) return fail(why, "JPEG header cut short");
        const std::size_t length = be16(&b[pos]);
        // The length counts its own two bytes, so 0 or 1 would leave pos inside the length field.
        if (length < 2) return fail(why, "JPEG segment of a broken length");
        if (is_frame_marker(marker)) {
            // Length, sample precision, then height and width.
            if (length < 8 || pos + 7 > b.size()) return fail(why, "JPEG frame header cut short");
            // With pos at the length field, bytes 00 11 08 04 38 07 80 mean height 0x0438 = 1080
            // at pos + 3 and width 0x0780 = 1920 at pos + 5.
            return ImageInfo{ImageFormat::Jpeg, be16(&b[pos + 5]), be16(&b[pos + 3])};
        }
        pos += length;
    }
}

}  // namespace

std::optional<ImageInfo> read_image_info(std::span<const std::uint8_t> bytes, std::string* why)
{
    if (bytes.size() >= kPngSignature.size() && std::memcmp(bytes.data(), kPngSignature.data(), 8) == 0)
        return png_info(bytes, why);
    if (bytes.size() >= 3 && bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF) return jpeg_info(bytes, why);
    if (bytes.empty()) return fail(why, "empty file");
    return fail(why, "not a PNG or JPEG picture");
}

SDL_Surface* decode_image(std::span<const std::uint8_t> bytes, std::string* why)
{
    std::string reason;
    auto info = read_image_info(bytes, &reason);
    if (info) {
        // The product is taken in 64 bits, as 65536 x 65536 would wrap to 0 in 32. 16384 x 1024 is
        // exactly the budget and passes.
        const std::uint64_t pixels = std::uint64_t(info->width) * info->height;
        if (info->width == 0 || info->height == 0) reason = "picture without a size";
        else if (info->width > kMaxImageSide || info->height > kMaxImageSide || pixels > kMaxImagePixels)
            reason = std::to_string(info->width) + " x " + std::to_string(info->height) +
                " pixels, over the limit of " + std::to_string(kImageBudgetSide) + " x " +
                std::to_string(kImageBudgetSide);
        else if (bytes.size() > std::size_t(INT_MAX)) reason = "file too large";
    }
    // An empty reason means that info is set, so it is used below without another check.
    if (!reason.empty()) {
        if (why) *why = reason;
        return nullptr;
    }
    SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), int(bytes.size()));
    if (!rw) {
        if (why) *why = SDL_GetError();
        return nullptr;
    }
    SDL_Surface* surface = info->format == ImageFormat::Png ? IMG_LoadPNG_RW(rw) : IMG_LoadJPG_RW(rw);
    // The loaders leave the stream open, so it is closed here whether or not decoding worked.
    SDL_RWclose(rw);
    if (!surface && why) *why = IMG_GetError();
    return surface;
}

}  // namespace engine
