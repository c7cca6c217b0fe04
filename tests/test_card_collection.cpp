// The rules behind the card screens, on player records built in the test: the viewer's lists,
// the one-member-once rule of a band, the ticket exchange, the card draw's answers and payouts,
// and the store's purchases judged on the balances they leave.
#include "scripts/CardCollection.hpp"
#include "scripts/CardDraw.hpp"
#include "scripts/Cards.hpp"
#include "scripts/PlayerRecord.hpp"
#include "scripts/StoreOffers.hpp"
#include "scripts/Vars.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace cc = card_collection;
using player_record::Holding;
using Strings = std::vector<std::string>;

namespace {

// The order counts, since the viewer's rows below compare whole lists with this one.
const Strings kStartingCards = {"vavoda_schoolday", "voduva_schoolday", "reded_schoolday",
                                "devoz_schoolday",  "darozo_schoolday", "dud_schoolday"};

// Only the album is replaced. The bands and holdings stay those of the default record, so band 0
// keeps its cards even when the album given here lacks them.
Json player_with_album(const Strings& album)
{
    Json p = Vars::default_player_record();
    p["album_card"] = album;
    return p;
}

// Ids come out in the order the catalogue is walked.
Strings all_cards()
{
    Strings out;
    for (const auto& [id, card] : Cards::cards().items()) out.push_back(id);
    return out;
}

}  // namespace

