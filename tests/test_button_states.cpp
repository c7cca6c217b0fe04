// What a player sees of a button's state. With the game's own looks, held down, selected and
// focused read apart from each other and from a plain button; and every radio-like group of the
// screens (difficulties, bands, sections, tabs, layouts) shows exactly one chosen member, the one
// the record says, also after the player chose another.
#include "engine/Input.hpp"
#include "engine/SceneTree.hpp"
#include "engine/ui/Button.hpp"
#include "scripts/ButtonLooks.hpp"
#include "scripts/Config.hpp"
#include "support/CaseNames.hpp"
#include "support/GameFixture.hpp"
#include "support/HiddenWindow.hpp"

#include <SDL.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <map>
#include <ostream>

using namespace engine;
using test_support::GameFixture;

namespace {

constexpr Color kBackdrop{20, 16, 40, 255};

int luminance(Color c) { return (299 * c.r + 587 * c.g + 114 * c.b) / 1000; }
int distance(Color a, Color b) { return std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b); }

class ButtonStates : public GameFixture {
protected:
    void SetUp() override
    {
        GameFixture::SetUp();
        boot();
        button = apply_button_looks(game->app.renderer(), tree.root()->add<Button>("b", "", Vec2{240, 60}));
        button->position = {200, 200};
        button->set_button_group(group);
        other = tree.root()->add<Button>("other", "", Vec2{10, 10});
        other->position = {1000, 600};
        other->set_button_group(group);
    }
    void TearDown() override
    {
        while (!tree.root()->children().empty()) tree.root()->remove_child(tree.root()->children().back().get());
        GameFixture::TearDown();
    }
    Color pixel(int x, int y)
    {
        Renderer& r = game->app.renderer();
        r.clear(kBackdrop);
        tree.draw(r);
        return test_support::read_pixel(r, x, y);
    }
    // The body below the gloss, and a point in the middle of where the ring stands, above the top edge.
    Color body() { return pixel(320, 238); }
    Color ring() { return pixel(320, 195); }
    void send(InputEvent ev) { tree.dispatch_input(ev); }
    void touch(bool down)
    {
        send(InputEvent::make_touch(down ? InputEvent::Type::TouchDown : InputEvent::Type::TouchUp, {320, 230}, 0));
    }

    SceneTree tree;
    std::shared_ptr<ButtonGroup> group = std::make_shared<ButtonGroup>();
    Button* button = nullptr;
    Button* other = nullptr;
};

}  // namespace

TEST_F(ButtonStates, TheGamesLooksTellHeldSelectedAndFocusedApart)
{
    other->set_button_pressed(true);
    const Color normal = body();
    EXPECT_EQ(distance(ring(), kBackdrop), 0);
    touch(true);
    ASSERT_EQ(button->look(), ButtonLook::Pressed);
    const Color held = body();
    touch(false);
    button->set_button_pressed(true);
    ASSERT_EQ(button->look(), ButtonLook::Selected);
    const Color selected = body();
    button->set_button_pressed(false);
    button->disabled = true;
    const Color disabled = body();
    button->disabled = false;

    // The chosen one is lit, the held one dark, and none looks like another.
    EXPECT_GT(luminance(selected), luminance(normal) + 60);
    EXPECT_LT(luminance(held), luminance(normal) - 40);
    const std::map<std::string, Color> looks = {
        {"normal", normal}, {"held", held}, {"selected", selected}, {"disabled", disabled}};
    for (const auto& [a, ca] : looks)
        for (const auto& [b, cb] : looks)
            if (a < b) {
                EXPECT_GT(distance(ca, cb), 90) << a << " and " << b << " look alike";
            }

    // The focus is a ring of its own over whichever look the button has, hiding none of them.
    ASSERT_TRUE(button->grab_focus());
    EXPECT_GT(distance(ring(), kBackdrop), 200);
    EXPECT_EQ(body(), normal);
    button->set_button_pressed(true);
    EXPECT_EQ(body(), selected);
    EXPECT_GT(distance(ring(), kBackdrop), 200);
    send(InputEvent::make_action("ui_accept", true, 0));
    EXPECT_EQ(body(), held);
    EXPECT_GT(distance(ring(), kBackdrop), 200);
    send(InputEvent::make_action("ui_accept", false, 0));
    EXPECT_EQ(body(), selected);

    // The lone button of a screen goes without the ring.
    apply_button_looks(game->app.renderer(), button, {.focus_frame = false});
    EXPECT_EQ(distance(ring(), kBackdrop), 0);
}

class ButtonGroups;

