// Band choice, results and rewards: the screens around a live, on a headless game.
#include "engine/Error.hpp"
#include "engine/SecureFile.hpp"
#include "screens/LiveClearedRewards.hpp"
#include "screens/SceneChanger.hpp"
#include "screens/SelectBandToPlay.hpp"
#include "screens/SongResults.hpp"
#include "screens/UniversalErrorMsg.hpp"
#include "screens/element_BandMemberDetails.hpp"
#include "scripts/Cards.hpp"
#include "scripts/Config.hpp"
#include "scripts/SaveData.hpp"
#include "support/CaseNames.hpp"
#include "support/GameFixture.hpp"

#include <set>

#include "engine/Drawables.hpp"

using test_support::GameFixture;

// Drives the screens around a live on a booted game. Tests set up `game->vars`, open a screen, act
// on it, and compare the values in memory with those written to the save file.
class RoadTest : public GameFixture {
protected:
    void start()
    {
        std::filesystem::create_directories(dir / "Documents");
        boot();
        SaveData save(game->vars, &game->resources);
        save.check_data();
        ASSERT_EQ(save.make_savedata("Tester"), engine::OK);
        // Both tutorials are marked as seen, because an unseen "howplay" makes the first press of
        // start show the tutorial instead of starting the live. A test that wants it sets the flag
        // back to false.
        game->vars.player["tutos"]["beforeselectsong"] = true;
        game->vars.player["tutos"]["howplay"] = true;
    }
    template <class T>
    T* open(const std::string& name)
    {
        EXPECT_EQ(game->replace_screen(name), 0);
        frames(1);
        return dynamic_cast<T*>(game->current_screen());
    }
    // Loads the save into a separate `Vars` that shares only the user folder with the game. A
    // value that was changed in memory but never written therefore cannot pass for a saved one.
    Json saved_player()
    {
        Vars v;
        v.user_path_root = game->vars.user_path_root;
        EXPECT_EQ(SaveData(v, &game->resources).load_savedata(), engine::OK);
        return v.player;
    }
};

// A start with passes left takes one, 3 to 2, and turns skills on. The file already shows 2 while
// the scene change is still under way, so the pass is spent on disk before the live begins.
TEST_F(RoadTest, StartSpendsAPassSwitchesSkillsOnAndSavesFirst)
{
    start();
    game->vars.player["live_pass"] = 3;
    auto* s = open<SelectBandToPlay>("SelectBandToPlay");
    ASSERT_TRUE(s->start_enabled());
    s->start();
    EXPECT_EQ(game->vars.player["live_pass"], 2);
    EXPECT_TRUE(game->vars.live["use_skills"].get<bool>());
    EXPECT_EQ(saved_player()["live_pass"], 2);
    EXPECT_TRUE(game->scene_changer->changing_scene);
}

TEST_F(RoadTest, WithoutPassesTheLiveStartsWithoutSkills)
{
    start();
    game->vars.player["live_pass"] = 0;
    auto* s = open<SelectBandToPlay>("SelectBandToPlay");
    s->start();
    // The count stays at 0 and does not fall to -1: an empty stock still lets the live start, only
    // without skills.
    EXPECT_EQ(game->vars.player["live_pass"], 0);
    EXPECT_FALSE(game->vars.live["use_skills"].get<bool>());
}

TEST_F(RoadTest, FirstStartShowsHowToPlayAndClosingItStartsTheLive)
{
    start();
    game->vars.player["tutos"]["howplay"] = false;
    game->vars.player["live_pass"] = 1;
    auto* s = open<SelectBandToPlay>("SelectBandToPlay");
    s->start();
    // The first press only shows the tutorial and marks it as seen; the pass is not touched yet.
    // It is spent, 1 to 0, when closing the tutorial presses start again, so one live costs one
    // pass.
    EXPECT_EQ(game->vars.player["live_pass"], 1);
    EXPECT_TRUE(game->vars.player["tutos"]["howplay"].get<bool>());
    press("ui_cancel");  // closes the tutorial, which presses start again
    EXPECT_EQ(game->vars.player["live_pass"], 0);
    EXPECT_TRUE(game->scene_changer->changing_scene);
}

