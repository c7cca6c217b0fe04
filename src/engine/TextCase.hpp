// Comparing ASCII words whatever their case ("TRUE", "Yes", "XDG_DATA_HOME"); other bytes compare as they are.
#pragma once

#include <string>
#include <string_view>

namespace engine {

inline bool equals_nocase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size()) return false;
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    for (std::size_t i = 0; i < a.size(); ++i)
        if (lower(a[i]) != lower(b[i])) return false;
    return true;
}

// The word in ASCII capitals ("es" gives "ES"); other bytes stay as they are.
inline std::string upper_ascii(std::string_view s)
{
    std::string out(s);
    for (char& c : out)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return out;
}

}  // namespace engine
