#include "engine/Input.hpp"
#include "engine/SceneTree.hpp"
#include "engine/ui/Button.hpp"
#include "engine/ui/LineEdit.hpp"
#include "engine/ui/ScrollList.hpp"
#include "engine/ui/Slider.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace engine;

namespace {

using Type = InputEvent::Type;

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

// A 300x200 list at (100, 100) holding ten 300x50 buttons 10 apart: content 590 high, 390 of scroll.
// Item i spans content y 60i .. 60i + 50.
struct UiScrollList : ::testing::Test {
    SceneTree tree;
    ScrollList* list = nullptr;
    std::vector<Button*> items;
    std::vector<int> presses;
    void SetUp() override
    {
        list = tree.root()->add<ScrollList>("songs", Vec2{300, 200});
        list->position = {100, 100};
        for (int i = 0; i < 10; ++i) {
            auto* b = list->add_item<Button>("song" + std::to_string(i), "Song", Vec2{300, 50});
            b->pressed.connect([this, i] { presses.push_back(i); });
            items.push_back(b);
        }
        list->stack_items(10);
    }
    void run_frame()
    {
        std::vector<InputEvent> none;
        tree.frame(1.0 / 60, none);
    }
};

}  // namespace

TEST_F(UiScrollList, ContentHeightComesFromTheItems)
{
    EXPECT_FLOAT_EQ(list->content_height(), 590);
    EXPECT_FLOAT_EQ(list->max_scroll(), 390);
    EXPECT_EQ(items[3]->position, (Vec2{0, 180}));
}

// The padding leaves room for a focused item's ring on every side, the last item's bottom too.
TEST_F(UiScrollList, PaddingKeepsRoomAroundTheStackedItems)
{
    list->padding = 12;
    list->stack_items(10);
    EXPECT_EQ(items[0]->position, (Vec2{12, 12}));
    EXPECT_EQ(items[3]->position, (Vec2{12, 192}));
    EXPECT_FLOAT_EQ(list->content_height(), 614);
    list->scroll_to(1000);
    EXPECT_FLOAT_EQ(list->scroll_offset(), 414);
}

TEST_F(UiScrollList, DragScrollsAndCancelsThePress)
{
    int ups = 0;
    items[0]->button_up.connect([&] { ++ups; });
    touch(tree, Type::TouchDown, {250, 125});
    EXPECT_TRUE(items[0]->is_held());
    touch(tree, Type::TouchMove, {250, 118});  // 7 units: still a press
    EXPECT_FLOAT_EQ(list->scroll_offset(), 0);
    EXPECT_TRUE(items[0]->is_held());
    EXPECT_TRUE(touch(tree, Type::TouchMove, {250, 60}));
    EXPECT_TRUE(list->is_dragging());
    EXPECT_FLOAT_EQ(list->scroll_offset(), 65);
    EXPECT_FALSE(items[0]->is_held());
    EXPECT_EQ(ups, 1);
    // Back over the button it started on: the release must not press it.
    touch(tree, Type::TouchMove, {250, 120});
    EXPECT_FLOAT_EQ(list->scroll_offset(), 5);
    EXPECT_TRUE(touch(tree, Type::TouchUp, {250, 120}));
    EXPECT_TRUE(presses.empty());
    EXPECT_FALSE(list->is_dragging());
    // The items moved with the scroll.
    EXPECT_FLOAT_EQ(items[1]->global_rect().y, 100 + 60 - 5);
}

TEST_F(UiScrollList, ASmallWobbleStillPresses)
{
    touch(tree, Type::TouchDown, {250, 185});  // item 1
    touch(tree, Type::TouchMove, {256, 178});
    touch(tree, Type::TouchUp, {256, 178});
    EXPECT_EQ(presses, (std::vector<int>{1}));
    EXPECT_FLOAT_EQ(list->scroll_offset(), 0);
    // The next drag starts afresh.
    touch(tree, Type::TouchDown, {250, 125});
    touch(tree, Type::TouchMove, {250, 100});
    EXPECT_FLOAT_EQ(list->scroll_offset(), 25);
}

TEST_F(UiScrollList, DraggingStopsAtTheEnds)
{
    touch(tree, Type::TouchDown, {250, 125});
    touch(tree, Type::TouchMove, {250, 300});
    EXPECT_FLOAT_EQ(list->scroll_offset(), 0);
    touch(tree, Type::TouchMove, {250, -2000});
    EXPECT_FLOAT_EQ(list->scroll_offset(), 390);
    touch(tree, Type::TouchUp, {250, -2000});
    list->scroll_to(-50);
    EXPECT_FLOAT_EQ(list->scroll_offset(), 0);
    list->scroll_to(1e9f);
    EXPECT_FLOAT_EQ(list->scroll_offset(), 390);
}