TEST_F(RoadTest, KeysWrapOverTheFiveBandsAndAnIncompleteBandCannotStartOrLeave)
{
    start();
    // This is a reference into the player's data, so the edits below are what the screen sees when
    // it opens. Bands 0 and 4 are complete, and band 1 is a copy of band 0 with a hole in slot 2.
    Json& bands = game->vars.player["bands"];
    bands[4] = bands[0];
    bands[1] = bands[0];
    bands[1][2] = nullptr;  // one empty slot
    auto* s = open<SelectBandToPlay>("SelectBandToPlay");
    EXPECT_TRUE(s->band_button_enabled(0));
    EXPECT_FALSE(s->band_button_enabled(1));
    EXPECT_TRUE(s->band_button_enabled(4));
    // Left from band 0 wraps to 4; two steps right then go 4, 0, 1. The keys can land on the
    // incomplete band although its button is disabled, which is why start and back have to check
    // the band themselves.
    press("ui_left");
    EXPECT_EQ(game->vars.player["selected_band"], 4);
    EXPECT_TRUE(s->start_enabled());
    press("ui_right");
    press("ui_right");
    EXPECT_EQ(game->vars.player["selected_band"], 1);
    EXPECT_FALSE(s->start_enabled());
    // Only the row of the empty slot is hidden; the filled slots of the same band stay in view.
    EXPECT_FALSE(s->details()->row(2).root->visible);
    EXPECT_TRUE(s->details()->row(1).root->visible);
    s->back();
    EXPECT_TRUE(game->error_msg->is_shown());
    EXPECT_EQ(game->error_msg->text(), game->tr("SELECTVALIDBAND"));
    EXPECT_FALSE(game->scene_changer->changing_scene);
}

TEST_F(RoadTest, BandDetailsShowSkillTimes)
{
    start();
    auto* s = open<SelectBandToPlay>("SelectBandToPlay");
    const auto& row = s->details()->row(2);  // reded_schoolday
    EXPECT_EQ(row.name->text, "Reded Zuvaduve");
    EXPECT_EQ(row.time->text, "time : N/A");
    EXPECT_EQ(row.cooldown->text, "cooldown : 120 secs");
}

// One finished live set against a stored record: the five note counts, the new score and the
// stored score with its full combo flag, then the expected outcome. `fc_label` is whether this
// live was a full combo, `fc_stored` whether the record says so afterwards.
struct ResultCase {
    std::vector<int> counts;
    long long score, stored;
    bool stored_fc;
    bool new_best, fc_label, fc_stored;
};
// GoogleTest finds this by argument lookup and uses it to print a case in its messages in place of
// raw bytes.
void PrintTo(const ResultCase& c, std::ostream* os)
{
    *os << "score " << c.score << " over " << c.stored << (c.stored_fc ? " with a full combo" : "");
}

class ResultRecord : public ::testing::TestWithParam<ResultCase> {};

// The stored full combo flag belongs to the stored best score. A new best overwrites score, counts
// and flag together, and a lower or equal score changes none of them. Only entry 2 of the record
// is in play, and the last check sees that entry 4 keeps its false flag.
TEST_P(ResultRecord, BestScoreAndFullComboFollowTheRules)
{
    const ResultCase& c = GetParam();
    Json rec = Vars::new_progress_record();
    rec["score"][2] = c.stored;
    rec["full_combo"][2] = c.stored_fc;
    Json counts = c.counts;
    EXPECT_EQ(SongResults::record_result(rec, 2, c.score, counts), c.new_best);
    EXPECT_EQ(SongResults::is_full_combo(counts), c.fc_label);
    EXPECT_EQ(rec["full_combo"][2].get<bool>(), c.fc_stored);
    EXPECT_EQ(rec["score"][2].get<long long>(), c.new_best ? c.score : c.stored);
    if (c.new_best) {
        EXPECT_EQ(rec["notes_played"][2], counts);
    }
    EXPECT_FALSE(rec["full_combo"][4].get<bool>());
}

