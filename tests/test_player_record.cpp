// Reads of the player and live records: every accessor, on the fresh record and on records an old
// or hand-edited save may hold (keys missing, lists too short, values of another kind).
#include "scripts/PlayerRecord.hpp"

#include <gtest/gtest.h>

#include <cctype>
#include <climits>
#include <functional>

namespace pr = player_record;
using pr::BandCards;
using pr::Holding;

namespace {

// The fresh record with one change made to it.
Json fresh_with(const std::function<void(Json&)>& change)
{
    // Each call starts from a new default record, so a change made for one case cannot reach
    // another.
    Json p = Vars::default_player_record();
    change(p);
    return p;
}

// A case's description as the name of its test.
template <class Case>
std::string case_name(const ::testing::TestParamInfo<Case>& tested)
{
    // Test names may hold only letters, digits and underscores, so "no bands" becomes no_bands.
    // Two descriptions in one suite must still differ after this replacement.
    std::string name = tested.param.what;
    for (char& ch : name)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
    return name;
}

// Value-initialised, so each slot is an empty optional: the expected result wherever no band can
// be read.
const BandCards kNoCards{};
const BandCards kSchoolday{"vavoda_schoolday", "voduva_schoolday", "reded_schoolday",
                           "devoz_schoolday",  "darozo_schoolday", "dud_schoolday"};

// A player record with the six slots expected from its selected band, and whether that band counts
// as complete.
struct BandCase {
    const char* what;
    Json player;
    BandCards cards;
    bool complete;
};

class SelectedBand : public ::testing::TestWithParam<BandCase> {};

TEST_P(SelectedBand, CardsComeFromTheSelectedEntryAndNeverFromPastItsEnd)
{
    const BandCase& c = GetParam();
    EXPECT_EQ(pr::selected_band_cards(c.player), c.cards);
    EXPECT_EQ(pr::band_complete(c.player, pr::selected_band(c.player)), c.complete);
    // The member list is the filled slots in order with the gaps dropped, so a band with just its
    // sixth slot filled gives a list of one.
    std::vector<std::string> members;
    for (const auto& card : c.cards)
        if (card) members.push_back(*card);
    EXPECT_EQ(pr::selected_band_members(c.player), members);
}

// A selection of another kind or outside int falls back to band 0, so the text "3" and 1LL << 40
// give the schoolday cards. An int that names no entry, such as -1 or 10, gives no cards instead.
INSTANTIATE_TEST_SUITE_P(
    Shapes, SelectedBand,
    ::testing::Values(
        BandCase{"fresh", Vars::default_player_record(), kSchoolday, true},
        BandCase{"an empty band", fresh_with([](Json& p) { p["selected_band"] = 3; }), kNoCards, false},
        BandCase{"no bands", fresh_with([](Json& p) { p.erase("bands"); }), kNoCards, false},
        BandCase{"bands not a list", fresh_with([](Json& p) { p["bands"] = "band"; }), kNoCards, false},
        BandCase{"band past the list", fresh_with([](Json& p) { p["selected_band"] = 10; }), kNoCards, false},
        BandCase{"negative band", fresh_with([](Json& p) { p["selected_band"] = -1; }), kNoCards, false},
        BandCase{"band number as text", fresh_with([](Json& p) { p["selected_band"] = "3"; }), kSchoolday, true},
        BandCase{"band number out of int range", fresh_with([](Json& p) { p["selected_band"] = 1LL << 40; }),
                 kSchoolday, true},
        BandCase{"band number as a real", fresh_with([](Json& p) {
                     // The real is cut to 1, not rounded to 2; band 1 gets band 0's cards so that
                     // this selection yields a full band.
                     p["selected_band"] = 1.7;
                     p["bands"][1] = p["bands"][0];
                 }),
                 kSchoolday, true},
        BandCase{"short band", fresh_with([](Json& p) { p["bands"][0] = Json::array({"reded_schoolday"}); }),
                 BandCards{"reded_schoolday"}, false},
        BandCase{"band entry not a list", fresh_with([](Json& p) { p["bands"][0] = nullptr; }), kNoCards, false},
        BandCase{"slots of other kinds", fresh_with([](Json& p) {
                     // Only non-empty text fills a slot. The number, boolean, null, empty text and
                     // object leave theirs empty without shifting the rest, so the last card stays
                     // in the sixth slot.
                     p["bands"][0] = Json::array({1, true, nullptr, "", Json::object(), "dud_schoolday"});
                 }),
                 BandCards{std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, "dud_schoolday"},
                 false},
        BandCase{"a seventh slot is not part of the band",
                 fresh_with([](Json& p) { p["bands"][0].push_back("extra"); }), kSchoolday, true},
        BandCase{"record not an object", Json::array({1, 2}), kNoCards, false}),
    case_name<BandCase>);

TEST(PlayerRecord, BandListCountsOnlyAList)
{
    // The fresh record has ten bands, 0 to 9, which makes index 10 below the first one past the
    // end.
    EXPECT_EQ(pr::band_count(Vars::default_player_record()), 10);
    EXPECT_EQ(pr::band_count(fresh_with([](Json& p) { p["bands"] = Json::object(); })), 0);
    EXPECT_EQ(pr::band_count(Json()), 0);
    EXPECT_EQ(pr::band_cards(Vars::default_player_record(), 0), kSchoolday);
    EXPECT_EQ(pr::band_cards(Vars::default_player_record(), 10), kNoCards);
}

TEST(PlayerRecord, DifficultyDefaultsToHardAndStaysInItsRange)
{
    // Numbers are cut to whole and clamped to 0..3: 7 gives 3, -1 gives 0 and 1.5 gives 1. Other
    // kinds, and numbers too large for int, give the default 2 rather than the nearest bound.
    const std::pair<Json, int> cases[] = {
        {Json(), 2},    {Json(0), 0},   {Json(3), 3},    {Json(7), 3},     {Json(-1), 0},
        {Json("1"), 2}, {Json(1.5), 1}, {Json(true), 2}, {Json(1e300), 2}, {Json(1LL << 40), 2},
    };
    for (const auto& [stored, diff] : cases) {
        Json p = Vars::default_player_record();
        // A null in the table stands for a missing key, so the key is erased instead of being
        // stored as null.
        if (stored.is_null()) p.erase("selected_diff");
        else p["selected_diff"] = stored;
        EXPECT_EQ(pr::selected_diff(p), diff) << stored.dump();
    }
    Json p = Vars::default_player_record();
    pr::set_selected_diff(p, 0);
    EXPECT_EQ(p["selected_diff"], 0);
}

TEST(PlayerRecord, HoldingsAreWholeCountsAndNoneWhenMissing)
{
    // Each holding names a key of the fresh record, with its starting count.
    const std::pair<Holding, long long> fresh[] = {{Holding::StarCoins, 0},     {Holding::GachaStickers, 0},
                                                   {Holding::GachaTicket4, 0},  {Holding::GachaTicket3, 0},
                                                   {Holding::EnergyDrinks, 10}, {Holding::LivePasses, 10}};
    const Json record = Vars::default_player_record();
    for (const auto& [what, count] : fresh) {
        // The key is checked by itself because a missing holding also reads as 0, which would hide
        // a wrong key for the holdings that start at 0.
        EXPECT_TRUE(record.contains(pr::holding_key(what))) << pr::holding_key(what);
        EXPECT_EQ(pr::holding(record, what), count) << pr::holding_key(what);
    }

    // Reals are cut toward zero, so 5.9 gives 5 and -5.9 gives -5, and negative counts are kept. A
    // number that does not fit long long, such as ULLONG_MAX, reads as 0 instead of wrapping,
    // while LLONG_MAX itself still comes through.
    const std::pair<Json, long long> stored[] = {
        {Json(5), 5},
        {Json(-3), -3},
        {Json(5.9), 5},
        {Json(-5.9), -5},
        {Json("5"), 0},
        {Json(true), 0},
        {Json(nullptr), 0},
        {Json::array({5}), 0},
        {Json(ULLONG_MAX), 0},
        {Json(1e300), 0},
        {Json(LLONG_MAX), LLONG_MAX},
    };
    for (const auto& [value, count] : stored) {
        Json p = Vars::default_player_record();
        p["energy_drink"] = value;
        EXPECT_EQ(pr::holding(p, Holding::EnergyDrinks), count) << value.dump();
    }
    Json p = Vars::default_player_record();
    p.erase("live_pass");
    EXPECT_EQ(pr::holding(p, Holding::LivePasses), 0);
    pr::set_holding(p, Holding::LivePasses, 4);
    EXPECT_EQ(p["live_pass"], 4);
}

TEST(PlayerRecord, EventPointsAreTheSecondOfThePair)
{
    // The second element must be a number, and 7.5 is cut to 7. A list that is too short, text in
    // that place or no list at all gives 0.
    const std::pair<Json, long long> cases[] = {
        {Json::array({1, 7}), 7}, {Json::array({1, 7.5}), 7},
        {Json::array({1}), 0},    {Json::array({1, "7"}), 0},
        {Json("7"), 0},           {Json(), 0},
    };
    for (const auto& [pair, points] : cases) {
        Json p = Vars::default_player_record();
        if (pair.is_null()) p.erase("event_points");
        else p["event_points"] = pair;
        EXPECT_EQ(pr::event_points(p), points) << pair.dump();
    }
    Json p = fresh_with([](Json& r) { r["event_points"] = "broken"; });
    // Setting the points writes the whole pair, so it also works when the stored value was not a
    // list.
    pr::set_event_points(p, 1, 18);
    EXPECT_EQ(p["event_points"], Json::array({1, 18}));
}

TEST(PlayerRecord, TutorialsAreSeenOnlyWhenMarkedTrue)
{
    Json p = Vars::default_player_record();
    EXPECT_FALSE(pr::tutorial_seen(p, "howplay"));
    pr::set_tutorial_seen(p, "howplay");
    EXPECT_TRUE(pr::tutorial_seen(p, "howplay"));
    EXPECT_FALSE(pr::tutorial_seen(p, "selectsong"));

    // Text is not the boolean true, so the tutorial still counts as unseen.
    p["tutos"]["selectsong"] = "yes";
    EXPECT_FALSE(pr::tutorial_seen(p, "selectsong"));

    // A record without the table, or with something else in its place, gets one when a tutorial is shown.
    for (const Json& table : {Json(), Json::array({true})}) {
        Json q = Vars::default_player_record();
        if (table.is_null()) q.erase("tutos");
        else q["tutos"] = table;
        // Reading comes first, to show that a missing or wrong table means unseen and does not
        // stop the read.
        EXPECT_FALSE(pr::tutorial_seen(q, "howplay"));
        pr::set_tutorial_seen(q, "howplay");
        // Comparing the whole table shows that the old array is replaced by an object holding just
        // the new flag.
        EXPECT_EQ(q["tutos"], Json({{"howplay", true}}));
    }
}

TEST(PlayerRecord, ChaptersReadAreNamedInTheList)
{
    // The number between the two names must be passed over without ending the search, so "1_4"
    // after it is still found.
    const Json read = fresh_with([](Json& p) { p["story_chapters_readed"] = Json::array({"1_2", 3, "1_4"}); });
    EXPECT_TRUE(pr::chapter_read(read, "1_2"));
    EXPECT_TRUE(pr::chapter_read(read, "1_4"));
    EXPECT_FALSE(pr::chapter_read(read, "1_3"));
    EXPECT_FALSE(pr::chapter_read(Vars::default_player_record(), "1_2"));
    // A bare text equal to the chapter's name is not a list and does not count as read.
    EXPECT_FALSE(pr::chapter_read(fresh_with([](Json& p) { p["story_chapters_readed"] = "1_2"; }), "1_2"));
    EXPECT_FALSE(pr::chapter_read(fresh_with([](Json& p) { p.erase("story_chapters_readed"); }), "1_2"));
}

TEST(PlayerRecord, NameAndListPositionFallBackWhenMissingOrOfAnotherKind)
{
    EXPECT_EQ(pr::player_name(fresh_with([](Json& p) { p["name"] = "Ñoño"; })), "Ñoño");
    EXPECT_EQ(pr::player_name(fresh_with([](Json& p) { p["name"] = 42; })), "Player");
    EXPECT_EQ(pr::player_name(fresh_with([](Json& p) { p.erase("name"); })), "Player");

    Json p = Vars::default_player_record();
    // The set's name is the front part of the key, so each set keeps its own position: storing 4
    // for custom_songs leaves live at 0.
    pr::set_list_index(p, "custom_songs", 4);
    EXPECT_EQ(p["custom_songs_index_selected"], 4);
    EXPECT_EQ(pr::list_index(p, "custom_songs"), 4);
    EXPECT_EQ(pr::list_index(p, "live"), 0);
    // Text is not converted to a number: "2" reads as position 0.
    p["live_index_selected"] = "2";
    EXPECT_EQ(pr::list_index(p, "live"), 0);
}

// A stored progress record with the values expected from it; hard is read at index 2 and pro at
// index 3.
struct ProgressCase {
    const char* what;
    Json record;
    long long hard_score;
    bool hard_fc;
    long long pro_score;
};

class SongProgress : public ::testing::TestWithParam<ProgressCase> {};

TEST_P(SongProgress, BestScoreAndFullComboReadOnlyWhatIsThere)
{
    const ProgressCase& c = GetParam();
    Json p = Vars::default_player_record();
    p["live_db"]["song"] = c.record;
    const Json* progress = pr::song_progress(p, "live", "song");
    // The pointer is non-null even when the stored record is an array: the lookup just finds the
    // entry, and the accessors below deal with its shape.
    ASSERT_NE(progress, nullptr);
    EXPECT_EQ(pr::best_score(*progress, 2), c.hard_score);
    EXPECT_EQ(pr::full_combo(*progress, 2), c.hard_fc);
    EXPECT_EQ(pr::best_score(*progress, 3), c.pro_score);
    // Indexes outside the lists, negative ones included, read as no score and no full combo.
    EXPECT_EQ(pr::best_score(*progress, -1), 0);
    EXPECT_FALSE(pr::full_combo(*progress, 7));
}

// In "short lists" the three scores still give hard its 3, but pro lies past the end and gives 0.
// In "values of other kinds" the text "3" is no score, and the number 1 is not true, so there is
// no full combo.
INSTANTIATE_TEST_SUITE_P(
    Shapes, SongProgress,
    ::testing::Values(ProgressCase{"fresh", Vars::new_progress_record(), 0, false, 0},
                      ProgressCase{"played",
                                   Json{{"score", {1, 2, 3, 4}}, {"full_combo", {false, false, true, false, false}}}, 3,
                                   true, 4},
                      ProgressCase{"short lists", Json{{"score", {1, 2, 3}}, {"full_combo", {true}}}, 3, false, 0},
                      ProgressCase{"values of other kinds",
                                   Json{{"score", {1, 2, "3", nullptr}}, {"full_combo", {0, 0, 1, 0}}}, 0, false, 0},
                      ProgressCase{"lists of other kinds", Json{{"score", 5}, {"full_combo", "yes"}}, 0, false, 0},
                      ProgressCase{"record of another kind", Json::array({1, 2, 3}), 0, false, 0}),
    case_name<ProgressCase>);

TEST(PlayerRecord, ProgressOfASongIsFoundInTheTableOfItsSet)
{
    const Json fresh = Vars::default_player_record();
    EXPECT_NE(pr::song_progress(fresh, "live", "example_song000"), nullptr);
    // The same song id in another set's table is a different entry, so it is not found here.
    EXPECT_EQ(pr::song_progress(fresh, "custom_songs", "example_song000"), nullptr);
    EXPECT_EQ(pr::song_progress(fresh, "live", "unknown"), nullptr);
    EXPECT_EQ(pr::song_progress(fresh_with([](Json& p) { p.erase("live_db"); }), "live", "example_song000"), nullptr);
    EXPECT_EQ(
        pr::song_progress(fresh_with([](Json& p) { p["live_db"] = Json::array({1}); }), "live", "example_song000"),
        nullptr);
    EXPECT_EQ(pr::progress_table_key("custom_songs"), "custom_songs_db");
}

TEST(PlayerRecord, ProgressForUpdateIsMadeWhereMissingAndNeverReplacesATable)
{
    // A record that is there is the one returned, as it is.
    Json p = Vars::default_player_record();
    p["live_db"]["example_song000"]["score"][2] = 900;
    Json* existing = pr::song_progress_for_update(p, "live", "example_song000");
    // Comparing addresses proves that the caller gets the entry inside the record, not a copy, so
    // writes through the pointer change the player's data.
    ASSERT_EQ(existing, &p["live_db"]["example_song000"]);
    EXPECT_EQ(pr::best_score(*existing, 2), 900);

    // A new song gets a fresh record; a missing table is made.
    Json* added = pr::song_progress_for_update(p, "live", "new_song");
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(*added, Vars::new_progress_record());
    Json q = fresh_with([](Json& r) { r.erase("custom_songs_db"); });
    ASSERT_NE(pr::song_progress_for_update(q, "custom_songs", "x"), nullptr);
    EXPECT_EQ(q["custom_songs_db"], Json({{"x", Vars::new_progress_record()}}));

    // A table holding something else stays as it is: nothing to update.
    Json broken = fresh_with([](Json& r) { r["live_db"] = Json::array({1, 2}); });
    EXPECT_EQ(pr::song_progress_for_update(broken, "live", "example_song000"), nullptr);
    // The call must not turn the list into an object, which would lose what the save held.
    EXPECT_EQ(broken["live_db"], Json::array({1, 2}));
    // The same holds one level up: with a record that is not an object there is nowhere to make a
    // table, so the result is null.
    Json not_a_record = Json::array();
    EXPECT_EQ(pr::song_progress_for_update(not_a_record, "live", "x"), nullptr);
}

TEST(LiveRecord, CountsScoreAndStaminaOfAFreshAndABrokenRecord)
{
    Vars v;
    v.reset_live_vars();
    EXPECT_EQ(live_record::score(v.live), 0);
    EXPECT_EQ(live_record::stamina_now(v.live), 1000);
    EXPECT_EQ(live_record::stamina_max(v.live), 1000);
    for (int j = 0; j < live_record::kJudgements; ++j) EXPECT_EQ(live_record::judgement_count(v.live, j), 0);

    v.live["score"] = 123456;
    // Three counts are stored although judgements 0 to 4 can be asked for, so index 2 is the last
    // one present.
    v.live["notes"] = Json::array({120, 5, 1});
    v.live["stamina_now"] = 250;
    EXPECT_EQ(live_record::score(v.live), 123456);
    EXPECT_EQ(live_record::judgement_count(v.live, 0), 120);
    EXPECT_EQ(live_record::judgement_count(v.live, 2), 1);
    EXPECT_EQ(live_record::judgement_count(v.live, 4), 0);  // past the short list
    EXPECT_EQ(live_record::judgement_count(v.live, -1), 0);
    EXPECT_EQ(live_record::stamina_now(v.live), 250);

    // The fallbacks differ: score and counts drop to 0, while stamina returns to 1000, the same
    // value a fresh live starts with. Even a null record gives that maximum.
    const Json broken = {{"score", "lots"}, {"notes", "none"}, {"stamina_now", nullptr}};
    EXPECT_EQ(live_record::score(broken), 0);
    EXPECT_EQ(live_record::judgement_count(broken, 0), 0);
    EXPECT_EQ(live_record::stamina_now(broken), 1000);
    EXPECT_EQ(live_record::stamina_max(Json()), 1000);
}

}  // namespace
