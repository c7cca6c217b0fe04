// The repair of a loaded player record: every known key of another shape gets the fresh record's
// value (holdings: none held), nested structures are mended element by element, and nothing the
// game could read as stored changes.
#include "scripts/PlayerRecord.hpp"
#include "support/RecordShape.hpp"

#include <gtest/gtest.h>

#include <climits>
#include <functional>

namespace pr = player_record;
using test_support::record_shape_fault;

namespace {

using Change = std::function<void(Json&)>;

// Builds the damaged records as well as the expected ones from the same fresh record, so comparing
// the two whole also catches a repair that touches a key it should have left alone.
Json fresh_with(const Change& change)
{
    Json p = Vars::default_player_record();
    change(p);
    return p;
}

// Tells the keys that are repaired to 0 from those that get the fresh record's value.
bool is_holding(const std::string& key)
{
    for (pr::Holding h : pr::kHoldings)
        if (key == pr::holding_key(h)) return true;
    return false;
}

// A record using every part of the shape, with values a fresh record never holds and keys of a
// later version at every level: all of it is valid and must come through untouched.
Json lived_in_record()
{
    Json p = Vars::default_player_record();
    p["name"] = "Zoë";
    p["tutos"] = {{"howplay", true}, {"beforeselectsong", false}, {"selectsong", true}, {"gacha", true}};
    // Null, an empty text and a card name are all valid slots, and a seventh entry past the six
    // slots of a band is kept as well.
    p["bands"][1] = Json::array({"reded_schoolday", nullptr, "", nullptr, "dud_schoolday", nullptr, "seventh"});
    p["bands"].push_back(Json::array({nullptr, nullptr, nullptr, nullptr, nullptr, nullptr}));
    // The list holds no band 11 and no song -4, yet both numbers stay: these positions are checked
    // for fitting an int, not against the length of a list. The difficulty does have a range, 0 to
    // 3, and sits here at its upper end.
    p["selected_band"] = 11;
    p["selected_diff"] = 3;
    p["live_index_selected"] = -4;
    p["album_card"].push_back("satanya_highwaytohell");
    p["story_chapters_readed"] = Json::array({"1_1", "1_2"});
    // Two numbers are what the game reads here; whatever follows them is kept, even a text.
    p["event_points"] = Json::array({0, 19999, "a note"});
    p["event_gifts"] = Json::array({1, 3});
    // Too big for 32 bits but fine for a long long, like the unsigned live_pass below. The
    // negative sticker count is also left alone, as repair checks the kind and size of a holding,
    // not its sign.
    p["star_coins"] = 123456789012LL;
    p["gacha_stickers"] = -3;
    p["live_pass"] = 18446744073709551ULL;
    Json played = Vars::new_progress_record();
    // A fifth score past the four difficulties, and the unknown played_on key further down, must
    // both survive.
    played["score"] = Json::array({1000, 0, 987654, 0, 5});
    played["full_combo"][2] = true;
    played["played_on"] = "2025-01-01";
    p["live_db"]["starting_line"] = played;
    p["custom_songs_db"]["0cc175b9c0f1b6a831c399e269772661"] = played;
    p["future_key"] = Json{{"nested", Json::array({1.5, nullptr, Json::object()})}};
    p["theme"] = nullptr;
    return p;
}

TEST(RecordRepair, AWellShapedRecordIsLeftAsItIs)
{
    // Zero repairs, an unchanged record and no fault from the separate shape check have to agree,
    // so the repair and the checker cannot drift apart unnoticed.
    for (const Json& record : {Vars::default_player_record(), lived_in_record()}) {
        Json repaired = record;
        EXPECT_EQ(pr::repair(repaired), 0u);
        EXPECT_EQ(repaired, record);
        EXPECT_EQ(record_shape_fault(repaired), std::nullopt);
    }
}

// Each known key removed, and set to a value of every other kind, comes back as the fresh record's
// value, the holdings as none held; a count stored as a real keeps the whole number it reads as.
TEST(RecordRepair, EveryKnownKeyMissingOrOfAnotherKindGetsItsDefault)
{
    const Json fresh = Vars::default_player_record();
    const Json kinds[] = {nullptr, true, 7, "text", Json::array({1, "a"}), Json{{"k", 1}}};
    for (const auto& item : fresh.items()) {
        const std::string& key = item.key();
        // A holding that cannot be read becomes 0. The fresh value would hand the amounts of a new
        // player to a damaged record.
        const Json expected = is_holding(key) ? Json(0) : item.value();
        // The changes refer to key by reference, which is sound because this list is gone before
        // the loop moves on to the next key.
        std::vector<std::pair<std::string, Change>> damages = {{"removed", [&](Json& p) { p.erase(key); }}};
        // Keeps the kinds that differ from the key's own. All numbers count as one kind, since
        // JSON tells signed, unsigned and real numbers apart and 7 would otherwise pass as damage
        // to a count. For the text key "name", five of the six kinds are used and "text" is
        // skipped.
        for (const Json& kind : kinds)
            if (kind.is_number() != item.value().is_number() ||
                (!kind.is_number() && kind.type() != item.value().type()))
                damages.push_back({kind.dump(), [&, kind](Json& p) { p[key] = kind; }});
        for (const auto& [what, damage] : damages) {
            SCOPED_TRACE(key + " " + what);
            Json p = fresh_with(damage);
            // Added next to the damage to show that mending a known key leaves unknown ones in
            // place; it is erased again before the whole record is compared.
            p["unknown"] = "kept";
            // A value replaced whole counts as one repair, however much it contains: losing the
            // entire band list is 1, not one for each band.
            EXPECT_EQ(pr::repair(p), 1u);
            EXPECT_EQ(p[key], expected);
            p.erase("unknown");
            EXPECT_EQ(p, fresh_with([&](Json& r) { r[key] = expected; }));
        }
    }
    // Reals are cut toward zero: 41.9 becomes 41, and -1.5 becomes -1 where rounding down would
    // give -2. Each conversion counts as a repair.
    Json real_count = fresh_with([](Json& p) {
        p["star_coins"] = 41.9;
        p["selected_band"] = -1.5;
    });
    EXPECT_EQ(pr::repair(real_count), 2u);
    // Checked apart from the value, because a JSON real 41.0 also compares equal to the integer
    // 41.
    EXPECT_TRUE(real_count["star_coins"].is_number_integer());
    EXPECT_EQ(real_count["star_coins"], 41);
    EXPECT_EQ(real_count["selected_band"], -1);
}

// One row of the table: damage and expected are each applied to a fresh record of their own, and
// repairing the first must give the second.
struct NestedCase {
    const char* what;
    Change damage;
    Change expected;  // made on the fresh record
    // Counts the mended places, not the damaged keys: a band with one of its six slots left makes
    // 5.
    std::size_t replaced;
};

TEST(RecordRepair, NestedStructuresAreMendedElementByElement)
{
    using Ptr = Json::json_pointer;
    // Builds a change that writes a value at a JSON pointer. Missing map keys on the way are
    // created, so "/custom_songs_db/abc" works on a record without that song. The value is
    // captured by copy, as the change runs later.
    auto set = [](const char* at, Json value) { return [at, value](Json& p) { p[Ptr(at)] = value; }; };
    const Json nulls6 = Json::array({nullptr, nullptr, nullptr, nullptr, nullptr, nullptr});
    const Json fresh_progress = Vars::new_progress_record();
    const Json school = Vars::default_player_record()["bands"][0];
    // Lists of fixed length keep their positions: in ["a", true, [], {}, null, 1.5] the four bad
    // slots turn null and "a" stays first. Open lists drop what cannot be read, so the gifts ["1",
    // 2, 3.5, null] become [2, 3] with three repairs: two dropped, one cut to a whole number. A
    // difficulty out of range goes to the nearer end, 9 to 3 and -3 to 0, whereas a number too
    // large for its type becomes 0.
    const NestedCase cases[] = {
        {"a slot holding a number", set("/bands/0/2", 5), set("/bands/0/2", nullptr), 1},
        {"slots of every kind", set("/bands/3", Json::array({"a", true, Json::array(), Json::object(), nullptr, 1.5})),
         set("/bands/3", Json::array({"a", nullptr, nullptr, nullptr, nullptr, nullptr})), 4},
        {"a band that is a text", set("/bands/0", "vavoda_schoolday"), set("/bands/0", nulls6), 1},
        {"a short band", set("/bands/0", Json::array({"reded_schoolday"})),
         set("/bands/0", Json::array({"reded_schoolday", nullptr, nullptr, nullptr, nullptr, nullptr})), 5},
        {"three bands",
         [&](Json& p) {
             // A list of three bands is filled up to the fresh record's ten. The seven bands added
             // count once each, not once for each of their slots.
             p["bands"] = Json::array({school, nulls6, nulls6});
         },
         [](Json&) {}, 7},
        {"a difficulty past Pro", set("/selected_diff", 9), set("/selected_diff", 3), 1},
        {"a difficulty below Easy", set("/selected_diff", -3), set("/selected_diff", 0), 1},
        {"a band number past an int", set("/selected_band", 1e18), set("/selected_band", 0), 1},
        {"a list position past an int", set("/live_index_selected", 4000000000LL), set("/live_index_selected", 0), 1},
        {"a tutorial flag as a number", set("/tutos/selectsong", 1), set("/tutos/selectsong", false), 1},
        {"tutorials missing a flag", [](Json& p) { p["tutos"].erase("howplay"); }, [](Json&) {}, 1},
        {"a progress record as a number", set("/live_db/example_song000", 5), [](Json&) {}, 1},
        {"an empty progress record", set("/live_db/example_song000", Json::object()), [](Json&) {}, 3},
        {"scores as a text", set("/live_db/example_song000/score", "1000"), [](Json&) {}, 1},
        {"a short score list", set("/live_db/example_song000/score", Json::array({100})),
         set("/live_db/example_song000/score/0", 100), 3},
        {"scores of other kinds", set("/live_db/example_song000/score", Json::array({"9", 12.7, nullptr, 3})),
         set("/live_db/example_song000/score", Json::array({0, 12, 0, 3})), 3},
        {"a notes row as a text", set("/live_db/example_song000/notes_played/2", "row"), [](Json&) {}, 1},
        {"a short notes row", set("/live_db/example_song000/notes_played/1", Json::array({4})),
         set("/live_db/example_song000/notes_played/1/0", 4), 4},
        {"full combo as a bool", set("/live_db/example_song000/full_combo", true), [](Json&) {}, 1},
        {"a full combo mark as a number", set("/live_db/example_song000/full_combo/2", 1), [](Json&) {}, 1},
        {"a custom progress record as a text", set("/custom_songs_db/abc", "abc"),
         set("/custom_songs_db/abc", fresh_progress), 1},
        {"event points of one element", set("/event_points", Json::array({3})),
         set("/event_points", Json::array({3, 0})), 1},
        {"event points as texts", set("/event_points", Json::array({"1", "500"})), [](Json&) {}, 2},
        {"no event points", set("/event_points", Json::array()), [](Json&) {}, 1},
        {"event points past a long", set("/event_points", Json::array({2, 1e300})),
         set("/event_points", Json::array({2, 0})), 1},
        {"chapters that are not texts", set("/story_chapters_readed", Json::array({1, "1_1", nullptr})),
         set("/story_chapters_readed", Json::array({"1_1"})), 2},
        {"gifts that are not counts", set("/event_gifts", Json::array({"1", 2, 3.5, nullptr})),
         set("/event_gifts", Json::array({2, 3})), 3},
        {"cards that are not texts", set("/album_card", Json::array({3, "vavoda_schoolday"})),
         set("/album_card", Json::array({"vavoda_schoolday"})), 1},
        {"coins past a long", set("/star_coins", 18446744073709551615ULL), set("/star_coins", 0), 1},
        {"drinks as a negative real", set("/energy_drink", -2.5), set("/energy_drink", -2), 1},
    };
    for (const NestedCase& c : cases) {
        SCOPED_TRACE(c.what);
        Json p = fresh_with(c.damage);
        EXPECT_EQ(pr::repair(p), c.replaced);
        // The whole record is compared, so a case also fails when its neighbours change.
        EXPECT_EQ(p, fresh_with(c.expected));
    }
}

TEST(RecordRepair, UnknownKeysAreKeptAtEveryLevel)
{
    Json p = fresh_with([](Json& r) {
        // Replaces the whole map by one that holds nothing but an unknown key. The known flags
        // have to be added beside it, without starting over from a fresh map.
        r["tutos"] = Json{{"future_tutorial", "seen"}};
        r["live_db"]["example_song000"] = Json{{"rank", Json::array({"S"})}};
        // The same inner value 1.25 that would be cut in a known count stays a real under an
        // unknown key.
        r["next_version"] = Json::array({Json::object(), 1.25});
    });
    pr::repair(p);
    EXPECT_EQ(p["tutos"]["future_tutorial"], "seen");
    EXPECT_EQ(p["tutos"]["howplay"], false);
    EXPECT_EQ(p["live_db"]["example_song000"]["rank"], Json::array({"S"}));
    EXPECT_EQ(p["live_db"]["example_song000"]["score"], Vars::new_progress_record()["score"]);
    EXPECT_EQ(p["next_version"], Json::array({Json::object(), 1.25}));
}

TEST(RecordRepair, ARecordThatIsNoMapBecomesTheFreshOne)
{
    // With no map to mend, the record is replaced in one step and counts as one repair. Here the
    // holdings do get the fresh amounts, unlike in the empty map below.
    for (const Json& stored : {Json(), Json(3), Json("player"), Json::array({1})}) {
        SCOPED_TRACE(stored.dump());
        Json p = stored;
        EXPECT_EQ(pr::repair(p), 1u);
        EXPECT_EQ(p, Vars::default_player_record());
    }
    // An empty map is still a record, one with every key missing, so its holdings come back as 0
    // while the other keys take their fresh values.
    Json empty = Json::object();
    EXPECT_GT(pr::repair(empty), 0u);
    EXPECT_EQ(empty, fresh_with([](Json& p) {
                  for (pr::Holding h : pr::kHoldings) p[pr::holding_key(h)] = 0;
              }));
}

// What the accessors read of a record, for the keys whose reads the repair must not change.
struct Reading {
    std::string name;
    int band, diff, live_index, custom_index;
    std::vector<long long> holdings, scores;
    std::vector<bool> marks;
    long long points;
    std::vector<bool> tutorials;
    bool chapter;
    std::vector<pr::BandCards> bands;  // only when the record holds a list of bands
    // The default comparison covers every field, so one added to the struct is compared without
    // further code, provided read_all fills it.
    bool operator==(const Reading&) const = default;
};

Reading read_all(const Json& p, bool with_bands)
{
    // Filled by position in the order of the struct's fields. The empty braces are the lists that
    // the loops below fill, so a field added or moved in the struct must be added or moved here
    // too.
    Reading r{pr::player_name(p),
              pr::selected_band(p),
              pr::selected_diff(p),
              pr::list_index(p, "live"),
              pr::list_index(p, "custom_songs"),
              {},
              {},
              {},
              pr::event_points(p),
              {},
              pr::chapter_read(p, "1_1"),
              {}};
    for (pr::Holding h : pr::kHoldings) r.holdings.push_back(pr::holding(p, h));
    // A song without a progress record shows no score and no mark, as a fresh record would.
    const Json none = Json::object();
    for (const char* setlist : {"live", "custom_songs"})
        for (const char* id : {"example_song000", "starting_line", "0cc175b9c0f1b6a831c399e269772661"}) {
            const Json* progress = pr::song_progress(p, setlist, id);
            // Goes one step past each end of the difficulties, so that reads out of range are
            // compared as well.
            for (int d = -1; d <= pr::kDifficulties; ++d) {
                r.scores.push_back(pr::best_score(progress ? *progress : none, d));
                r.marks.push_back(pr::full_combo(progress ? *progress : none, d));
            }
        }
    for (const char* flag : {"howplay", "beforeselectsong", "selectsong"})
        r.tutorials.push_back(pr::tutorial_seen(p, flag));
    if (with_bands)
        for (int b = -1; b <= 12; ++b) r.bands.push_back(pr::band_cards(p, b));
    return r;
}

// A repaired record reads as the stored one did wherever the accessors had something to read, so
// no screen shows a different value after a load; and a second repair finds nothing to do.
TEST(RecordRepair, ReadsAreTheSameBeforeAndAfterAndRepairIsDoneOnce)
{
    // Besides plain wrong kinds, this has numbers too large for their types, a list with one
    // readable text among other values, and a map that is partly right as the tutorials or as a
    // progress record. Those test that the readable part survives.
    const Json kinds[] = {nullptr,
                          false,
                          true,
                          -7,
                          2.9,
                          1e300,
                          18446744073709551615ULL,
                          "1_1",
                          "",
                          Json::array({1, "1_1", nullptr, true, Json::array({"x"})}),
                          Json{{"selectsong", true}, {"score", Json::array({5, 6, 7, 8})}}};
    const Json fresh = lived_in_record();
    // The empty map has none of the keys, so it compares the accessors' own fallbacks with the
    // values the repair fills in, such as 0 for a holding.
    std::vector<Json> records = {Json::object()};
    for (const auto& item : fresh.items())
        for (const Json& kind : kinds) {
            Json p = fresh;
            p[item.key()] = kind;
            records.push_back(std::move(p));
            // One level down: a band, a flag, a progress record, an element of a list.
            if (item.value().is_structured())
                for (const auto& inner : item.value().items()) {
                    // items() gives a list's index as text, so the same pointer form reaches into
                    // lists and maps: "/2" is the third band or a key named 2. A key containing
                    // "/" or "~" would need escaping here.
                    Json q = fresh;
                    q[item.key()][Json::json_pointer("/" + inner.key())] = kind;
                    records.push_back(std::move(q));
                }
        }
    for (const Json& stored : records) {
        SCOPED_TRACE(stored.dump().substr(0, 300));
        Json repaired = stored;
        pr::repair(repaired);
        // Without a stored list there are no bands to read, yet the repair puts in the fresh
        // record's, so the two readings would rightly differ. Bands are compared just where a list
        // was stored.
        const bool bands_listed = stored.contains("bands") && stored["bands"].is_array();
        EXPECT_EQ(read_all(repaired, bands_listed), read_all(stored, bands_listed));
        EXPECT_EQ(record_shape_fault(repaired), std::nullopt);
        // A second repair must count nothing and change nothing, or a record would be altered
        // again on each later load.
        Json again = repaired;
        EXPECT_EQ(pr::repair(again), 0u);
        EXPECT_EQ(again, repaired);
    }
}

}  // namespace
