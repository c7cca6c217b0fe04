// Decoding pictures from bytes that may come from anyone (a custom song's cover, a downloaded
// pack): only PNG and JPEG, recognised by their own bytes, and only within a pixel budget read
// from the file's header before anything is decoded, so a small file cannot claim gigabytes.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

struct SDL_Surface;

namespace engine {

enum class ImageFormat { Png, Jpeg };

struct ImageInfo {
    ImageFormat format;
    std::uint32_t width;
    std::uint32_t height;
};

// The largest picture decoded: 4096 x 4096 pixels (64 MB as RGBA), and no side longer than 16384.
inline constexpr std::uint64_t kImageBudgetSide = 4096;
inline constexpr std::uint64_t kMaxImagePixels = kImageBudgetSide * kImageBudgetSide;
inline constexpr std::uint32_t kMaxImageSide = 16384;

// The format and size a PNG (its IHDR chunk) or a JPEG (its frame header) states; none, with the
// reason in *why, for any other kind of file, a header cut short, or a picture without a size.
std::optional<ImageInfo> read_image_info(std::span<const std::uint8_t> bytes, std::string* why = nullptr);

// A surface of a PNG or JPEG within the budget, decoded by the loader of that one format; null,
// with the reason in *why, for anything else. The caller frees the surface.
SDL_Surface* decode_image(std::span<const std::uint8_t> bytes, std::string* why = nullptr);

}  // namespace engine
