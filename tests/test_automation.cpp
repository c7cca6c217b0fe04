/*
 * Checks the text scripts that drive the game: which lines the parser accepts, what it reports for
 * a bad one, and how commands timed on the song clock behave in a running App. The parse tests
 * hand a text to Automation::parse and look at the result and the error alone, with no App. The
 * timed tests build a headless App, give it a made-up song clock through the hooks, load a single
 * command and step frames until the app quits or ninety seconds of frames have passed. Console
 * text is captured meanwhile, so that a failure can be matched to its reason.
 */
#include "engine/App.hpp"
#include "engine/Automation.hpp"
#include "engine/Console.hpp"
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
    // The three spaces after the command are dropped, while those inside the text stay.
    auto cmds = Automation::parse("type   Hola, ¿qué tal?\n", nullptr);
    ASSERT_TRUE(cmds && cmds->size() == 1);
    EXPECT_EQ((*cmds)[0].rest, "Hola, ¿qué tal?");
}

struct TimedPressCase {
    const char* what;
    // The song clock a frame sees, from the app time of the frame.
    std::function<std::optional<double>(double)> clock;
    // True when the moment cannot come; the script must then fail and also quit the app.
    bool fails;
    // Looked for only when fails is true, so the other rows leave it null.
    const char* message;
};
void PrintTo(const TimedPressCase& c, std::ostream* os) { *os << c.what; }

class AutomationTimedPress : public ::testing::TestWithParam<TimedPressCase> {};

TEST_P(AutomationTimedPress, WaitsForItsMomentAndFailsWhenItCannotCome)
{
    const TimedPressCase& c = GetParam();
    // Every command that can be timed on the song clock: an action, its release, a keyboard key.
    for (const char* line : {"press n1 at 5\n", "release n1 at 5\n", "key_down S at 5\n", "key_up S at 5\n"}) {
        SCOPED_TRACE(line);
        engine::AppOptions o;
        o.headless = true;
        o.fps = 60;
        // A new App for each line, so that neither a quit nor the frame time carries over to the
        // next command.
        engine::App app(o);
        ASSERT_TRUE(app.init());
        engine::AutomationHooks hooks;
        // Reads the frame time at each call, so the made-up song moves with the frames. With a
        // clock of at - 1, song time 5 comes at app time 6.
        hooks.song_clock = [&] { return c.clock(app.frame_time()); };
        std::string console;
        engine::set_console_sink([&](std::string_view text) { console += std::string(text) + "\n"; });
        Automation script(app, hooks);
        ASSERT_TRUE(script.load(line, nullptr));
        // Ninety seconds of frames: far past the moment and the time-out, whichever applies.
        for (int i = 0; i < 90 * 60 && !app.quitting(); ++i) app.step_frame();
        // The sink refers to the local console string, so it is replaced before that string goes
        // away.
        engine::set_console_sink({});
        // The slow clock, at / 20, has reached only 4.5 after ninety seconds, short of 5. The
        // script must still not have failed, because a moving song is no reason to give up.
        EXPECT_EQ(script.failed(), c.fails);
        EXPECT_EQ(app.quitting(), c.fails);
        if (c.fails) {
            // It gave up soon after the time-out, not at once and not never.
            EXPECT_GT(app.frame_time(), Automation::kTimedPressTimeout - 0.5);
            // The room above the time-out is for clocks that run for a while first: one stands
            // still from 3 seconds on, another is gone at 2.
            EXPECT_LT(app.frame_time(), Automation::kTimedPressTimeout + 12);
            EXPECT_NE(console.find(c.message), std::string::npos) << console;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, AutomationTimedPress,
    ::testing::Values(TimedPressCase{"the song reaches the moment",
                                     [](double at) { return std::optional<double>(at - 1); }, false, nullptr},
                      TimedPressCase{"a long wait while the song plays",
                                     [](double at) { return std::optional<double>(at / 20); }, false, nullptr},
                      TimedPressCase{"no live at all", [](double) { return std::optional<double>(); }, true, "is gone"},
                      TimedPressCase{"the live stops before the moment",
                                     [](double at) { return std::optional<double>(std::min(at, 3.0)); }, true,
                                     "stands at 3"},
                      TimedPressCase{"the live is left before the moment",
                                     [](double at) { return at < 2 ? std::optional<double>(at) : std::nullopt; }, true,
                                     "is gone"}),
    test_support::CaseName());
