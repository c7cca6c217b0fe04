/*
 * Sends actions and touches through a scene tree and checks how buttons, button groups and check
 * boxes answer. The small helpers build an event, dispatch it and return whether some node handled
 * it. A Log turns a button's signals into a list of words, so that tests can compare their order
 * as well as their number. The fixture supplies a tree with one logged button, and tests add
 * further nodes where overlap, focus or transforms matter.
 */
#include "engine/Input.hpp"
#include "engine/SceneTree.hpp"
#include "engine/ui/Button.hpp"
#include "engine/ui/CheckBox.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace engine;

namespace {

using Type = InputEvent::Type;

// Works on its own copy of the event; dispatching marks that copy, and its handled flag is the
// result.
bool send(SceneTree& tree, InputEvent ev)
{
    tree.dispatch_input(ev);
    return ev.handled;
}
bool action(SceneTree& tree, const std::string& name, bool pressed = true)
{
    return send(tree, InputEvent::make_action(name, pressed, 0));
}
bool touch(SceneTree& tree, Type type, Vec2 pos, int finger = 0)
{
    return send(tree, InputEvent::make_touch(type, pos, 0, finger));
}

// Counts every signal of a button in the order they come.
struct Log {
    std::vector<std::string> events;
    // The handlers keep a pointer to this Log, so it must stay where it is for as long as the
    // button can signal.
    void watch(Button* b)
    {
        b->pressed.connect([this] { events.push_back("pressed"); });
        b->button_down.connect([this] { events.push_back("down"); });
        b->button_up.connect([this] { events.push_back("up"); });
        b->toggled.connect([this](bool on) { events.push_back(on ? "on" : "off"); });
    }
    int count(const std::string& e) const { return int(std::count(events.begin(), events.end(), e)); }
};

// One 200x60 button at (100, 100) with its signals logged.
struct UiButton : ::testing::Test {
    SceneTree tree;
    Button* button = nullptr;
    Log log;
    void SetUp() override
    {
        // The tree owns the button; the fixture only keeps a pointer to it. With this size and
        // position it covers x from 100 to 300 and y from 100 to 160, which the touch points in
        // the tests rely on.
        button = tree.root()->add<Button>("play", "Play", Vec2{200, 60});
        button->position = {100, 100};
        log.watch(button);
    }
};

// A node under everything that records the events that reach it.
struct Floor : Node {
    std::vector<InputEvent> seen;
    // Stores a copy and leaves the event unhandled.
    void input(InputEvent& e) override { seen.push_back(e); }
};

}  // namespace

TEST_F(UiButton, AcceptPressesTheFocusedButtonOnly)
{
    auto* other = tree.root()->add<Button>("other", "", Vec2{200, 60});
    other->position = {100, 300};
    Log other_log;
    other_log.watch(other);

    // Without focus, accept reaches no button and is reported as unhandled.
    EXPECT_FALSE(action(tree, "ui_accept"));  // nobody focused
    ASSERT_TRUE(button->grab_focus());
    EXPECT_TRUE(action(tree, "ui_accept"));
    // Accept presses on the way down, before the release; a touch in the default mode presses only
    // after "up".
    EXPECT_EQ(log.events, (std::vector<std::string>{"down", "pressed"}));
    EXPECT_TRUE(action(tree, "ui_accept", false));
    EXPECT_EQ(log.events.back(), "up");
    EXPECT_TRUE(other_log.events.empty());
}

TEST_F(UiButton, TouchPressesOnReleaseInsideOnly)
{
    // The right edge lies at 100 + 200 = 300 and does not belong to the button, so a touch at x
    // 300 misses. A release outside still sends "up", so each "down" is paired, but no press. A
    // touch that starts outside is never picked up, even if it ends inside.
    struct Case {
        const char* what;
        Vec2 down, up;
        std::vector<std::string> expect;
    } cases[] = {
        {"down and up inside", {150, 120}, {250, 150}, {"down", "up", "pressed"}},
        {"released outside", {150, 120}, {350, 120}, {"down", "up"}},
        {"pressed outside", {90, 120}, {150, 120}, {}},
        {"on the right edge (outside)", {300, 120}, {300, 120}, {}},
    };
    for (const Case& c : cases) {
        // The cases share one button and one log, so what the last case recorded has to go first.
        log.events.clear();
        touch(tree, Type::TouchDown, c.down);
        touch(tree, Type::TouchUp, c.up);
        EXPECT_EQ(log.events, c.expect) << c.what;
    }
}

