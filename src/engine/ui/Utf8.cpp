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

std::string utf8_clean(std::string_view s, std::size_t max_points)
{
    std::string out;
    std::size_t count = 0;
    std::size_t i = 0;
    while (i < s.size() && count < max_points) {
        const auto c = static_cast<unsigned char>(s[i]);
        if (c < 0x80) {
            if (c >= 0x20 && c != 0x7F) {
                out += char(c);
                ++count;
            }
            ++i;
            continue;
        }
        std::size_t len = (c >= 0xC2 && c <= 0xDF) ? 2 : (c >= 0xE0 && c <= 0xEF) ? 3 : (c >= 0xF0 && c <= 0xF4) ? 4 : 0;
        bool ok = len > 0 && i + len <= s.size();
        char32_t cp = 0;
        if (ok) {
            cp = c & (len == 2 ? 0x1F : len == 3 ? 0x0F : 0x07);
            for (std::size_t k = 1; k < len && ok; ++k) {
                if (!is_continuation(s[i + k])) ok = false;
                else cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
            }
        }
        if (ok) {
            bool overlong = (len == 3 && cp < 0x800) || (len == 4 && cp < 0x10000);
            bool surrogate = cp >= 0xD800 && cp <= 0xDFFF;
            bool control = cp >= 0x80 && cp <= 0x9F;
            ok = !overlong && !surrogate && !control && cp <= 0x10FFFF;
        }
        if (!ok) {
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