TEST(CardViewerLists, EachModeListsItsCardsInItsOrder)
{
    struct Case {
        const char* what;
        Strings album;
        // Zero-based. In the default record band 0 is full and band 1 is empty.
        int selected_band;
        const char* mode;
        Strings listed;
    };
    // Choosing a member for a band leaves out what the selected band already has: band 0 holds all
    // six starting cards, so nothing is left, while the empty band 1 leaves all six. The ticket
    // modes list the missing cards of one star count: with darozo_live owned, reded_live is the
    // only three-star card left. An unknown mode gives an empty list, not an error.
    const Case cases[] = {
        {"starting band holds the whole album", kStartingCards, 0, cc::kSelectMemberToBand, {}},
        {"an empty band offers the whole album", kStartingCards, 1, cc::kSelectMemberToBand, kStartingCards},
        {"album order, not catalogue order",
         {"satanya_highwaytohell", "reded_live"},
         1,
         cc::kViewMyCards,
         {"satanya_highwaytohell", "reded_live"}},
        {"missing cards in catalogue order",
         kStartingCards,
         0,
         cc::kViewAvailableCards,
         {"reded_live", "darozo_live", "satanya_highwaytohell"}},
        {"nothing missing", all_cards(), 0, cc::kViewAvailableCards, {}},
        {"three-star ticket: missing three-star cards", {"darozo_live"}, 0, cc::kSelect3StarsToGet, {"reded_live"}},
        {"three-star ticket with both owned", {"reded_live", "darozo_live"}, 0, cc::kSelect3StarsToGet, {}},
        {"four-star ticket", kStartingCards, 0, cc::kSelect4StarsToGet, {"satanya_highwaytohell"}},
        {"an album entry the catalogue lacks is never listed",
         {"reded_live", "no_such_card"},
         1,
         cc::kViewMyCards,
         {"reded_live"}},
        {"unknown mode", kStartingCards, 1, "no_mode", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Json p = player_with_album(c.album);
        p["selected_band"] = c.selected_band;
        // Compared as whole lists, so a wrong order fails just as a missing card does.
        EXPECT_EQ(cc::cards_for_mode(p, c.mode), c.listed);
    }
}

TEST(BandRules, AMemberPlaysOnceInABandExceptInTheSlotItAlreadyHolds)
{
    // The album holds every card, so no refusal below can come from a card the player lacks.
    Json p = player_with_album(all_cards());
    // reded_schoolday sits in slot 3 (index 2) of band 1.
    EXPECT_TRUE(cc::band_has_member(p, "Reded Zuvaduve", 0));
    EXPECT_FALSE(cc::band_has_member(p, "Satanya", 0));
    // reded_live is another card of the member who already sits at index 2, so slot 0 refuses it
    // and keeps its own card. Index 2 accepts it, because there the new card takes the place of
    // the one it would repeat.
    EXPECT_EQ(cc::place_in_selected_band(p, 0, "reded_live"), cc::Placement::MemberRepeat);
    EXPECT_EQ(player_record::band_cards(p, 0)[0], "vavoda_schoolday");
    EXPECT_EQ(cc::place_in_selected_band(p, 2, "reded_live"), cc::Placement::OK);
    EXPECT_EQ(player_record::band_cards(p, 0)[2], "reded_live");
    // A band has six slots, 0 to 5, so 6 is the first index past the end.
    EXPECT_EQ(cc::place_in_selected_band(p, 6, "satanya_highwaytohell"), cc::Placement::NoSuchSlot);

    // An empty slot of a band that holds the member elsewhere is refused too.
    cc::set_band_slot(p, 0, 4, std::nullopt);
    // Slot 4 is empty now, but the member still sits at index 2 through reded_live. The rule looks
    // at the whole band, not just at the card being replaced.
    EXPECT_EQ(cc::place_in_selected_band(p, 4, "reded_schoolday"), cc::Placement::MemberRepeat);
    // The card that was cleared from slot 4 no longer counts, so its member may come back with
    // another card, and that fills the only gap.
    EXPECT_EQ(cc::place_in_selected_band(p, 4, "darozo_live"), cc::Placement::OK);
    EXPECT_TRUE(player_record::band_complete(p, 0));

    cc::empty_band(p, 0);
    EXPECT_EQ(player_record::band_cards(p, 0), player_record::BandCards{});
}

TEST(BandRules, WritingASlotMendsItsBandButNeverAddsBands)
{
    Json p = Vars::default_player_record();
    // Two damaged bands: the first is no list at all, the second is a list with one entry instead
    // of six.
    p["bands"] = Json::array({"not a band", Json::array({"reded_live"})});
    cc::set_band_slot(p, 0, 5, "darozo_live");
    cc::set_band_slot(p, 1, 3, "dud_schoolday");
    // Index 2 is one past the last band and -1 lies before the first. Both writes must be ignored;
    // growing the list would give the player bands the record never had.
    cc::set_band_slot(p, 2, 0, "devoz_schoolday");
    cc::set_band_slot(p, -1, 0, "devoz_schoolday");
    ASSERT_EQ(p["bands"].size(), 2u);
    // The text gives way to six slots, of which only the written one is filled.
    EXPECT_EQ(p["bands"][0], Json::array({nullptr, nullptr, nullptr, nullptr, nullptr, "darozo_live"}));
    // What was readable stays: reded_live keeps index 0, and the rest is filled up with null to
    // six entries.
    EXPECT_EQ(p["bands"][1], Json::array({"reded_live", nullptr, nullptr, "dud_schoolday", nullptr, nullptr}));
}

TEST(TicketExchange, ATicketBuysOnlyAMissingCardOfItsRarity)
{
    struct Case {
        const char* what;
        Strings album;
        // Three-star and four-star tickets held before the exchange.
        long long t3, t4;
        const char* card;
        bool done;
        long long t3_after, t4_after;
    };
    // A ticket counts only for its own rarity: five four-star tickets do not buy the three-star
    // reded_live, and no ticket buys reded_schoolday although the album lacks it. A refused
    // exchange leaves both counts as they were.
    const Case cases[] = {
        {"three-star card, one ticket", kStartingCards, 1, 0, "darozo_live", true, 0, 0},
        {"four-star card, two tickets", kStartingCards, 0, 2, "satanya_highwaytohell", true, 0, 1},
        {"owned card", {"darozo_live"}, 1, 0, "darozo_live", false, 1, 0},
        {"no ticket of that rarity", kStartingCards, 0, 5, "reded_live", false, 0, 5},
        {"a rarity without tickets", {}, 3, 3, "reded_schoolday", false, 3, 3},
        {"an id the catalogue lacks", kStartingCards, 3, 3, "no_such_card", false, 3, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Json p = player_with_album(c.album);
        player_record::set_holding(p, Holding::GachaTicket3, c.t3);
        player_record::set_holding(p, Holding::GachaTicket4, c.t4);
        // Measured before the exchange, because a successful one adds a card to the album.
        const std::size_t before = cc::album(p).size();
        EXPECT_EQ(cc::exchange_ticket(p, c.card), c.done);
        EXPECT_EQ(player_record::holding(p, Holding::GachaTicket3), c.t3_after);
        EXPECT_EQ(player_record::holding(p, Holding::GachaTicket4), c.t4_after);
        EXPECT_EQ(cc::album(p).size(), before + (c.done ? 1 : 0));
        if (c.done) {
            EXPECT_EQ(cc::album(p).back(), c.card);
        }
        // Stickers are the payout of a repeated card draw; an exchange must not pay them, not even
        // when the card is already owned.
        EXPECT_EQ(player_record::holding(p, Holding::GachaStickers), 0);
    }
}

TEST(CardDrawAnswer, OnlyAWellFormedAnswerNamingACatalogueCardIsADraw)
{
    using K = card_draw::Answer::Kind;
    struct Case {
        const char* what;
        // The client's own code, 0 when the request went through, and the HTTP status, 0 when no
        // answer came.
        int result, status;
        std::string body;
        K kind;
        std::string detail;  // the card, or the version shown
    };
    // The rows show which check wins. A failed request or a 500 is NotAnswered even when the body
    // names a good card. After that the body must be a JSON object with a status, and anything but
    // the refusal counts as a draw if the card is in the catalogue, so even the number 7 passes as
    // a status.
    const Case cases[] = {
        {"a drawn card", 0, 200, R"({"status":"OK","id_card":"reded_live"})", K::Drawn, "reded_live"},
        {"any status but the refusal", 0, 200, R"({"status":7,"id_card":"dud_schoolday"})", K::Drawn, "dud_schoolday"},
        {"version refused", 0, 200, R"({"status":"NO_CURRENT_VERSION","current_version":[1,2,0]})", K::VersionRefused,
         "[1, 2, 0]"},
        {"version refused, text version", 0, 200, R"({"status":"NO_CURRENT_VERSION","current_version":"2.0"})",
         K::VersionRefused, "2.0"},
        {"server error", 0, 500, R"({"status":"OK","id_card":"reded_live"})", K::NotAnswered, ""},
        {"no connection", 1, 0, "", K::NotAnswered, ""},
        {"not JSON", 0, 200, "<html>busy</html>", K::Unreadable, ""},
        {"a JSON list", 0, 200, R"(["reded_live"])", K::Unreadable, ""},
        {"no status", 0, 200, R"({"id_card":"reded_live"})", K::Unreadable, ""},
        {"no card", 0, 200, R"({"status":"OK"})", K::Unreadable, ""},
        {"a card the catalogue lacks", 0, 200, R"({"status":"OK","id_card":"golden_unicorn"})", K::Unreadable, ""},
        {"a card id that is no text", 0, 200, R"({"status":"OK","id_card":3})", K::Unreadable, ""},
        {"deeply nested", 0, 200, std::string(20000, '[') + std::string(20000, ']'), K::Unreadable, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The nested row passes 20000 opening and 20000 closing brackets. That is well-formed JSON
        // but a list, so the answer must be unreadable, and reading it must not exhaust the stack.
        const card_draw::Answer a = card_draw::read_answer(c.result, c.status, c.body);
        EXPECT_EQ(a.kind, c.kind);
        // Both codes are handed through for every kind of answer, also for a good one.
        EXPECT_EQ(a.result, c.result);
        EXPECT_EQ(a.status, c.status);
        if (c.kind == K::Drawn) {
            EXPECT_EQ(a.id_card, c.detail);
        }
        if (c.kind == K::VersionRefused) {
            EXPECT_EQ(a.current_version, c.detail);
        }
    }
    // A version far too long to show is cut.
    const std::string long_version =
        R"({"status":"NO_CURRENT_VERSION","current_version":")" + std::string(5000, '9') + "\"}";
    // 5000 digits go in and at most 40 characters may come out.
    EXPECT_LE(card_draw::read_answer(0, 200, long_version).current_version.size(), 40u);
}

TEST(CardDrawAnswer, TheRequestBodyHoldsTheKindThenTheVersion)
{
    const Json version = Json::array({1, 0, 0});
    // Compared as text, so the order of the keys and the missing spaces count too.
    EXPECT_EQ(card_draw::request_body("special", version).dump(), R"({"type_gacha":"special","version_game":[1,0,0]})");
    // The version for display has a space after each comma, unlike the request body, so a plain
    // dump() would not do here.
    EXPECT_EQ(card_draw::version_text(version), "[1, 0, 0]");
}

TEST(CardDrawPayout, ANewCardGoesLastInTheAlbumAndARepeatedOnePaysStickersByItsStars)
{
    struct Case {
        const char* card;
        bool owned;
        long long stickers;
    };
    // A repeat of the two-star dud_schoolday pays 4 stickers, of the three-star darozo_live 7 and
    // of a four-star card 20. The last row draws that same four-star card as a new one, which pays
    // nothing.
    const Case cases[] = {
        {"reded_schoolday", true, 1},        {"dud_schoolday", true, 4},          {"darozo_live", true, 7},
        {"satanya_highwaytohell", true, 20}, {"satanya_highwaytohell", false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.card) + (c.owned ? " owned" : " new"));
        Strings album = kStartingCards;
        // Adds the card only if it is not among the starting six, so that the album never holds it
        // twice before the draw.
        if (c.owned && std::find(album.begin(), album.end(), c.card) == album.end()) album.push_back(c.card);
        Json p = player_with_album(album);
        player_record::set_holding(p, Holding::StarCoins, 1000);
        player_record::set_holding(p, Holding::GachaStickers, 3);
        // The price equals the coins set above, so the balance must end at exactly 0, for a new
        // card and a repeated one alike.
        const card_draw::Outcome out = card_draw::apply_draw(p, c.card, 1000);
        EXPECT_EQ(out.repeated, c.owned);
        EXPECT_EQ(out.stickers, c.stickers);
        EXPECT_EQ(player_record::holding(p, Holding::StarCoins), 0);
        // The payout is added to the 3 stickers already held: a repeated four-star card leaves 23.
        EXPECT_EQ(player_record::holding(p, Holding::GachaStickers), 3 + c.stickers);
        EXPECT_EQ(cc::album(p).size(), album.size() + (c.owned ? 0 : 1));
        // A repeat must leave the last card where it was, not move the drawn one to the end.
        EXPECT_EQ(cc::album(p).back(), c.owned ? album.back() : std::string(c.card));
    }
}

TEST(StorePurchase, ThePurchaseIsJudgedOnBothBalancesAfterBothChanges)
{
    struct Case {
        const char* what;
        // Written as the amount, what is bought, the price and the balance that pays it.
        store::Offer offer;
        long long coins, stickers;
        bool bought;
        // The default record starts with 10 live passes, so 15 means that five were bought and 10
        // that none were.
        long long coins_after, stickers_after, passes_after;
    };
    const Case cases[] = {
        {"exactly enough coins", {5, "live_pass", 100, "star_coins"}, 100, 0, true, 0, 0, 15},
        {"one coin short", {5, "live_pass", 100, "star_coins"}, 99, 0, false, 99, 0, 10},
        {"too few stickers", {1, "live_pass", 40, "gacha_stickers"}, 500, 39, false, 500, 39, 10},
        {"coins for stickers", {100, "star_coins", 4, "gacha_stickers"}, 0, 4, true, 100, 0, 10},
        {"coins for coins: the gain covers the price", {300, "star_coins", 200, "star_coins"}, 0, 0, false, 0, 0, 10},
        {"coins for coins: judged after both", {300, "star_coins", 200, "star_coins"}, 200, 0, true, 300, 0, 10},
        {"a negative amount that would leave less than none",
         {-20, "live_pass", 0, "star_coins"},
         0,
         0,
         false,
         0,
         0,
         10},
        {"an unknown item type", {5, "golden_guitar", 1, "star_coins"}, 100, 0, false, 100, 0, 10},
        {"an unknown cost type", {5, "live_pass", 1, "event_points"}, 100, 0, false, 100, 0, 10},
        {"a balance that would overflow", {LLONG_MAX, "star_coins", 1, "gacha_stickers"}, 5, 1, false, 5, 1, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Json p = Vars::default_player_record();
        player_record::set_holding(p, Holding::StarCoins, c.coins);
        player_record::set_holding(p, Holding::GachaStickers, c.stickers);
        EXPECT_EQ(store::buy(p, c.offer), c.bought);
        // All three balances are checked for refused rows as well, so a purchase that took the
        // price and then failed on the item would show. In the overflow row the 5 coins cannot
        // grow by LLONG_MAX, and the one sticker must stay.
        EXPECT_EQ(player_record::holding(p, Holding::StarCoins), c.coins_after);
        EXPECT_EQ(player_record::holding(p, Holding::GachaStickers), c.stickers_after);
        EXPECT_EQ(player_record::holding(p, Holding::LivePasses), c.passes_after);
    }
}

TEST(StoreOffers, EveryOfferNamesKnownTypesAndItsSectionsBalance)
{
    for (const auto* section : {&store::star_coin_offers(), &store::sticker_offers()}) {
        // The section is recognised by its address, which needs star_coin_offers() to return the
        // same object at each call.
        const char* pays = section == &store::star_coin_offers() ? "star_coins" : "gacha_stickers";
        for (const store::Offer& o : *section) {
            SCOPED_TRACE(o.item_type);
            EXPECT_EQ(o.cost_type, pays);
            EXPECT_FALSE(store::display_name_key(o.item_type).empty());
            EXPECT_FALSE(store::icon_path(o.item_type).empty());
            // A negative amount would take from the player, and a negative price would add to the
            // balance that should pay.
            EXPECT_GT(o.item_val, 0);
            EXPECT_GT(o.cost, 0);
        }
    }
}

// The service draws from its own table; a card it names that the game lacks could never be shown.
TEST(ServiceDrawTable, NamesOnlyCardsOfTheCatalogueWithTheirStars)
{
    std::ifstream in(std::string(ENCORE_SOURCE_DIR) + "/server/service.json");
    ASSERT_TRUE(in.good());
    std::stringstream text;
    text << in.rdbuf();
    // The file carries comments, which the reader is told to skip.
    const Json cfg = Json::parse(text.str(), nullptr, false, true);
    // The parser is told not to throw. A text it cannot read comes back as a discarded value,
    // which is no object, so a broken file stops the test here.
    ASSERT_TRUE(cfg.is_object());
    ASSERT_TRUE(cfg.contains("draws"));
    std::size_t named = 0;
    for (const Json& row : cfg["draws"]) {
        for (const Json& id : row["cards"]) {
            SCOPED_TRACE(id.dump());
            ASSERT_TRUE(id.is_string());
            EXPECT_TRUE(cc::is_card(id.get<std::string>()));
            // The stars are written down twice, in the service's row and in the catalogue, and the
            // two must agree for each card.
            EXPECT_EQ(cc::stars_of(id.get<std::string>()), row["stars"].get<int>());
            ++named;
        }
    }
    // Without this count a table with no cards in it would pass without a single check.
    EXPECT_GT(named, 0u);
}
