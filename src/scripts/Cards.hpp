// The card catalogue: the bands, the members with their phrases and the nine cards, and the card
// data record that screens show and the live uses. The tables are constant; each screen that
// needs them makes its own instance.
#pragma once

#include "scripts/Vars.hpp"

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace engine {
class Random;
class Translation;
}  // namespace engine

class Cards {
public:
    // Phrases that are message keys are looked up here, once: an instance keeps the language it
    // was made in.
    explicit Cards(const engine::Translation& tr);

    // The card data record of a card id; null or "" (an empty slot) gives only `id_card` and
    // `name_member`, both null.
    Json get_card_data(const std::optional<std::string>& idcard) const;
    // The card data record made from a card record of the card table's shape.
    Json make_card_data(const std::string& idcard, const OrderedJson& card) const;
    // A random phrase of the card's member, drawn from the run's random source; kind is
    // "live_clear" or "welcome".
    std::string get_random_phrase_char(const std::string& card_id, const std::string& kind,
                                       engine::Random& random) const;
    // The phrases of a member's kind as this instance shows them (translated where they are keys).
    const std::vector<std::string>& phrases(const std::string& member, const std::string& kind) const;

    // A card attribute ("happy") as the player reads it: its message, or the word capitalised.
    std::string attribute_title(const std::string& attribute) const;

    static constexpr const char* kNoPhrase = "No phrase for this character.";
    static constexpr const char* kNoData = "No data";

    // Card id to card record, in catalogue order.
    static const OrderedJson& cards();
    // Member's full name to {"phrases": {"live_clear": [...], "welcome": [...]}}.
    static const OrderedJson& chars();
    // Band id to {"name": ...}.
    static const OrderedJson& bands();
    // The phrases of the characters table shown as they are, never looked up.
    static bool is_plain_phrase(const std::string& phrase);

private:
    // The message of the table, or the English text where the table lacks the key.
    std::string text_or(const char* key, const char* english) const;
    // "N secs" in the language of the moment.
    std::string seconds_text(int seconds) const;

    const engine::Translation& m_tr;
    std::map<std::string, std::map<std::string, std::vector<std::string>>> m_phrases;
};