// Counts in the first two places keep a full combo; a single one in the third or fifth breaks it.
// The 70000 case beats 1000 without a full combo, so a true flag turns false. The 1000 against
// 1000 case is a tie: no new best, and its full combo is not recorded. The 900 case leaves the
// older true flag alone.
INSTANTIATE_TEST_SUITE_P(Cases, ResultRecord,
                         ::testing::Values(ResultCase{{120, 5, 0, 0, 0}, 62000, 1000, false, true, true, true},
                                           ResultCase{{120, 4, 1, 0, 0}, 70000, 1000, true, true, false, false},
                                           ResultCase{{100, 0, 0, 0, 1}, 50000, 1000, true, true, false, false},
                                           ResultCase{{50, 0, 0, 0, 0}, 1000, 1000, false, false, true, false},
                                           ResultCase{{50, 0, 0, 0, 0}, 900, 1000, true, false, true, true}),
                         test_support::CaseName());

// A stored score that is not a list does not count as a best, so 1000 wins over the plain number
// 5. Each wrong field is replaced by a list, with the score at index 2 and zeros around it.
TEST(ResultRecordShapes, ANewBestFindsItsPlaceInAProgressRecordOfAnotherShape)
{
    const Json counts = Json::array({50, 0, 0, 0, 0});
    Json rec = {{"score", 5}, {"notes_played", "none"}, {"full_combo", nullptr}};
    ASSERT_TRUE(SongResults::record_result(rec, 2, 1000, counts));
    EXPECT_EQ(rec["score"], Json::array({0, 0, 1000, 0}));
    EXPECT_EQ(rec["notes_played"][2], counts);
    EXPECT_TRUE(rec["full_combo"][2].get<bool>());
    // A score below the stored one leaves even a short record as it is.
    Json short_rec = {{"score", Json::array({0, 0, 5000})}};
    EXPECT_FALSE(SongResults::record_result(short_rec, 2, 1000, counts));
    EXPECT_EQ(short_rec, Json({{"score", Json::array({0, 0, 5000})}}));
}

TEST_F(RoadTest, ResultsWithAProgressTableOfAnotherKindRecordNothingAndKeepIt)
{
    start();
    game->vars.song_to_play_data.id = "example_song000";
    game->vars.current_mode = "live";
    game->vars.reset_live_vars();
    game->vars.live["score"] = 5000;
    // The progress table is normally an object keyed by song id. As a list it has no place for
    // this song, so the screen must leave it alone and show no new best.
    game->vars.player["live_db"] = Json::array({"kept"});
    auto* s = open<SongResults>("SongResults");
    ASSERT_NE(s, nullptr);
    EXPECT_FALSE(s->new_best_shown());
    EXPECT_EQ(game->vars.player["live_db"], Json::array({"kept"}));
    // Written as it was; only a later load would mend it.
    std::vector<std::uint8_t> plain;
    // The file is decrypted and decoded by hand here, because going through `load_savedata` would
    // mend the table and hide what was really written.
    ASSERT_EQ(engine::SecureFile::read(game->vars.savedata_path(), game->vars.savedata_key, plain), engine::OK);
    Json written;
    ASSERT_TRUE(SaveData::decode_record(plain, written));
    EXPECT_EQ(written["player"]["live_db"], Json::array({"kept"}));
}

TEST_F(RoadTest, ResultsRecordSaveAndTypeTheLineBeforeContinue)
{
    start();
    game->vars.song_to_play_data.id = "example_song000";
    game->vars.song_to_play_data.name = "Starting Line";
    game->vars.current_mode = "live";
    game->vars.reset_live_vars();
    game->vars.live["score"] = 1234567;
    game->vars.live["notes"] = Json::array({120, 5, 0, 0, 0});
    auto* s = open<SongResults>("SongResults");
    EXPECT_EQ(s->score_text(), "1234567");
    EXPECT_EQ(s->count_text(0), "0120");
    EXPECT_TRUE(s->new_best_shown());
    EXPECT_TRUE(s->full_combo_shown());
    // The record is already on disk after the first frame of the screen, under the song's id and
    // at index 2, before the player can continue.
    EXPECT_EQ(saved_player()["live_db"]["example_song000"]["score"][2], 1234567);
    EXPECT_FALSE(s->continue_enabled());
    // Length is counted in characters and not bytes, so accented letters count once. At 0.02
    // seconds a letter, a phrase of 50 letters needs 1 second, and 0.05 is added as slack.
    std::size_t letters = engine::utf8_length(s->phrase());
    seconds(0.02 * double(letters) + 0.05);
    EXPECT_TRUE(s->continue_enabled());
    EXPECT_EQ(s->typed_text(), s->phrase());
}

