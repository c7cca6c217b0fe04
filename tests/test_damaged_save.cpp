// Saves whose player record lacks a key or holds a value of another kind, loaded through the save
// file and then read by the screens that open first: none of them may stop the game.
#include "engine/Error.hpp"
#include "engine/SecureFile.hpp"
#include "screens/SceneChanger.hpp"
#include "screens/SelectBandToPlay.hpp"
#include "screens/SongResults.hpp"
#include "scripts/PlayerRecord.hpp"
#include "scripts/SaveData.hpp"
#include "support/CaseNames.hpp"
#include "support/GameFixture.hpp"
#include "support/RecordShape.hpp"

#include <string>
#include <vector>

using test_support::GameFixture;

namespace {

// One way a record can be damaged: a key of the fresh record removed, or given another value.
struct Damage {
    std::string what;
    std::function<void(Json&)> apply;
};

// A value of each kind of JSON.
const std::vector<std::pair<std::string, Json>>& other_values()
{
    // Built once and kept, as the returned reference must outlive the call. The list holds mixed
    // kinds, to try code that accepts a list and then reads its elements.
    static const std::vector<std::pair<std::string, Json>> values = {
        {"null", nullptr},
        {"bool", true},
        {"number", 7},
        {"real", 2.5},
        {"text", "text"},
        {"list", Json::array({1, "a", nullptr, Json::array({2})})},
        {"object", Json{{"k", 1}, {"0", Json::array()}}},
    };
    return values;
}

// Whole, unsigned and real numbers have different type() values, so numbers are compared as one
// group: 2.5 in place of a fresh 7 is no change of kind.
bool same_kind(const Json& a, const Json& b) { return a.is_number() ? b.is_number() : a.type() == b.type(); }

// Every key of the fresh record removed, then set to each value of another kind.
std::vector<Damage> single_key_damages(const std::string& key)
{
    const Json fresh = Vars::default_player_record();
    std::vector<Damage> out;
    // Removal and null are separate damages: here the key is gone, below it stays with a null
    // value.
    out.push_back({key + " removed", [key](Json& p) { p.erase(key); }});
    for (const auto& [kind, value] : other_values()) {
        if (same_kind(fresh.at(key), value)) continue;
        // v = value gives the lambda its own copy, since the damage is applied long after this
        // loop has ended.
        out.push_back({key + " as " + kind, [key, v = value](Json& p) { p[key] = v; }});
    }
    return out;
}

// Damage inside the nested structures: a slot, an entry, a flag, a pair of the wrong shape.
std::vector<Damage> nested_damages()
{
    // Each path names one spot in the record. p[at] also creates a key that an object lacks, so a
    // damage can add an entry as well as change one.
    auto set = [](std::string what, Json::json_pointer at, Json value) {
        return Damage{std::move(what), [at, value](Json& p) { p[at] = value; }};
    };
    using Ptr = Json::json_pointer;
    // Some values have the right kind but lie out of range: 4000000000 exceeds a 32-bit int
    // (2147483647), and 18446744073709551615 is 2^64 - 1, more than a signed 64-bit integer can
    // hold.
    return {
        set("band slot a number", Ptr("/bands/0/2"), 5),
        set("band slot an object", Ptr("/bands/0/0"), Json{{"id", "x"}}),
        set("band a text", Ptr("/bands/0"), "vavoda_schoolday"),
        set("band empty", Ptr("/bands/0"), Json::array()),
        set("bands one short band", Ptr("/bands"), Json::array({Json::array({"reded_schoolday"})})),
        set("bands empty", Ptr("/bands"), Json::array()),
        set("selected band past the list", Ptr("/selected_band"), 40),
        set("selected band negative", Ptr("/selected_band"), -1),
        set("selected band past int", Ptr("/selected_band"), 1e18),
        set("selected diff past the end", Ptr("/selected_diff"), 9),
        set("selected diff negative", Ptr("/selected_diff"), -3),
        set("list index huge", Ptr("/live_index_selected"), 4000000000LL),
        set("list index negative", Ptr("/live_index_selected"), -5),
        set("tutos flag a number", Ptr("/tutos/selectsong"), 1),
        set("tutos flag a text", Ptr("/tutos/howplay"), "yes"),
        set("progress a number", Ptr("/live_db/example_song000"), 5),
        set("progress empty", Ptr("/live_db/example_song000"), Json::object()),
        set("progress score a text", Ptr("/live_db/example_song000/score"), "1000"),
        set("progress score short", Ptr("/live_db/example_song000/score"), Json::array({100})),
        set("progress score element a text", Ptr("/live_db/example_song000/score/2"), "x"),
        set("progress notes a number", Ptr("/live_db/example_song000/notes_played"), 3),
        set("progress notes row a text", Ptr("/live_db/example_song000/notes_played/2"), "row"),
        set("progress combo a bool", Ptr("/live_db/example_song000/full_combo"), true),
        set("progress combo element a number", Ptr("/live_db/example_song000/full_combo/2"), 1),
        set("starting line progress a list", Ptr("/live_db/starting_line"), Json::array({1})),
        set("custom progress a text", Ptr("/custom_songs_db/abc"), "abc"),
        set("event points one element", Ptr("/event_points"), Json::array({1})),
        set("event points texts", Ptr("/event_points"), Json::array({"1", "500"})),
        set("event points past long", Ptr("/event_points/1"), 1e300),
        set("chapters read numbers", Ptr("/story_chapters_readed"), Json::array({1, "1_1", nullptr})),
        set("gifts texts", Ptr("/event_gifts"), Json::array({"1", 2})),
        set("album card numbers", Ptr("/album_card"), Json::array({3, "vavoda_schoolday"})),
        set("coins past long", Ptr("/star_coins"), 18446744073709551615ULL),
        set("drinks negative real", Ptr("/energy_drink"), -2.5),
    };
}

std::vector<std::string> record_keys()
{
    // Read from the default record, so a key added there is tested without a change here.
    const Json fresh = Vars::default_player_record();
    std::vector<std::string> keys;
    for (const auto& item : fresh.items()) keys.push_back(item.key());
    return keys;
}

struct DamageSet {
    std::string name;
    std::vector<Damage> damages;
};
void PrintTo(const DamageSet& set, std::ostream* os) { *os << set.name; }

std::vector<DamageSet> damage_sets()
{
    std::vector<DamageSet> sets;
    // One parameter per key, then one for the nested damages and one for an empty record. A
    // failure thus names the key, and its trace names the damage.
    for (const std::string& key : record_keys()) sets.push_back({key, single_key_damages(key)});
    sets.push_back({"nested", nested_damages()});
    sets.push_back({"empty record", {{"empty record", [](Json& p) { p = Json::object(); }}}});
    return sets;
}

}  // namespace

