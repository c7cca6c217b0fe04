#include "engine/Input.hpp"
#include "engine/SceneTree.hpp"
#include "engine/ui/Button.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace engine;

namespace {

bool send_action(SceneTree& tree, const std::string& action, bool pressed = true)
{
    InputEvent ev = InputEvent::make_action(action, pressed, 0);
    tree.dispatch_input(ev);
    return ev.handled;
}

void run_frame(SceneTree& tree)
{
    std::vector<InputEvent> none;
    tree.frame(1.0 / 60, none);
}

// A 3x3 grid of 100x40 buttons, columns 150 apart and rows 100 apart; b[row][col].
struct UiFocus : ::testing::Test {
    SceneTree tree;
    Button* b[3][3]{};
    void SetUp() override
    {
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c) {
                b[r][c] = tree.root()->add<Button>("b" + std::to_string(r) + std::to_string(c), "", Vec2{100, 40});
                b[r][c]->position = {float(100 + c * 150), float(100 + r * 100)};
            }
    }
    Control* focused() const { return dynamic_cast<Control*>(tree.focus_owner()); }
};

}  // namespace

TEST_F(UiFocus, DirectionsMoveToTheNearestControlThatWay)
{
    struct Case {
        const char* action;
        int row, col;
    } cases[] = {{"ui_up", 0, 1}, {"ui_down", 2, 1}, {"ui_left", 1, 0}, {"ui_right", 1, 2}};
    for (const Case& c : cases) {
        ASSERT_TRUE(b[1][1]->grab_focus());
        EXPECT_TRUE(send_action(tree, c.action)) << c.action;
        EXPECT_EQ(focused(), b[c.row][c.col]) << c.action;
    }
}

TEST_F(UiFocus, DisabledAndHiddenControlsAreSkippedAndNeverTakeFocus)
{
    b[1][1]->disabled = true;
    b[0][0]->grab_focus();
    send_action(tree, "ui_right");
    EXPECT_EQ(focused(), b[0][1]);
    send_action(tree, "ui_down");  // the disabled middle is passed over for the row below
    EXPECT_EQ(focused(), b[2][1]);

    for (int r = 0; r < 3; ++r) b[r][2]->hide();
    b[1][1]->disabled = false;
    b[1][1]->grab_focus();
    // Right of the middle everything is hidden: nothing that way, the action stays unhandled.
    EXPECT_FALSE(send_action(tree, "ui_right"));
    EXPECT_EQ(focused(), b[1][1]);

    EXPECT_FALSE(b[1][2]->grab_focus());
    b[1][1]->disabled = true;
    EXPECT_FALSE(b[1][1]->grab_focus());
}

TEST_F(UiFocus, OnlyControlsInsideTheConeCount)
{
    // A button just to the lower right is closer than the row below, but lies outside the downward cone.
    auto* near_side = tree.root()->add<Button>("near_side", "", Vec2{100, 40});
    near_side->position = {b[0][0]->position.x + 90, b[0][0]->position.y + 30};
    b[0][0]->grab_focus();
    send_action(tree, "ui_down");
    EXPECT_EQ(focused(), b[1][0]);
    b[0][0]->grab_focus();
    send_action(tree, "ui_right");
    EXPECT_EQ(focused(), near_side);
}

TEST_F(UiFocus, ExplicitNeighboursWinAndUnusableOnesArePassedOver)
{
    b[0][0]->set_focus_neighbor(FocusDirection::Down, b[2][2]);
    b[0][0]->grab_focus();
    send_action(tree, "ui_down");
    EXPECT_EQ(focused(), b[2][2]);

    // Disabled explicit neighbour: the search goes on from it in the same direction.
    b[0][0]->set_focus_neighbor(FocusDirection::Down, b[1][0]);
    b[1][0]->disabled = true;
    b[0][0]->grab_focus();
    send_action(tree, "ui_down");
    EXPECT_EQ(focused(), b[2][0]);
}

