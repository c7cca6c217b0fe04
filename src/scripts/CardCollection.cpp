/*
 * Answers which cards a player owns or lacks and changes the album and the bands in the player's
 * JSON record. Stars and member names come from the catalogue, ownership from the record's
 * album_card list, and the card id joins the two. The changes are made only in the JSON passed in;
 * saving it is left to the caller.
 */
#include "scripts/CardCollection.hpp"

#include "scripts/Cards.hpp"

#include <algorithm>

namespace card_collection {
namespace {

// Null for an id the catalogue does not hold, which stars_of() turns into 0 and member_of() into
// an empty string.
const OrderedJson* catalogue_card(std::string_view id)
{
    const OrderedJson& cards = Cards::cards();
    auto it = cards.find(std::string(id));
    return it == cards.end() ? nullptr : &*it;
}

// The catalogue's cards that the album lacks, in catalogue order; `stars` 0 takes every rarity.
std::vector<std::string> missing_cards(const Json& player, int stars)
{
    std::vector<std::string> out;
    for (const auto& [id, card] : Cards::cards().items()) {
        // A card without a stars field counts as 0 and so shows up only in the unfiltered list.
        // This test goes before owns(), which rebuilds the album list on each call.
        if (stars != 0 && card.value("stars", 0) != stars) continue;
        if (!owns(player, id)) out.push_back(id);
    }
    return out;
}

}  // namespace

bool is_card(std::string_view id) { return catalogue_card(id) != nullptr; }

int stars_of(std::string_view id)
{
    const OrderedJson* card = catalogue_card(id);
    return card ? card->value("stars", 0) : 0;
}

std::string member_of(std::string_view id)
{
    const OrderedJson* card = catalogue_card(id);
    return card ? card->value("name", std::string()) : std::string();
}

std::vector<std::string> album(const Json& player)
{
    std::vector<std::string> out;
    if (!player.is_object()) return out;
    auto it = player.find("album_card");
    if (it == player.end() || !it->is_array()) return out;
    // Entries that are not strings are skipped. Repeated ids are kept, as are ids the catalogue
    // does not know, so callers filter with is_card() where that matters.
    for (const Json& id : *it)
        if (id.is_string()) out.push_back(id.get<std::string>());
    return out;
}

bool owns(const Json& player, std::string_view id)
{
    const std::vector<std::string> cards = album(player);
    return std::find(cards.begin(), cards.end(), id) != cards.end();
}

void add_to_album(Json& player, const std::string& id)
{
    // A missing key is created as null by this access and becomes an array on the next line.
    // Duplicates are not checked here; exchange_ticket() asks owns() first.
    Json& list = player["album_card"];
    if (!list.is_array()) list = Json::array();
    list.push_back(id);
}

std::vector<std::string> cards_for_mode(const Json& player, std::string_view mode)
{
    if (mode == kSelectMemberToBand) {
        const player_record::BandCards band = player_record::selected_band_cards(player);
        std::vector<std::string> out;
        // Cards already in the selected band are left out. The id is compared as an optional, so
        // empty slots never match.
        for (const std::string& id : album(player))
            if (is_card(id) && std::find(band.begin(), band.end(), std::optional<std::string>(id)) == band.end())
                out.push_back(id);
        return out;
    }
    if (mode == kViewMyCards) {
        std::vector<std::string> out;
        for (const std::string& id : album(player))
            if (is_card(id)) out.push_back(id);
        return out;
    }
    if (mode == kViewAvailableCards) return missing_cards(player, 0);
    if (mode == kSelect3StarsToGet) return missing_cards(player, 3);
    if (mode == kSelect4StarsToGet) return missing_cards(player, 4);
    // An unknown mode gives an empty list, not an error.
    return {};
}

std::string list_title_key(std::string_view mode)
{
    if (mode == kViewMyCards) return "CARDSALBUM";
    if (mode == kViewAvailableCards) return "AVAILABLECARDS";
    if (mode == kSelect3StarsToGet || mode == kSelect4StarsToGet) return "SELECTMEMBERTOGETWITHTICK";
    return {};
}

bool band_has_member(const Json& player, const std::string& name_member, int idx_band)
{
    for (const auto& slot : player_record::band_cards(player, idx_band))
        if (slot && member_of(*slot) == name_member) return true;
    return false;
}

void set_band_slot(Json& player, int band, int slot, const std::optional<std::string>& id)
{
    // A band or slot out of range is ignored without a report, so a caller that must know has to
    // check beforehand, as place_in_selected_band() does for the slot.
    if (band < 0 || band >= player_record::band_count(player) || slot < 0 || slot >= player_record::kBandSlots) return;
    Json& entry = player["bands"][std::size_t(band)];
    // A malformed band is replaced by an empty one, and a short one is filled with nulls, so that
    // the slot written below exists.
    if (!entry.is_array()) entry = Json::array();
    while (entry.size() < std::size_t(player_record::kBandSlots)) entry.push_back(nullptr);
    entry[std::size_t(slot)] = id ? Json(*id) : Json(nullptr);
}

void empty_band(Json& player, int band)
{
    for (int slot = 0; slot < player_record::kBandSlots; ++slot) set_band_slot(player, band, slot, std::nullopt);
}

Placement place_in_selected_band(Json& player, int slot, const std::string& id)
{
    if (slot < 0 || slot >= player_record::kBandSlots) return Placement::NoSuchSlot;
    const int band = player_record::selected_band(player);
    // Read before the slot is overwritten, because the repeat check needs the card being replaced.
    // With a card of one member in slot 0, another card of that member may go into slot 0, but in
    // slot 1 it gives MemberRepeat.
    const std::optional<std::string> previous = player_record::band_cards(player, band)[std::size_t(slot)];
    const std::string member = member_of(id);
    // The member may stay when the card it replaces is its own.
    if (band_has_member(player, member, band) && !(previous && member_of(*previous) == member))
        return Placement::MemberRepeat;
    set_band_slot(player, band, slot, id);
    return Placement::OK;
}

std::optional<player_record::Holding> ticket_for_stars(int stars)
{
    // Only 3 and 4 stars have a ticket. An id missing from the catalogue has 0 stars, so
    // exchange_ticket() refuses it through this same path.
    if (stars == 3) return player_record::Holding::GachaTicket3;
    if (stars == 4) return player_record::Holding::GachaTicket4;
    return std::nullopt;
}

bool exchange_ticket(Json& player, const std::string& id)
{
    const auto ticket = ticket_for_stars(stars_of(id));
    // Each refusal comes before the first change, so false leaves both tickets and album as they
    // were. An owned card is refused, so no ticket is spent on a duplicate.
    if (!ticket || owns(player, id)) return false;
    const long long held = player_record::holding(player, *ticket);
    if (held < 1) return false;
    // One ticket pays for one card: with 2 held, 1 is left and the id is appended to the album.
    player_record::set_holding(player, *ticket, held - 1);
    add_to_album(player, id);
    return true;
}

}  // namespace card_collection