// Gives a booted game with no save yet. A test builds a record, passes it through store_and_load()
// and then opens screens, so the damage reaches them by way of the sealed file, as it would from a
// real save.
class LoadedSave : public GameFixture {
protected:
    void SetUp() override
    {
        GameFixture::SetUp();
        std::filesystem::create_directories(dir / "Documents");
        boot();
        ASSERT_EQ(SaveData(game->vars, &game->resources).check_data(), engine::ERR_FILE_NOT_FOUND);
    }
    // Seals the record into the save file as the game writes it, then loads it the way start-up does.
    void store_and_load(const Json& player)
    {
        const std::string text = SaveData::encode_record(player, game->vars.version_game);
        ASSERT_EQ(engine::SecureFile::write(game->vars.savedata_path(),
                                            {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()},
                                            game->vars.savedata_key),
                  engine::OK);
        // Emptied first, so that what is found after the load comes from the file and not from an
        // earlier round.
        game->vars.player = Json();
        ASSERT_EQ(SaveData(game->vars, &game->resources).load_savedata(), engine::OK);
    }
    void open(const std::string& name)
    {
        // A failed ASSERT leaves open() only; the caller goes on with its next step.
        ASSERT_EQ(game->replace_screen(name), engine::OK) << name;
        frames(3);
        // Checked after three frames, so a screen that opens and soon changes to another fails
        // too.
        EXPECT_EQ(game->current_screen_name(), name);
    }
    // A live of the first built-in song just ended with this score.
    void live_ended(long long score)
    {
        game->vars.current_mode = "live";
        game->vars.song_to_play_data.id = "example_song000";
        game->vars.song_to_play_data.name = "Starting Line";
        // Comes before the score and notes are set, so that the reset cannot undo them.
        game->vars.reset_live_vars();
        game->vars.live["score"] = score;
        game->vars.live["notes"] = Json::array({40, 2, 0, 0, 0});
    }
};

