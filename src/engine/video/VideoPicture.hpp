// One decoded video picture, cropped to its visible size, as planar Y'CbCr 4:2:0 (the layout of a
// streaming IYUV texture).
#pragma once

#include <cstdint>
#include <vector>

namespace engine {

struct VideoPicture {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> y;  // width x height
    std::vector<std::uint8_t> u;  // chroma_width() x chroma_height()
    std::vector<std::uint8_t> v;

    int chroma_width() const { return (width + 1) / 2; }
    int chroma_height() const { return (height + 1) / 2; }
    std::uint8_t luma_at(int x, int y_) const { return y[std::size_t(y_) * std::size_t(width) + std::size_t(x)]; }
};

}  // namespace engine
