// A card draw as the game and its web service agree on it: the two kinds and their prices, the
// request body, the reading of the untrusted answer, and what a drawn card pays into the record.
#pragma once

#include "scripts/Vars.hpp"

#include <string>
#include <string_view>

namespace card_draw {

struct Kind {
    const char* type_gacha;
    long long price;  // star coins
};
inline constexpr Kind kNormal{"simple", 250};
inline constexpr Kind kSpecial{"special", 1000};
// The price and kind in force before the player chooses one.
inline constexpr Kind kBeforeChoice{"simple", 500};

// Gacha stickers paid for a card already owned: 1, 4, 7 and 20 for one to four stars.
long long stickers_for_stars(int stars);

// The request body: `type_gacha`, then `version_game`, in that order.
OrderedJson request_body(const std::string& type_gacha, const Json& version_game);
// A version list as the player reads it: "[1, 0, 0]".
std::string version_text(const Json& version);

struct Answer {
    enum class Kind {
        NotAnswered,     // the request did not complete, or not with status 200
        VersionRefused,  // "NO_CURRENT_VERSION"
        Unreadable,      // no JSON object, no `status`, or no card of the catalogue in `id_card`
        Drawn,
    };
    Kind kind = Kind::NotAnswered;
    int result = 0;               // the HTTP client's code
    int status = 0;               // the HTTP status, 0 when none arrived
    std::string current_version;  // VersionRefused: the version the service asks for, as text
    std::string id_card;          // Drawn
};
// Reads an answer of the service; nothing in the body is trusted.
Answer read_answer(int result, int status, std::string_view body);

struct Outcome {
    bool repeated = false;
    long long stickers = 0;  // paid for a repeated card
};
// Takes the price from the star coins and puts the card into the album, or its stickers into
// the balance when it is owned already.
Outcome apply_draw(Json& player, const std::string& id_card, long long price);

}  // namespace card_draw
