// The size a PNG or JPEG picture states in its header, read without decoding it: a file of a
// hundred bytes can claim a picture of gigabytes, which the decoder would allocate before finding
// the data missing.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

namespace engine {

struct PictureSize {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};

// From the IHDR chunk; none when the bytes are not a PNG or end before it.
std::optional<PictureSize> png_size(std::span<const std::uint8_t> bytes);
// From the first frame header (SOF0 to SOF15), walking the segments before it; none when the
// bytes are not a JPEG or end before one.
std::optional<PictureSize> jpeg_size(std::span<const std::uint8_t> bytes);

}  // namespace engine
