#include "scripts/StoreOffers.hpp"

#include "scripts/PlayerRecord.hpp"

#include <optional>

namespace store {
namespace {

using player_record::Holding;

struct TypeInfo {
    const char* type;
    Holding holding;
    const char* name_key;
    const char* icon;
};
constexpr TypeInfo kTypes[] = {
    {"star_coins", Holding::StarCoins, "ITEM_STAR_COINS", "assets/star_coin_icon.png"},
    {"gacha_stickers", Holding::GachaStickers, "ITEM_GACHA_STICKERS", "assets/gacha_sticker.png"},
    {"gacha_ticket_3", Holding::GachaTicket3, "ITEM_GACHA_TICKET", "assets/gacha_ticket_3.png"},
    {"gacha_ticket_4", Holding::GachaTicket4, "ITEM_GACHA_TICKET", "assets/gacha_ticket_4.png"},
    {"energy_drink", Holding::EnergyDrinks, "ITEM_ENERGY_DRINK", "assets/energy_drink.png"},
    {"live_pass", Holding::LivePasses, "ITEM_LIVE_PASS", "assets/live_pass.png"},
};

const TypeInfo* info(std::string_view type)
{
    for (const TypeInfo& t : kTypes)
        if (type == t.type) return &t;
    return nullptr;
}

}  // namespace

// A cleared live pays about 60 to 120 star coins, so an evening of lives buys a normal draw or
// two, or some drinks and passes; tickets are the long saving. Stickers come from repeated cards
// (1 to 20 each) and buy back what a player runs short of.
const std::vector<Offer>& star_coin_offers()
{
    static const std::vector<Offer> offers = {
        {5, "energy_drink", 150, "star_coins"},    {5, "live_pass", 100, "star_coins"},
        {20, "live_pass", 350, "star_coins"},      {1, "gacha_ticket_3", 2500, "star_coins"},
        {1, "gacha_ticket_4", 6000, "star_coins"},
    };
    return offers;
}

const std::vector<Offer>& sticker_offers()
{
    static const std::vector<Offer> offers = {
        {100, "star_coins", 4, "gacha_stickers"},     {3, "energy_drink", 2, "gacha_stickers"},
        {3, "live_pass", 2, "gacha_stickers"},        {1, "gacha_ticket_3", 40, "gacha_stickers"},
        {1, "gacha_ticket_4", 100, "gacha_stickers"},
    };
    return offers;
}

std::string display_name_key(std::string_view type)
{
    const TypeInfo* t = info(type);
    return t ? t->name_key : "";
}

std::string icon_path(std::string_view type)
{
    const TypeInfo* t = info(type);
    return t ? t->icon : "";
}

bool buy(Json& player, const Offer& offer)
{
    const TypeInfo* item = info(offer.item_type);
    const TypeInfo* cost = info(offer.cost_type);
    if (!item || !cost) return false;
    long long cost_after = 0;
    if (__builtin_sub_overflow(player_record::holding(player, cost->holding), offer.cost, &cost_after)) return false;
    // When both name one field, the amount is added to what the cost leaves.
    const long long item_before =
        item->holding == cost->holding ? cost_after : player_record::holding(player, item->holding);
    long long item_after = 0;
    if (__builtin_add_overflow(item_before, offer.item_val, &item_after)) return false;
    if (cost_after < 0 || item_after < 0) return false;
    player_record::set_holding(player, cost->holding, cost_after);
    player_record::set_holding(player, item->holding, item_after);
    return true;
}

}  // namespace store
