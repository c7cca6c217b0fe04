// Typed reads and writes of the registry's records. The player record and the live record stay the
// JSON that the save file and `print player` hold; these accessors only look into it. Every read is
// bounds-checked and gives the fresh record's value where a key is missing or holds another kind of
// value, so an old or hand-edited save can neither crash a screen nor read past the end of a list.
// A record read from the save is also mended once (`repair`), so code that walks it sees its shape.
#pragma once

#include "scripts/Vars.hpp"

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace player_record {

inline constexpr int kBandSlots = 6;
inline constexpr int kDifficulties = 4;

// The card id in each slot of a band; none where the slot is empty.
using BandCards = std::array<std::optional<std::string>, kBandSlots>;

// A count as the record stores it: an integer, or a real cut to one; none for anything else
// (texts, booleans, null, and reals out of range).
std::optional<long long> whole_number(const Json& value);
// The whole number at `index` of a list; none past its end or when `list` is no list.
std::optional<long long> whole_number_at(const Json& list, std::size_t index);

// "selected_band": the band that plays; 0 when missing.
int selected_band(const Json& player);
void set_selected_band(Json& player, int band);
// Entries in "bands"; 0 when it is no list.
int band_count(const Json& player);
// One entry of "bands" read as six slots: a slot holds a card when it is a non-empty text. Slots
// past the end of a short entry are empty, those past the sixth are not part of the band.
BandCards band_slots(const Json& band);
// The slots of band number `band` of the player; all empty for a band that is not there.
BandCards band_cards(const Json& player, int band);
BandCards selected_band_cards(const Json& player);
// The cards of the selected band in slot order, empty slots left out.
std::vector<std::string> selected_band_members(const Json& player);
// A band may play when each of its six slots holds a card.
bool band_complete(const Json& player, int band);

// "selected_diff", 0 (Easy) to 3 (Pro); 2 (Hard) when missing, the nearest one when out of range.
int selected_diff(const Json& player);
void set_selected_diff(Json& player, int diff);

// "<setlist>_index_selected": where the song list of a set was left; 0 when missing.
int list_index(const Json& player, std::string_view setlist);
void set_list_index(Json& player, std::string_view setlist, int index);
// "<setlist>_sort": the order the song list of a set is shown in ("listing", "name", "artist",
// "album" or "level"); "listing" when missing or not a text.
std::string list_sort(const Json& player, std::string_view setlist);
void set_list_sort(Json& player, std::string_view setlist, std::string_view sort);

// "name"; "Player" when missing.
std::string player_name(const Json& player);

// What the player holds and spends. A count missing from the record is none held: the gifts of a
// fresh record are not handed out again to a save that lacks them.
enum class Holding { StarCoins, GachaStickers, GachaTicket4, GachaTicket3, EnergyDrinks, LivePasses };
inline constexpr std::array<Holding, 6> kHoldings{Holding::StarCoins,    Holding::GachaStickers, Holding::GachaTicket4,
                                                  Holding::GachaTicket3, Holding::EnergyDrinks,  Holding::LivePasses};
const char* holding_key(Holding what);
long long holding(const Json& player, Holding what);
void set_holding(Json& player, Holding what, long long count);

// "event_points" is the pair [event, points]: the points, 0 when the pair is missing or malformed.
long long event_points(const Json& player);
void set_event_points(Json& player, int event, long long points);

// "tutos": whether a tutorial ("howplay", "beforeselectsong", "selectsong") has been shown.
bool tutorial_seen(const Json& player, const std::string& flag);
void set_tutorial_seen(Json& player, const std::string& flag);

// "story_chapters_readed" names the chapters read, as "<story>_<chapter>".
bool chapter_read(const Json& player, std::string_view chapter);

// The progress table of a song set ("live" or "custom_songs"): "<setlist>_db".
std::string progress_table_key(std::string_view setlist);
// The progress record of a song; none when the table or the song is not there.
const Json* song_progress(const Json& player, std::string_view setlist, const std::string& id);
// The progress record of a song, to be updated: made (as a fresh one) when the song has none and
// the table is missing. None when the table is there but holds something other than records.
Json* song_progress_for_update(Json& player, std::string_view setlist, const std::string& id);
// A progress record's best score and full-combo mark on one difficulty; 0 and false when missing.
long long best_score(const Json& progress, int diff);
bool full_combo(const Json& progress, int diff);

// Brings a loaded player record to the shape the game writes, so every screen reads a well-shaped
// record whatever version or hand wrote the save. A known key that is missing or holds a value of
// another kind gets the fresh record's value, except the holdings, which become 0 (none held, as
// `holding` reads them). Nested structures (tutorial flags, bands and their slots, progress tables
// and their records, the event pair, the lists of chapters, gifts and cards) are repaired element
// by element; counts stored as reals become the whole number they read as, and a stored value is
// changed only where a read of it would not give it back. Unknown keys are kept as they are, at
// the top and inside nested records. A record that is no map at all becomes the fresh record.
// Returns how many values were replaced.
std::size_t repair(Json& player);

}  // namespace player_record

namespace live_record {

inline constexpr int kJudgements = 5;  // PERFECT, GREAT, GOOD, BAD, MISS

long long score(const Json& live);
// "notes": how many notes got each judgement; 0 when missing.
long long judgement_count(const Json& live, int judgement);
// The stamina bar; a fresh live's 1000 when missing.
int stamina_now(const Json& live);
int stamina_max(const Json& live);

}  // namespace live_record