class DamagedSave : public LoadedSave, public ::testing::WithParamInterface<DamageSet> {
protected:
    // The screens that read the record as they open, in the order of a session.
    void tour()
    {
        open("MainScr");
        for (const char* mode : {"live", "custom_songs"}) {
            // The mode is set before the screen opens, so the song list opens once in each mode.
            // The loop ends on custom_songs, which is why the mode is set back to live after it.
            game->vars.current_mode = mode;
            open("SelectSongScr");
        }
        game->vars.current_mode = "live";
        open("SelectBandToPlay");
        live_ended(5000);
        open("SongResults");
        open("LiveClearedRewards");
    }
};

TEST_P(DamagedSave, LoadsAndEveryFirstScreenOpens)
{
    for (const Damage& damage : GetParam().damages) {
        SCOPED_TRACE(damage.what);
        Json player = Vars::default_player_record();
        // Set before the damage, so that a damage to the name itself is not overwritten.
        player["name"] = "Damaged";
        damage.apply(player);
        store_and_load(player);
        // The record must have its proper shape before a screen opens: the repair is the work of
        // loading, not of the screens.
        EXPECT_EQ(test_support::record_shape_fault(game->vars.player), std::nullopt);
        EXPECT_NO_THROW(tour());
    }
}

// damage_sets() runs when the tests are registered, before any SetUp(), so it can use nothing that
// needs a booted game.
INSTANTIATE_TEST_SUITE_P(Keys, DamagedSave, ::testing::ValuesIn(damage_sets()), test_support::CaseName());

TEST_F(LoadedSave, ASaveWithoutBandsStillStartsALiveWithTheStartingBand)
{
    // The null entry stands for a record without the key at all; the other two keep the key with a
    // value that is not a list.
    for (const Json& bands : {Json(), Json("band"), Json::object()}) {
        SCOPED_TRACE(bands.dump());
        Json player = Vars::default_player_record();
        player["tutos"] = {{"howplay", true}, {"beforeselectsong", true}, {"selectsong", true}};
        if (bands.is_null()) player.erase("bands");
        else player["bands"] = bands;
        store_and_load(player);
        open("SelectBandToPlay");
        auto* s = dynamic_cast<SelectBandToPlay*>(game->current_screen());
        ASSERT_NE(s, nullptr);
        EXPECT_TRUE(s->band_button_enabled(0));
        EXPECT_TRUE(s->start_enabled());
    }
}

TEST_F(LoadedSave, ANewBestIsRecordedWhateverShapeTheStoredProgressHad)
{
    using Ptr = Json::json_pointer;
    // The damage goes deeper down the table: first the whole store, then one song's entry, then
    // single lists inside that entry.
    const std::pair<const char*, Json> shapes[] = {
        {"/live_db", "progress"},
        {"/live_db", Json::array({"kept"})},
        {"/live_db/example_song000", 12},
        {"/live_db/example_song000/score", Json::array({100})},
        {"/live_db/example_song000/notes_played", "none"},
    };
    for (const auto& [at, value] : shapes) {
        SCOPED_TRACE(std::string(at) + " " + value.dump());
        Json player = Vars::default_player_record();
        player[Ptr(at)] = value;
        store_and_load(player);
        live_ended(5000);
        open("SongResults");
        auto* s = dynamic_cast<SongResults*>(game->current_screen());
        ASSERT_NE(s, nullptr);
        EXPECT_TRUE(s->new_best_shown());
        // A second Vars with the same root folder reads the save from disk, which shows that the
        // results screen stored the record and did not only change it in memory.
        Vars stored;
        stored.user_path_root = game->vars.user_path_root;
        ASSERT_EQ(SaveData(stored, &game->resources).load_savedata(), engine::OK);
        const Json* progress = player_record::song_progress(stored.player, "live", "example_song000");
        ASSERT_NE(progress, nullptr);
        // Read at index 2, a place that the one-element score list [100] did not have.
        EXPECT_EQ(player_record::best_score(*progress, 2), 5000);
    }
}
