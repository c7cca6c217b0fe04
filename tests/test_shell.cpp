// The message box, the button icons and screen changes, on a headless game.
#include "engine/Error.hpp"
#include "engine/ui/Button.hpp"
#include "screens/SceneChanger.hpp"
#include "screens/UniversalErrorMsg.hpp"
#include "screens/element_btn_icon.hpp"
#include "scripts/Audio.hpp"
#include "scripts/Config.hpp"
#include "support/CaseNames.hpp"
#include "support/GameFixture.hpp"

using test_support::GameFixture;

class ShellTest : public GameFixture {};

// Covers the three kinds of argument: a translation key, a text that is no key, and no argument at
// all, which gives a default text.
TEST_F(ShellTest, MessageBoxShowsKeysTranslatedAndPlainTextsUnchanged)
{
    boot();
    UniversalErrorMsg& box = *game->error_msg;
    box.show_msg("NOPERMISSION_NOTICE");
    EXPECT_TRUE(box.is_shown());
    EXPECT_EQ(box.text(), game->translation.tr("NOPERMISSION_NOTICE"));
    // Without this check the previous one would also pass if tr() merely handed the key back.
    EXPECT_NE(box.text(), "NOPERMISSION_NOTICE");
    box.show_msg("Error on data: 7");
    EXPECT_EQ(box.text(), "Error on data: 7");
    box.show_msg();
    EXPECT_EQ(box.text(), "No error msg");
    // The box is shown again after the locale changes, so this covers the language of a new
    // message, not of one already open.
    game->translation.set_locale("es");
    box.show_msg("NOPERMISSION_NOTICE");
    EXPECT_EQ(box.text(), game->translation.tr("NOPERMISSION_NOTICE"));
}

TEST_F(ShellTest, ClosingRaisesClosedOnceAndAHiddenBoxIgnoresClosing)
{
    boot();
    UniversalErrorMsg& box = *game->error_msg;
    int closed = 0;
    box.msg_closed.connect([&] { ++closed; });
    // The box has not been shown yet, so neither the key nor a direct close() may raise msg_closed
    // or start the back sound.
    press("n1");
    box.close();
    EXPECT_EQ(closed, 0);
    EXPECT_FALSE(game->audio->is_sfx_playing("btn_back"));

    box.show_msg("COMINGSOON");
    EXPECT_TRUE(box.close_button()->has_focus());
    press("ui_accept");  // the close button has the focus
    EXPECT_FALSE(box.is_shown());
    EXPECT_EQ(closed, 1);
    box.show_msg("COMINGSOON");
    // n1 closes the box as well as the focused button does, taking the count from 1 to 2. The same
    // key again finds the box hidden and leaves it at 2.
    press("n1");
    EXPECT_EQ(closed, 2);
    press("n1");
    EXPECT_EQ(closed, 2);
}

// One row of the table: the layout to set, the action given to the icon, the name it must show,
// and which of its four parts must be visible.
struct IconCase {
    const char* layout;
    const char* action;
    const char* shown;
    bool picture, big, small, plate;
};
// GoogleTest finds this by argument-dependent lookup and uses it to print a failing parameter, for
// example "B in the xbox layout", instead of its raw bytes.
void PrintTo(const IconCase& c, std::ostream* os) { *os << c.action << " in the " << c.layout << " layout"; }

class ButtonIcon : public GameFixture, public ::testing::WithParamInterface<IconCase> {};

TEST_P(ButtonIcon, ShowsTheNameOfTheLayout)
{
    const IconCase& c = GetParam();
    boot();
    // Set before the icon is added, because this test never calls refresh().
    game->config->set_conf_value("controls", "layout", std::string(c.layout));
    auto* icon = game->screen_layer->add<element_btn_icon>(*game, c.action);
    EXPECT_EQ(icon->shown_name(), c.shown);
    EXPECT_EQ(icon->picture_shown(), c.picture);
    EXPECT_EQ(icon->big_label_shown(), c.big);
    EXPECT_EQ(icon->small_label_shown(), c.small);
    EXPECT_EQ(icon->plate_shown(), c.plate);
}

// The shown name depends on layout and action together: B reads "A" on xbox but "Enter" on key.
// Names without a picture go to one of two labels, "J" and "ESC" to the big one and "Enter" to the
// small one. UP has a picture even on key, and no plate. The hidden layout leaves the name empty
// and every part off.
INSTANTIATE_TEST_SUITE_P(Layouts, ButtonIcon,
                         ::testing::Values(IconCase{"xbox", "B", "A", true, false, false, true},
                                           IconCase{"key", "B", "Enter", false, false, true, true},
                                           IconCase{"key", "N4", "J", false, true, false, true},
                                           IconCase{"play", "A", "CIRCLE", true, false, false, true},
                                           IconCase{"key", "UP", "UP", true, false, false, false},
                                           IconCase{"key", "ESC", "ESC", false, true, false, true},
                                           IconCase{"xbox", "L", "LB", true, false, false, false},
                                           IconCase{"play", "N2", "LEFT", true, false, false, true},
                                           IconCase{"hidden", "B", "", false, false, false, false}),
                         test_support::CaseName());