// The sign of the mean picks the wording, positive for late and negative for early, and the number
// is shown without it. Values are rounded to one decimal, 12.34 to 12.3 and 21.56 to 21.6. A mean
// of 0.04 rounds to 0.0 and reads as on time. Spanish uses a decimal comma.
TEST_F(RoadTest, ResultsShowThePlayersMeanTimingAndItsSpread)
{
    start();
    struct Shown {
        const char* lang;
        Json errors;  // the live's hit errors as the stage leaves them
        const char* timing;
        const char* spread;
    };
    const Shown cases[] = {
        {"en", {{"count", 40}, {"mean", 12.34}, {"spread", 5.0}}, "12.3 ms late", "spread \u00b15.0 ms"},
        {"en", {{"count", 40}, {"mean", -8.0}, {"spread", 21.56}}, "8.0 ms early", "spread \u00b121.6 ms"},
        {"en", {{"count", 3}, {"mean", 0.04}, {"spread", 1.0}}, "Right on time", "spread \u00b11.0 ms"},
        {"es", {{"count", 40}, {"mean", 12.34}, {"spread", 5.0}}, "12,3 ms tarde", "dispersi\u00f3n \u00b15,0 ms"},
        {"es", {{"count", 40}, {"mean", -8.0}, {"spread", 5.0}}, "8,0 ms pronto", "dispersi\u00f3n \u00b15,0 ms"},
        {"en", {{"count", 0}, {"mean", 0}, {"spread", 0}}, "No notes hit", ""},
        {"en", Json(), "No notes hit", ""},
        {"en", {{"count", 5}, {"mean", "fast"}}, "No notes hit", ""},
    };
    for (const Shown& c : cases) {
        SCOPED_TRACE(std::string(c.lang) + " " + c.errors.dump());
        game->translation.set_locale(c.lang);
        game->vars.song_to_play_data.id = "example_song000";
        game->vars.current_mode = "live";
        game->vars.reset_live_vars();
        // A null entry means the key is not set by the test, so the screen sees whatever
        // `reset_live_vars` left.
        if (!c.errors.is_null()) game->vars.live["hit_error_ms"] = c.errors;
        auto* s = open<SongResults>("SongResults");
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->timing_text(), c.timing);
        EXPECT_EQ(s->spread_text(), c.spread);
    }
}

// The speaker comes from a randomly drawn slot of the selected band. Where the band or the slot is
// missing or is not a list, the name is empty and the phrase is the fixed `kNoPhrase`. The short
// band allows two outcomes, its one member or nobody.
TEST_F(RoadTest, ResultsSpeakerIsAMemberOfTheBandWhateverShapeTheBandListHas)
{
    start();
    struct Shape {
        const char* what;
        Json bands;  // null: no band list at all
        int selected;
        std::set<std::string> speakers;
    };
    const Json short_band = Json::array({Json::array({"reded_schoolday"})});
    const Shape shapes[] = {
        {"short band", short_band, 0, {"reded_schoolday", ""}},
        {"band past the list", short_band, 3, {""}},
        {"band entry not a list", Json::array({nullptr}), 0, {""}},
        {"bands not a list", Json("band"), 0, {""}},
        {"no bands", Json(), 0, {""}},
    };
    for (const Shape& shape : shapes) {
        // Null stands for a player without the key, so it is erased; storing a null there would be
        // a different case.
        if (shape.bands.is_null()) game->vars.player.erase("bands");
        else game->vars.player["bands"] = shape.bands;
        game->vars.player["selected_band"] = shape.selected;
        // The slot is drawn at random: enough draws land on the slots past the end of a short list.
        for (int i = 0; i < 60; ++i) {
            // Building the screen is enough to draw a speaker, so each turn makes a new one
            // directly, without a scene change or a frame.
            SongResults s(*game);
            EXPECT_EQ(shape.speakers.count(s.speaker()), 1u) << shape.what << ": " << s.speaker();
            if (s.speaker().empty()) EXPECT_EQ(s.phrase(), Cards::kNoPhrase) << shape.what;
            else EXPECT_NE(s.phrase(), Cards::kNoPhrase) << shape.what;
        }
    }
}

