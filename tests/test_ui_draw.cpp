#include "engine/Drawables.hpp"
#include "engine/Input.hpp"
#include "engine/SceneTree.hpp"
#include "engine/ui/Button.hpp"
#include "engine/ui/LineEdit.hpp"
#include "engine/ui/ScrollList.hpp"
#include "support/HiddenWindow.hpp"

#include <SDL.h>
#include <gtest/gtest.h>

using namespace engine;

namespace {

constexpr Color kRed{255, 0, 0, 255};
constexpr Color kGreen{0, 255, 0, 255};
constexpr Color kBlack{0, 0, 0, 255};

// Draws the tree into a hidden window with the software renderer and reads pixels back.
struct UiDraw : test_support::HiddenWindowTest {
    SceneTree tree;
    void TearDown() override
    {
        while (!tree.root()->children().empty()) tree.root()->remove_child(tree.root()->children().back().get());
        HiddenWindowTest::TearDown();
    }
    void draw()
    {
        renderer.clear(kBlack);
        tree.draw(renderer);
    }
    // A 300x200 list at (100, 100) with ten red 300x50 items, 10 apart.
    ScrollList* red_list()
    {
        auto* list = tree.root()->add<ScrollList>("list", Vec2{300, 200});
        list->position = {100, 100};
        for (int i = 0; i < 10; ++i) {
            auto* b = list->add_item<Button>("", "", Vec2{300, 50});
            b->color_normal = kRed;
            b->corner_radius = 0;
        }
        list->stack_items(10);
        return list;
    }
};

bool same(Color a, Color b) { return a.r == b.r && a.g == b.g && a.b == b.b; }

}  // namespace

TEST_F(UiDraw, ListCutsItsItemsAndPutsTheClipBack)
{
    red_list();
    auto* after = tree.root()->add<ColorRect>("after", Vec2{50, 50}, kGreen);
    after->position = {600, 500};
    draw();
    EXPECT_TRUE(same(pixel(250, 125), kRed));
    EXPECT_TRUE(same(pixel(250, 295), kRed));    // item 3, inside the list
    EXPECT_TRUE(same(pixel(250, 310), kBlack));  // item 3's lower part, past the edge
    EXPECT_TRUE(same(pixel(250, 360), kBlack));  // item 4, wholly outside
    EXPECT_TRUE(same(pixel(620, 520), kGreen));  // drawn after the list: not clipped
    EXPECT_EQ(SDL_RenderIsClipEnabled(renderer.sdl()), SDL_FALSE);
}

TEST_F(UiDraw, ScrolledItemsAreDrawnWhereTheyAre)
{
    ScrollList* list = red_list();
    list->scroll_to(35);  // item 0 now spans stage y 65..115, item 1 125..175
    draw();
    EXPECT_TRUE(same(pixel(250, 90), kBlack));
    EXPECT_TRUE(same(pixel(250, 110), kRed));
    EXPECT_TRUE(same(pixel(250, 120), kBlack));  // the gap
    EXPECT_TRUE(same(pixel(250, 130), kRed));
}

TEST_F(UiDraw, AnEntryInsideAListRestoresTheListsClip)
{
    auto* list = tree.root()->add<ScrollList>("list", Vec2{300, 200});
    list->position = {100, 100};
    list->add_item<LineEdit>("name", Vec2{300, 50});
    auto* tall = list->content()->add<ColorRect>("tall", Vec2{300, 200}, kGreen);
    tall->position = {0, 150};  // runs 100 units past the list's bottom
    draw();
    EXPECT_TRUE(same(pixel(250, 280), kGreen));
    EXPECT_TRUE(same(pixel(250, 320), kBlack));
    EXPECT_EQ(SDL_RenderIsClipEnabled(renderer.sdl()), SDL_FALSE);
}

// The drawn fallback looks: a rounded body per state, and the focus as a ring clear of the edge
// that leaves the body's look as it is.
TEST_F(UiDraw, FallbackButtonDrawsEachStateApartAndRingsTheFocus)
{
    constexpr Color kBlue{0, 0, 255, 255}, kWhite{255, 255, 255, 255}, kGrey{90, 90, 90, 255},
        kMagenta{255, 0, 255, 255};
    auto* b = tree.root()->add<Button>("b", "", Vec2{200, 60});
    b->position = {100, 100};
    b->color_normal = kRed;
    b->color_pressed = kBlue;
    b->color_selected = kWhite;
    b->color_disabled = kGrey;
    b->color_selection_mark = kMagenta;
    b->color_focus = kGreen;
    b->focus_ring_halo = 0;
    auto group = std::make_shared<ButtonGroup>();
    b->set_button_group(group);
    // Body at the centre; the ring 2 to 6 units outside the top edge; the mark 4 units inside it.
    auto body = [&] { return pixel(200, 130); };
    auto ring = [&] { return pixel(200, 96); };
    auto mark = [&] { return pixel(200, 104); };

    draw();
    EXPECT_TRUE(same(body(), kRed));
    EXPECT_TRUE(same(pixel(101, 101), kBlack));  // cut away by the corner
    EXPECT_TRUE(same(ring(), kBlack));
    EXPECT_TRUE(same(pixel(200, 99), kBlack));  // the gap between body and ring

    ASSERT_TRUE(b->grab_focus());
    draw();
    EXPECT_TRUE(same(body(), kRed));
    EXPECT_TRUE(same(ring(), kGreen));
    EXPECT_TRUE(same(pixel(200, 99), kBlack));

    b->set_button_pressed(true);
    EXPECT_EQ(b->look(), ButtonLook::Selected);
    draw();
    EXPECT_TRUE(same(body(), kWhite));
    EXPECT_TRUE(same(ring(), kGreen));

    InputEvent down = InputEvent::make_action("ui_accept", true, 0),
               up = InputEvent::make_action("ui_accept", false, 0);
    tree.dispatch_input(down);
    EXPECT_EQ(b->look(), ButtonLook::Pressed);
    draw();
    EXPECT_TRUE(same(body(), kBlue));
    EXPECT_TRUE(same(ring(), kGreen));
    tree.dispatch_input(up);
    EXPECT_EQ(b->look(), ButtonLook::Selected);

    // Disabled, it loses the focus but keeps the mark of its selection.
    b->disabled = true;
    tree.process(0.016);
    EXPECT_EQ(b->look(), ButtonLook::Disabled);
    draw();
    EXPECT_TRUE(same(body(), kGrey));
    EXPECT_TRUE(same(mark(), kMagenta));
    EXPECT_TRUE(same(ring(), kBlack));
    b->set_button_group(nullptr);
    b->toggle_mode = false;
    draw();
    EXPECT_TRUE(same(mark(), kGrey));
}
