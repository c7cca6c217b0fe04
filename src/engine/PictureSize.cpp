/*
 * Two header readers on shared big-endian helpers: each checks the bytes it needs before reading
 * them and returns nullopt once they stop fitting the format.
 */
#include "engine/PictureSize.hpp"

#include <algorithm>
#include <cstring>

namespace engine {
namespace {

std::uint32_t be16(const std::uint8_t* p) { return std::uint32_t(p[0]) << 8 | p[1]; }
std::uint32_t be32(const std::uint8_t* p) { return be16(p) << 16 | be16(p + 2); }

}  // namespace

std::optional<PictureSize> png_size(std::span<const std::uint8_t> b)
{
    static constexpr std::uint8_t kSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    // 24 bytes reach the end of the height: signature 8, chunk length 4, type 4, width 4, height
    // 4.
    if (b.size() < 24 || !std::equal(std::begin(kSignature), std::end(kSignature), b.begin()) ||
        std::memcmp(&b[12], "IHDR", 4) != 0)
        return std::nullopt;
    return PictureSize{be32(&b[16]), be32(&b[20])};
}

std::optional<PictureSize> jpeg_size(std::span<const std::uint8_t> b)
{
    if (b.size() < 4 || b[0] != 0xFF || b[1] != 0xD8) return std::nullopt;
    std::size_t i = 2;
    while (i + 4 <= b.size()) {
        if (b[i] != 0xFF) return std::nullopt;
        const std::uint8_t marker = b[i + 1];
        if (marker == 0xFF) {  // fill byte
            ++i;
            continue;
        }
        // Markers without a length: TEM, RSTn, SOI, EOI.
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD9)) {
            i += 2;
            continue;
        }
        // The length counts its own two bytes but not the marker: at i = 2 with length 16, the
        // next marker is at 20.
        const std::size_t length = be16(&b[i + 2]);
        const bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (frame) {
            // Nine bytes: marker, length, precision, then height before width.
            if (length < 7 || i + 9 > b.size()) return std::nullopt;
            return PictureSize{be16(&b[i + 7]), be16(&b[i + 5])};
        }
        if (length < 2) return std::nullopt;
        i += 2 + length;
    }
    return std::nullopt;
}

}  // namespace engine
