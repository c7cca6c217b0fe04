#include "engine/ui/Utf8.hpp"

namespace engine {
namespace {
bool is_continuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }
}  // namespace

std::size_t utf8_next(std::string_view s, std::size_t pos)
{
    if (pos >= s.size()) return s.size();
    ++pos;
    while (pos < s.size() && is_continuation(s[pos])) ++pos;
    return pos;
}

std::size_t utf8_prev(std::string_view s, std::size_t pos)
{
    if (pos > s.size()) pos = s.size();
    if (pos == 0) return 0;
    --pos;
    while (pos > 0 && is_continuation(s[pos])) --pos;
    return pos;
}

std::size_t utf8_offset(std::string_view s, int index)
{
    std::size_t pos = 0;
    for (int i = 0; i < index && pos < s.size(); ++i) pos = utf8_next(s, pos);
    return pos;
}

int utf8_count(std::string_view s, std::size_t bytes)
{
    int n = 0;
    for (std::size_t pos = 0; pos < bytes && pos < s.size(); pos = utf8_next(s, pos)) ++n;
    return n;
}

std::size_t utf8_sequence_length(std::string_view s, std::size_t pos)
{
    if (pos >= s.size()) return 0;
    auto b = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char c = b(pos);
    if (c < 0x80) return 1;
    // The second byte's range rules out overlong forms (E0, F0), surrogates (ED) and code points
    // past U+10FFFF (F4); the later ones are plain continuation bytes.
    std::size_t n;
    unsigned char lo = 0x80, hi = 0xBF;
    if (c >= 0xC2 && c <= 0xDF) {
        n = 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
        n = 3;
        if (c == 0xE0) lo = 0xA0;
        if (c == 0xED) hi = 0x9F;
    } else if (c >= 0xF0 && c <= 0xF4) {
        n = 4;
        if (c == 0xF0) lo = 0x90;
        if (c == 0xF4) hi = 0x8F;
    } else {
        return 0;
    }
    if (n > s.size() - pos) return 0;
    if (b(pos + 1) < lo || b(pos + 1) > hi) return 0;
    for (std::size_t k = 2; k < n; ++k)
        if (!is_continuation(s[pos + k])) return 0;
    return n;
}

bool utf8_valid(std::string_view s)
{
    for (std::size_t i = 0; i < s.size();) {
        const std::size_t n = utf8_sequence_length(s, i);
        if (n == 0) return false;
        i += n;
    }
    return true;
}

std::string utf8_clean(std::string_view s, std::size_t max_points)
{
    std::string out;
    std::size_t count = 0;
    std::size_t i = 0;
    while (i < s.size() && count < max_points) {
        const auto c = static_cast<unsigned char>(s[i]);
        const std::size_t len = utf8_sequence_length(s, i);
        // Controls are dropped: C0 and DEL, and C1 (U+0080 to U+009F, written C2 80 to C2 9F).
        const bool control = (len == 1 && (c < 0x20 || c == 0x7F)) ||
            (len == 2 && c == 0xC2 && static_cast<unsigned char>(s[i + 1]) <= 0x9F);
        if (len == 0 || control) {
            ++i;  // a broken lead byte is dropped alone; what follows is read afresh
            continue;
        }
        out.append(s.substr(i, len));
        ++count;
        i += len;
    }
    return out;
}

}  // namespace engine
