// Sets the checksum of every whole Ogg page in a buffer, so that bytes a fuzzer changed inside a
// page reach the decoder behind the Ogg layer instead of the page being dropped as damaged.
#pragma once

#include <ogg/ogg.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace fuzz {

inline void fix_ogg_page_checksums(std::vector<std::uint8_t>& b)
{
    std::size_t i = 0;
    while (i + 27 <= b.size()) {
        if (std::memcmp(&b[i], "OggS", 4) != 0) {
            ++i;
            continue;
        }
        const std::size_t segments = b[i + 26];
        const std::size_t header = 27 + segments;
        if (i + header > b.size()) break;
        std::size_t body = 0;
        for (std::size_t s = 0; s < segments; ++s) body += b[i + 27 + s];
        if (i + header + body > b.size()) {
            ++i;
            continue;
        }
        ogg_page page{&b[i], long(header), &b[i + header], long(body)};
        ogg_page_checksum_set(&page);
        i += header + body;
    }
}

}  // namespace fuzz