TEST_F(ShellTest, IconPressAnimationFollowsTheShownName)
{
    boot();
    game->config->set_conf_value("controls", "layout", std::string("xbox"));
    auto* accept = game->screen_layer->add<element_btn_icon>(*game, "B");
    // The layout changes between the two icons and the first is not refreshed, so each is built
    // under its own layout: B as "A" on xbox, N4 as "J" on key.
    game->config->set_conf_value("controls", "layout", std::string("key"));
    auto* lane = game->screen_layer->add<element_btn_icon>(*game, "N4");
    app->inject(engine::InputEvent::make_action("ui_accept", true, app->now()));
    app->inject(engine::InputEvent::make_action("n4", true, app->now()));
    // Both presses go in before the same single frame, so the differing results come from the
    // icons and not from timing.
    frames(1);
    EXPECT_TRUE(accept->press_anim_playing());
    EXPECT_FALSE(lane->press_anim_playing());
}

TEST_F(ShellTest, IconsAreHiddenOnAndroidWhateverTheLayout)
{
    // The override is passed in at boot, so the Android behaviour can be tested on any host.
    boot([](GameOptions& o) { o.os_override = "android"; });
    for (const char* layout : {"key", "play", "xbox"}) {
        game->config->set_conf_value("controls", "layout", std::string(layout));
        auto* icon = game->screen_layer->add<element_btn_icon>(*game, "B");
        EXPECT_FALSE(icon->visible) << layout;
    }
}

TEST_F(ShellTest, RefreshAfterALayoutChangeShowsOnlyTheNewName)
{
    boot();
    game->config->set_conf_value("controls", "layout", std::string("xbox"));
    // This icon belongs to the message box and exists before the layouts are set, so each change
    // below is followed by refresh().
    element_btn_icon* icon = game->error_msg->close_icon();
    icon->refresh();
    EXPECT_EQ(icon->shown_name(), "LB");
    game->config->set_conf_value("controls", "layout", std::string("play"));
    icon->refresh();
    EXPECT_EQ(icon->shown_name(), "L1");
    EXPECT_TRUE(icon->picture_shown());
    // Paired with the picture check above: a part left on from another layout would show two names
    // at once. The key layout at the end tests the big label coming back after hidden.
    EXPECT_FALSE(icon->big_label_shown());
    game->config->set_conf_value("controls", "layout", std::string("hidden"));
    icon->refresh();
    EXPECT_FALSE(icon->visible);
    game->config->set_conf_value("controls", "layout", std::string("key"));
    icon->refresh();
    EXPECT_TRUE(icon->big_label_shown());
    EXPECT_EQ(icon->shown_name(), "S");
}

TEST_F(ShellTest, ChangeOfScreenSwapsBehindTheCoverAndRaisesSceneChangedOnce)
{
    boot();
    // A known starting screen is needed to tell "not swapped yet" from "swapped", so the test
    // stops here if it cannot be set.
    ASSERT_EQ(game->replace_screen("DevScreen"), 0);
    int changed = 0;
    game->scene_changer->scene_changed.connect([&] { ++changed; });
    game->scene_changer->change_scene("DevIcons");
    // changing_scene must be true as soon as the call returns, before any frame runs. At 0.2 s the
    // old screen is still current; by 1.2 s in total the swap is done, the flag is cleared and the
    // signal has come exactly once.
    EXPECT_TRUE(game->scene_changer->changing_scene);
    seconds(0.2);
    EXPECT_EQ(game->current_screen_name(), "DevScreen");
    seconds(1.0);
    EXPECT_EQ(game->current_screen_name(), "DevIcons");
    EXPECT_FALSE(game->scene_changer->changing_scene);
    EXPECT_EQ(changed, 1);
}

TEST_F(ShellTest, AMissingScreenKeepsTheOldOneAndShowsTheCode)
{
    boot();
    ASSERT_EQ(game->replace_screen("DevScreen"), 0);
    game->scene_changer->change_scene("NoSuchScreen");
    // As long as the whole wait in the successful change above, so the failed swap has had its
    // turn.
    seconds(1.2);
    EXPECT_EQ(game->current_screen_name(), "DevScreen");
    EXPECT_TRUE(game->error_msg->is_shown());
    // The message is the error code as a decimal number, which is no translation key and so
    // appears unchanged.
    EXPECT_EQ(game->error_msg->text(), std::to_string(engine::ERR_FILE_NOT_FOUND));
}
