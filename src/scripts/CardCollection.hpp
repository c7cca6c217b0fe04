// The cards the player owns and the bands made of them: the album, the lists the card viewer
// offers in each of its modes, the one-member-once rule of a band and the ticket exchange. Reads
// and writes only the player record, through checks that a hand-edited save cannot break.
#pragma once

#include "scripts/PlayerRecord.hpp"
#include "scripts/Vars.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace card_collection {

// The card viewer's modes.
inline constexpr const char* kSelectMemberToBand = "select_member_to_band";
inline constexpr const char* kViewMyCards = "view_my_cards";
inline constexpr const char* kViewAvailableCards = "view_available_cards";
inline constexpr const char* kSelect3StarsToGet = "select_3_stars_member_to_get";
inline constexpr const char* kSelect4StarsToGet = "select_4_stars_member_to_get";

// Whether the id is a card of the catalogue.
bool is_card(std::string_view id);
// The card's rarity from the catalogue; 0 for an id it lacks.
int stars_of(std::string_view id);
// The card's member (its `name`); empty for an id the catalogue lacks.
std::string member_of(std::string_view id);

// "album_card": the card ids in the order obtained (entries that are no text left out).
std::vector<std::string> album(const Json& player);
bool owns(const Json& player, std::string_view id);
// Puts the id at the end of the album.
void add_to_album(Json& player, const std::string& id);

// The cards the viewer lists in a mode, in the order it shows them. Ticket modes list the
// missing cards of their rarity; an unknown mode lists nothing, and an album entry that is no
// card of the catalogue is never listed.
std::vector<std::string> cards_for_mode(const Json& player, std::string_view mode);
// The message key of the list's title in a mode; empty where the layout's own title stays.
std::string list_title_key(std::string_view mode);

// Whether a filled slot of band `idx_band` holds a card of that member.
bool band_has_member(const Json& player, const std::string& name_member, int idx_band);
// Writes one slot of a band of the record (none empties it), mending a short or broken slot
// list first; a band the record does not hold is left alone.
void set_band_slot(Json& player, int band, int slot, const std::optional<std::string>& id);
void empty_band(Json& player, int band);

enum class Placement { OK, MemberRepeat, NoSuchSlot };
// Puts a card into slot 0 to 5 of the selected band, unless another slot already holds its member.
Placement place_in_selected_band(Json& player, int slot, const std::string& id);

// The ticket spent for a card of that rarity: three or four stars; none for the others.
std::optional<player_record::Holding> ticket_for_stars(int stars);
// Spends one ticket of the card's rarity and adds the card to the album. Refused (nothing
// changes) for a card already owned, a rarity without tickets, or no ticket left.
bool exchange_ticket(Json& player, const std::string& id);

}  // namespace card_collection