// Follows one reward through: the bonuses 20 + 40 + 50 + 0 make 110 percent. That share of the
// base is paid on top of it: 3 coins give 3.3, rounded to 3, and 5 points give 5.5, rounded to 6.
TEST(Rewards, WorkedExampleOnHardDuringEventOne)
{
    Vars v;
    LiveReward r = LiveClearedRewards::compute(player_record::band_slots(v.player["bands"][0]), 20, 10000, 2, 0.9, 1,
                                               v.story_events["1"]);
    EXPECT_EQ(r.base_coins, 3);
    EXPECT_EQ(r.base_points, 5);
    EXPECT_EQ(r.member_bonus, 20);
    EXPECT_EQ(r.attribute_bonus, 40);
    EXPECT_EQ(r.difficulty_bonus, 50);
    EXPECT_EQ(r.speed_bonus, 0);
    EXPECT_EQ(r.total_bonus, 110);
    EXPECT_EQ(r.bonus_coins, 3);
    EXPECT_EQ(r.bonus_points, 6);
}

// A lower speed value pays more. The bonus shrinks from 100 at 0.3 to 80 at 0.646 and then drops
// straight to 0 at 0.647, without passing through the values between.
TEST(Rewards, SpeedBonusBoundaries)
{
    EXPECT_EQ(LiveClearedRewards::speed_bonus_for(0.3), 100);
    EXPECT_EQ(LiveClearedRewards::speed_bonus_for(0.5), 88);
    EXPECT_EQ(LiveClearedRewards::speed_bonus_for(0.646), 80);
    EXPECT_EQ(LiveClearedRewards::speed_bonus_for(0.647), 0);
    EXPECT_EQ(LiveClearedRewards::speed_bonus_for(0.9), 0);
}

TEST(Rewards, NoEventKeepsOnlyBaseCoinsAndEasyWithoutBonusCardsIsTenPercent)
{
    Vars v;
    // With event 0 the total stays 0 although the difficulty is 3, so difficulty and band count
    // for nothing outside an event.
    LiveReward none = LiveClearedRewards::compute(player_record::band_slots(v.player["bands"][0]), 5, 1999, 3, 0.9, 0,
                                                  v.story_events["0"]);
    EXPECT_EQ(none.base_coins, 0);
    EXPECT_EQ(none.base_points, 0);
    EXPECT_EQ(none.total_bonus, 0);
    Json band = Json::array({"satanya_highwaytohell", "satanya_highwaytohell", "satanya_highwaytohell",
                             "satanya_highwaytohell", "satanya_highwaytohell", "satanya_highwaytohell"});
    // These cards bring no bonus and a speed of 0.9 pays none, so the 10 percent left is what
    // difficulty 0 gives.
    LiveReward easy =
        LiveClearedRewards::compute(player_record::band_slots(band), 36, 10000, 0, 0.9, 1, v.story_events["1"]);
    EXPECT_EQ(easy.total_bonus, 10);
    // Compared with the worked example only the note count differs, 30 instead of 20. That lifts
    // the base from 3 coins to 5, and 110 percent of 5 is 5.5.
    LiveReward half = LiveClearedRewards::compute(player_record::band_slots(v.player["bands"][0]), 30, 10000, 2, 0.9, 1,
                                                  v.story_events["1"]);
    EXPECT_EQ(half.base_coins, 5);
    EXPECT_EQ(half.bonus_coins, 6);  // 5.5 rounds away from zero
}

