// What the store sells: the offers of its two sections, the names and icons of the things
// bought and paid with, and the purchase itself, judged on the balances it would leave.
#pragma once

#include "scripts/Vars.hpp"

#include <string>
#include <string_view>
#include <vector>

namespace store {

struct Offer {
    long long item_val = 0;
    std::string item_type;  // the record field that receives item_val
    long long cost = 0;
    std::string cost_type;  // "star_coins" or "gacha_stickers"
};

// The two sections, by the balance they are paid with.
inline constexpr const char* kStarCoinSection = "star_coins";
inline constexpr const char* kStickerSection = "gacha_stickers";
const std::vector<Offer>& star_coin_offers();
const std::vector<Offer>& sticker_offers();

// The message key of the display name of an item or cost type, and its icon; empty for a type
// the store does not know. Both ticket kinds share one name.
std::string display_name_key(std::string_view type);
std::string icon_path(std::string_view type);

// Takes the cost and adds the amount (both to one field when they name the same one). Refused,
// with nothing changed, when a balance would fall below 0, a type is unknown or a sum overflows.
bool buy(Json& player, const Offer& offer);

}  // namespace store
