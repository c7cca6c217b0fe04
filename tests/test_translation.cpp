/*
 * Feeds small tab-separated tables to a Translation and checks what it looks up, formats, joins,
 * signals and refuses. A header row names the languages, and the rows after it hold a key and one
 * text per language. set_locale picks the column, and tr reads it, falling back to English and
 * then to the key itself. Loads add to what is already there, so several tests load a second table
 * on top of the first. Many tests start from loaded(), while the last two read tables from disk.
 */
#include "engine/Error.hpp"
#include "engine/Resources.hpp"
#include "engine/Translation.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using engine::Translation;
namespace fs = std::filesystem;

namespace {

// Single escapes such as \t are real tabs and line ends; doubled ones such as \\n reach the parser
// as a backslash and a letter, for it to decode. The literals are split after \xAD and \xAD-like
// bytes because a following "a" would otherwise be read as one more hex digit.
const char* const kTable =
    "key\ten\tes\n"
    "# Message box\n"
    "\n"
    "BTN_OK\tOK\tAceptar\n"
    "YOURSTAMINABARISEMPTY\tYour stamina bar is empty!\t\xC2\xA1Tu barra de energ\xC3\xAD"
    "a est\xC3\xA1 vac\xC3\xAD"
    "a!\n"
    "desc_score_increase\tAdds %d points to every note for %s seconds\tSuma %d puntos a cada nota durante %s segundos\n"
    "LEVEL\tLvl %s\tNiv %s\n"
    "DISCOUNT\t%d%% off\t%d%% de descuento\n"
    "TWO_LINES\tFirst\\nSecond\\tTabbed \\\\ slash \\x\tPrimera\\nSegunda\n"
    "ONLY_EN\tEnglish only\t\n"
    "SHORT_ROW\tNo Spanish column\n";

// Uses EXPECT because ASSERT returns without a value and so cannot stand in a function that
// returns one. Zero skipped lines also shows that comments, blank lines, empty cells and short
// rows do not count as damage.
Translation loaded()
{
    Translation t;
    EXPECT_EQ(t.load_tsv(kTable), engine::OK) << t.load_message();
    EXPECT_EQ(t.skipped_lines(), 0u) << t.load_message();
    return t;
}

TEST(Translation, LooksUpEveryLanguageWithFallbacks)
{
    struct Case {
        const char* locale;
        const char* key;
        const char* text;
    };
    // The language part is matched whatever its case, and the region and encoding are ignored when
    // only the plain language has a column: "ES_es.UTF-8" reads "es". A locale without a column,
    // or an empty one, reads English.
    const Case cases[] = {
        {"en", "BTN_OK", "OK"},
        {"es", "BTN_OK", "Aceptar"},
        {"es_AR", "BTN_OK", "Aceptar"},
        {"es-MX", "BTN_OK", "Aceptar"},
        {"ES_es.UTF-8", "BTN_OK", "Aceptar"},
        {"en_GB", "BTN_OK", "OK"},
        {"fr_FR", "BTN_OK", "OK"},
        {"", "BTN_OK", "OK"},
        {"es", "YOURSTAMINABARISEMPTY",
         "\xC2\xA1Tu barra de energ\xC3\xAD"
         "a est\xC3\xA1 vac\xC3\xAD"
         "a!"},
        {"es", "ONLY_EN", "English only"},  // empty cell: English stands in
        {"es", "SHORT_ROW", "No Spanish column"},
        {"es", "Plain text shown as is", "Plain text shown as is"},
        {"en", "MISSINGKEY", "MISSINGKEY"},
        {"en", "TWO_LINES", "First\nSecond\tTabbed \\ slash \\x"},
        {"es", "TWO_LINES", "Primera\nSegunda"},
    };
    Translation t = loaded();
    for (const Case& c : cases) {
        t.set_locale(c.locale);
        EXPECT_EQ(t.tr(c.key), c.text) << c.locale << " " << c.key;
        // The locale is kept as it was given, while language() below names the column really used:
        // "fr_FR" stays the locale but the language is "en".
        EXPECT_EQ(t.locale(), c.locale);
    }
    t.set_locale("es_AR");
    EXPECT_EQ(t.language(), "es");
    t.set_locale("fr_FR");
    EXPECT_EQ(t.language(), "en");
    EXPECT_TRUE(t.has("BTN_OK"));
    EXPECT_FALSE(t.has("btn_ok")) << "keys are exact";
    // tr hands an unknown text back unchanged, so only has() tells a real entry from a fallback.
    EXPECT_FALSE(t.has("Plain text shown as is"));
}

TEST(Translation, FillsPlaceholdersInOrder)
{
    Translation t = loaded();
    t.set_locale("es");
    // Arguments are strings taken from left to right, for %d and %s alike.
    EXPECT_EQ(t.tr_format("desc_score_increase", {"250", "5"}), "Suma 250 puntos a cada nota durante 5 segundos");
    EXPECT_EQ(t.tr_format("DISCOUNT", {"20"}), "20% de descuento");
    t.set_locale("en");
    EXPECT_EQ(t.tr_format("LEVEL", {"07"}), "Lvl 07");
    // A placeholder without an argument becomes empty, which leaves the two spaces before
    // "seconds".
    EXPECT_EQ(t.tr_format("desc_score_increase", {"250"}), "Adds 250 points to every note for  seconds");
    EXPECT_EQ(t.tr_format("Score %s (%d%%)", {"100", "50"}), "Score 100 (50%)") << "plain texts are formatted too";
}

// Names are listed as each language joins them; the last two are joined by the word, not a comma.
TEST(Translation, ListsItemsAsTheLanguageJoinsThem)
{
    Translation t = loaded();
    // Adds the joining patterns to the table already loaded. With A, B, C and D, commas join the
    // first three and the word joins the last.
    ASSERT_EQ(t.load_tsv("key\ten\tes\n"
                         "LIST_PAIR\t%s and %s\t%s y %s\n"
                         "LIST_MIDDLE\t%s, %s\t%s, %s\n"
                         "LIST_END\t%s and %s\t%s y %s\n"),
              engine::OK);
    struct Case {
        const char* locale;
        std::vector<std::string> items;
        const char* listed;
    };
    // The last case has items that look like placeholders: they must come out as written and not
    // be filled again.
    const Case cases[] = {
        {"en", {}, ""},
        {"en", {"Reded"}, "Reded"},
        {"en", {"Reded", "Darozo"}, "Reded and Darozo"},
        {"es", {"Reded", "Darozo"}, "Reded y Darozo"},
        {"en", {"A", "B", "C", "D"}, "A, B, C and D"},
        {"es", {"A", "B", "C"}, "A, B y C"},
        {"es", {"100%s", "%d"}, "100%s y %d"},
    };
    for (const Case& c : cases) {
        t.set_locale(c.locale);
        EXPECT_EQ(t.tr_list(c.items), c.listed) << c.locale << " " << c.items.size();
    }
    // Without the patterns, items are still told apart.
    EXPECT_EQ(loaded().tr_list({"A", "B", "C"}), "A, B, C");
}

TEST(Translation, SignalsAChangeOfLocaleOnly)
{
    Translation t = loaded();
    int changes = 0;
    std::string seen;
    // The listener calls tr itself, so the new locale must be in force before the signal goes out.
    t.locale_changed.connect([&] {
        ++changes;
        seen = t.tr("BTN_OK");
    });
    t.set_locale("en");  // already the locale
    EXPECT_EQ(changes, 0);
    t.set_locale("es");
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(seen, "Aceptar") << "listeners already read the new language";
    t.set_locale("es");
    EXPECT_EQ(changes, 1);
    // From "es" to "es_AR" the column stays the same, yet it counts: the locale string is
    // compared, not the language.
    t.set_locale("es_AR");
    EXPECT_EQ(changes, 2);
}

TEST(Translation, SkipsDamagedLinesAndKeepsTheRest)
{
    Translation t;
    const std::string table = "\xEF\xBB\xBF# comment before the header\r\n"
                              "key\ten\tes\r\n"
                              "GOOD\tGood\tBueno\r\n"
                              "NO_TAB_AT_ALL\r\n"
                              "TOO\tmany\tcolumns\there\r\n"
                              "\tno key\tsin clave\r\n"
                              "BAD_UTF8\t\xFF\xFE\tmal\r\n"
                              "   \t  \r\n"
                              "LAST\tLast\t\xC3\x9Altimo";  // no final line end
    EXPECT_EQ(t.load_tsv(table), engine::OK);
    EXPECT_EQ(t.skipped_lines(), 4u);
    // Line numbers count from 1 and include comments and the header.
    EXPECT_NE(t.load_message().find("line 4"), std::string::npos) << t.load_message();
    t.set_locale("es");
    EXPECT_EQ(t.tr("GOOD"), "Bueno");
    EXPECT_EQ(t.tr("LAST"), "\xC3\x9Altimo");
    EXPECT_FALSE(t.has("NO_TAB_AT_ALL"));
    EXPECT_FALSE(t.has("TOO"));
    EXPECT_FALSE(t.has("BAD_UTF8"));
}

TEST(Translation, RefusesTablesWithoutAUsableHeader)
{
    // A header needs "key" first, then at least one language, with no empty name and no name
    // twice; "en" and "EN" count as the same.
    const char* const broken[] = {
        "",
        "# only comments\n\n",
        "GOOD\tGood\tBueno\n",
        "key\n",
        "key\ten\t\n",
        "key\ten\tEN\n",
        "id\ten\tes\nA\ta\tb\n",
    };
    for (const char* text : broken) {
        Translation t;
        EXPECT_EQ(t.load_tsv(text), engine::ERR_INVALID_DATA) << text;
        EXPECT_FALSE(t.load_message().empty());
        EXPECT_TRUE(t.languages().empty());
        EXPECT_FALSE(t.has("A"));
    }
}

TEST(Translation, TablesAddUpAndAnyNumberOfLanguagesWork)
{
    Translation t;
    ASSERT_EQ(t.load_tsv("key\tes\ten\tpt_BR\nHELLO\tHola\tHello\tOl\xC3\xA1\nBYE\tAdi\xC3\xB3s\tBye\t\n"), engine::OK);
    // Header names match whatever their case, so EN adds to the "en" column, while fr becomes a
    // new one at the end of the list.
    ASSERT_EQ(t.load_tsv("KEY\tEN\tfr\nHELLO\tHi\tSalut\nNEW\tNew\tNouveau\n"), engine::OK);
    EXPECT_EQ(t.languages(), (std::vector<std::string>{"es", "en", "pt_BR", "fr"}));
    struct Case {
        const char* locale;
        const char* key;
        const char* text;
    };
    const Case cases[] = {
        {"en", "HELLO", "Hi"},    // the later table replaced the English text
        {"es", "HELLO", "Hola"},  // and kept the Spanish one
        {"fr_CA", "HELLO", "Salut"},
        {"pt_BR", "HELLO", "Ol\xC3\xA1"},
        {"pt-br", "HELLO", "Ol\xC3\xA1"},
        {"pt_PT", "HELLO", "Hi"},  // no "pt" column: English
        {"pt_BR", "BYE", "Bye"},
        {"es", "NEW", "New"},
        {"fr", "NEW", "Nouveau"},
    };
    for (const Case& c : cases) {
        t.set_locale(c.locale);
        EXPECT_EQ(t.tr(c.key), c.text) << c.locale << " " << c.key;
    }
    // With the tables gone, only the key is left to return.
    t.clear();
    EXPECT_EQ(t.tr("HELLO"), "HELLO");
}

TEST(Translation, LoadsATableFromTheResources)
{
    char tmpl[] = "/tmp/encore_tr_XXXXXX";
    // mkdtemp writes the final name into its argument, so tmpl has to be a writable array.
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    const fs::path dir = tmpl;
    fs::create_directories(dir / "translations");
    // The temporary stream closes at the end of the statement, so the table is fully written
    // before it is read.
    std::ofstream(dir / "translations" / "messages.tsv") << "key\ten\tes\nBTN_BACK\tBack\tVolver\n";
    {
        engine::Resources res;
        ASSERT_TRUE(res.init(nullptr, dir.string())) << res.last_error();
        Translation t;
        EXPECT_EQ(t.load_resource(res, "translations/messages.tsv"), engine::OK);
        t.set_locale("es_MX");
        EXPECT_EQ(t.tr("BTN_BACK"), "Volver");
        EXPECT_EQ(t.load_resource(res, "translations/missing.tsv"), engine::ERR_FILE_NOT_FOUND);
        EXPECT_NE(t.load_message().find("missing.tsv"), std::string::npos) << t.load_message();
        EXPECT_EQ(t.tr("BTN_BACK"), "Volver") << "a failed load keeps what was there";
    }
    fs::remove_all(dir);
}

TEST(Translation, ReadsTheGameMessageTable)
{
    const fs::path file = fs::path(ENCORE_SOURCE_DIR) / "res" / "translations" / "messages.tsv";
    // A missing table skips the test rather than failing it.
    if (!fs::exists(file)) GTEST_SKIP() << "no message table yet";
    std::ifstream in(file, std::ios::binary);
    // The extra parentheses keep this from being parsed as a function declaration.
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    Translation t;
    ASSERT_EQ(t.load_tsv(text), engine::OK) << t.load_message();
    EXPECT_EQ(t.skipped_lines(), 0u) << t.load_message();
    // The order counts too, so a new language column in the game's table needs a change here.
    EXPECT_EQ(t.languages(), (std::vector<std::string>{"en", "es"}));
}

}  // namespace
