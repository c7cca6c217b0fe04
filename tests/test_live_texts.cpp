// The texts of the live and of the screens around it come from the message table in the player's
// language: the head-up display, the skills of the band choice, the rewards and the loading label.
#include "engine/Drawables.hpp"
#include "engine/Error.hpp"
#include "engine/Timer.hpp"
#include "gameplay_elements/Hud.hpp"
#include "screens/LiveClearedRewards.hpp"
#include "screens/SceneChanger.hpp"
#include "screens/SelectBandToPlay.hpp"
#include "screens/element_BandMemberDetails.hpp"
#include "scripts/Cards.hpp"
#include "scripts/SaveData.hpp"
#include "support/CaseNames.hpp"
#include "support/GameFixture.hpp"
#include "support/LiveFixture.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>

namespace fs = std::filesystem;
using test_support::GameFixture;
using test_support::LiveFixture;
using test_support::LiveOptions;

namespace {

// Runs the same checks in English and Spanish and compares the labels with texts written out in
// expected_for, so a change of wording in the message table has to be made there as well. The
// language reaches the game in two ways: the live test sets it on the translation through
// LiveOptions::prepare, while the screens around the live boot with a locale override and a fresh
// save.
struct LanguageCase {
    const char* locale;
};

void PrintTo(const LanguageCase& c, std::ostream* os) { *os << c.locale; }

// The texts each language must show.
struct Expected {
    const char* score;
    const char* stamina;
    const char* combo;
    const char* cleared;
    const char* failed;
    const char* total_bonus;  // before the percentage
    const char* loading;
    const char* skill_title;
    const char* skill_time;
    const char* skill_cooldown;
    const char* no_pass;
};

// Any locale other than "es" gets the English texts. The strings are matched to the fields of
// Expected by position, so a new field needs its text at the same place in both lists.
Expected expected_for(const std::string& locale)
{
    if (locale == "es")
        return {"PUNTOS",
                "RESISTENCIA",
                "COMBO",
                "¡SUPERADO!",
                "LIVE FALLIDO",
                "Bonus total = ",
                "Cargando...",
                "Más puntos",
                "duración: 7 s",
                "recarga: 70 s",
                "No te quedan pases de live: este live se toca sin habilidades."};
    return {"SCORE",
            "STAMINA",
            "COMBO",
            "LIVE CLEAR!",
            "LIVE FAILED",
            "Total Bonus = ",
            "Loading...",
            "Score Increase",
            "time : 7 secs",
            "cooldown : 70 secs",
            "No live passes left: this live plays without skills."};
}

class LiveTexts : public LiveFixture, public ::testing::WithParamInterface<LanguageCase> {};

TEST_P(LiveTexts, TheHeadUpDisplaySpeaksThePlayersLanguage)
{
    const std::string locale = GetParam().locale;
    const Expected want = expected_for(locale);
    std::vector<test_support::ChartEvent> ev;
    test_support::add_tap(ev, 4.0, live_rules::notes_dict[2][0]);
    LiveOptions o;
    // The locale is captured by value, so the stored callback holds its own copy and does not
    // depend on this scope.
    o.prepare = [locale](Game& g) { g.translation.set_locale(locale); };
    ASSERT_TRUE(open_live(test_support::chart_bytes(ev), o));
    Hud* hud = stage->hud();
    const std::pair<const char*, const char*> labels[] = {{"ScoreTitle", want.score},
                                                          {"StaminaTitle", want.stamina},
                                                          {"ComboPanel/ComboTitle", want.combo},
                                                          {"TitleCleared/Label", want.cleared},
                                                          {"TitleFailed/Label", want.failed}};
    for (const auto& [path, text] : labels) {
        // The text is a path of node names below the display, so renaming or moving a node fails
        // here. The assert stops the test before a missing label is used.
        auto* l = hud->find_as<engine::Label>(path);
        ASSERT_NE(l, nullptr) << path;
        EXPECT_EQ(l->text, text) << path;
    }
}

class AroundTheLiveTexts : public GameFixture, public ::testing::WithParamInterface<LanguageCase> {
protected:
    // A game in the case's language with a fresh save whose help pages are all seen.
    void start(long long passes)
    {
        const std::string locale = GetParam().locale;
        fs::create_directories(dir / "Documents");
        boot([&](GameOptions& o) { o.locale_override = locale == "es" ? "es_ES" : "en_US"; });
        SaveData save(game->vars, &game->resources);
        // No save may exist yet; this is what proves the player is new. It has to be asked before
        // make_savedata writes one, and on a second start in the same test it holds only because
        // the loop removed the earlier save.
        ASSERT_EQ(save.check_data(), engine::ERR_FILE_NOT_FOUND);
        ASSERT_EQ(save.make_savedata("Text Tester"), engine::OK);
        for (const char* flag : {"selectsong", "beforeselectsong", "howplay"}) game->vars.player["tutos"][flag] = true;
        game->vars.player["live_pass"] = passes;
    }
};

TEST_P(AroundTheLiveTexts, BandChoiceSaysWhenNoPassIsLeftAndShowsSkillsInTheLanguage)
{
    for (long long passes : {0LL, 3LL}) {
        SCOPED_TRACE(passes);
        start(passes);
        // A failed ASSERT inside start() returns from start() alone, so the test has to check for
        // it and stop by itself.
        if (HasFatalFailure()) return;
        const Expected want = expected_for(GetParam().locale);
        // The first slot of the first band holds a card with a timed skill.
        game->vars.player["bands"][0][0] = "darozo_schoolday";
        auto* s = open<SelectBandToPlay>("SelectBandToPlay");
        ASSERT_NE(s, nullptr);
        // The notice is visible only with 0 passes, but its text is checked with 3 as well: the
        // label is filled in whether or not it is shown.
        EXPECT_EQ(s->no_pass_notice_shown(), passes == 0);
        EXPECT_EQ(s->no_pass_notice(), want.no_pass);
        // Row 0 belongs to the slot that was given the card above, so its time and cooldown are
        // those of that card's skill.
        const auto& row = s->details()->row(0);
        EXPECT_EQ(row.time->text, want.skill_time);
        EXPECT_EQ(row.cooldown->text, want.skill_cooldown);
        EXPECT_EQ(Cards(game->translation).get_card_data(std::string("darozo_schoolday"))["skill_type_title"],
                  want.skill_title);
        // The next round calls start() again, which insists on finding no save. The path comes
        // from the game, so the file has to go before the game is reset.
        fs::remove(game->vars.savedata_path());
        game.reset();
        app.reset();
    }
}

TEST_P(AroundTheLiveTexts, RewardsAndTheLoadingLabelSpeakThePlayersLanguage)
{
    start(3);
    if (HasFatalFailure()) return;
    const Expected want = expected_for(GetParam().locale);
    // The rewards screen is opened directly, without playing a live, so the song, the mode and the
    // live's results are set up by hand first.
    game->vars.song_to_play_data.id = "example_song000";
    game->vars.current_mode = "live";
    game->vars.reset_live_vars();
    auto* rewards = open<LiveClearedRewards>("LiveClearedRewards");
    ASSERT_NE(rewards, nullptr);
    const std::string total = rewards->label_text("TotalBonus/Text");
    // Only the wording before the number and the percent sign after it are checked. The bonus
    // itself may be any value, and the whole text is printed on failure.
    EXPECT_TRUE(total.starts_with(want.total_bonus) && total.ends_with(" %")) << total;

    // A change of screen that takes long shows the loading label.
    game->scene_changer->change_scene("MainScr");
    auto* timer = game->scene_changer->find_as<engine::Timer>("LoadingTimer");
    ASSERT_NE(timer, nullptr);
    // Fires the timer by hand instead of waiting for it, so the label is checked without needing a
    // change of screen that really takes long.
    timer->timeout.emit();
    EXPECT_TRUE(game->scene_changer->loading_label()->visible);
    EXPECT_EQ(game->scene_changer->loading_label()->text, want.loading);
}

INSTANTIATE_TEST_SUITE_P(Languages, LiveTexts, ::testing::Values(LanguageCase{"en"}, LanguageCase{"es"}),
                         test_support::CaseName());
INSTANTIATE_TEST_SUITE_P(Languages, AroundTheLiveTexts, ::testing::Values(LanguageCase{"en"}, LanguageCase{"es"}),
                         test_support::CaseName());

}  // namespace