// A screen with its button groups, what the player does there, and the buttons chosen before and after.
struct GroupCase {
    const char* screen;
    std::function<void(Game&)> prepare;
    std::vector<std::string> selected;  // the selected button of each group, by name, sorted
    std::function<void(ButtonGroups&)> act;
    std::vector<std::string> selected_after;
};

void PrintTo(const GroupCase& c, std::ostream* os) { *os << c.screen << " " << c.selected_after.front(); }

class ButtonGroups : public GameFixture, public ::testing::WithParamInterface<GroupCase> {
public:
    using GameFixture::after_change;
    using GameFixture::frames;
    using GameFixture::game;
    using GameFixture::press;

    Button* find_button(const std::string& name) const { return game->current_screen()->find_as<Button>(name); }
    void click(const std::string& name)
    {
        Button* b = find_button(name);
        ASSERT_NE(b, nullptr) << name;
        const Vec2 at = b->global_center();
        app->inject(InputEvent::make_touch(InputEvent::Type::TouchDown, at, app->now()));
        frames(1);
        app->inject(InputEvent::make_touch(InputEvent::Type::TouchUp, at, app->now()));
        frames(2);
    }
    // Every group on the screen, with how many of its members are selected, and the names of those.
    std::vector<std::string> selected_members()
    {
        std::map<const ButtonGroup*, std::vector<std::string>> groups;
        std::function<void(const Node*)> walk = [&](const Node* n) {
            if (auto* b = dynamic_cast<const Button*>(n); b && b->button_group()) {
                auto& names = groups[b->button_group().get()];
                if (b->is_selected()) names.push_back(b->name());
            }
            for (const auto& c : n->children()) walk(c.get());
        };
        walk(game->current_screen());
        std::vector<std::string> out;
        for (const auto& [group, names] : groups) {
            EXPECT_EQ(names.size(), 1u) << "a group of " << group->buttons().size() << " buttons shows " << names.size()
                                        << " chosen";
            out.insert(out.end(), names.begin(), names.end());
        }
        std::sort(out.begin(), out.end());
        return out;
    }
};

TEST_P(ButtonGroups, EachGroupShowsExactlyOneChosenMember)
{
    const GroupCase& c = GetParam();
    boot_with_new_player("Group Tester");
    for (const char* flag : {"selectsong", "beforeselectsong", "howplay"}) game->vars.player["tutos"][flag] = true;
    game->vars.current_mode = "live";
    if (c.prepare) c.prepare(*game);
    ASSERT_EQ(game->replace_screen(c.screen), engine::OK);
    frames(2);
    EXPECT_EQ(selected_members(), c.selected);
    c.act(*this);
    if (HasFatalFailure()) return;
    after_change();
    frames(2);
    EXPECT_EQ(game->current_screen_name(), c.screen);
    EXPECT_EQ(selected_members(), c.selected_after);
}

INSTANTIATE_TEST_SUITE_P(
    Screens, ButtonGroups,
    ::testing::Values(
        // A new player starts on the record's difficulty.
        GroupCase{"SelectSongScr", {}, {"DiffHard"}, [](ButtonGroups& f) { f.press("ui_right"); }, {"DiffPro"}},
        GroupCase{"SelectSongScr",
                  [](Game& g) { g.vars.player["selected_diff"] = 0; },
                  {"DiffEasy"},
                  [](ButtonGroups& f) { f.click("Details/DiffMedium"); },
                  {"DiffMedium"}},
        GroupCase{"EditBand", {}, {"Band1"}, [](ButtonGroups& f) { f.click("Band3"); }, {"Band3"}},
        // The keys may step onto an incomplete band: it is the chosen one although it cannot start.
        GroupCase{"SelectBandToPlay", {}, {"Band1"}, [](ButtonGroups& f) { f.press("ui_left"); }, {"Band5"}},
        GroupCase{"Options",
                  {},
                  {"PadArea_curve", "Section_audio"},
                  [](ButtonGroups& f) {
                      f.click("Section_live");
                      f.click("Panel/Section_live/PadArea_rect");
                  },
                  {"PadArea_rect", "Section_live"}},
        GroupCase{
            "Options_Controls", {}, {"Layout_key"}, [](ButtonGroups& f) { f.click("Layout_xbox"); }, {"Layout_xbox"}},
        GroupCase{"Store",
                  {},
                  {"Tab_star_coins"},
                  [](ButtonGroups& f) { f.click("Tab_gacha_stickers"); },
                  {"Tab_gacha_stickers"}}),
    test_support::CaseName());
