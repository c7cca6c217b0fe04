// Any JSON as a loaded player record: the bytes are a stored record ({"player": ...}) or, failing
// that, the player record alone, of any kind. Once repaired, the record must have the game's shape,
// read as the stored one did, keep its unknown keys, need no second repair, take the writes of
// the screens around a live and still have its shape, and write and read back equal.
#include "screens/LiveClearedRewards.hpp"
#include "screens/SongResults.hpp"
#include "scripts/PlayerRecord.hpp"
#include "scripts/SaveData.hpp"

#include "../tests/support/RecordShape.hpp"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace pr = player_record;

namespace {

[[noreturn]] void fail(const char* what)
{
    std::fprintf(stderr, "%s\n", what);
    std::abort();
}

// The record the bytes hold, through the save loader's own parser and its nesting guard.
bool player_from(const std::uint8_t* data, std::size_t size, Json& player)
{
    Json record;
    if (SaveData::decode_record({data, data + size}, record)) {
        player = std::move(record["player"]);
        return true;
    }
    std::string text = "{\"player\":{\"v\":";
    text.append(reinterpret_cast<const char*>(data), size);
    text += "}}";
    if (!SaveData::decode_record({text.begin(), text.end()}, record)) return false;
    player = std::move(record["player"]["v"]);
    return true;
}

// Reads of the accessors that a repair must leave as they were.
std::vector<long long> reads(const Json& p, const Json& song_ids)
{
    std::vector<long long> out = {pr::selected_band(p),      pr::selected_diff(p),
                                  pr::list_index(p, "live"), pr::list_index(p, "custom_songs"),
                                  pr::event_points(p),       pr::chapter_read(p, "1_1")};
    for (pr::Holding h : pr::kHoldings) out.push_back(pr::holding(p, h));
    for (const char* flag : {"howplay", "beforeselectsong", "selectsong"}) out.push_back(pr::tutorial_seen(p, flag));
    const Json none = Json::object();
    for (const char* setlist : {"live", "custom_songs"})
        for (const auto& id : song_ids) {
            const Json* progress = pr::song_progress(p, setlist, id.get<std::string>());
            for (int d = 0; d < pr::kDifficulties; ++d) {
                out.push_back(pr::best_score(progress ? *progress : none, d));
                out.push_back(pr::full_combo(progress ? *progress : none, d));
            }
        }
    return out;
}

// A few song ids the stored tables name, and one they may not.
Json song_ids_of(const Json& p)
{
    Json ids = Json::array({"example_song000"});
    for (const char* table : {"live_db", "custom_songs_db"}) {
        if (!p.is_object() || !p.contains(table) || !p[table].is_object()) continue;
        int n = 0;
        for (const auto& entry : p[table].items())
            if (n++ < 4) ids.push_back(entry.key());
    }
    return ids;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Json stored;
    if (!player_from(data, size, stored)) return 0;

    Json p = stored;
    const std::size_t replaced = pr::repair(p);
    if (auto fault = test_support::record_shape_fault(p)) {
        std::fprintf(stderr, "out of shape at %s\n", fault->c_str());
        fail("a repaired record is out of shape");
    }
    if (replaced == 0 && p != stored) fail("a repair that replaced nothing changed the record");
    Json again = p;
    if (pr::repair(again) != 0 || again != p) fail("a second repair found something to do");

    if (stored.is_object()) {
        const Json ids = song_ids_of(stored);
        if (reads(p, ids) != reads(stored, ids)) fail("a repair changed what the record reads as");
        if (pr::player_name(p) != pr::player_name(stored)) fail("a repair changed the name");
        if (stored.contains("bands") && stored["bands"].is_array())
            for (int b = -1; b <= 11; ++b)
                if (pr::band_cards(p, b) != pr::band_cards(stored, b)) fail("a repair changed a band");
        const Json fresh = Vars::default_player_record();
        for (const auto& entry : stored.items())
            if (!fresh.contains(entry.key()) && p[entry.key()] != entry.value()) fail("an unknown key was changed");
    }

    // What the band choice, the results and the rewards screens write after a live.
    const int diff = pr::selected_diff(p);
    Json* progress = pr::song_progress_for_update(p, "live", "example_song000");
    if (!progress) fail("a repaired record has no progress table to update");
    const Json counts = Json::array({40, 2, 1, 0, 3});
    SongResults::record_result(*progress, diff, std::min(pr::best_score(*progress, diff), LLONG_MAX - 1) + 1, counts);
    Vars vars;
    const LiveReward reward =
        LiveClearedRewards::compute(pr::selected_band_cards(p), 40, 5000, diff, 0.9, 1, vars.story_events["1"]);
    pr::set_holding(p, pr::Holding::StarCoins,
                    pr::holding(p, pr::Holding::StarCoins) / 2 + reward.base_coins + reward.bonus_coins);
    pr::set_holding(p, pr::Holding::LivePasses, pr::holding(p, pr::Holding::LivePasses) / 2 - 1);
    pr::set_event_points(p, 1, pr::event_points(p) / 2 + reward.base_points);
    pr::set_tutorial_seen(p, "howplay");
    pr::set_selected_band(p, pr::selected_band(p));
    pr::set_list_index(p, "custom_songs", pr::list_index(p, "custom_songs"));
    if (auto fault = test_support::record_shape_fault(p)) {
        std::fprintf(stderr, "out of shape at %s\n", fault->c_str());
        fail("the writes of a live left the record out of shape");
    }

    const std::string text = SaveData::encode_record(p, vars.version_game);
    Json back;
    if (!SaveData::decode_record({text.begin(), text.end()}, back)) fail("a repaired record did not read back");
    if (back["player"] != p) fail("a repaired record read back changed");
    return 0;
}