TEST_F(RoadTest, RewardsArePaidOnceAndSavedThenBackToSongSelection)
{
    start();
    game->vars.song_to_play_data.name = "Starting Line";
    game->vars.reset_live_vars();
    game->vars.live["score"] = 10000;
    game->vars.live["notes"] = Json::array({20, 0, 0, 0, 0});
    game->vars.player["star_coins"] = 100;
    // The pair holds the event number and the points gathered in it. The number matches the
    // running event, so the reward is added to the 7 points.
    game->vars.player["event_points"] = Json::array({1, 7});
    auto* s = open<LiveClearedRewards>("LiveClearedRewards");
    // Coins go from 100 by 3 base and 3 bonus to 106, points from 7 by 5 and 6 to 18. Opening the
    // screen pays and saves; accepting only leaves it, so the coins are still 106 at the end.
    EXPECT_EQ(game->vars.player["star_coins"], 106);
    EXPECT_EQ(game->vars.player["event_points"], Json::array({1, 18}));
    EXPECT_EQ(saved_player()["star_coins"], 106);
    EXPECT_EQ(s->label_text("TotalBonus/Text"), "Total Bonus = 110 %");
    EXPECT_EQ(s->label_text("BaseReward/Coins"), "003");
    EXPECT_EQ(s->label_text("BonusReward/PointsRow/Points"), "006");
    EXPECT_EQ(s->label_text("DifficultyBonus/Percent"), "50 %");
    EXPECT_EQ(s->label_text("SpeedBonus/Percent"), "00 %");
    press("ui_accept");
    seconds(1.0);
    EXPECT_EQ(game->current_screen_name(), "SelectSongScr");
    EXPECT_EQ(game->vars.player["star_coins"], 106);
}

// Settings of 0.05 and -1.0 pay 100, the same as 0.3, and 7.5 pays nothing, the same as 2.0. An
// odd setting neither breaks the sum nor earns more than the stage's own range allows.
TEST_F(RoadTest, TheSpeedBonusPaysTheSpeedTheStagePlayedAt)
{
    // The stage holds the note speed to the registry's range; the bonus is paid for that speed.
    const std::pair<double, int> cases[] = {{0.05, 100}, {-1.0, 100}, {0.3, 100}, {0.5, 88},
                                            {0.9, 0},    {2.0, 0},    {7.5, 0}};
    start();
    for (const auto& [setting, bonus] : cases) {
        SCOPED_TRACE(setting);
        game->config->set_conf_value("live", "notes_velocity", setting);
        game->vars.reset_live_vars();
        game->vars.live["score"] = 10000;
        game->vars.live["notes"] = Json::array({20, 0, 0, 0, 0});
        auto* s = open<LiveClearedRewards>("LiveClearedRewards");
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->reward().speed_bonus, bonus);
        // A bonus of zero is shown with two digits, as "00 %".
        EXPECT_EQ(s->label_text("SpeedBonus/Percent"), (bonus ? std::to_string(bonus) : "00") + " %");
    }
}

// Outside an event the 12 notes still bring 2 coins, but the stored pair for event 1 with its 500
// points is reset to zeros. The panels for bonuses and event points are hidden, as there is
// nothing to show in them.
TEST_F(RoadTest, WithoutAnEventPointsBecomeZeroAndBonusPanelsHide)
{
    start();
    game->vars.current_event = 0;
    game->vars.reset_live_vars();
    game->vars.live["notes"] = Json::array({12, 0, 0, 0, 0});
    game->vars.live["score"] = 50000;
    game->vars.player["event_points"] = Json::array({1, 500});
    auto* s = open<LiveClearedRewards>("LiveClearedRewards");
    EXPECT_EQ(game->vars.player["star_coins"], 2);
    EXPECT_EQ(game->vars.player["event_points"], Json::array({0, 0}));
    EXPECT_FALSE(s->panel_visible("BonusReward"));
    EXPECT_FALSE(s->panel_visible("TotalBonus"));
    EXPECT_FALSE(s->panel_visible("BaseReward/PointsRow"));
}
