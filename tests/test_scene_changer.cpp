#include "engine/Input.hpp"
#include "engine/SceneTree.hpp"
#include "screens/SceneChanger.hpp"

#include <gtest/gtest.h>

namespace {
void frames(engine::SceneTree& tree, double seconds, double dt = 1.0 / 60)
{
    std::vector<engine::InputEvent> none;
    for (double t = 0; t < seconds - 1e-9; t += dt) tree.frame(dt, none);
}
}  // namespace

TEST(SceneChanger, OldScreenStaysUntilCoverIsInThenChangeEndsOnce)
{
    engine::SceneTree tree;
    std::vector<std::string> swaps;
    std::vector<std::string> errors;
    auto* sc = tree.root()->add<SceneChanger>([&](const std::string& n) { swaps.push_back(n); return 0; },
                                              [&](const std::string& e) { errors.push_back(e); });
    int changed = 0;
    sc->scene_changed.connect([&] { ++changed; });
    sc->change_scene("SelectSongScr");
    EXPECT_TRUE(sc->changing_scene);
    frames(tree, SceneChanger::kPreFadeWait + SceneChanger::kFadeLength - 0.05);
    EXPECT_TRUE(swaps.empty());  // still the old screen under the fading cover
    EXPECT_TRUE(sc->changing_scene);
    frames(tree, 0.1);
    EXPECT_EQ(swaps, std::vector<std::string>{"SelectSongScr"});
    EXPECT_EQ(changed, 0);
    frames(tree, SceneChanger::kFadeLength + 0.05);
    EXPECT_FALSE(sc->changing_scene);
    EXPECT_EQ(changed, 1);
    EXPECT_FALSE(sc->cover()->visible);
    EXPECT_TRUE(errors.empty());
}

TEST(SceneChanger, FailedSwapShowsCodeAndStillUncovers)
{
    engine::SceneTree tree;
    std::vector<std::string> errors;
    auto* sc = tree.root()->add<SceneChanger>([](const std::string&) { return 7; },
                                              [&](const std::string& e) { errors.push_back(e); });
    sc->change_scene("Missing");
    frames(tree, 1.0);
    EXPECT_EQ(errors, std::vector<std::string>{"7"});
    EXPECT_FALSE(sc->changing_scene);
}

TEST(SceneChanger, RequestDuringChangeRunsAfterIt)
{
    engine::SceneTree tree;
    std::vector<std::string> swaps;
    auto* sc = tree.root()->add<SceneChanger>([&](const std::string& n) { swaps.push_back(n); return 0; },
                                              [](const std::string&) {});
    sc->change_scene("A");
    frames(tree, 0.05);
    sc->change_scene("B");
    frames(tree, 2.0);
    EXPECT_EQ(swaps, (std::vector<std::string>{"A", "B"}));
    EXPECT_FALSE(sc->changing_scene);
}