TEST_F(UiButton, ADragThatLeavesAndComesBackStillPresses)
{
    touch(tree, Type::TouchDown, {150, 120});
    // x 400 is beyond the right edge at 300. The button still follows this finger, which is why
    // coming back restores the held look.
    touch(tree, Type::TouchMove, {400, 120});
    EXPECT_FALSE(button->is_held());  // the pressed look goes while the finger is outside
    touch(tree, Type::TouchMove, {160, 120});
    EXPECT_TRUE(button->is_held());
    touch(tree, Type::TouchUp, {160, 120});
    EXPECT_EQ(log.count("pressed"), 1);
}

TEST_F(UiButton, AnotherFingerNeitherPressesNorEndsThePress)
{
    touch(tree, Type::TouchDown, {150, 120}, 1);
    // While finger 1 holds the button, events of finger 2 are not handled, even though they land
    // inside it. Only the release of finger 1 ends the press.
    EXPECT_FALSE(touch(tree, Type::TouchDown, {160, 130}, 2));
    EXPECT_FALSE(touch(tree, Type::TouchUp, {160, 130}, 2));
    EXPECT_TRUE(button->is_held());
    EXPECT_TRUE(touch(tree, Type::TouchUp, {150, 120}, 1));
    EXPECT_EQ(log.events, (std::vector<std::string>{"down", "up", "pressed"}));
}

TEST_F(UiButton, ActionModePressFiresOnTheWayDown)
{
    button->action_mode_press = true;
    touch(tree, Type::TouchDown, {150, 120});
    EXPECT_EQ(log.events, (std::vector<std::string>{"down", "pressed"}));
    touch(tree, Type::TouchUp, {150, 120});
    // The release adds no second press.
    EXPECT_EQ(log.count("pressed"), 1);
}

TEST_F(UiButton, HitTestFollowsTheParentsTransform)
{
    auto* scaled = tree.root()->add<Node>("scaled");
    scaled->position = {500, 400};
    scaled->scale = {2, 2};
    auto* big = scaled->add<Button>("big", "", Vec2{50, 20});  // covers x 500..600, y 400..440
    auto* turned = tree.root()->add<Node>("turned");
    turned->position = {900, 300};
    turned->rotation = kPi / 2;                                   // local (x, y) lands on (900 - y, 300 + x)
    auto* side = turned->add<Button>("side", "", Vec2{100, 20});  // covers x 880..900, y 300..400
    struct Case {
        Button* b;
        Vec2 p;
        bool inside;
    } cases[] = {{big, {590, 435}, true},  {big, {610, 420}, false},  {big, {540, 445}, false},
                 {side, {890, 390}, true}, {side, {910, 350}, false}, {side, {890, 290}, false}};
    // has_point must undo the parent's transform. For big, (590, 435) becomes ((590 - 500) / 2,
    // (435 - 400) / 2) = (45, 17.5), inside 50x20. For side, (890, 390) becomes (390 - 300, 900 -
    // 890) = (90, 10), inside 100x20, while (910, 350) gives y = -10 and misses.
    for (const Case& c : cases) EXPECT_EQ(c.b->has_point(c.p), c.inside) << c.b->name() << " " << c.p.x << "," << c.p.y;

    int presses = 0;
    side->pressed.connect([&] { ++presses; });
    // In the turned button's own space this is (20, 15), so dispatched touches must use the same
    // mapping as has_point.
    touch(tree, Type::TouchDown, {885, 320});
    touch(tree, Type::TouchUp, {885, 320});
    EXPECT_EQ(presses, 1);
}

