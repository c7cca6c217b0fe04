/*
 * Reads, writes and mends player records held as JSON, and reads the results of a live the same
 * way. Reads go through `member` and `whole_number`, so a missing key or a value of the wrong kind
 * yields a default rather than an exception. Setters write straight into the record the caller
 * passes and do no range checks. `repair` rewrites a whole record in place, using the records
 * built by `Vars` as templates, and fixes each container's kind before touching what is inside it.
 * No state is kept between calls beyond those constant templates.
 */
#include "scripts/PlayerRecord.hpp"

#include <algorithm>
#include <climits>
#include <cmath>

namespace {

// The pointer leads into `record` and lasts only as long as that entry. A key that holds null
// still gives a non-null pointer, so callers test the kind of the value as well.
const Json* member(const Json& record, std::string_view key)
{
    if (!record.is_object()) return nullptr;
    auto it = record.find(key);
    return it == record.end() ? nullptr : &*it;
}

// A whole number of the record that fits an int, else the fallback.
int small_number(const Json& record, std::string_view key, int fallback)
{
    const Json* value = member(record, key);
    const auto n = value ? player_record::whole_number(*value) : std::nullopt;
    // The range is tested before the cast, so 3000000000 gives the fallback, not a wrapped int.
    return n && *n >= INT_MIN && *n <= INT_MAX ? int(*n) : fallback;
}

std::string index_key(std::string_view setlist) { return std::string(setlist) + "_index_selected"; }

}  // namespace

