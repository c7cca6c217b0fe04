/*
 * Drives one slider through a scene tree and checks its value, its change signal and its focus.
 * Tests either set values directly or send actions and touches through the tree, whose handled
 * flag tells whether anything took the event. The fixture logs each value_changed emission, so a
 * test can also tell a repeated value from a real change. Actions reach the slider only once it
 * has the focus, hence the grab_focus calls before them.
 */
#include "engine/Input.hpp"
#include "engine/SceneTree.hpp"
#include "engine/ui/Button.hpp"
#include "engine/ui/Slider.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

using namespace engine;

namespace {

using Type = InputEvent::Type;

// Takes the event by value, so callers can pass temporaries and read the handled mark that
// dispatch leaves on this copy.
bool send(SceneTree& tree, InputEvent ev)
{
    tree.dispatch_input(ev);
    return ev.handled;
}
bool action(SceneTree& tree, const std::string& name, bool pressed = true)
{
    return send(tree, InputEvent::make_action(name, pressed, 0));
}
bool touch(SceneTree& tree, Type type, Vec2 pos) { return send(tree, InputEvent::make_touch(type, pos, 0)); }

// A 0..100 slider, 320 wide at (100, 100): with the grabber's 14-unit inset, x = 114 is 0 and x = 406 is 100.
struct UiSlider : ::testing::Test {
    SceneTree tree;
    // Owned by the tree; this is only a borrowed pointer.
    Slider* slider = nullptr;
    std::vector<double> changes;
    void SetUp() override
    {
        slider = tree.root()->add<Slider>("volume", Vec2{320, 40});
        slider->position = {100, 100};
        slider->value_changed.connect([this](double v) { changes.push_back(v); });
    }
};

}  // namespace

TEST_F(UiSlider, SnapsToStepsAndClamps)
{
    slider->min_value = 0;
    slider->max_value = 10;
    slider->step = 2.5;
    struct Case {
        // Values round to the nearest step: 3.7 / 2.5 = 1.48 gives one step, 2.5, while 3.8 / 2.5
        // = 1.52 gives two, 5.
        double in, out;
    } cases[] = {
        {-5, 0}, {3.7, 2.5}, {3.8, 5}, {9.9, 10}, {11, 10}, {1.2, 0}, {std::numeric_limits<double>::quiet_NaN(), 0}};
    for (const Case& c : cases) {
        slider->set_value(c.in);
        EXPECT_DOUBLE_EQ(slider->value(), c.out) << c.in;
    }
}

TEST_F(UiSlider, TheTopStaysReachableWhenTheRangeIsNotWholeSteps)
{
    slider->max_value = 10;
    slider->step = 3;
    // 9.6 / 3 = 3.2 rounds to three steps, 9; the maximum, 10, is a valid stop although no whole
    // step lands on it.
    slider->set_value(9.6);
    EXPECT_DOUBLE_EQ(slider->value(), 9);
    slider->set_value(10);
    EXPECT_DOUBLE_EQ(slider->value(), 10);
    slider->grab_focus();
    slider->set_value(9);
    // A full step from 9 would be 12, so the move ends at the maximum.
    action(tree, "ui_right");
    EXPECT_DOUBLE_EQ(slider->value(), 10);
}

TEST_F(UiSlider, ValueChangedOnlyOnRealChanges)
{
    slider->max_value = 10;
    slider->step = 2.5;
    slider->set_value(3.7);  // 2.5
    slider->set_value(3.6);  // 2.5 again
    slider->set_value(2.5);
    slider->set_value(0);
    EXPECT_EQ(changes, (std::vector<double>{2.5, 0}));
}

TEST_F(UiSlider, ValueFollowsARangeChange)
{
    slider->set_value(50);
    // Lowering the limit alone is enough: the next read gives 20, with no set_value call or frame
    // between.
    slider->max_value = 20;
    EXPECT_DOUBLE_EQ(slider->value(), 20);
    EXPECT_DOUBLE_EQ(slider->ratio(), 1);
}

TEST_F(UiSlider, LeftAndRightStepWhileFocusedAndKeepTheFocus)
{
    // Lies level with the slider on its right, where a "ui_right" the slider let through could
    // move the focus.
    auto* neighbour = tree.root()->add<Button>("next", "", Vec2{100, 40});
    neighbour->position = {500, 100};
    auto* below = tree.root()->add<Button>("below", "", Vec2{100, 40});
    below->position = {200, 200};
    slider->step = 5;
    slider->set_value(95);
    // Drops the entry logged by set_value(95), leaving only changes made by actions.
    changes.clear();
    EXPECT_FALSE(action(tree, "ui_right"));  // not focused yet
    slider->grab_focus();
    EXPECT_TRUE(action(tree, "ui_right"));
    EXPECT_TRUE(action(tree, "ui_right"));  // at the top: taken, but no change and no focus move
    EXPECT_TRUE(action(tree, "ui_right", false));
    EXPECT_TRUE(action(tree, "ui_left"));
    EXPECT_TRUE(slider->has_focus());
    EXPECT_EQ(changes, (std::vector<double>{100, 95}));
    EXPECT_TRUE(action(tree, "ui_down"));
    EXPECT_TRUE(below->has_focus());
}

TEST_F(UiSlider, ContinuousSliderStepsByATwentiethOfTheRange)
{
    slider->step = 0;
    slider->max_value = 2;
    slider->grab_focus();
    // With step 0 and no keyboard_step set, one press moves 2 / 20 = 0.1.
    action(tree, "ui_right");
    EXPECT_DOUBLE_EQ(slider->value(), 0.1);
    slider->keyboard_step = 0.5;
    action(tree, "ui_right");
    EXPECT_DOUBLE_EQ(slider->value(), 0.6);
}

TEST_F(UiSlider, DragSetsTheValueFromTheTouch)
{
    int ended = 0;
    slider->drag_ended.connect([&] { ++ended; });
    EXPECT_FALSE(touch(tree, Type::TouchDown, {100, 90}));  // above the slider
    EXPECT_TRUE(touch(tree, Type::TouchDown, {114, 120}));
    EXPECT_DOUBLE_EQ(slider->value(), 0);
    // The track is 406 - 114 = 292 units long, so x = 260 gives 146 / 292, half the range.
    EXPECT_TRUE(touch(tree, Type::TouchMove, {260, 300}));  // far below still drags
    EXPECT_DOUBLE_EQ(slider->value(), 50);
    touch(tree, Type::TouchMove, {900, 120});
    EXPECT_DOUBLE_EQ(slider->value(), 100);
    EXPECT_TRUE(touch(tree, Type::TouchUp, {900, 120}));
    EXPECT_EQ(ended, 1);
    EXPECT_FALSE(touch(tree, Type::TouchMove, {114, 120}));
    EXPECT_DOUBLE_EQ(slider->value(), 100);
    // The touch at x = 114 logged nothing, because the value was already 0.
    EXPECT_EQ(changes, (std::vector<double>{50, 100}));
}

TEST_F(UiSlider, DisabledSliderDoesNotMove)
{
    slider->disabled = true;
    // On an enabled slider this touch would set 50.
    touch(tree, Type::TouchDown, {260, 120});
    touch(tree, Type::TouchUp, {260, 120});
    EXPECT_FALSE(slider->grab_focus());
    action(tree, "ui_right");
    EXPECT_TRUE(changes.empty());
}
