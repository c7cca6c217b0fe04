#include "engine/Automation.hpp"
#include "support/CaseNames.hpp"

#include <gtest/gtest.h>

using engine::Automation;

struct ScriptCase {
    const char* text;
    const char* error_part;  // nullptr: the script is valid
};
void PrintTo(const ScriptCase& c, std::ostream* os)
{
    *os << (c.error_part ? std::string("refused: ") + c.error_part : "accepted");
}

class AutomationParse : public ::testing::TestWithParam<ScriptCase> {};

TEST_P(AutomationParse, AcceptsTheFormatAndNamesTheBadLine)
{
    std::string error;
    auto cmds = Automation::parse(GetParam().text, &error);
    if (!GetParam().error_part) {
        EXPECT_TRUE(cmds.has_value()) << error;
    } else {
        EXPECT_FALSE(cmds.has_value());
        EXPECT_NE(error.find(GetParam().error_part), std::string::npos) << error;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Scripts, AutomationParse,
    ::testing::Values(
        ScriptCase{
            "# comment\n\nwait 1.5\nwait 30f\nwait_frames 2\ntap ui_accept\npress n1 at 12.5\nrelease n1 at 12.75\n"
            "type Ana María\nkey Backspace\ntouch 10 20\ndrag 0 0 100 0 0.5\nexpect_screen MainScr\n"
            "wait_screen MainScr 3\nprint player\nscreenshot a.png\nkey_down Tab\nkey_up Q at 2.5\nquit 0\n",
            nullptr},
        ScriptCase{"wait\r\n", "line 1"}, ScriptCase{"wait 1\nfly away\n", "line 2: unknown command 'fly'"},
        ScriptCase{"wait soon\n", "not a number"}, ScriptCase{"touch 1\n", "wrong number of arguments"},
        ScriptCase{"press n1 at\n", "expected: press ACTION"}, ScriptCase{"press n1 on 3\n", "expected"},
        ScriptCase{"key NotAKey\n", "unknown key name"}, ScriptCase{"drag 1 2 3 x\n", "coordinates"},
        ScriptCase{"quit now\n", "exit code"}, ScriptCase{"key_down Nope\n", "unknown key name Nope"},
        ScriptCase{"key_up Q on 3\n", "expected: key_up KEY"}),
    test_support::CaseName());

TEST(AutomationParse, KeepsTheRestOfTheLineForTyping)
{
    auto cmds = Automation::parse("type   Hola, ¿qué tal?\n", nullptr);
    ASSERT_TRUE(cmds && cmds->size() == 1);
    EXPECT_EQ((*cmds)[0].rest, "Hola, ¿qué tal?");
}