namespace player_record {

// Strings, booleans and null are not counts and give nullopt. Reals lose their fraction: 2.9 gives
// 2 and -2.9 gives -2.
std::optional<long long> whole_number(const Json& value)
{
    if (value.is_number_integer()) {
        // Unsigned values also pass `is_number_integer`, and one above LLONG_MAX would come out of
        // the signed read as a different number.
        if (value.is_number_unsigned() && value.get<unsigned long long>() > static_cast<unsigned long long>(LLONG_MAX))
            return std::nullopt;
        return value.get<long long>();
    }
    if (value.is_number_float()) {
        // `double(LLONG_MAX)` rounds up to 2^63, which a long long cannot hold, so the upper test
        // must be >= for the cast to stay defined.
        const double d = value.get<double>();
        // Cut toward zero, as a count read from a real always was; reals past the range are no count.
        if (!std::isfinite(d) || d <= double(LLONG_MIN) || d >= double(LLONG_MAX)) return std::nullopt;
        return static_cast<long long>(d);
    }
    return std::nullopt;
}

std::optional<long long> whole_number_at(const Json& list, std::size_t index)
{
    if (!list.is_array() || index >= list.size()) return std::nullopt;
    return whole_number(list[index]);
}

int selected_band(const Json& player) { return small_number(player, "selected_band", 0); }
// Like the other setters, this adds the key when absent. A null `player` turns into an object, but
// an array or a plain value makes `operator[]` throw.
void set_selected_band(Json& player, int band) { player["selected_band"] = band; }

int band_count(const Json& player)
{
    const Json* bands = member(player, "bands");
    return bands && bands->is_array() ? int(bands->size()) : 0;
}

// Positions are kept: ["a", null, "b"] fills slots 0 and 2 and leaves slot 1 without a value. An
// empty string also reads as an empty slot, and entries past kBandSlots are ignored.
BandCards band_slots(const Json& band)
{
    BandCards cards;
    if (!band.is_array()) return cards;
    const std::size_t n = std::min<std::size_t>(band.size(), kBandSlots);
    for (std::size_t i = 0; i < n; ++i)
        if (band[i].is_string() && !band[i].get_ref<const std::string&>().empty())
            cards[i] = band[i].get<std::string>();
    return cards;
}

BandCards band_cards(const Json& player, int band)
{
    const Json* bands = member(player, "bands");
    // A negative band must be turned away before the cast, which would make it a huge index. A
    // band that does not exist reads as one with every slot empty.
    if (!bands || !bands->is_array() || band < 0 || std::size_t(band) >= bands->size()) return {};
    return band_slots((*bands)[std::size_t(band)]);
}

BandCards selected_band_cards(const Json& player) { return band_cards(player, selected_band(player)); }

std::vector<std::string> selected_band_members(const Json& player)
{
    std::vector<std::string> out;
    // The loop walks a returned copy, so moving the strings out leaves the record intact. Empty
    // slots are skipped, so an index in the result is not a slot number.
    for (auto& card : selected_band_cards(player))
        if (card) out.push_back(std::move(*card));
    return out;
}

// A missing or malformed band comes back with empty slots and so counts as incomplete.
bool band_complete(const Json& player, int band)
{
    const BandCards cards = band_cards(player, band);
    return std::all_of(cards.begin(), cards.end(), [](const auto& c) { return c.has_value(); });
}

std::string list_sort(const Json& player, std::string_view setlist)
{
    const Json* value = member(player, std::string(setlist) + "_sort");
    return value && value->is_string() ? value->get<std::string>() : "listing";
}
void set_list_sort(Json& player, std::string_view setlist, std::string_view sort)
{
    player[std::string(setlist) + "_sort"] = std::string(sort);
}

// The setter stores any int, so the clamp happens on reading: -3 reads as 0, and a missing value
// reads as 2.
int selected_diff(const Json& player)
{
    return std::clamp(small_number(player, "selected_diff", 2), 0, kDifficulties - 1);
}
void set_selected_diff(Json& player, int diff) { player["selected_diff"] = diff; }

int list_index(const Json& player, std::string_view setlist) { return small_number(player, index_key(setlist), 0); }
void set_list_index(Json& player, std::string_view setlist, int index) { player[index_key(setlist)] = index; }

std::string player_name(const Json& player)
{
    const Json* name = member(player, "name");
    return name && name->is_string() ? name->get<std::string>() : std::string("Player");
}

const char* holding_key(Holding what)
{
    // With no default label, a compiler can warn when a new Holding has no case here.
    switch (what) {
    case Holding::StarCoins: return "star_coins";
    case Holding::GachaStickers: return "gacha_stickers";
    case Holding::GachaTicket4: return "gacha_ticket_4";
    case Holding::GachaTicket3: return "gacha_ticket_3";
    case Holding::EnergyDrinks: return "energy_drink";
    case Holding::LivePasses: return "live_pass";
    }
    return "";
}

long long holding(const Json& player, Holding what)
{
    const Json* count = member(player, holding_key(what));
    return count ? whole_number(*count).value_or(0) : 0;
}

void set_holding(Json& player, Holding what, long long count) { player[holding_key(what)] = count; }

// The record holds [event, points], so [12, 3400] gives 3400. The event number is not looked at; a
// caller that cares which event it was must check that itself.
long long event_points(const Json& player)
{
    const Json* pair = member(player, "event_points");
    return pair ? whole_number_at(*pair, 1).value_or(0) : 0;
}

void set_event_points(Json& player, int event, long long points)
{
    player["event_points"] = Json::array({event, points});
}

// Only a real true counts; 1 or "true" reads as not seen.
bool tutorial_seen(const Json& player, const std::string& flag)
{
    const Json* tutos = member(player, "tutos");
    const Json* seen = tutos ? member(*tutos, flag) : nullptr;
    return seen && seen->is_boolean() && seen->get<bool>();
}

void set_tutorial_seen(Json& player, const std::string& flag)
{
    Json& tutos = player["tutos"];
    // An absent key has just been created as null, so this covers both a missing table and one of
    // the wrong kind, whose content is discarded.
    if (!tutos.is_object()) tutos = Json::object();
    tutos[flag] = true;
}

bool chapter_read(const Json& player, std::string_view chapter)
{
    const Json* read = member(player, "story_chapters_readed");
    if (!read || !read->is_array()) return false;
    return std::any_of(read->begin(), read->end(),
                       [&](const Json& c) { return c.is_string() && c.get_ref<const std::string&>() == chapter; });
}

std::string progress_table_key(std::string_view setlist) { return std::string(setlist) + "_db"; }

// Looks up without creating anything: null means the table or the song has no entry.
const Json* song_progress(const Json& player, std::string_view setlist, const std::string& id)
{
    const Json* table = member(player, progress_table_key(setlist));
    return table ? member(*table, id) : nullptr;
}

// Unlike `song_progress`, this creates the table and the song's record when they are missing or
// null. It returns null if the player or an existing table is not an object, and leaves that value
// as it was. An existing record is handed back unchecked.
Json* song_progress_for_update(Json& player, std::string_view setlist, const std::string& id)
{
    if (!player.is_object()) return nullptr;
    Json& table = player[progress_table_key(setlist)];
    if (table.is_null()) table = Json::object();
    if (!table.is_object()) return nullptr;
    Json& progress = table[id];
    if (progress.is_null()) progress = Vars::new_progress_record();
    return &progress;
}

long long best_score(const Json& progress, int diff)
{
    const Json* scores = member(progress, "score");
    return scores && diff >= 0 ? whole_number_at(*scores, std::size_t(diff)).value_or(0) : 0;
}

bool full_combo(const Json& progress, int diff)
{
    const Json* marks = member(progress, "full_combo");
    if (!marks || !marks->is_array() || diff < 0 || std::size_t(diff) >= marks->size()) return false;
    const Json& mark = (*marks)[std::size_t(diff)];
    return mark.is_boolean() && mark.get<bool>();
}

namespace {

using Count = std::size_t;

// `with` is taken by value, so a shared template passed as fallback is copied and stays intact.
void put(Json& value, Json with, Count& replaced)
{
    value = std::move(with);
    ++replaced;
}

// A whole number in [lo, hi], stored as an integer; anything else becomes `fallback`.
void repair_whole(Json& value, long long lo, long long hi, long long fallback, Count& replaced)
{
    // A real in range keeps its whole part but is rewritten as an integer, so 2.0 becomes 2 and
    // counts as a replacement.
    const auto n = whole_number(value);
    if (!n || *n < lo || *n > hi) put(value, fallback, replaced);
    else if (!value.is_number_integer()) put(value, *n, replaced);
}

// Compares the exact stored kind. Signed and unsigned integers are different kinds, so numbers go
// through `repair_whole` instead.
void repair_kind(Json& value, Json::value_t kind, const Json& fallback, Count& replaced)
{
    if (value.type() != kind) put(value, fallback, replaced);
}

// Pads a list with `filler` up to `size` elements.
void pad(Json& list, std::size_t size, const Json& filler, Count& replaced)
{
    // Only grows the list; extra elements stay. The list must already be an array, which callers
    // ensure with `repair_kind`.
    while (list.size() < size) {
        list.push_back(filler);
        ++replaced;
    }
}

template <class Drop>
void drop_if(Json& list, Drop drop, Count& replaced)
{
    // `get_ref` throws unless the list is an array, so its kind must be mended first. Later
    // elements move down to close the gaps.
    auto& items = list.get_ref<Json::array_t&>();
    const std::size_t before = items.size();
    std::erase_if(items, drop);
    replaced += before - items.size();
}

// A list of whole numbers, at least `size` long; other elements become 0.
void repair_counts(Json& list, std::size_t size, Count& replaced)
{
    pad(list, size, 0, replaced);
    for (Json& count : list) repair_whole(count, LLONG_MIN, LLONG_MAX, 0, replaced);
}

// Each list is mended in the same order, kind, then length, then elements, because each step
// relies on the one before.
void repair_progress(Json& progress, Count& replaced)
{
    static const Json fresh = Vars::new_progress_record();
    repair_kind(progress, Json::value_t::object, fresh, replaced);

    Json& scores = progress["score"];
    repair_kind(scores, Json::value_t::array, fresh["score"], replaced);
    repair_counts(scores, kDifficulties, replaced);

    // The first row of a new record is the template for missing or malformed rows, and its length
    // is the minimum for every row.
    const Json& five = fresh["notes_played"][0];
    Json& notes = progress["notes_played"];
    repair_kind(notes, Json::value_t::array, fresh["notes_played"], replaced);
    pad(notes, kDifficulties, five, replaced);
    for (Json& row : notes) {
        repair_kind(row, Json::value_t::array, five, replaced);
        repair_counts(row, five.size(), replaced);
    }

    Json& marks = progress["full_combo"];
    repair_kind(marks, Json::value_t::array, fresh["full_combo"], replaced);
    pad(marks, fresh["full_combo"].size(), false, replaced);
    for (Json& mark : marks) repair_kind(mark, Json::value_t::boolean, false, replaced);
}

// The fallback replaces only a table that is not an object. Otherwise every song keeps its entry
// and is mended on its own.
void repair_progress_table(Json& table, const Json& fallback, Count& replaced)
{
    repair_kind(table, Json::value_t::object, fallback, replaced);
    for (Json& progress : table) repair_progress(progress, replaced);
}

void repair_bands(Json& bands, const Json& fallback, Count& replaced)
{
    const Json empty_band = Json::array({nullptr, nullptr, nullptr, nullptr, nullptr, nullptr});
    repair_kind(bands, Json::value_t::array, fallback, replaced);
    // The default record sets the minimum number of bands; further bands are kept and mended too.
    // A null slot is valid and means empty.
    pad(bands, fallback.size(), empty_band, replaced);
    for (Json& band : bands) {
        repair_kind(band, Json::value_t::array, empty_band, replaced);
        pad(band, kBandSlots, nullptr, replaced);
        for (Json& slot : band)
            if (!slot.is_string() && !slot.is_null()) put(slot, nullptr, replaced);
    }
}

}  // namespace

// Mends the record in place and returns how many values were replaced, added or dropped. Keys it
// does not know are left alone, unless the record is not an object and is replaced whole.
std::size_t repair(Json& player)
{
    using Kind = Json::value_t;
    static const Json fresh = Vars::default_player_record();
    Count replaced = 0;
    repair_kind(player, Kind::object, fresh, replaced);

    // A missing key is first read as null, which no known key may hold, so it is replaced below.
    for (const char* key : {"name", "email"}) repair_kind(player[key], Kind::string, fresh[key], replaced);

    Json& tutos = player["tutos"];
    repair_kind(tutos, Kind::object, fresh["tutos"], replaced);
    // Only flags in the default record are checked; other flags stay as they are.
    for (const auto& flag : fresh["tutos"].items()) repair_kind(tutos[flag.key()], Kind::boolean, false, replaced);

    repair_bands(player["bands"], fresh["bands"], replaced);
    for (const char* key : {"selected_band", "live_index_selected", "custom_songs_index_selected"})
        repair_whole(player[key], INT_MIN, INT_MAX, fresh[key].get<long long>(), replaced);
    // Read as the nearest difficulty, so stored as it.
    Json& diff = player["selected_diff"];
    // This must come first, so that the reads on the next line find a whole number. One value can
    // count twice: -1.5 is cut to -1 here, then raised to 0.
    repair_whole(diff, INT_MIN, INT_MAX, fresh["selected_diff"].get<long long>(), replaced);
    if (diff.get<long long>() != selected_diff(player)) put(diff, selected_diff(player), replaced);

    for (const char* key : {"album_card", "story_chapters_readed"}) {
        Json& names = player[key];
        repair_kind(names, Kind::array, fresh[key], replaced);
        drop_if(
            names, [](const Json& name) { return !name.is_string(); }, replaced);
    }
    Json& gifts = player["event_gifts"];
    repair_kind(gifts, Kind::array, fresh["event_gifts"], replaced);
    // Entries that are not numbers are removed first; otherwise the next loop would turn them into
    // gift 0. That loop then only has reals left to rewrite as integers.
    drop_if(
        gifts, [](const Json& gift) { return !whole_number(gift); }, replaced);
    for (Json& gift : gifts) repair_whole(gift, LLONG_MIN, LLONG_MAX, 0, replaced);

    Json& pair = player["event_points"];
    const Json& fresh_pair = fresh["event_points"];
    repair_kind(pair, Kind::array, fresh_pair, replaced);
    // An empty pair is replaced whole, because `pad` would put the default points in the event's
    // place. A lone [12] keeps its event and gains the default points.
    if (pair.empty()) put(pair, fresh_pair, replaced);
    pad(pair, 2, fresh_pair[1], replaced);
    repair_whole(pair[0], INT_MIN, INT_MAX, fresh_pair[0].get<long long>(), replaced);
    repair_whole(pair[1], LLONG_MIN, LLONG_MAX, fresh_pair[1].get<long long>(), replaced);

    for (const char* setlist : {"live", "custom_songs"}) {
        const std::string key = progress_table_key(setlist);
        repair_progress_table(player[key], fresh[key], replaced);
    }
    // The full range is allowed, so a negative holding survives; only values that are not whole
    // numbers become 0.
    for (Holding what : kHoldings) repair_whole(player[holding_key(what)], LLONG_MIN, LLONG_MAX, 0, replaced);
    return replaced;
}

}  // namespace player_record

namespace live_record {

// A fresh live's stamina bar (Vars::reset_live_vars).
constexpr int kFreshStamina = 1000;

long long score(const Json& live)
{
    const Json* value = member(live, "score");
    return value ? player_record::whole_number(*value).value_or(0) : 0;
}

// `judgement` is an index into the live's "notes" list; a negative or too large one gives 0.
long long judgement_count(const Json& live, int judgement)
{
    const Json* counts = member(live, "notes");
    return counts && judgement >= 0 ? player_record::whole_number_at(*counts, std::size_t(judgement)).value_or(0) : 0;
}

// The fallback applies only when the value is missing or unusable: a stored 0 reads as 0, not as a
// full bar.
int stamina_now(const Json& live) { return small_number(live, "stamina_now", kFreshStamina); }
int stamina_max(const Json& live) { return small_number(live, "stamina_max", kFreshStamina); }

}  // namespace live_record