TEST_F(UiButton, DisabledButtonIgnoresEverything)
{
    button->shortcut_action = "ui_cancel";
    // Focus is taken before the button is disabled, so accept is tried on a button that had it;
    // afterwards the focus must be gone.
    button->grab_focus();
    button->disabled = true;
    touch(tree, Type::TouchDown, {150, 120});
    touch(tree, Type::TouchUp, {150, 120});
    action(tree, "ui_accept");
    action(tree, "ui_cancel");
    EXPECT_TRUE(log.events.empty());
    EXPECT_EQ(button->look(), ButtonLook::Disabled);
    EXPECT_FALSE(button->has_focus());
}

TEST_F(UiButton, ADisabledButtonStillCoversWhatIsBeneath)
{
    // A tree of its own keeps the fixture's button out of the way. The floor is added first and so
    // lies beneath the button.
    SceneTree t;
    auto* floor = t.root()->add<Floor>();
    auto* b = t.root()->add<Button>("b", "", Vec2{100, 40});
    b->disabled = true;
    touch(t, Type::TouchDown, {50, 20});
    touch(t, Type::TouchDown, {500, 500});
    // Only the touch at (500, 500) gets through; the one at (50, 20) stops at the disabled button.
    // ASSERT guards the index on the next line.
    ASSERT_EQ(floor->seen.size(), 1u);
    EXPECT_EQ(floor->seen[0].pos, (Vec2{500, 500}));
}

TEST_F(UiButton, HiddenButtonTakesNoTouches)
{
    button->hide();
    // False means the touch was left unhandled, unlike with a disabled button, which still stops
    // it.
    EXPECT_FALSE(touch(tree, Type::TouchDown, {150, 120}));
    EXPECT_FALSE(touch(tree, Type::TouchUp, {150, 120}));
    EXPECT_TRUE(log.events.empty());
}

TEST_F(UiButton, ShortcutFiresFromAnywhereWhileVisible)
{
    auto* back = tree.root()->add<Button>("back", "Back", Vec2{100, 40});
    back->shortcut_action = "ui_cancel";
    int backs = 0;
    back->pressed.connect([&] { ++backs; });
    button->grab_focus();
    EXPECT_TRUE(action(tree, "ui_cancel"));
    EXPECT_EQ(backs, 1);
    EXPECT_TRUE(button->has_focus());  // the shortcut does not steal the focus
    // The shortcut acts on the press alone, so its release is left unhandled.
    EXPECT_FALSE(action(tree, "ui_cancel", false));
    back->hide();
    EXPECT_FALSE(action(tree, "ui_cancel"));
    EXPECT_EQ(backs, 1);
    // The focused button received nothing from any of these actions.
    EXPECT_TRUE(log.events.empty());
}

TEST_F(UiButton, TopmostShortcutWins)
{
    auto* lower = tree.root()->add<Button>("lower", "", Vec2{10, 10});
    auto* upper = tree.root()->add<Button>("upper", "", Vec2{10, 10});
    // Both want the same action. The one added later lies on top and takes it, so the lower one
    // never fires.
    lower->shortcut_action = upper->shortcut_action = "ui_cancel";
    int low = 0, up = 0;
    lower->pressed.connect([&] { ++low; });
    upper->pressed.connect([&] { ++up; });
    action(tree, "ui_cancel");
    EXPECT_EQ(up, 1);
    EXPECT_EQ(low, 0);
}