TEST_F(UiFocus, FocusSignalsFireOnceAndInOrder)
{
    std::vector<std::string> log;
    for (auto& row : b)
        for (Button* x : row) {
            x->focus_entered.connect([&log, x] { log.push_back("in:" + x->name()); });
            x->focus_exited.connect([&log, x] { log.push_back("out:" + x->name()); });
        }
    b[0][0]->grab_focus();
    b[0][0]->grab_focus();
    send_action(tree, "ui_right");
    b[0][1]->release_focus();
    EXPECT_EQ(log, (std::vector<std::string>{"in:b00", "out:b00", "in:b01", "out:b01"}));
    EXPECT_EQ(tree.focus_owner(), nullptr);
}

TEST_F(UiFocus, AFocusedControlThatIsHiddenOrDisabledLosesTheFocus)
{
    int exits = 0;
    b[1][1]->focus_exited.connect([&] { ++exits; });
    b[1][1]->grab_focus();
    b[1][1]->hide();
    run_frame(tree);
    EXPECT_EQ(tree.focus_owner(), nullptr);
    EXPECT_EQ(exits, 1);

    b[1][1]->show();
    b[1][1]->grab_focus();
    b[1][1]->disabled = true;
    // Even before a frame runs, a disabled control does not act on the direction actions.
    EXPECT_FALSE(send_action(tree, "ui_down"));
    EXPECT_EQ(tree.focus_owner(), nullptr);
    EXPECT_EQ(exits, 2);
}

TEST_F(UiFocus, RemovingTheFocusedControlReleasesTheFocus)
{
    int exits = 0;
    b[2][2]->focus_exited.connect([&] { ++exits; });
    b[2][2]->grab_focus();
    std::unique_ptr<Node> removed = tree.root()->remove_child(b[2][2]);
    EXPECT_EQ(tree.focus_owner(), nullptr);
    EXPECT_EQ(exits, 1);
}

TEST_F(UiFocus, AFocusScopeKeepsTheSearchInsideIt)
{
    // A dialog over the grid: moving down from its button must not reach the grid beneath.
    auto* dialog = tree.root()->add<Node>("dialog");
    dialog->add_to_group(Control::kFocusScopeGroup);
    auto* ok = dialog->add<Button>("ok", "", Vec2{100, 40});
    ok->position = {250, 120};
    auto* cancel = dialog->add<Button>("cancel", "", Vec2{100, 40});
    cancel->position = {400, 120};
    ok->grab_focus();
    EXPECT_FALSE(send_action(tree, "ui_down"));
    EXPECT_EQ(focused(), ok);
    EXPECT_TRUE(send_action(tree, "ui_right"));
    EXPECT_EQ(focused(), cancel);
}

TEST_F(UiFocus, PausedControlsAreNoTargets)
{
    // A pause layer that keeps running, over a grid that stops.
    auto* layer = tree.root()->add<Node>("pause_layer");
    layer->process_mode = ProcessMode::Always;
    auto* resume = layer->add<Button>("resume", "", Vec2{100, 40});
    resume->position = {700, 200};
    tree.set_paused(true);
    EXPECT_FALSE(b[1][1]->grab_focus());
    ASSERT_TRUE(resume->grab_focus());
    EXPECT_FALSE(send_action(tree, "ui_left"));
    EXPECT_EQ(focused(), resume);
}

TEST_F(UiFocus, WithoutFocusDirectionsAreLeftToOthers)
{
    EXPECT_FALSE(send_action(tree, "ui_down"));
    EXPECT_EQ(tree.focus_owner(), nullptr);
}

TEST_F(UiFocus, FocusSetOnTheTreeDirectlyStillRaisesTheSignals)
{
    int in = 0, out = 0;
    b[0][0]->focus_entered.connect([&] { ++in; });
    b[0][0]->focus_exited.connect([&] { ++out; });
    tree.set_focus_owner(b[0][0]);
    run_frame(tree);
    EXPECT_EQ(in, 1);
    EXPECT_TRUE(send_action(tree, "ui_down"));  // and it navigates like any focused control
    EXPECT_EQ(focused(), b[1][0]);
    EXPECT_EQ(out, 1);
}
