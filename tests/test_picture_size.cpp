/*
 * Builds small JPEG and PNG byte strings by hand and checks the size that jpeg_size and png_size
 * read from them. Broken input must give an empty result from both.
 */
#include "engine/PictureSize.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

using engine::jpeg_size;
using engine::png_size;

namespace {

std::vector<std::uint8_t> bytes(const std::string& s) { return {s.begin(), s.end()}; }

// SOI, then the given segments, then a baseline frame header of w x h and EOI.
std::vector<std::uint8_t> jpeg(const std::string& before_frame, int w, int h, char frame_marker = '\xC0')
{
    std::string s = "\xFF\xD8" + before_frame;
    // The explicit length keeps the zero byte in the literal. The segment length 0x000B is 11: two
    // length bytes, precision, two each for height and width, the component count and three
    // component bytes.
    s += std::string("\xFF") + frame_marker + std::string("\x00\x0B\x08", 3);
    // Height comes before width, high byte first: 300 is written as 01 2C.
    s += char(h >> 8);
    s += char(h & 0xFF);
    s += char(w >> 8);
    s += char(w & 0xFF);
    s += std::string("\x01\x01\x11\x00\xFF\xD9", 6);
    return bytes(s);
}

}  // namespace

TEST(PictureSize, JpegFrameHeaderIsFoundPastOtherSegments)
{
    struct Case {
        const char* name;
        std::vector<std::uint8_t> data;
        std::uint32_t w, h;
    };
    const std::string app0("\xFF\xE0\x00\x06JFIF", 8);
    const std::string dht("\xFF\xC4\x00\x03\x00", 5);  // C4 is a table, not a frame
    const Case cases[] = {
        {"frame first", jpeg("", 13, 7), 13, 7},
        {"after APP0 and a table", jpeg(app0 + dht, 300, 200), 300, 200},
        {"fill bytes before a marker", jpeg(std::string("\xFF\xFF\xFF", 3) + app0, 9000, 10), 9000, 10},
        {"progressive", jpeg(app0, 65535, 1, '\xC2'), 65535, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto size = jpeg_size(c.data);
        ASSERT_TRUE(size);
        EXPECT_EQ(size->width, c.w);
        EXPECT_EQ(size->height, c.h);
    }
}

TEST(PictureSize, NoSizeFromBrokenOrOtherBytes)
{
    auto cut = jpeg("", 13, 7);
    // Eight bytes end after the high byte of the height, so the frame header is found but its size
    // is incomplete.
    cut.resize(8);
    const std::vector<std::vector<std::uint8_t>> cases = {
        {},
        bytes("\xFF\xD8"),
        cut,
        bytes(std::string("\xFF\xD8\xFF\xE0\x00\x01", 6)),  // a length shorter than itself
        bytes(std::string("\xFF\xD8\x12\x34\x56\x78", 6)),  // no marker where one must be
        bytes("GIF89a..."),
    };
    for (const auto& c : cases) {
        EXPECT_FALSE(jpeg_size(c));
        EXPECT_FALSE(png_size(c));
    }
}

TEST(PictureSize, PngSizeComesFromIhdr)
{
    // The 24 bytes are the signature (8), chunk length (4), chunk type (4), width (4) and height
    // (4); 0x36B0 is 14000.
    std::string png("\x89PNG\r\n\x1A\n\x00\x00\x00\x0DIHDR\x00\x00\x36\xB0\x00\x00\x00\x05", 24);
    auto size = png_size(bytes(png));
    ASSERT_TRUE(size);
    EXPECT_EQ(size->width, 14000u);
    EXPECT_EQ(size->height, 5u);
    // Offset 12 is the first letter of the chunk type, after signature and length.
    png[12] = 'X';  // another chunk first is not a PNG
    EXPECT_FALSE(png_size(bytes(png)));
}
