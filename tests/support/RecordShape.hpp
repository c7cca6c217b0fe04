// The shape of a player record as the game writes it, checked key by key, for the tests and the
// fuzz target of the repair of loaded records. Written out on its own from the fresh record's
// layout, not from the repair, so that each can catch the other.
#pragma once

#include <nlohmann/json.hpp>

#include <climits>
#include <optional>
#include <string>

namespace test_support {

namespace record_shape_detail {

using Json = nlohmann::json;

// Checks a JSON player record against a fixed layout and names the first place that departs from
// it. record_shape_fault walks the known keys in order, handing lists to each_of and the entries
// of live_db and custom_songs_db to progress_shape. Each returns an empty optional for a good
// value, so a fault passes straight up. Numbers go through integer_in, which refuses
// floating-point values even when whole. Unknown keys at the top level are ignored.
inline bool integer_in(const Json& v, long long lo, long long hi)
{
    // A value above LLONG_MAX could turn negative if read as long long, so unsigned numbers are
    // compared as unsigned. The cast needs hi to be zero or more, as it is in the calls here.
    if (v.is_number_unsigned()) {
        const unsigned long long u = v.get<unsigned long long>();
        return u <= static_cast<unsigned long long>(hi) && (lo <= 0 || u >= static_cast<unsigned long long>(lo));
    }
    return v.is_number_integer() && v.get<long long>() >= lo && v.get<long long>() <= hi;
}
inline bool integer(const Json& v) { return integer_in(v, LLONG_MIN, LLONG_MAX); }
inline bool small_integer(const Json& v) { return integer_in(v, INT_MIN, INT_MAX); }

template <class Each>
std::optional<std::string> each_of(const Json& list, const std::string& where, std::size_t at_least, Each ok)
{
    if (!list.is_array()) return where + " is no list";
    // The length is a minimum: a longer list passes, but its extra items are still checked.
    if (list.size() < at_least) return where + " is short";
    for (std::size_t i = 0; i < list.size(); ++i)
        if (!ok(list[i])) return where + "[" + std::to_string(i) + "]";
    return std::nullopt;
}

inline std::optional<std::string> progress_shape(const Json& progress, const std::string& where)
{
    if (!progress.is_object()) return where + " is no map";
    // A missing key becomes null here, which each_of reports as no list.
    if (auto bad = each_of(progress.value("score", Json()), where + ".score", 4, integer)) return bad;
    const Json& notes = progress.value("notes_played", Json());
    // A row's own fault text is dropped and only its index kept, so a bad number in the third row
    // of live_db.x gives "live_db.x.notes_played[2]".
    if (auto bad = each_of(notes, where + ".notes_played", 4, [](const Json& row) {
            return row.is_array() && row.size() >= 5 && !each_of(row, "", 0, integer);
        }))
        return bad;
    return each_of(progress.value("full_combo", Json()), where + ".full_combo", 5,
                   [](const Json& mark) { return mark.is_boolean(); });
}

}  // namespace record_shape_detail

// Where a player record is out of the game's shape ("bands[3][1]", "live_db.x.score is short");
// none when every known key holds a value of its kind.
inline std::optional<std::string> record_shape_fault(const nlohmann::json& p)
{
    using namespace record_shape_detail;
    if (!p.is_object()) return std::string("the record is no map");
    // Gives a shared null for a missing key, so absent and wrongly typed keys fail the same test.
    auto at = [&](const char* key) -> const Json& {
        static const Json missing;
        auto it = p.find(key);
        return it == p.end() ? missing : *it;
    };
    for (const char* key : {"name", "email"})
        if (!at(key).is_string()) return std::string(key);
    const Json& tutos = at("tutos");
    if (!tutos.is_object()) return std::string("tutos");
    // contains has to come first, since indexing a const object by a missing key is undefined.
    for (const char* flag : {"howplay", "beforeselectsong", "selectsong"})
        if (!tutos.contains(flag) || !tutos[flag].is_boolean()) return std::string("tutos.") + flag;
    if (auto bad = each_of(at("bands"), "bands", 10, [](const Json& band) {
            return !each_of(band, "", 6, [](const Json& slot) { return slot.is_string() || slot.is_null(); });
        }))
        return bad;
    for (const char* key : {"selected_band", "live_index_selected", "custom_songs_index_selected"})
        if (!small_integer(at(key))) return std::string(key);
    if (!integer_in(at("selected_diff"), 0, 3)) return std::string("selected_diff");
    for (const char* key : {"album_card", "story_chapters_readed"})
        if (auto bad = each_of(at(key), key, 0, [](const Json& name) { return name.is_string(); })) return bad;
    if (auto bad = each_of(at("event_gifts"), "event_gifts", 0, integer)) return bad;
    const Json& pair = at("event_points");
    // The size test guards the index reads after it. The first number must fit an int, the second
    // may use the full long long range.
    if (!pair.is_array() || pair.size() < 2 || !small_integer(pair[0]) || !integer(pair[1]))
        return std::string("event_points");
    for (const char* key : {"live_db", "custom_songs_db"}) {
        const Json& table = at(key);
        if (!table.is_object()) return std::string(key);
        for (const auto& entry : table.items())
            if (auto bad = progress_shape(entry.value(), std::string(key) + "." + entry.key())) return bad;
    }
    for (const char* key :
         {"star_coins", "gacha_stickers", "gacha_ticket_4", "gacha_ticket_3", "energy_drink", "live_pass"})
        if (!integer(at(key))) return std::string(key);
    return std::nullopt;
}

}  // namespace test_support
