// Walking and cleaning UTF-8 text by code point, for text entry.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace engine {

// Byte offset of the code point boundary after / before `pos` (clamped to the string).
std::size_t utf8_next(std::string_view s, std::size_t pos);
std::size_t utf8_prev(std::string_view s, std::size_t pos);
// Byte offset of code point number `index` (the end when there are fewer).
std::size_t utf8_offset(std::string_view s, int index);
// Code points in the first `bytes` bytes.
int utf8_count(std::string_view s, std::size_t bytes);
// Keeps well-formed, printable code points only (broken sequences, overlong forms, surrogates and
// control characters are dropped), at most `max_points` of them.
std::string utf8_clean(std::string_view s, std::size_t max_points);

}  // namespace engine
