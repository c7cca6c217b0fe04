/*
 * Drives SceneChanger frame by frame and checks the order of a screen change: the cover fades in,
 * the swap callback runs, the cover fades out, then scene_changed fires. The first tests step a
 * bare SceneTree and record swaps and errors in local vectors through the two callbacks. The last
 * test runs a headless App, because it also checks which screen is walked and drawn in the frame
 * of the swap, and the dt the new screen starts with.
 */
#include "engine/App.hpp"
#include "engine/Input.hpp"
#include "engine/SceneTree.hpp"
#include "screens/SceneChanger.hpp"

#include <gtest/gtest.h>

namespace {
// Runs enough whole frames to cover the given time, so 0.05 s at 1/60 gives three. The 1e-9 keeps
// rounding in the summed t from adding a fourth.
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
    auto* sc = tree.root()->add<SceneChanger>(
        [&](const std::string& n) {
            swaps.push_back(n);
            // Zero means the swap worked; any other value is reported through the second callback
            // as text.
            return 0;
        },
        [&](const std::string& e) { errors.push_back(e); });
    int changed = 0;
    sc->scene_changed.connect([&] { ++changed; });
    sc->change_scene("SelectSongScr");
    EXPECT_TRUE(sc->changing_scene);
    // Stops about three frames short of the swap. The next 0.1 s carries the clock past it, but
    // not to the end of the fade out.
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
    // The callback's 7 arrives as decimal text, once, and the change still runs to its end.
    EXPECT_EQ(errors, std::vector<std::string>{"7"});
    EXPECT_FALSE(sc->changing_scene);
}

TEST(SceneChanger, RequestDuringChangeRunsAfterIt)
{
    engine::SceneTree tree;
    std::vector<std::string> swaps;
    auto* sc = tree.root()->add<SceneChanger>(
        [&](const std::string& n) {
            swaps.push_back(n);
            return 0;
        },
        [](const std::string&) {});
    sc->change_scene("A");
    // Three frames in, the change to A is still running, so B has to wait for it.
    frames(tree, 0.05);
    sc->change_scene("B");
    frames(tree, 2.0);
    EXPECT_EQ(swaps, (std::vector<std::string>{"A", "B"}));
    EXPECT_FALSE(sc->changing_scene);
}

namespace {
// Stands for a screen: it notes the dt of each frame it runs.
struct FakeScreen : engine::Node {
    // Points at a vector of the test, so the record can still be read once the screen is gone.
    std::vector<double>* dts;
    FakeScreen(std::string n, std::vector<double>* d) : Node(std::move(n)), dts(d) {}
    void process(double dt) override { dts->push_back(dt); }
};
// Walked and drawn after the changer, it reports what it sees of the screens.
struct Witness : engine::Node {
    // Both must be set before the first frame: calling an empty std::function throws.
    std::function<void()> on_process, on_draw;
    void process(double) override { on_process(); }
    void draw(engine::Renderer&, const engine::Transform2D&, float) const override { on_draw(); }
};
}  // namespace

TEST(SceneChanger, OldScreenOutlivesTheFrameItIsSwappedInAndTheNewOneStartsAtZeroDt)
{
    engine::AppOptions o;
    o.headless = true;
    auto app = std::make_unique<engine::App>(o);
    ASSERT_TRUE(app->init());
    std::vector<double> old_dts, new_dts;
    engine::Node* layer = app->tree().root()->add<engine::Node>("Screen");
    engine::Node* overlay = app->tree().root()->add<engine::Node>("Overlay");
    // Does not keep the screen alive: get() turns null once it is freed, which ends the loop
    // below.
    engine::NodeRef<engine::Node> old_screen(layer->add<FakeScreen>("Old", &old_dts));
    auto* sc = overlay->add<SceneChanger>(
        [&](const std::string& name) {
            while (!layer->children().empty()) layer->remove_child(layer->children().back().get());
            layer->add<FakeScreen>(name, &new_dts);
            app->zero_next_dt();
            return 0;
        },
        [](const std::string&) {});
    auto* witness = overlay->add<Witness>();
    bool old_alive_in_walk = false;
    std::string drawn_screen;
    witness->on_process = [&] { old_alive_in_walk = old_screen.get() != nullptr; };
    witness->on_draw = [&] { drawn_screen = layer->children().empty() ? "" : layer->children().front()->name(); };

    sc->change_scene("New");
    int frames = 0;
    // The limit of 120 frames makes a swap that never comes fail instead of hanging.
    while (old_screen.get() && frames < 120) {
        app->request_draw();
        app->step_frame();
        ++frames;
    }
    ASSERT_FALSE(old_screen.get()) << "the screen was never swapped";
    // In the frame of the swap, the walk after the changer and the drawing still saw the old screen.
    EXPECT_TRUE(old_alive_in_walk);
    EXPECT_EQ(drawn_screen, "Old");
    ASSERT_EQ(layer->children().size(), 1u);
    EXPECT_EQ(layer->children().front()->name(), "New");
    EXPECT_TRUE(new_dts.empty());
    // "Screen" was added before "Overlay", so the old screen is processed ahead of the changer,
    // even in the swap frame.
    EXPECT_EQ(int(old_dts.size()), frames);

    app->request_draw();
    app->step_frame();
    app->step_frame();
    EXPECT_EQ(drawn_screen, "New");
    ASSERT_EQ(new_dts.size(), 2u);
    // The zero applies to one frame only; the second gets the usual 1/60.
    EXPECT_EQ(new_dts[0], 0.0);
    EXPECT_NEAR(new_dts[1], 1.0 / 60, 1e-9);
}
