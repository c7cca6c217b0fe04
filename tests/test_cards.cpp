/*
 * Checks the card catalogue and the display records and phrases that Cards builds from it, mostly
 * against a small translation table whose texts make each inserted value visible. Each test
 * creates a translation first and hands it to Cards, which goes on using it: descriptions are
 * translated when a record is requested, phrases when the Cards object is created. The order of
 * creating objects and switching the language therefore matters. The last test uses the game's
 * real message file to confirm that the keys in the catalogue have a text.
 */
#include "engine/Random.hpp"
#include "engine/Translation.hpp"
#include "scripts/Cards.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

namespace {

// Descriptions show their values between bars, so the order of the values is visible.
const char* const kTable = "key\ten\tes\n"
                           "desc_stamina_increase\trecover[%d|%d]\trecupera[%d|%d]\n"
                           "desc_stamina_max_add\tmax[%d|%d]\tmax[%d|%d]\n"
                           "desc_score_increase\tscore[%s|%d|%d]\tpuntos[%s|%d|%d]\n"
                           "desc_accuracy_improve_bad_good\tbad_good[%s|%d]\tbad_good[%s|%d]\n"
                           "desc_accuracy_improve_bad_great\tbad_great[%s|%d]\tbad_great[%s|%d]\n"
                           "desc_accuracy_improve_good_great\tgood_great[%s|%d]\tgood_great[%s|%d]\n"
                           "desc_accuracy_improve_great_perfect\tgreat_perfect[%s|%d]\tgreat_perfect[%s|%d]\n"
                           "AKEWELC1\take one\take uno\n"
                           "AKEWELC2\take two\take dos\n"
                           "AKEWELC3\take three\take tres\n"
                           "AKEWELC4\take four\take cuatro\n"
                           "AKEWELC5\take five\take cinco\n"
                           "AKEWELC6\take six\take seis\n"
                           "AMYLIVCLR1\tamy clear\tamy fin\n"
                           // A plain phrase is never looked up, even when a table happens to hold it as a key.
                           "Nice live!\tlooked up by mistake\tbuscada por error\n";

// Returns the table by value. The caller has to keep it in a variable that outlives the Cards
// built on it, since descriptions are looked up in it later.
engine::Translation table(const std::string& locale = "en")
{
    engine::Translation t;
    EXPECT_EQ(t.load_tsv(kTable), 0) << t.load_message();
    t.set_locale(locale);
    return t;
}

// Collects the distinct phrases seen in n draws. The fixed seed makes each run repeat the same
// draws, and the set drops repeats, so the result can be compared with the full list of phrases.
std::set<std::string> draw_many(const Cards& cards, const std::string& id, const std::string& kind, int n = 300)
{
    engine::Random random(1);
    std::set<std::string> seen;
    for (int i = 0; i < n; ++i) seen.insert(cards.get_random_phrase_char(id, kind, random));
    return seen;
}

}  // namespace

