// Libraries the game opens when first needed: what it says when one is missing, and that the
// ones the first frame does not use stay unloaded at start-up.
#include "engine/Console.hpp"
#include "engine/SharedLibrary.hpp"

#include "support/GameFixture.hpp"
#include "support/RunCommand.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

std::vector<std::string> capture_while(const std::function<void()>& fn)
{
    std::vector<std::string> lines;
    engine::set_console_sink([&](std::string_view l) { lines.emplace_back(l); });
    fn();
    engine::set_console_sink({});
    return lines;
}

bool mentions(const std::vector<std::string>& lines, std::initializer_list<const char*> words)
{
    for (const auto& line : lines) {
        bool all = true;
        for (const char* w : words) all = all && line.find(w) != std::string::npos;
        if (all) return true;
    }
    return false;
}

}  // namespace

TEST(SharedLibrary, AMissingLibraryIsNamedWithItsUseAndBindsNothing)
{
    using Fn = int (*)();
    Fn fn = [] { return 7; };  // not null, to see bind clear it
    bool bound = true;
    const auto lines = capture_while([&] {
        engine::SharedLibrary lib("libencore-not-installed.so.9", "the test's downloads");
        EXPECT_FALSE(lib.is_open());
        bound = lib.bind(fn, "anything");
    });
    EXPECT_FALSE(bound);
    EXPECT_EQ(fn, nullptr);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_TRUE(mentions(lines, {"libencore-not-installed.so.9", "the test's downloads"})) << lines[0];
}

TEST(SharedLibrary, AFunctionTheLibraryLacksIsNamedAndTheOthersStillWork)
{
    using Strlen = std::size_t (*)(const char*);
    using Missing = void (*)();
    Strlen length = nullptr;
    Missing missing = nullptr;
    bool found = false, lacked = true;
    const auto lines = capture_while([&] {
        engine::SharedLibrary lib("libc.so.6", "the test");
        ASSERT_TRUE(lib.is_open());
        found = lib.bind(length, "strlen");
        lacked = lib.bind(missing, "encore_no_such_function");
    });
    ASSERT_TRUE(found);
    EXPECT_EQ(length("encore"), 6u);
    EXPECT_FALSE(lacked);
    EXPECT_EQ(missing, nullptr);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_TRUE(mentions(lines, {"libc.so.6", "encore_no_such_function"})) << lines[0];
}

// The network library and the video decoder cost the first frame most of the libraries the game
// would load; they are opened by the first request and the first video, never at start-up.
TEST(SharedLibrary, StartUpLoadsNeitherTheNetworkLibraryNorTheVideoDecoder)
{
    namespace fs = std::filesystem;
    const fs::path home = test_support::make_fixture_dir("start-libraries");
    fs::create_directories(home / "Documents");
    const std::string cmd = "HOME='" + home.string() + "' XDG_DATA_HOME='" + (home / ".local/share").string() +
        "' LD_DEBUG=files timeout 60 '" + ENCORE_BINARY + "' --headless --screenshot '" + (home / "shot.png").string() +
        "' --after 2 2>&1";
    const test_support::CommandResult r = test_support::run_command(cmd);
    ASSERT_EQ(r.code, 0) << r.out.substr(0, 2000);
    // The loader's own lines name every object it opens: the check cannot pass on a silent run.
    ASSERT_NE(r.out.find("libSDL2"), std::string::npos) << r.out.substr(0, 2000);
    EXPECT_EQ(r.out.find("libcurl"), std::string::npos);
    EXPECT_EQ(r.out.find("libtheoradec"), std::string::npos);
    std::error_code ec;
    fs::remove_all(home, ec);
}
