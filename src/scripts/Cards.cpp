/*
 * Holds the constant tables of bands, members, cards and skill types, and turns a card's table row
 * into the flat record that screens show. An id goes from get_card_data to make_card_data, which
 * joins the row with its band and its skill type and writes the texts in the player's language.
 * The tables refer to each other by text: a card's `name` is a key of chars(), its `band` a key of
 * bands() and its `skill_type` an entry of skill_types(). Phrases are translated once in the
 * constructor, while titles, descriptions and seconds are looked up at each call.
 */
#include "scripts/Cards.hpp"

#include "engine/Console.hpp"
#include "engine/Random.hpp"
#include "engine/Translation.hpp"

#include <algorithm>
#include <array>
#include <cctype>

namespace {

// The values a description key takes, in their order.
enum class Values { CostQuantity, TimeQuantityCost, TimeCost };

// What a skill type shows: its title and its description key.
struct SkillType {
    // Must equal the `skill_type` text of a card exactly, since find_skill_type compares the whole
    // word.
    const char* type;
    const char* title;  // the English title, while the message table has no `title_key`
    const char* title_key;
    const char* description_key;
    Values values;
    bool stamina;  // active time shown as "N/A"
};

// Built on the first call and kept for the whole run, so the pointers find_skill_type returns into
// it stay valid.
const std::array<SkillType, 7>& skill_types()
{
    static const std::array<SkillType, 7> table = {{
        {"stamina_increase", "Stamina Recover", "SKILL_STAMINA_RECOVER", "desc_stamina_increase", Values::CostQuantity,
         true},
        {"stamina_max_add", "Stamina Increase Max +", "SKILL_STAMINA_MAX_ADD", "desc_stamina_max_add",
         Values::CostQuantity, true},
        {"score_increase", "Score Increase", "SKILL_SCORE_INCREASE", "desc_score_increase", Values::TimeQuantityCost,
         false},
        {"accuracy_improve_bad_good", "Accuracy Improve", "SKILL_ACCURACY_IMPROVE", "desc_accuracy_improve_bad_good",
         Values::TimeCost, false},
        {"accuracy_improve_bad_great", "Accuracy Improve", "SKILL_ACCURACY_IMPROVE", "desc_accuracy_improve_bad_great",
         Values::TimeCost, false},
        {"accuracy_improve_good_great", "Accuracy Improve", "SKILL_ACCURACY_IMPROVE",
         "desc_accuracy_improve_good_great", Values::TimeCost, false},
        {"accuracy_improve_great_perfect", "Accuracy Improve", "SKILL_ACCURACY_IMPROVE",
         "desc_accuracy_improve_great_perfect", Values::TimeCost, false},
    }};
    return table;
}

// Null for a type the table lacks; make_card_data then shows kNoData for both the title and the
// description.
const SkillType* find_skill_type(const std::string& type)
{
    for (const auto& s : skill_types())
        if (type == s.type) return &s;
    return nullptr;
}

// Builds one row from arguments matched by position. The numbers are easy to swap without a
// compile error: after the skill type come quantity, oneshot, time, cooldown and cost, so `100,
// true, 0, 120, 90` is a quantity of 100, used at once, with a cooldown of 120 and a cost of 90.
// `description` and `skill_title` start out empty; the visible skill texts are made later from the
// skill type.
OrderedJson card_record(int stars, const char* attribute, const char* name_card, const char* name, const char* band,
                        const char* skill_type, int quantity, bool oneshot, int time, int cooldown, int cost)
{
    return OrderedJson{
        {"stars", stars},    {"attribute", attribute},   {"name_card", name_card},   {"name", name},
        {"band", band},      {"description", ""},        {"skill_type", skill_type}, {"skill_quantity", quantity},
        {"skill_title", ""}, {"skill_oneshot", oneshot}, {"skill_time", time},       {"skill_cooldown", cooldown},
        {"skill_cost", cost}};
}

// Wraps the two lists in the shape the constructor walks: `phrases`, then the kind, then the list
// itself.
OrderedJson member(std::vector<std::string> live_clear, std::vector<std::string> welcome)
{
    return OrderedJson{{"phrases", OrderedJson{{"live_clear", live_clear}, {"welcome", welcome}}}};
}

// A whole number field of a card record, or 0 when it is missing or of another type.
int int_field(const OrderedJson& card, const char* key)
{
    // A number with a fraction passes the test as well and loses its fraction in the conversion.
    auto it = card.find(key);
    return it != card.end() && it->is_number() ? it->get<int>() : 0;
}

std::string text_field(const OrderedJson& card, const char* key)
{
    auto it = card.find(key);
    return it != card.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// Copies a field whatever its type; a missing one becomes null, so the finished record has the key
// either way.
Json copy_field(const OrderedJson& card, const char* key)
{
    auto it = card.find(key);
    return it != card.end() ? Json(*it) : Json();
}

}  // namespace

// `unk` is the one band whose name make_card_data replaces with a translated message.
const OrderedJson& Cards::bands()
{
    static const OrderedJson table = {
        {"unk", {{"name", "Unknown"}}},
        {"yume", {{"name", "RODEZOVOD"}}},
    };
    return table;
}

// The strings are message keys except for the few that is_plain_phrase names. A new phrase meant
// to be shown as written has to be added there too, or the constructor looks it up as a key.
const OrderedJson& Cards::chars()
{
    static const OrderedJson table = {
        {"Reded Zuvaduve",
         member({"AKELIVCLR1", "AKELIVCLR2"},
                {"AKEWELC1", "AKEWELC2", "AKEWELC3", "AKEWELC4", "AKEWELC5", "AKEWELC6"})},
        {"Ziv Irudareraz",
         member({"Nice live!", "AMYLIVCLR1"},
                {"AMYWELC1", "AMYWELC2", "AMYWELC3", "AMYWELC4", "AMYWELC5", "Let's Rock!"})},
        {"Roriva Zidurov",
         member({"CHILIVCLR1", "CHILIVCLR2"}, {"CHIWELC1", "SLAP.", "CHIWELC2", "CHIWELC3", "SEND BASS."})},
        {"Zuvado Duzera",
         member({"KONLIVCLR1", "KONLIVCLR2"}, {"KONWELC1", "KONWELC2", "KONWELC3", "KONWELC4", "KONWELC5"})},
        {"Duvid Izovur",
         member({"NAOLIVCLR1", "NAOLIVCLR2"},
                {"NAOWELC1", "NAOWELC2", "NAOWELC3", "NAOWELC4", "NAOWELC5", "NAOWELC6"})},
        {"Darozo Dadurada",
         member({"SAYLIVCLR1", "SAYLIVCLR2"}, {"SAYWELC1", "SAYWELC2", "SAYWELC3", "SAYWELC4", "SAYWELC5"})},
        {"Satanya", member({"SATLIVCLR1", "SATLIVCLR2"}, {"SATWELC1", "SATWELC2"})},
    };
    return table;
}

// Compares the whole text, including case and punctuation, so a changed spelling in chars() needs
// the same change here.
bool Cards::is_plain_phrase(const std::string& phrase)
{
    return phrase == "Nice live!" || phrase == "Let's Rock!" || phrase == "SLAP." || phrase == "SEND BASS.";
}

// A card's `name` has to match a key of chars() letter for letter; otherwise
// get_random_phrase_char finds no list and answers with kNoPhrase.
const OrderedJson& Cards::cards()
{
    static const OrderedJson table = {
        {"reded_schoolday",
         card_record(1, "shiny", "School Days", "Reded Zuvaduve", "yume", "stamina_increase", 100, true, 0, 120, 90)},
        {"reded_live",
         card_record(3, "happy", "Energic Vocalist", "Reded Zuvaduve", "yume", "stamina_max_add", 800, true, 0, 40,
                     20)},
        {"darozo_schoolday",
         card_record(1, "cool", "School Days", "Darozo Dadurada", "yume", "score_increase", 300, false, 7, 70, 100)},
        {"dud_schoolday",
         card_record(2, "happy", "School Days", "Ziv Irudareraz", "yume", "stamina_increase", 120, true, 0, 80, 50)},
        {"voduva_schoolday",
         card_record(2, "happy", "School Days", "Roriva Zidurov", "yume", "accuracy_improve_good_great", 0, false, 5,
                     50, 25)},
        {"vavoda_schoolday",
         card_record(2, "happy", "School Days", "Zuvado Duzera", "yume", "score_increase", 500, false, 5, 20, 20)},
        {"devoz_schoolday",
         card_record(2, "happy", "School Days", "Duvid Izovur", "yume", "accuracy_improve_good_great", 0, false, 8, 50,
                     20)},
        {"darozo_live",
         card_record(3, "happy", "Tsundere Guitarrist", "Darozo Dadurada", "yume", "accuracy_improve_bad_great", 0,
                     false, 20, 30, 10)},
        {"satanya_highwaytohell",
         card_record(4, "glam", "Highway to Hell", "Satanya", "unk", "stamina_max_add", 1000, true, 10, 30, 50)},
    };
    return table;
}

// Keeps a reference to the translation, which must therefore outlive the instance, and fills
// m_phrases by member and kind. Later phrase requests read this map and do no lookup of their own.
Cards::Cards(const engine::Translation& tr) : m_tr(tr)
{
    for (const auto& [name, record] : chars().items())
        for (const auto& [kind, list] : record["phrases"].items()) {
            auto& out = m_phrases[name][kind];
            for (const auto& p : list) {
                std::string phrase = p.get<std::string>();
                out.push_back(is_plain_phrase(phrase) ? phrase : m_tr.tr(phrase));
            }
        }
}

Json Cards::get_card_data(const std::optional<std::string>& idcard) const
{
    // An empty slot is normal and passes silently, while an unknown id below is also reported on
    // the console. Both give the same record, so a caller can test `id_card` for null in either
    // case.
    if (!idcard || idcard->empty()) return Json{{"id_card", nullptr}, {"name_member", nullptr}};
    auto it = cards().find(*idcard);
    if (it == cards().end()) {
        engine::print_error("Carta desconocida: " + *idcard);
        return Json{{"id_card", nullptr}, {"name_member", nullptr}};
    }
    return make_card_data(*idcard, *it);
}

// Builds the message key from the word: "happy" gives "ATTR_HAPPY". Without such a message the
// word itself is shown as "Happy", and an empty attribute stays empty.
std::string Cards::attribute_title(const std::string& attribute) const
{
    std::string key = "ATTR_" + attribute;
    // The parameter is an unsigned char because std::toupper is undefined for negative values,
    // which a plain char can hold.
    std::transform(key.begin(), key.end(), key.begin(), [](unsigned char c) { return char(std::toupper(c)); });
    if (m_tr.has(key)) return m_tr.tr(key);
    std::string word = attribute;
    if (!word.empty()) word[0] = char(std::toupper(static_cast<unsigned char>(word[0])));
    return word;
}

std::string Cards::text_or(const char* key, const char* english) const
{
    return m_tr.has(key) ? m_tr.tr(key) : english;
}

// Without the message, 7 becomes "7 secs"; with it, the number fills the message's placeholder.
std::string Cards::seconds_text(int seconds) const
{
    const std::string n = std::to_string(seconds);
    return m_tr.has("SKILL_SECONDS") ? m_tr.tr_format("SKILL_SECONDS", {n}) : n + " secs";
}

// Copies the plain fields first, then adds the derived ones. Times are stored twice, as a number
// under the `_int` keys and as text under the plain names, so code that calculates should read the
// `_int` keys.
Json Cards::make_card_data(const std::string& idcard, const OrderedJson& card) const
{
    Json data{{"id_card", idcard}, {"name_member", copy_field(card, "name")}};
    for (const char* key :
         {"stars", "name_card", "skill_title", "skill_oneshot", "skill_type", "skill_quantity", "skill_cost"})
        data[key] = copy_field(card, key);
    std::string band = text_field(card, "band");
    auto b = bands().find(band);
    data["id_band"] = band;
    // A band id missing from the table is shown as the id itself.
    data["name_band"] = b != bands().end() ? (*b)["name"].get<std::string>() : band;
    // A band without a name of its own is named in the player's language.
    if (band == "unk") data["name_band"] = text_or("BAND_UNKNOWN", "Unknown");
    data["description_card"] = text_field(card, "description");

    int time = int_field(card, "skill_time");
    int cooldown = int_field(card, "skill_cooldown");
    int cost = int_field(card, "skill_cost");
    int quantity = int_field(card, "skill_quantity");
    std::string time_text = seconds_text(time);
    data["skill_time_int"] = time;
    data["skill_cooldown_int"] = cooldown;
    data["skill_time"] = time_text;
    data["skill_cooldown"] = seconds_text(cooldown);

    // The fields set so far do not depend on the skill type, so a card with an unknown type still
    // returns a usable record.
    const SkillType* type = find_skill_type(text_field(card, "skill_type"));
    if (!type) {
        data["skill_type_title"] = kNoData;
        data["skill_description"] = kNoData;
        return data;
    }
    std::string cost_text = std::to_string(cost), quantity_text = std::to_string(quantity);
    std::string description;
    // The order inside each list is the order in which the message's placeholders are filled. For
    // `darozo_schoolday`, a TimeQuantityCost skill, that is "7 secs", "300", "100" when the
    // seconds have no message. Changing the order here means changing the messages as well.
    switch (type->values) {
    case Values::CostQuantity: description = m_tr.tr_format(type->description_key, {cost_text, quantity_text}); break;
    case Values::TimeQuantityCost:
        description = m_tr.tr_format(type->description_key, {time_text, quantity_text, cost_text});
        break;
    case Values::TimeCost: description = m_tr.tr_format(type->description_key, {time_text, cost_text}); break;
    }
    data["skill_type_title"] = text_or(type->title_key, type->title);
    data["skill_description"] = description;
    // The stamina skills act at once; their active time is not shown, whatever the card says.
    if (type->stamina) data["skill_time"] = text_or("SKILL_NO_TIME", "N/A");
    return data;
}

// Returns a reference into m_phrases, valid as long as the instance, or to one shared empty list
// for an unknown member or kind. It uses find because operator[] would insert missing names and
// cannot be called on a const map.
const std::vector<std::string>& Cards::phrases(const std::string& member, const std::string& kind) const
{
    static const std::vector<std::string> none;
    auto m = m_phrases.find(member);
    if (m == m_phrases.end()) return none;
    auto k = m->second.find(kind);
    return k == m->second.end() ? none : k->second;
}

// Goes from the card to its member and from there to the list of that kind. An unknown card or an
// empty list gives kNoPhrase and draws nothing from the random source.
std::string Cards::get_random_phrase_char(const std::string& card_id, const std::string& kind,
                                          engine::Random& random) const
{
    std::string phrase = kNoPhrase;
    auto it = cards().find(card_id);
    if (it == cards().end()) return phrase;
    const auto& list = phrases(text_field(*it, "name"), kind);
    if (!list.empty()) phrase = list[random.index("phrases", list.size())];
    return phrase;
}
