// The player's save on the real game, started every way it can be: from the splash screen, with
// --screen, with --live. The stored record is what the run plays with and writes back; a save that
// cannot be opened is left byte for byte.
#include "BuildConfig.hpp"
#include "engine/Error.hpp"
#include "scripts/SaveData.hpp"
#include "scripts/Vars.hpp"
#include "support/CaseNames.hpp"
#include "support/GameFixture.hpp"
#include "support/RunCommand.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>

namespace fs = std::filesystem;

namespace {

using RunResult = test_support::CommandResult;

// Runs the game headless in its own home, with the data pack pointed at nothing that answers.
RunResult run_game(const fs::path& home, const std::string& args)
{
    const std::string cmd = "HOME='" + home.string() + "' XDG_DATA_HOME='" + (home / "data").string() +
        "' XDG_CONFIG_HOME='" + (home / "config").string() + "' '" + ENCORE_BINARY +
        "' --headless --pack-url https://127.0.0.1:1/data.zip " + args + " 2>&1";
    return test_support::run_command(cmd);
}

// The last player record a script printed.
Json printed_player(const std::string& out)
{
    std::istringstream in(out);
    std::string line, last;
    while (std::getline(in, line))
        if (line.rfind("{\"", 0) == 0 && line.find("\"star_coins\"") != std::string::npos) last = line;
    return last.empty() ? Json() : Json::parse(last, nullptr, false);
}

std::string read_bytes(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct StartCase {
    const char* what;
    const char* args;    // the script's path is added after
    const char* script;  // what the run does; it ends by printing the player record
    // What the run wrote to a good save, besides keeping the player.
    std::function<void(const Json& saved)> wrote;
    bool says_error;     // a damaged save is reported on the console (the splash screen shows it)
    bool fresh = false;  // the script also runs as it is for a player without a save
};

void PrintTo(const StartCase& c, std::ostream* os) { *os << c.what; }

const char* kSplashScript = "wait_screen SplashScreen 5\nwait 6.5\ntap ui_accept\nwait_screen CheckSaveData 5\n"
                            "wait 1\nprint player\nquit\n";
const char* kSongsScript = "wait_screen SelectSongScr 5\nwait 0.5\ntap ui_down\nwait 0.3\ntap ui_cancel\n"
                           "wait_screen MainScr 5\nprint player\nquit\n";
const char* kDevScript = "wait_screen DevScreen 5\nwait 0.3\nprint player\nquit\n";
const char* kLiveScript = "wait_screen SongResults 600\nwait 0.5\nprint player\nquit\n";

class RunSave : public ::testing::TestWithParam<StartCase> {
protected:
    void SetUp() override
    {
        home = test_support::make_fixture_dir("runsave");
        fs::create_directories(home / "Documents");
        vars.resolve_game_folder((home / "Documents").string(), build_config::kGameFolderName);
        ASSERT_EQ(SaveData(vars, nullptr).check_data(), engine::ERR_FILE_NOT_FOUND);
        std::ofstream(home / "script.txt") << GetParam().script;
    }
    void TearDown() override
    {
        std::error_code ec;
        fs::remove_all(home, ec);
    }
    RunResult run()
    {
        return run_game(home, std::string(GetParam().args) + " --script '" + (home / "script.txt").string() + "'");
    }

    fs::path home;
    Vars vars;
};

}  // namespace

TEST_P(RunSave, TheStoredPlayerIsPlayedAndWrittenBack)
{
    vars.player["name"] = "Stored Player";
    vars.player["star_coins"] = 4321;
    for (auto& [key, seen] : vars.player["tutos"].items()) seen = true;
    ASSERT_EQ(SaveData(vars, nullptr).save_savedata(), engine::OK);

    const RunResult r = run();
    ASSERT_EQ(r.code, 0) << r.out;
    const Json played = printed_player(r.out);
    ASSERT_TRUE(played.is_object()) << r.out;
    EXPECT_EQ(played["name"], "Stored Player");
    EXPECT_EQ(played["star_coins"], 4321);

    Vars stored;
    stored.user_path_root = vars.user_path_root;
    ASSERT_EQ(SaveData(stored, nullptr).load_savedata(), engine::OK);
    EXPECT_EQ(stored.player["name"], "Stored Player");
    EXPECT_EQ(stored.player["star_coins"], 4321);
    if (GetParam().wrote) GetParam().wrote(stored.player);
}

TEST_P(RunSave, ASaveThatCannotBeOpenedIsLeftAsItIs)
{
    const std::string damaged(300, 'x');
    std::ofstream(vars.savedata_path(), std::ios::binary) << damaged;

    const RunResult r = run();
    EXPECT_EQ(read_bytes(vars.savedata_path()), damaged);
    if (GetParam().says_error) {
        // The run stops before it plays with anything.
        EXPECT_FALSE(printed_player(r.out).is_object()) << r.out;
        EXPECT_EQ(r.code, 1) << r.out;
        EXPECT_NE(r.out.find("Error on data: " + std::to_string(engine::ERR_FILE_UNRECOGNIZED)), std::string::npos)
            << r.out;
    }
}

TEST_P(RunSave, AFirstRunWithoutAGameFolderKeepsWhatItPlayed)
{
    if (!GetParam().fresh) GTEST_SKIP() << "this way of starting needs a player who has been here";
    std::error_code ec;
    fs::remove_all(vars.user_path_root, ec);
    const RunResult r = run();
    ASSERT_EQ(r.code, 0) << r.out;
    Vars stored;
    stored.user_path_root = vars.user_path_root;
    ASSERT_EQ(SaveData(stored, nullptr).load_savedata(), engine::OK) << r.out;
    GetParam().wrote(stored.player);
}

INSTANTIATE_TEST_SUITE_P(
    WaysToStart, RunSave,
    ::testing::Values(StartCase{"splash screen", "", kSplashScript, {}, false},
                      StartCase{"song selection", "--screen SelectSongScr", kSongsScript,
                                [](const Json& saved) { EXPECT_EQ(saved["live_index_selected"], 1); }, true},
                      StartCase{"development screen", "--screen DevScreen", kDevScript, {}, true},
                      StartCase{"live", "--live live_songs/starting_line --diff 0 --autoplay", kLiveScript,
                                [](const Json& saved) {
                                    EXPECT_GT(saved["live_db"]["example_song000"]["score"][0].get<long long>(), 0);
                                },
                                true, true}),
    test_support::CaseName());