TEST(UiButtonGroup, KeepsExactlyOnePressed)
{
    SceneTree tree;
    auto group = std::make_shared<ButtonGroup>();
    Button* b[3];
    std::vector<std::string> toggles;
    std::vector<Button*> picked;
    group->selection_changed.connect([&](Button* x) { picked.push_back(x); });
    for (int i = 0; i < 3; ++i) {
        b[i] = tree.root()->add<Button>("opt" + std::to_string(i), "", Vec2{100, 40});
        // Steps of 120 with a width of 100 leave gaps, so a tap at a centre hits just one button.
        b[i]->position = {float(i * 120), 0};
        b[i]->set_button_group(group);
        // i is captured by value because the loop goes on changing it; the list is shared by
        // reference.
        b[i]->toggled.connect([&toggles, i](bool on) { toggles.push_back(std::to_string(i) + (on ? "+" : "-")); });
    }
    // Joining a group switches toggle mode on, but picks no button by itself.
    EXPECT_TRUE(b[0]->toggle_mode);
    EXPECT_EQ(group->pressed_button(), nullptr);

    auto tap = [&](Button* x) {
        Vec2 c = x->global_center();
        touch(tree, Type::TouchDown, c);
        touch(tree, Type::TouchUp, c);
    };
    tap(b[1]);
    EXPECT_EQ(group->pressed_button(), b[1]);
    tap(b[2]);
    EXPECT_EQ(group->pressed_button(), b[2]);
    EXPECT_FALSE(b[1]->button_pressed());
    // Pressing the chosen one again keeps it chosen.
    tap(b[2]);
    EXPECT_TRUE(b[2]->button_pressed());
    b[0]->grab_focus();
    action(tree, "ui_accept");
    EXPECT_EQ(group->pressed_button(), b[0]);
    int pressed_count = 0;
    for (Button* x : group->buttons()) pressed_count += x->button_pressed();
    EXPECT_EQ(pressed_count, 1);
    // The old choice goes off before the new one comes on, hence "1-" before "2+". The repeated
    // tap on b[2] adds nothing here or to picked.
    EXPECT_EQ(toggles, (std::vector<std::string>{"1+", "1-", "2+", "2-", "0+"}));
    EXPECT_EQ(picked, (std::vector<Button*>{b[1], b[2], b[0]}));

    // A freed member leaves the group.
    tree.root()->remove_child(b[0]);
    // The removed button was the chosen one. The group drops it and picks no successor, and b[0]
    // must not be used from here on.
    EXPECT_EQ(group->buttons().size(), 2u);
    EXPECT_EQ(group->pressed_button(), nullptr);
}

TEST(UiButtonToggle, TogglesWithoutAGroup)
{
    SceneTree tree;
    auto* b = tree.root()->add<Button>("t", "", Vec2{100, 40});
    b->toggle_mode = true;
    std::vector<bool> seen;
    b->toggled.connect([&](bool on) { seen.push_back(on); });
    b->grab_focus();
    action(tree, "ui_accept");
    action(tree, "ui_accept", false);
    action(tree, "ui_accept");
    // The first accept turned it on and the second off, so setting it to false changes nothing.
    b->set_button_pressed(false);  // already off: no signal
    EXPECT_EQ(seen, (std::vector<bool>{true, false}));
    EXPECT_FALSE(b->button_pressed());
}

TEST(UiCheckBox, TogglesByTouchAndAccept)
{
    SceneTree tree;
    auto* box = tree.root()->add<CheckBox>("sound", "Sound", Vec2{260, 48});
    std::vector<bool> seen;
    box->toggled.connect([&](bool on) { seen.push_back(on); });
    // The box has no position set and so starts at the origin; (20, 20) lies within its 260x48.
    touch(tree, Type::TouchDown, {20, 20});
    touch(tree, Type::TouchUp, {20, 20});
    EXPECT_TRUE(box->is_checked());
    box->grab_focus();
    action(tree, "ui_accept");
    EXPECT_FALSE(box->is_checked());
    // Setting the state from code signals too when it really changes, which gives the third entry
    // below.
    box->set_checked(true);
    EXPECT_EQ(seen, (std::vector<bool>{true, false, true}));
    box->disabled = true;
    action(tree, "ui_accept");
    touch(tree, Type::TouchDown, {20, 20});
    touch(tree, Type::TouchUp, {20, 20});
    // Disabling keeps the checked state, and neither accept nor touch can change it.
    EXPECT_TRUE(box->is_checked());
}