TEST_F(UiScrollList, ItemsOutsideTheListTakeNoTouches)
{
    // Item 4 spans stage y 340..390, below the list's bottom edge at 300.
    EXPECT_FALSE(items[4]->has_point({250, 360}));
    touch(tree, Type::TouchDown, {250, 360});
    touch(tree, Type::TouchUp, {250, 360});
    // Item 3 is cut in half by the edge: its visible half still works.
    touch(tree, Type::TouchDown, {250, 290});
    touch(tree, Type::TouchUp, {250, 290});
    EXPECT_EQ(presses, (std::vector<int>{3}));
}

TEST_F(UiScrollList, FocusKeepsTheFocusedItemInView)
{
    std::vector<float> scrolls;
    list->scrolled.connect([&](float y) { scrolls.push_back(y); });
    items[8]->grab_focus();
    // Item 8's bottom (530) sits focus_margin above the list's bottom edge.
    EXPECT_FLOAT_EQ(list->scroll_offset(), 530 - 200 + 8);
    Rect r = items[8]->global_rect(), l = list->global_rect();
    EXPECT_GE(r.y, l.y);
    EXPECT_LE(r.y + r.h, l.y + l.h);
    // Walking up brings each item into view from the top.
    for (int i = 0; i < 8; ++i) EXPECT_TRUE(action(tree, "ui_up"));
    EXPECT_TRUE(items[0]->has_focus());
    EXPECT_FLOAT_EQ(list->scroll_offset(), 0);
    EXPECT_FALSE(scrolls.empty());
    // An item already in view does not scroll the list.
    std::size_t before = scrolls.size();
    action(tree, "ui_down");
    EXPECT_EQ(scrolls.size(), before);
}

TEST_F(UiScrollList, ScrollStaysInRangeWhenItemsGoAway)
{
    list->scroll_to(390);
    for (int i = 9; i >= 4; --i) list->content()->remove_child(items[i]);
    run_frame();
    // Four items remain: 230 high, 30 of scroll.
    EXPECT_FLOAT_EQ(list->scroll_offset(), 30);
}

TEST_F(UiScrollList, ADisabledItemStillDragsTheList)
{
    items[0]->disabled = true;
    touch(tree, Type::TouchDown, {250, 125});
    touch(tree, Type::TouchMove, {250, 80});
    touch(tree, Type::TouchUp, {250, 80});
    EXPECT_FLOAT_EQ(list->scroll_offset(), 45);
    EXPECT_TRUE(presses.empty());
}

TEST_F(UiScrollList, AGapBetweenItemsStartsADragToo)
{
    // y = 152 is in the 10-unit gap between items 0 and 1.
    EXPECT_TRUE(touch(tree, Type::TouchDown, {250, 152}));
    touch(tree, Type::TouchMove, {250, 100});
    EXPECT_FLOAT_EQ(list->scroll_offset(), 52);
    EXPECT_TRUE(touch(tree, Type::TouchUp, {250, 100}));
}

TEST_F(UiScrollList, ASliderInTheListDragsItselfNotTheList)
{
    auto* slider = list->add_item<Slider>("vol", Vec2{300, 40});
    list->stack_items(10);
    list->scroll_to(list->max_scroll());
    Vec2 c = slider->global_center();
    touch(tree, Type::TouchDown, {c.x - 100, c.y});
    float before = list->scroll_offset();
    touch(tree, Type::TouchMove, {c.x + 100, c.y - 60});
    touch(tree, Type::TouchUp, {c.x + 100, c.y - 60});
    EXPECT_FLOAT_EQ(list->scroll_offset(), before);
    EXPECT_GT(slider->value(), 50);
}

TEST_F(UiScrollList, AnEntryInTheListTakesTheFocusOnATapButNotOnADrag)
{
    auto* entry = list->add_item<LineEdit>("name", Vec2{300, 50});
    list->stack_items(10);
    list->scroll_to(list->max_scroll());  // the entry is the last item, at the bottom
    Vec2 c = entry->global_center();
    touch(tree, Type::TouchDown, c);
    touch(tree, Type::TouchMove, {c.x, c.y + 40});
    touch(tree, Type::TouchUp, {c.x, c.y + 40});
    EXPECT_FLOAT_EQ(list->scroll_offset(), list->max_scroll() - 40);
    EXPECT_FALSE(entry->has_focus());
    list->scroll_to(list->max_scroll());
    touch(tree, Type::TouchDown, c);
    touch(tree, Type::TouchUp, c);
    EXPECT_TRUE(entry->has_focus());
}