// The order is part of what is tested, because lists of missing cards are shown in catalogue
// order. A new card has to be added to the order, the star counts and, for a new member, the
// member count.
TEST(Cards, CatalogueHoldsTheNineCardsInOrderWithConsistentKeys)
{
    const std::vector<std::string> order = {"reded_schoolday", "reded_live",       "darozo_schoolday",
                                            "dud_schoolday",   "voduva_schoolday", "vavoda_schoolday",
                                            "devoz_schoolday", "darozo_live",      "satanya_highwaytohell"};
    std::vector<std::string> ids;
    std::map<int, int> per_stars;
    for (const auto& [id, card] : Cards::cards().items()) {
        ids.push_back(id);
        per_stars[card["stars"].get<int>()]++;
        EXPECT_EQ(card.size(), 13u) << id;
        // The name and band of a card are keys into the other two tables; one without an entry
        // there would leave the card with no member or band data.
        EXPECT_TRUE(Cards::chars().contains(card["name"])) << id;
        EXPECT_TRUE(Cards::bands().contains(card["band"])) << id;
        // Each card needs its own folder, named after its id, with all seven pictures.
        for (const char* f : {"thumb.png", "character.png", "card.jpg", "chibi_normal.png", "chibi_good.png",
                              "chibi_fail.png", "pad_thumb.png"})
            EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(ENCORE_RES_DIR) / "character_cards" / id / f))
                << id << "/" << f;
    }
    EXPECT_EQ(ids, order);
    // 2 + 4 + 2 + 1 makes the nine cards.
    EXPECT_EQ(per_stars, (std::map<int, int>{{1, 2}, {2, 4}, {3, 2}, {4, 1}}));
    // Two members have two cards each, so nine cards belong to seven members.
    EXPECT_EQ(Cards::chars().size(), 7u);
    std::vector<std::string> band_ids;
    for (const auto& [id, band] : Cards::bands().items()) band_ids.push_back(id);
    EXPECT_EQ(band_ids, (std::vector<std::string>{"unk", "yume"}));
}

