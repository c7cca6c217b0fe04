/*
 * Tests stepping through a list by position and direction, and building the body of a post. The
 * stepping cases run as one parameterised test, which also captures the console to see whether the
 * step gave a warning.
 */
#include "engine/Console.hpp"
#include "scripts/Functions.hpp"
#include "support/CaseNames.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {
// Collects console lines while it lives. The sink holds `this`, so the destructor has to remove it
// before `lines` is gone.
struct ConsoleCapture {
    std::vector<std::string> lines;
    ConsoleCapture()
    {
        engine::set_console_sink([this](std::string_view l) { lines.emplace_back(l); });
    }
    ~ConsoleCapture() { engine::set_console_sink({}); }
};

struct StepCase {
    std::size_t size;
    int pos;
    const char* dir;
    int expected;
    // True where the list is empty or the start position lies past its end, as with position 7 of
    // 5.
    bool warns;
};
void PrintTo(const StepCase& c, std::ostream* os) { *os << c.dir << " from " << c.pos << " of " << c.size; }
}  // namespace

class StepThroughList : public ::testing::TestWithParam<StepCase> {};

TEST_P(StepThroughList, WrapsAroundAndFallsBackToZero)
{
    const auto& c = GetParam();
    ConsoleCapture console;
    EXPECT_EQ(Functions::get_new_position_on_array(c.size, c.pos, c.dir), c.expected);
    bool warned =
        !console.lines.empty() && console.lines.back() == "la nueva posicion sobrepasa index del array, regresamos 0";
    EXPECT_EQ(warned, c.warns);
}

INSTANTIATE_TEST_SUITE_P(Cases, StepThroughList,
                         ::testing::Values(StepCase{5, 4, "next", 0, false}, StepCase{5, 0, "prev", 4, false},
                                           StepCase{5, 2, "next", 3, false}, StepCase{5, 2, "prev", 1, false},
                                           StepCase{5, 7, "next", 0, true}, StepCase{5, 2, "sideways", 0, false},
                                           StepCase{1, 0, "next", 0, false}, StepCase{1, 0, "prev", 0, false},
                                           StepCase{0, 0, "next", 0, true}, StepCase{0, 0, "prev", 0, true}),
                         test_support::CaseName());

// In the table above, "prev" from position 0 of 5 gives this same 4.
TEST(Functions, DefaultsAreFirstPositionAndPrev) { EXPECT_EQ(Functions::get_new_position_on_array(5), 4); }

TEST(Functions, PostBodyWithoutDataIsRecordWithNullData)
{
    nlohmann::json body = Functions::post_body(std::nullopt);
    // Going through text checks the body as it would be sent.
    nlohmann::json parsed = nlohmann::json::parse(body.dump());
    ASSERT_TRUE(parsed.is_object());
    EXPECT_EQ(parsed.size(), 1u);
    EXPECT_TRUE(parsed.contains("data"));
    EXPECT_TRUE(parsed["data"].is_null());
    // Data that is given comes back unchanged, with no "data" record around it.
    nlohmann::json given{{"type_gacha", "simple"}};
    EXPECT_EQ(Functions::post_body(given), given);
}
