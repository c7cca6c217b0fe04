// Walking, checking and cleaning UTF-8 text by code point: text entry, text typed out a letter at a
// time, and readers of text files.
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
// Length of the well-formed UTF-8 sequence starting at s[pos], or 0 when the bytes there are not
// one (broken or cut-off sequences, overlong forms, surrogates and code points past U+10FFFF).
std::size_t utf8_sequence_length(std::string_view s, std::size_t pos);
// Whether the whole text is well-formed UTF-8.
bool utf8_valid(std::string_view s);
// Keeps well-formed, printable code points only (broken sequences, overlong forms, surrogates and
// control characters are dropped), at most `max_points` of them.
std::string utf8_clean(std::string_view s, std::size_t max_points);

}  // namespace engine
