// Names for the cases of a parameterised test, made from what each case prints (its PrintTo): the
// same in every build and readable in the test list, so a failing case can be found and run alone.
#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <string>

namespace test_support {

// "d 0.9, -39 ms" -> "d_0_9_minus39_ms": letters and digits stay, a minus sign before a number
// reads "minus", and every other run of characters becomes one underscore.
inline std::string case_identifier(const std::string& text)
{
    std::string out;
    bool gap = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        const bool sign = c == '-' && i + 1 < text.size() && std::isdigit(static_cast<unsigned char>(text[i + 1])) &&
            (i == 0 || !std::isalnum(static_cast<unsigned char>(text[i - 1])));
        if (std::isalnum(c) || sign) {
            if (gap && !out.empty()) out += '_';
            gap = false;
            out += sign ? std::string("minus") : std::string(1, char(c));
        } else {
            gap = true;
        }
    }
    return out;
}

// The name generator of INSTANTIATE_TEST_SUITE_P; a case that prints nothing readable keeps its index.
struct CaseName {
    template <class T>
    std::string operator()(const ::testing::TestParamInfo<T>& info) const
    {
        std::string name = case_identifier(::testing::PrintToString(info.param));
        return name.empty() ? std::to_string(info.index) : name;
    }
};

}  // namespace test_support
