/*
 * Builds the request for a card draw, sorts the reply into one of four outcomes and books the
 * drawn card in the player record. The caller links the steps: it sends the body, hands the reply
 * to read_answer, and passes the card id of a Drawn answer with the price to apply_draw. No state
 * is kept between calls.
 */
#include "scripts/CardDraw.hpp"

#include "scripts/CardCollection.hpp"
#include "scripts/PlayerRecord.hpp"

namespace card_draw {
namespace {

// A version sent back for display only: anything longer is cut, so a hostile answer cannot fill
// the message box.
constexpr std::size_t kMaxVersionText = 40;

}  // namespace

long long stickers_for_stars(int stars)
{
    switch (stars) {
    case 1: return 1;
    case 2: return 4;
    case 3: return 7;
    case 4: return 20;
    default: return 0;
    }
}

OrderedJson request_body(const std::string& type_gacha, const Json& version_game)
{
    OrderedJson body = OrderedJson::object();
    body["type_gacha"] = type_gacha;
    // The value crosses from Json to OrderedJson as text, through a dump and a parse.
    body["version_game"] = OrderedJson::parse(version_game.dump());
    return body;
}

std::string version_text(const Json& version)
{
    if (version.is_string()) return version.get<std::string>().substr(0, kMaxVersionText);
    if (!version.is_array()) return version.dump().substr(0, kMaxVersionText);
    std::string out = "[";
    for (std::size_t i = 0; i < version.size(); ++i) {
        if (i) out += ", ";
        out += version[i].is_string() ? version[i].get<std::string>() : version[i].dump();
    }
    out += "]";
    // The limit counts the brackets and separators too, so a long list loses its closing bracket.
    return out.substr(0, kMaxVersionText);
}

Answer read_answer(int result, int status, std::string_view body)
{
    Answer a;
    a.result = result;
    a.status = status;
    if (result != 0 || status != 200) return a;
    // From here on an early return means Unreadable, unless a later check has set another kind.
    a.kind = Answer::Kind::Unreadable;
    // The last argument turns exceptions off: broken JSON comes back as a discarded value, tested
    // next.
    const Json doc = Json::parse(body.begin(), body.end(), nullptr, false);
    if (doc.is_discarded() || !doc.is_object()) return a;
    auto st = doc.find("status");
    if (st == doc.end()) return a;
    if (st->is_string() && st->get_ref<const std::string&>() == "NO_CURRENT_VERSION") {
        a.kind = Answer::Kind::VersionRefused;
        auto cv = doc.find("current_version");
        a.current_version = cv == doc.end() ? std::string("?") : version_text(*cv);
        return a;
    }
    auto id = doc.find("id_card");
    if (id == doc.end() || !id->is_string() || !card_collection::is_card(id->get_ref<const std::string&>())) return a;
    a.kind = Answer::Kind::Drawn;
    a.id_card = id->get<std::string>();
    return a;
}

Outcome apply_draw(Json& player, const std::string& id_card, long long price)
{
    using player_record::Holding;
    Outcome out;
    player_record::set_holding(player, Holding::StarCoins, player_record::holding(player, Holding::StarCoins) - price);
    // Ownership is asked before the album changes, or each new card would count as repeated. With
    // 1000 coins and a price of 250, an owned three-star card leaves 750 coins and pays 7
    // stickers.
    if (card_collection::owns(player, id_card)) {
        out.repeated = true;
        out.stickers = stickers_for_stars(card_collection::stars_of(id_card));
        player_record::set_holding(player, Holding::GachaStickers,
                                   player_record::holding(player, Holding::GachaStickers) + out.stickers);
    } else {
        card_collection::add_to_album(player, id_card);
    }
    return out;
}

}  // namespace card_draw
