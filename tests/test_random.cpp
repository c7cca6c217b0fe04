// The run's one random source: named streams that repeat with their seed and do not disturb one
// another, and whole headless runs that repeat with --seed where randomness shows (the member who
// greets on the main screen, the stars of a live's hits).
#include "engine/Random.hpp"
#include "support/RunCommand.hpp"
#include "support/SongFolderBuilder.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <sys/wait.h>

namespace {

std::vector<std::uint32_t> draws(engine::Random& r, const char* stream, int n = 16)
{
    std::vector<std::uint32_t> out;
    for (int i = 0; i < n; ++i) out.push_back(r.next(stream));
    return out;
}

// The game, headless in a fresh home; its standard output, or "exit N" when it failed.
std::string run_game(const test_support::TempDir& home, const std::string& args)
{
    const std::string cmd = "HOME='" + home.path().string() + "' XDG_DATA_HOME='" + (home.path() / "data").string() +
        "' XDG_CONFIG_HOME='" + (home.path() / "config").string() + "' '" + ENCORE_BINARY + "' --headless " + args +
        " 2>/dev/null";
    std::filesystem::create_directories(home.path() / "Documents");
    const test_support::CommandResult r = test_support::run_command(cmd);
    if (r.code != 0) return "exit " + std::to_string(r.code);
    return r.out;
}

std::string read_file(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace

TEST(Random, AStreamRepeatsWithItsSeedWhateverTheOtherStreamsDraw)
{
    engine::Random alone(42);
    const auto expected = draws(alone, "stars");

    engine::Random busy(42);
    draws(busy, "phrases", 5);
    std::vector<std::uint32_t> interleaved;
    for (int i = 0; i < 16; ++i) {
        interleaved.push_back(busy.next("stars"));
        busy.next("menu_music");
    }
    EXPECT_EQ(interleaved, expected);
    EXPECT_EQ(busy.seed(), 42u);
}

TEST(Random, SeedsAndNamesGiveStreamsOfTheirOwn)
{
    engine::Random a(1), b(2), c(1);
    const auto a_stars = draws(a, "stars");
    EXPECT_NE(draws(b, "stars"), a_stars);
    EXPECT_NE(draws(c, "phrases"), a_stars);
    // Without a seed each run takes its own from the system.
    std::set<std::uint32_t> seeds;
    for (int i = 0; i < 4; ++i) seeds.insert(engine::Random().seed());
    EXPECT_GT(seeds.size(), 1u);
}

TEST(Random, AnIndexIsInRangeAndEveryValueComesUp)
{
    engine::Random r(7);
    EXPECT_EQ(r.index("x", 0), 0u);
    EXPECT_EQ(r.index("x", 1), 0u);
    for (std::size_t count : {2u, 3u, 6u, 7u}) {
        std::vector<int> seen(count, 0);
        const int rounds = 6000;
        for (int i = 0; i < rounds; ++i) {
            const std::size_t v = r.index("x", count);
            ASSERT_LT(v, count);
            ++seen[v];
        }
        // Each value near its share: within a quarter of it, many standard deviations wide.
        const double share = double(rounds) / double(count);
        for (std::size_t v = 0; v < count; ++v) EXPECT_NEAR(seen[v], share, share / 4) << v << " of " << count;
    }
    // Counts past half the 32-bit range, where most draws are thrown back.
    const std::size_t huge = (std::size_t(1) << 31) + 1;
    for (int i = 0; i < 1000; ++i) ASSERT_LT(r.index("x", huge), huge);
}

// The main screen greets with a member of the band drawn at random: the same seed, the same member
// and phrase; other seeds, others.
TEST(SeededRuns, TheMainScreensPickRepeatsWithTheSeed)
{
    test_support::TempDir dir("seeded-main");
    const auto script = dir.path() / "main.txt";
    std::ofstream(script) << "wait 2\nprint screen\nquit\n";
    auto screen = [&](const std::string& seed) {
        test_support::TempDir home("seeded-main-home");
        return run_game(home, "--screen MainScr --seed " + seed + " --script '" + script.string() + "'");
    };
    const std::string first = screen("5");
    ASSERT_NE(first.find("[\""), std::string::npos) << first;
    EXPECT_EQ(screen("5"), first);
    std::set<std::string> others;
    for (const char* seed : {"1", "2", "3", "4", "6", "7"}) others.insert(screen(seed));
    EXPECT_GT(others.size(), 1u);
}

// Every star burst of a live is scattered by the run's seed: a picture in the middle of the
// bot's live is the same, byte for byte, with the same seed, and differs with another.
TEST(SeededRuns, TheStarsOfALiveRepeatWithTheSeed)
{
    test_support::TempDir dir("seeded-live");
    auto picture = [&](const std::string& seed, const std::string& name) {
        test_support::TempDir home("seeded-live-home");
        const auto file = dir.path() / name;
        const std::string out = run_game(home,
                                         "--live live_songs/starting_line --autoplay --seed " + seed +
                                             " --screenshot '" + file.string() + "' --after 8");
        EXPECT_EQ(out.rfind("exit", 0), std::string::npos) << out;
        return read_file(file);
    };
    const std::string first = picture("1", "a.png");
    ASSERT_GT(first.size(), 1000u);
    EXPECT_EQ(picture("1", "b.png"), first);
    EXPECT_NE(picture("2", "c.png"), first);
}