TEST(Cards, CardDataRecordsOfTheCatalogue)
{
    auto tr = table();
    Cards cards(tr);
    struct Case {
        const char* id;
        const char* skill_time;
        int skill_time_int;
        const char* skill_cooldown;
        int skill_cooldown_int;
        const char* id_band;
        const char* name_band;
        const char* type_title;
        const char* description;
    };
    // Stamina texts take the cost first and then the quantity, as in max[50|1000] for cost 50 and
    // quantity 1000. Accuracy texts take the time and the cost and leave the quantity out.
    const Case cases[] = {
        // A one-shot stamina card shows "N/A" whatever active time it carries.
        {"satanya_highwaytohell", "N/A", 10, "30 secs", 30, "unk", "Unknown", "Stamina Increase Max +", "max[50|1000]"},
        {"reded_schoolday", "N/A", 0, "120 secs", 120, "yume", "RODEZOVOD", "Stamina Recover", "recover[90|100]"},
        {"reded_live", "N/A", 0, "40 secs", 40, "yume", "RODEZOVOD", "Stamina Increase Max +", "max[20|800]"},
        // Time text, quantity, cost.
        {"darozo_schoolday", "7 secs", 7, "70 secs", 70, "yume", "RODEZOVOD", "Score Increase",
         "score[7 secs|300|100]"},
        {"vavoda_schoolday", "5 secs", 5, "20 secs", 20, "yume", "RODEZOVOD", "Score Increase", "score[5 secs|500|20]"},
        {"devoz_schoolday", "8 secs", 8, "50 secs", 50, "yume", "RODEZOVOD", "Accuracy Improve",
         "good_great[8 secs|20]"},
        {"darozo_live", "20 secs", 20, "30 secs", 30, "yume", "RODEZOVOD", "Accuracy Improve", "bad_great[20 secs|10]"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        Json d = cards.get_card_data(std::string(c.id));
        const auto& card = Cards::cards()[c.id];
        EXPECT_EQ(d["id_card"], c.id);
        EXPECT_EQ(d["name_member"], card["name"].get<std::string>());
        EXPECT_EQ(d["skill_time"], c.skill_time);
        // The number stays available beside the text: satanya_highwaytohell shows "N/A" but still
        // reports 10.
        EXPECT_EQ(d["skill_time_int"], c.skill_time_int);
        EXPECT_EQ(d["skill_cooldown"], c.skill_cooldown);
        EXPECT_EQ(d["skill_cooldown_int"], c.skill_cooldown_int);
        EXPECT_EQ(d["id_band"], c.id_band);
        EXPECT_EQ(d["name_band"], c.name_band);
        EXPECT_EQ(d["skill_type_title"], c.type_title);
        EXPECT_EQ(d["skill_description"], c.description);
        // These fields are passed on unchanged. The catalogue uses the ordered JSON type, so its
        // value is converted before the two are compared.
        for (const char* f :
             {"stars", "name_card", "skill_title", "skill_oneshot", "skill_type", "skill_quantity", "skill_cost"})
            EXPECT_EQ(d[f], Json(card[f])) << f;
        EXPECT_EQ(d["description_card"], "");
        EXPECT_FALSE(d.contains("attribute"));
    }
}

// The language is changed after Cards was created, and the next record already follows it. The
// time text "7 secs" is the same in both languages.
TEST(Cards, DescriptionsFollowTheLanguageOfTheMoment)
{
    auto tr = table("es");
    Cards cards(tr);
    EXPECT_EQ(cards.get_card_data(std::string("darozo_schoolday"))["skill_description"], "puntos[7 secs|300|100]");
    tr.set_locale("en");
    EXPECT_EQ(cards.get_card_data(std::string("darozo_schoolday"))["skill_description"], "score[7 secs|300|100]");
}

// No id and an empty id both mean an empty slot and give the same record with two null fields, so
// code reading a band can treat them alike.
TEST(Cards, EmptySlotGivesTheTwoFieldRecord)
{
    auto tr = table();
    Cards cards(tr);
    for (const auto& id : {std::optional<std::string>{}, std::optional<std::string>{""}}) {
        Json d = cards.get_card_data(id);
        EXPECT_EQ(d.size(), 2u);
        // at() throws on an absent key, whereas indexing a non-const object would insert a null
        // and let the check pass.
        EXPECT_TRUE(d.at("id_card").is_null());
        EXPECT_TRUE(d.at("name_member").is_null());
    }
}

// Feeds a changed record straight to make_card_data, so each skill type is covered without needing
// a catalogue card for it. An unknown type gives "No data" as title and description but keeps its
// time text.
TEST(Cards, EverySkillTypeAndAnUnknownOneThroughACardRecord)
{
    auto tr = table();
    Cards cards(tr);
    struct Case {
        const char* type;
        const char* title;
        const char* description;
        const char* skill_time;
    };
    // A made-up card: 6 s active, 40 s rest, 15 notes, quantity 250.
    const Case cases[] = {
        {"stamina_increase", "Stamina Recover", "recover[15|250]", "N/A"},
        {"stamina_max_add", "Stamina Increase Max +", "max[15|250]", "N/A"},
        {"score_increase", "Score Increase", "score[6 secs|250|15]", "6 secs"},
        {"accuracy_improve_bad_good", "Accuracy Improve", "bad_good[6 secs|15]", "6 secs"},
        {"accuracy_improve_bad_great", "Accuracy Improve", "bad_great[6 secs|15]", "6 secs"},
        {"accuracy_improve_good_great", "Accuracy Improve", "good_great[6 secs|15]", "6 secs"},
        {"accuracy_improve_great_perfect", "Accuracy Improve", "great_perfect[6 secs|15]", "6 secs"},
        {"teleport", "No data", "No data", "6 secs"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        // A copy, so the shared catalogue stays as it is. The base card shows a time in its own
        // record and its skill_oneshot field is not changed here, so the "N/A" of the stamina
        // types follows from the type alone.
        OrderedJson card = Cards::cards()["vavoda_schoolday"];
        card["skill_type"] = c.type;
        card["skill_time"] = 6;
        card["skill_cooldown"] = 40;
        card["skill_cost"] = 15;
        card["skill_quantity"] = 250;
        Json d = cards.make_card_data("made_up", card);
        EXPECT_EQ(d["skill_type_title"], c.title);
        EXPECT_EQ(d["skill_description"], c.description);
        EXPECT_EQ(d["skill_time"], c.skill_time);
        // Holds for the stamina types too: hiding the duration changes the text, not the number.
        EXPECT_EQ(d["skill_time_int"], 6);
        EXPECT_EQ(d["skill_cooldown"], "40 secs");
    }
}

// Both cards name the same member and phrases are stored under the member, so either id must yield
// the same six.
TEST(Cards, PhrasesBelongToTheMemberNotTheCard)
{
    auto tr = table();
    Cards cards(tr);
    const std::set<std::string> reded = {"ake one", "ake two", "ake three", "ake four", "ake five", "ake six"};
    // 300 draws over six phrases: missing one by chance has odds below 1e-20.
    EXPECT_EQ(draw_many(cards, "reded_live", "welcome"), reded);
    EXPECT_EQ(draw_many(cards, "reded_schoolday", "welcome"), reded);
}

TEST(Cards, PlainPhrasesAreShownUntranslated)
{
    auto tr = table();
    Cards cards(tr);
    // Of the two phrases one is a key and comes out translated, the other is plain. "Nice live!"
    // is also a key in the table, so looking it up would return the wrong text here.
    EXPECT_EQ(draw_many(cards, "dud_schoolday", "live_clear"), (std::set<std::string>{"Nice live!", "amy clear"}));
    const auto& welcome = cards.phrases("Roriva Zidurov", "welcome");
    ASSERT_EQ(welcome.size(), 5u);
    EXPECT_EQ(welcome[1], "SLAP.");
    EXPECT_EQ(welcome[4], "SEND BASS.");
}

// Unlike descriptions, phrases are translated once, when Cards is created. The switch therefore
// has to happen between the two constructions: the first object keeps Spanish although the shared
// table is now set to English.
TEST(Cards, PhrasesKeepTheLanguageOfTheirInstance)
{
    auto tr = table("es");
    Cards spanish(tr);
    tr.set_locale("en");
    Cards english(tr);
    EXPECT_EQ(spanish.phrases("Reded Zuvaduve", "welcome").front(), "ake uno");
    EXPECT_EQ(english.phrases("Reded Zuvaduve", "welcome").front(), "ake one");
}

// A known card with an unknown kind and an unknown card with a valid kind both end in the fallback
// text, so callers get something to show in either case.
TEST(Cards, UnknownPhraseKindGivesTheFallback)
{
    auto tr = table();
    Cards cards(tr);
    engine::Random random(1);
    EXPECT_EQ(cards.get_random_phrase_char("satanya_highwaytohell", "goodbye", random), Cards::kNoPhrase);
    EXPECT_EQ(cards.get_random_phrase_char("not_a_card", "welcome", random), Cards::kNoPhrase);
}

// The game's own message table has a text for every key the catalogue looks up.
TEST(Cards, GameTableHasEveryCatalogueKey)
{
    // Binary mode hands the bytes to the loader as they are, without line-end conversion by the
    // platform.
    std::ifstream in(std::filesystem::path(ENCORE_RES_DIR) / "translations" / "messages.tsv", std::ios::binary);
    ASSERT_TRUE(in);
    std::stringstream text;
    text << in.rdbuf();
    engine::Translation tr;
    ASSERT_EQ(tr.load_tsv(text.str()), 0);
    std::vector<std::string> keys = {"desc_stamina_increase",
                                     "desc_stamina_max_add",
                                     "desc_score_increase",
                                     "desc_accuracy_improve_bad_good",
                                     "desc_accuracy_improve_bad_great",
                                     "desc_accuracy_improve_good_great",
                                     "desc_accuracy_improve_great_perfect"};
    for (const auto& [name, member] : Cards::chars().items())
        for (const auto& [kind, list] : member["phrases"].items())
            for (const auto& p : list)
                if (!Cards::is_plain_phrase(p.get<std::string>())) keys.push_back(p.get<std::string>());
    // Seven description keys and 49 phrases, less the four plain ones that need no translation,
    // give 52. The count guards the loop above: if it collected too few keys, the check below
    // would pass without testing them.
    EXPECT_EQ(keys.size(), 7u + 49u - 4u);
    for (const auto& k : keys) EXPECT_TRUE(tr.has(k)) << k;
}
