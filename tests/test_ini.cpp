/*
 * Exercises the ini reader and writer, from single values up to files on disk. A table of raw
 * texts goes through parse() and is compared by value and type; further tests edit a document in
 * memory, write it with to_string() and often parse the result again. The last group works in a
 * temporary folder made for each test, where load() and save() are judged by their error codes,
 * their messages and what is left in the folder. Documents are local to their tests; the console
 * sink is the one global thing touched, and the test that sets it also clears it.
 */
#include "engine/Console.hpp"
#include "engine/Error.hpp"
#include "engine/Ini.hpp"
#include "support/CaseNames.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include <sys/stat.h>
#include <unistd.h>

using engine::IniFile;
using engine::IniValue;
namespace fs = std::filesystem;
using namespace std::string_literals;

namespace {

struct Expect {
    const char* section;
    const char* key;
    IniValue value;
    bool present = true;  // false: the key must not be there
};

// The empty string just fills the field; when `present` is false the value is never compared.
Expect absent(const char* section, const char* key) { return {section, key, std::string(), false}; }

std::string describe(const IniValue& v)
{
    // Indexed by the variant's own index, so the names must stay in the order of IniValue's
    // alternatives. A new alternative without an entry here would read past the table.
    static const char* types[] = {"string", "int", "real", "bool"};
    return std::string(types[v.index()]) + " " + engine::ini_value_text(v);
}

// One text for the reader, with the values it must give.
struct ReadCase {
    const char* name;
    // A std::string and not a char pointer, because the binary row contains zero bytes; the `s`
    // suffix on its literal keeps what follows them.
    std::string text;
    std::vector<Expect> expect;
    // False when at least one line had to be dropped. Unreadable bytes inside a comment do not
    // count, since nothing is lost with them.
    bool complete;
};
// GoogleTest finds this by argument lookup and prints the row's name instead of dumping its raw
// bytes.
void PrintTo(const ReadCase& c, std::ostream* os) { *os << c.name; }

class IniReading : public ::testing::TestWithParam<ReadCase> {};

// Damaged text is not an error: parse() still returns OK, and the damage shows in `complete` and
// in a message that names a line. A dropped line leaves its surroundings alone. In the garbage
// row, "[broken", "[]" and "[x] junk" do not change the section, so c=3 and e=5 still land in "s".
TEST_P(IniReading, GivesTheValuesPlayersMeant)
{
    const ReadCase& c = GetParam();
    IniFile ini;
    engine::IniLoad r = ini.parse(c.text);
    EXPECT_EQ(r.error, engine::OK);
    EXPECT_EQ(r.complete, c.complete) << r.message;
    if (!c.complete) {
        EXPECT_NE(r.message.find("line"), std::string::npos) << r.message;
    }
    for (const Expect& e : c.expect) {
        auto got = ini.get(e.section, e.key);
        if (!e.present) {
            EXPECT_FALSE(got.has_value()) << e.section << "/" << e.key << " holds " << describe(*got);
            continue;
        }
        // Fatal, because the value is dereferenced on the next line.
        ASSERT_TRUE(got.has_value()) << e.section << "/" << e.key << " missing";
        EXPECT_EQ(*got, e.value) << e.section << "/" << e.key << ": got " << describe(*got) << ", want "
                                 << describe(e.value);
    }
}

using S = std::string;
using I = std::int64_t;

// Some rows pin down fine distinctions. A # or ; begins a comment after a blank or a closing
// quote, so "a#b" stays whole while 'single'#c gives "single". Quoted "C:\Songs\new" keeps the
// backslash before S, which is no escape, but turns \n into a line break. Other text after a
// closing quote makes the whole value bare, quotes included. Numbers that would not survive
// conversion stay texts: 007 would lose its zeros, and 99999999999999999999 does not fit 64 bits.
INSTANTIATE_TEST_SUITE_P(
    Table, IniReading,
    ::testing::Values(
        ReadCase{"BomAndCrlf",
                 "\xEF\xBB\xBF[song]\r\nname = Foo\r\nartist=Bar\r\n",
                 {{"song", "name", S("Foo")}, {"song", "artist", S("Bar")}},
                 true},
        ReadCase{"ByteOrderMarksOfGluedFiles",
                 "\xEF\xBB\xBF[s]\nname=x\n\xEF\xBB\xBF [t]\n\xEF\xBB\xBFk=1\n",
                 {{"s", "name", S("x")}, {"t", "k", I(1)}},
                 true},
        ReadCase{"LoneCrLineEnds", "[a]\rx=1\ry=2", {{"a", "x", I(1)}, {"a", "y", I(2)}}, true},
        ReadCase{"MixedLineEnds",
                 "[a]\nx=1\r\ny=2\rz=3\n\n\r\n",
                 {{"a", "x", I(1)}, {"a", "y", I(2)}, {"a", "z", I(3)}},
                 true},
        ReadCase{"BlanksEverywhere",
                 "  [ song ]  \n\tname=Bar  \n artist   =   Baz Qux  \n",
                 {{"song", "name", S("Bar")}, {"song", "artist", S("Baz Qux")}},
                 true},
        ReadCase{"LetterCaseOfKeysAndSections",
                 "[Song]\nNAME = x\nArtist = y\n",
                 {{"song", "name", S("x")}, {"SONG", "artist", S("y")}, {"song", "ARTIST", S("y")}},
                 true},
        ReadCase{"Comments",
                 "; first\n# second\n  ; indented\n[s] ; after a header\na = \"q\" ; trailing\n"
                 "b = bare # trailing\nc = 5 ;x\nd = a#b\ne=#ff0000\nf = x;y\ng = 'single'#c\n",
                 {{"s", "a", S("q")},
                  {"s", "b", S("bare")},
                  {"s", "c", I(5)},
                  {"s", "d", S("a#b")},
                  {"s", "e", S("#ff0000")},
                  {"s", "f", S("x;y")},
                  {"s", "g", S("single")}},
                 true},
        ReadCase{"QuotedAndBareStrings",
                 "a = \"x \\\"y\\\" \\\\z\"\nb = 'single \"inner\"'\nc = \"true\"\nd = \"12\"\ne=\"\"\nf=\n"
                 "g = \"  padded  \"\nh = \"C:\\Songs\\new\"\ni = \"tab\\there\\x41\"\n"
                 "j = \"Foo\" (remix)\n",
                 {{"", "a", S("x \"y\" \\z")},
                  {"", "b", S("single \"inner\"")},
                  {"", "c", S("true")},
                  {"", "d", S("12")},
                  {"", "e", S("")},
                  {"", "f", S("")},
                  {"", "g", S("  padded  ")},
                  {"", "h", S("C:\\Songs\new")},
                  {"", "i", S("tab\there\x41")},
                  {"", "j", S("\"Foo\" (remix)")}},
                 true},
        ReadCase{"NumbersBooleansAndTexts",
                 "i = 42\nn = -7\np=+3\nz=0\nr = 0.5\ns=-2.\nt=.25\nu=1e3\nv=2.5E-2\nw = TRUE\nx=False\n"
                 "lead=007\nbig=99999999999999999999\nhuge=1e999\nword=hello world\nhalf=1.5.2\n"
                 "sign=-\ndot=.\nexp=1e\nhex=0x10\n",
                 {{"", "i", I(42)},
                  {"", "n", I(-7)},
                  {"", "p", I(3)},
                  {"", "z", I(0)},
                  {"", "r", 0.5},
                  {"", "s", -2.0},
                  {"", "t", 0.25},
                  {"", "u", 1000.0},
                  {"", "v", 0.025},
                  {"", "w", true},
                  {"", "x", false},
                  {"", "lead", S("007")},
                  {"", "big", S("99999999999999999999")},
                  {"", "huge", S("1e999")},
                  {"", "word", S("hello world")},
                  {"", "half", S("1.5.2")},
                  {"", "sign", S("-")},
                  {"", "dot", S(".")},
                  {"", "exp", S("1e")},
                  {"", "hex", S("0x10")}},
                 true},
        ReadCase{"DuplicateKeysLastWins",
                 "[s]\na=1\nA=2\n[t]\nx=1\n[S]\na=3\nb=4\n",
                 {{"s", "a", I(3)}, {"s", "b", I(4)}, {"t", "x", I(1)}},
                 true},
        ReadCase{"KeysBeforeAnySection",
                 "top=1\n[s]\ninner=2\n",
                 {{"", "top", I(1)}, {"s", "inner", I(2)}, absent("s", "top")},
                 true},
        ReadCase{"GarbageLinesSkipped",
                 "[s]\na=1\nthis is not a line\nb=2\n[broken\nc=3\n=nokey\n[]\n[x] junk\nd=\"unterminated\ne=5\n",
                 {{"s", "a", I(1)}, {"s", "b", I(2)}, {"s", "c", I(3)}, absent("s", "d"), {"s", "e", I(5)}},
                 false},
        ReadCase{"BinaryBytesSkipped",
                 "[s]\na=1\n\x00\x01\x02garbage\nb=\xFF\xFE bad\nc=ok\nd=x\x00y\n"s,
                 {{"s", "a", I(1)}, absent("s", "b"), {"s", "c", S("ok")}, absent("s", "d")},
                 false},
        ReadCase{
            "TruncatedInsideACharacter", "[s]\nok=1\nname=Canci\xC3", {{"s", "ok", I(1)}, absent("s", "name")}, false},
        ReadCase{
            "TruncatedInsideAQuote", "[s]\nok=1\nname=\"Cancion de", {{"s", "ok", I(1)}, absent("s", "name")}, false},
        ReadCase{"OverlongAndSurrogateForms",
                 "a=\xC0\xAF\nb=\xED\xA0\x80\nc=\xF4\x90\x80\x80\nd=\xC3\xB1\n",
                 {absent("", "a"), absent("", "b"), absent("", "c"), {"", "d", S("\xC3\xB1")}},
                 false},
        ReadCase{"UnreadableCommentsAreStillComments", "; caf\xE9\n# \x01\x02\na=1\n", {{"", "a", I(1)}}, true}),
    test_support::CaseName());

// Names match without regard to letter case but keep the spelling they were first seen with.
// [BETA] therefore reopens Beta: zed=3 overwrites Zed where it stands, and mid is added behind
// alpha.
TEST(IniFile, SectionsAndKeysKeepFirstSpellingAndOrder)
{
    IniFile ini;
    ini.parse("[Beta]\nZed=1\nalpha=2\n[alpha]\n[BETA]\nzed=3\nmid=4\n");
    EXPECT_EQ(ini.sections(), (std::vector<std::string>{"Beta", "alpha"}));
    EXPECT_EQ(ini.keys("beta"), (std::vector<std::string>{"Zed", "alpha", "mid"}));
    EXPECT_TRUE(ini.has_section("ALPHA"));
    // A header with no keys under it still makes a section, as the list above shows.
    EXPECT_TRUE(ini.keys("alpha").empty());
    EXPECT_TRUE(ini.has_section_key("beta", "ZED"));
    EXPECT_FALSE(ini.has_section_key("alpha", "zed"));
}

// Types have to survive in the text: strings are quoted, and the real 1.0 keeps its point, where a
// bare 1 would be read back as an integer. Inside quotes, both the quote and the backslash get a
// backslash in front.
TEST(IniFile, WritesTheSettingsForm)
{
    IniFile ini;
    ini.set("audio", "music_ui", 1.0);
    ini.set("audio", "effects_ui", 0.7);
    ini.set("live", "stage_alpha", 0.55);
    ini.set("live", "area_pad_mode", std::string("curve"));
    ini.set("live", "dinamic_camera", true);
    ini.set("video", "fullscreen", false);
    ini.set("misc", "count", std::int64_t(3));
    ini.set("misc", "quote", std::string("say \"hi\"\\"));
    EXPECT_EQ(ini.to_string(),
              "[audio]\nmusic_ui=1.0\neffects_ui=0.7\n\n"
              "[live]\nstage_alpha=0.55\narea_pad_mode=\"curve\"\ndinamic_camera=true\n\n"
              "[video]\nfullscreen=false\n\n"
              "[misc]\ncount=3\nquote=\"say \\\"hi\\\"\\\\\"\n");
}

// Keys without a section can only be written above the first header, because after one they would
// belong to that section. This is why "top" moves to the front of the text.
TEST(IniFile, SetKeepsPlacesAndAppendsNewOnes)
{
    IniFile ini;
    ini.parse("[b]\nx=1\ny=2\n[a]\nk=1\n");
    ini.set("c", "new", std::int64_t(1));
    ini.set("B", "X", std::string("changed"));  // existing key: place and spelling stay
    ini.set("b", "z", true);
    ini.set("", "top", std::int64_t(0));  // written first even though added last
    EXPECT_EQ(ini.to_string(), "top=0\n\n[b]\nx=\"changed\"\ny=2\nz=true\n\n[a]\nk=1\n\n[c]\nnew=1\n");
    // This list keeps the order in which sections were added, so the nameless one is last here
    // although it is written first.
    EXPECT_EQ(ini.sections(), (std::vector<std::string>{"b", "a", "c", ""}));
}

TEST(IniFile, EraseRemovesOneKeyAndKeepsTheRest)
{
    IniFile ini;
    ini.parse("[s]\na=1\nb=2\nc=3\n");
    EXPECT_TRUE(ini.erase("S", "A"));
    // Erasing reports whether something was removed, so a second try gives false, as does an
    // unknown section.
    EXPECT_FALSE(ini.erase("s", "a"));
    EXPECT_FALSE(ini.erase("nope", "b"));
    EXPECT_FALSE(ini.has_section_key("s", "a"));
    EXPECT_EQ(ini.get("s", "b"), IniValue(std::int64_t(2)));
    EXPECT_EQ(ini.get("s", "c"), IniValue(std::int64_t(3)));
    ini.set("s", "c", std::int64_t(30));  // the index must still point at the right entry
    // An erased key has lost its old place; set again, it goes to the end of its section.
    ini.set("s", "a", std::int64_t(10));
    EXPECT_EQ(ini.to_string(), "[s]\nb=2\nc=30\na=10\n");
}

// A name is refused when its line would read back as something else. "a=b" would be split at the
// first equals sign, " a" would lose its blank, ";x" would become a comment, "[x" would look like
// a header, and "a]b" would close its header too early.
TEST(IniFile, RefusesNamesThatCannotBeWritten)
{
    struct Case {
        const char* section;
        std::string key;
    };
    const Case refused[] = {{"s", ""},     {"s", "a=b"},          {"s", "a\nb"}, {"s", " a"},
                            {"s", "a "},   {"s", "[x"},           {"s", ";x"},   {"s", "#x"},
                            {"a]b", "k"},  {"a\nb", "k"},         {" s", "k"},   {"s", std::string("a\0b", 3)},
                            {"s", "\xFF"}, {"s", "\xEF\xBB\xBFk"}};
    for (const Case& c : refused) {
        IniFile ini;
        EXPECT_FALSE(ini.set(c.section, c.key, std::int64_t(1))) << c.section << "/" << c.key;
        // A refused set must not leave an empty section behind.
        EXPECT_TRUE(ini.sections().empty());
    }
    IniFile ini;
    // The same characters do no harm in other places: a [ inside a section name, or ; and # after
    // the first character of a key. Reading the text back proves it.
    EXPECT_TRUE(ini.set("odd [name", "key with spaces;#", std::int64_t(1)));
    IniFile back;
    back.parse(ini.to_string());
    EXPECT_EQ(back.get("odd [name", "key with spaces;#"), IniValue(std::int64_t(1)));
}

// Writes a document, reads it into a second one and compares value by value. The strings include
// texts that look like numbers, booleans, comments, headers and escapes, which must all come back
// as strings.
TEST(IniFile, EveryValueReadsBackWithItsType)
{
    // The ends of each range are included on purpose. INT64_MIN, for one, has no positive
    // counterpart in 64 bits, so reading its digits first and negating afterwards would overflow.
    const std::vector<IniValue> values = {
        std::string(""),
        std::string("plain"),
        std::string("  edges  "),
        std::string("quote \" backslash \\ single '"),
        std::string("line\nbreak\r\ttab"),
        std::string("ctrl \x01\x1F\x7F"),
        std::string("bad utf8 \xFF\xC3 end"),
        std::string("acentos \xC3\xB1 \xE2\x82\xAC \xF0\x9F\x8E\xB8"),
        std::string("; not a comment # nor this"),
        std::string("true"),
        std::string("12"),
        std::string("0.5"),
        std::string("[section]"),
        std::string("\\x41 is not A"),
        std::int64_t(0),
        std::int64_t(-1),
        std::int64_t(INT64_MIN),
        std::int64_t(INT64_MAX),
        1.0,
        0.7,
        0.55,
        -0.0,
        0.1 + 0.2,
        1e20,
        1e-7,
        -123456.789,
        DBL_MAX,
        DBL_MIN,
        5e-324,
        true,
        false,
    };
    IniFile ini;
    // The position in the list becomes part of the key, so k3 can be traced back to values[3].
    for (std::size_t i = 0; i < values.size(); ++i) ini.set("s", "k" + std::to_string(i), values[i]);
    std::string text = ini.to_string();
    IniFile back;
    engine::IniLoad r = back.parse(text);
    // Raw control bytes or broken UTF-8 would make the reader drop their line, so a complete read
    // shows that they were written as escapes.
    EXPECT_TRUE(r.complete) << r.message << "\n" << text;
    for (std::size_t i = 0; i < values.size(); ++i) {
        auto got = back.get("s", "k" + std::to_string(i));
        ASSERT_TRUE(got) << "k" << i << " lost:\n" << text;
        EXPECT_EQ(got->index(), values[i].index()) << "k" << i << " changed type: " << describe(*got);
        EXPECT_EQ(*got, values[i]) << "k" << i << ": " << describe(*got) << " vs " << describe(values[i]);
    }
    // This also catches what the comparison of values cannot: -0.0 equals 0.0, but their texts
    // differ. It shows as well that writing again changes nothing.
    EXPECT_EQ(back.to_string(), text);
}

TEST(IniFile, RealsAreWrittenWithADecimalPointInTheirShortestForm)
{
    const std::pair<double, const char*> cases[] = {
        {1.0, "1.0"},
        {0.7, "0.7"},
        {0.55, "0.55"},
        {0.9, "0.9"},
        {-2.5, "-2.5"},
        {100.0, "100.0"},
        {0.0, "0.0"},
        {-0.0, "-0.0"},
        {1e20, "1.0e+20"},
        {1.5e-7, "1.5e-07"},
        {0.1 + 0.2, "0.30000000000000004"},
    };
    for (auto [v, text] : cases) EXPECT_EQ(engine::ini_value_text(v), text);
    // No number form reads back as these, so they are kept as texts that as_real still reads.
    EXPECT_EQ(engine::ini_value_text(HUGE_VAL), "\"inf\"");
    EXPECT_EQ(engine::as_real(IniValue(std::string("-inf"))), -HUGE_VAL);
}

// Here the text itself is edited instead of being parsed and written anew, which would lose
// comments and spacing. The new line goes right behind the last key of the section, above any
// blank lines or comments that follow, and takes over the line break style of the file.
TEST(IniText, AKeyIsAddedAsOneLineAndEveryOtherByteStays)
{
    struct Case {
        const char* what;
        std::string text;
        std::string expected;
    };
    const std::string id = "id=\"abc\"";
    // With two [song] sections the line goes into the later one, because the last duplicate wins
    // when the file is read; the empty id in the first one stays as it is. A missing section is
    // added at the end, after closing an unfinished last line.
    const Case cases[] = {
        {"comments and spacing", "; made by hand\n[song]\nname   =  \"A\"   ; mine\n\n# levels\n[diff]\nhard = 3\n",
         "; made by hand\n[song]\nname   =  \"A\"   ; mine\n" + id + "\n\n# levels\n[diff]\nhard = 3\n"},
        {"windows line breaks and a mark", "\xEF\xBB\xBF[Song]\r\nname = B\r\n[diff]\r\n",
         "\xEF\xBB\xBF[Song]\r\nname = B\r\n" + id + "\r\n[diff]\r\n"},
        {"no line break at the end", "[song]\nname = C", "[song]\nname = C\n" + id},
        {"header only, with a comment", "[ song ] ; header\n", "[ song ] ; header\n" + id + "\n"},
        {"later section of the same name wins", "[song]\nid = \"\"\n[diff]\nhard=1\n[song]\nartist = D\n; end\n",
         "[song]\nid = \"\"\n[diff]\nhard=1\n[song]\nartist = D\n" + id + "\n; end\n"},
        {"no such section", "top = 1\n[diff]\nhard = 2", "top = 1\n[diff]\nhard = 2\n[song]\n" + id + "\n"},
        {"empty file", "", "[song]\n" + id + "\n"},
        {"a look-alike section is another section", "[songs]\nx = 1\n", "[songs]\nx = 1\n[song]\n" + id + "\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::optional<std::string> out = engine::ini_text_with_key(c.text, "song", "id", std::string("abc"));
        ASSERT_TRUE(out.has_value());
        EXPECT_EQ(*out, c.expected);
        IniFile back;
        // The edited text must also work for the reader, which has to find the new value and not
        // an older one.
        EXPECT_TRUE(back.parse(*out).complete);
        EXPECT_EQ(back.get_string("song", "id"), "abc");
    }
    EXPECT_FALSE(engine::ini_text_with_key("[song]\n", "song", "a=b", std::string("x")).has_value());
    // An empty section name is refused here, although IniFile::set accepts one for keys above the
    // first header.
    EXPECT_FALSE(engine::ini_text_with_key("[song]\n", "", "id", std::string("x")).has_value());
}

// Conversions either keep the meaning or give nothing; they do not round or guess. A whole real
// such as 2.0 becomes the integer 2, while 1.5 gives no integer.
TEST(IniValue, ConvertsWhereTheMeaningIsClear)
{
    using engine::as_bool;
    using engine::as_int;
    using engine::as_real;
    using engine::as_string;
    const IniValue i5 = std::int64_t(5), r15 = 1.5, r2 = 2.0, t = true;
    EXPECT_EQ(as_real(i5), 5.0);
    EXPECT_EQ(as_int(r2), 2);
    EXPECT_EQ(as_int(r15), std::nullopt);
    // 1e30 lies far outside the 64-bit range, where a plain cast would be undefined, so the range
    // must be checked first.
    EXPECT_EQ(as_int(IniValue(1e30)), std::nullopt);
    EXPECT_EQ(as_int(IniValue(std::string("1.5"))), std::nullopt);
    EXPECT_EQ(as_int(IniValue(std::string(" 42 "))), 42);
    // The reader keeps 007 as a text so that its zeros are not lost, but someone who asks for a
    // number still gets 7.
    EXPECT_EQ(as_int(IniValue(std::string("007"))), 7);
    EXPECT_EQ(as_int(IniValue(std::string("-"))), std::nullopt);
    EXPECT_EQ(as_int(IniValue(std::string("99999999999999999999"))), std::nullopt);
    EXPECT_EQ(as_int(t), std::nullopt);
    EXPECT_EQ(as_real(IniValue(std::string("0.25"))), 0.25);
    EXPECT_EQ(as_real(IniValue(std::string("abc"))), std::nullopt);
    EXPECT_EQ(as_real(IniValue(std::string(""))), std::nullopt);
    EXPECT_EQ(as_real(t), std::nullopt);
    EXPECT_EQ(as_bool(IniValue(std::string("TRUE"))), true);
    EXPECT_EQ(as_bool(IniValue(std::string("no"))), std::nullopt);
    // Integers 0 and 1 can stand for a boolean and 2 cannot. The other way is closed: above,
    // `true` gives neither an integer nor a real.
    EXPECT_EQ(as_bool(IniValue(std::int64_t(0))), false);
    EXPECT_EQ(as_bool(IniValue(std::int64_t(2))), std::nullopt);
    EXPECT_EQ(as_bool(r15), std::nullopt);
    EXPECT_EQ(as_string(i5), "5");
    EXPECT_EQ(as_string(IniValue(0.7)), "0.7");
    EXPECT_EQ(as_string(t), "true");
    EXPECT_EQ(as_string(IniValue(std::string("x"))), "x");

    IniFile ini;
    // The getters convert first and use the fallback only when that fails. vol=1 is stored as an
    // integer but is returned as the real 1.0, whereas "maybe" is no boolean and gives the
    // fallback, true.
    ini.parse("[s]\nvol=1\nname=7\nflag=maybe\n");
    EXPECT_EQ(ini.get_real("s", "vol", 0.3), 1.0);
    EXPECT_EQ(ini.get_string("s", "name", "Unknown"), "7");
    EXPECT_EQ(ini.get_bool("s", "flag", true), true);
    EXPECT_EQ(ini.get_int("s", "missing", -4), -4);
    EXPECT_EQ(ini.get_string("nope", "name", "Unknown"), "Unknown");
}

class IniFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp writes the folder's final name over the X characters, so this has to be a
        // writable array and not a pointer to a literal.
        char tmpl[] = "/tmp/encore_ini_XXXXXX";
        ASSERT_NE(::mkdtemp(tmpl), nullptr);
        m_dir = tmpl;
    }
    // remove_all deletes symbolic links themselves and does not follow them, which matters because
    // some tests leave links here.
    void TearDown() override { fs::remove_all(m_dir); }

    std::string path(const std::string& name) const { return (m_dir / name).string(); }
    void write(const std::string& name, const std::string& data) const
    {
        // Binary mode keeps line breaks and zero bytes as given. The stream is a temporary, so the
        // file is flushed and closed when the statement ends.
        std::ofstream(path(name), std::ios::binary) << data;
    }
    // A file that cannot be opened gives an empty string, the same as an empty file.
    std::string read(const std::string& name) const
    {
        std::ifstream in(path(name), std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    // Sorted because a directory is listed in no fixed order. Hidden files are included, so a
    // forgotten temporary file would show up whatever its name.
    std::vector<std::string> entries() const
    {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(m_dir)) names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    fs::path m_dir;
};

// Something that exists but cannot be read as a file gets another code than something that is not
// there, so a caller can treat a missing file as a normal case.
TEST_F(IniFiles, LoadReportsWhyAFileCannotBeRead)
{
    IniFile ini;
    // Put in beforehand to show that a failed load empties the document instead of leaving old
    // values in it.
    ini.set("s", "stale", true);
    engine::IniLoad r = ini.load(path("missing.ini"));
    EXPECT_EQ(r.error, engine::ERR_FILE_NOT_FOUND);
    EXPECT_NE(r.message.find("missing.ini"), std::string::npos) << r.message;
    EXPECT_TRUE(ini.sections().empty());

    fs::create_directory(path("folder.ini"));
    r = ini.load(path("folder.ini"));
    EXPECT_EQ(r.error, engine::ERR_FILE_CANT_OPEN);
    EXPECT_FALSE(r.complete);

    r = ini.load(path("missing_folder/song.ini"));
    EXPECT_EQ(r.error, engine::ERR_FILE_NOT_FOUND);

    // Neither a pipe without a writer nor a loop of links may hang or crash the reader.
    ASSERT_EQ(::mkfifo(path("pipe.ini").c_str(), 0600), 0);
    // An ordinary open for reading waits until some process opens the pipe for writing, and here
    // none does. Returning at all is part of the check.
    EXPECT_EQ(ini.load(path("pipe.ini")).error, engine::ERR_FILE_CANT_OPEN);
    // Each link names the other. The first one can be made while its target does not exist yet.
    fs::create_symlink(path("loop_b.ini"), path("loop_a.ini"));
    fs::create_symlink(path("loop_a.ini"), path("loop_b.ini"));
    r = ini.load(path("loop_a.ini"));
    EXPECT_NE(r.error, engine::OK);
    EXPECT_FALSE(r.message.empty());
}

// Mode 0 takes the right to read from the owner too. The file can still be removed afterwards,
// since deleting depends on the rights of the folder.
TEST_F(IniFiles, LoadOfAFileWithoutReadPermission)
{
    if (::geteuid() == 0) GTEST_SKIP() << "root reads every file";
    write("locked.ini", "[s]\na=1\n");
    ::chmod(path("locked.ini").c_str(), 0);
    IniFile ini;
    EXPECT_EQ(ini.load(path("locked.ini")).error, engine::ERR_FILE_CANT_OPEN);
}

// The file has 4 + 5000 + 3 = 5007 bytes against a limit of 1000. The message must name both the
// limit and the file, and no part of the text may end up in the document. The limit itself is
// included: "a=1\n" is 4 bytes and loads with a limit of 4.
TEST_F(IniFiles, OversizeFileIsRefusedWithAClearMessage)
{
    write("big.ini", "[s]\n" + std::string(5000, 'x') + "=1\n");
    IniFile ini;
    engine::IniLoad r = ini.load(path("big.ini"), 1000);
    EXPECT_EQ(r.error, engine::ERR_FILE_CANT_READ);
    EXPECT_FALSE(r.complete);
    EXPECT_NE(r.message.find("1000"), std::string::npos) << r.message;
    EXPECT_NE(r.message.find("big.ini"), std::string::npos) << r.message;
    EXPECT_TRUE(ini.sections().empty());

    // Exactly at the limit is still read.
    write("edge.ini", "a=1\n");
    EXPECT_EQ(ini.load(path("edge.ini"), 4).error, engine::OK);
    EXPECT_EQ(ini.get("", "a"), IniValue(std::int64_t(1)));
}

// The default limit has to let a file of this size through.
TEST_F(IniFiles, LoadsATenMegabyteFile)
{
    std::string text = "\xEF\xBB\xBF[song]\r\nname = \"Big\"\r\n";
    // Each section has 50 keys and takes a little over a kilobyte, so thousands of them are
    // needed. Values follow from the names: key45 of section123 holds 123 * 100 + 45 = 12345.
    for (int s = 0; text.size() < 10u * 1024u * 1024u; ++s) {
        text += "[section" + std::to_string(s) + "]\r\n";
        for (int k = 0; k < 50; ++k)
            text += "Key" + std::to_string(k) + " = " + std::to_string(s * 100 + k) + " ; note\r\n";
    }
    // The first section is opened again at the far end of the file, and both of its keys must be
    // found together.
    text += "[song]\r\nartist = 'Last'\r\n";
    write("huge.ini", text);
    IniFile ini;
    engine::IniLoad r = ini.load(path("huge.ini"));
    EXPECT_EQ(r.error, engine::OK);
    EXPECT_TRUE(r.complete) << r.message;
    EXPECT_EQ(ini.get_string("song", "name"), "Big");
    EXPECT_EQ(ini.get_string("song", "artist"), "Last");
    EXPECT_EQ(ini.get_int("section123", "key45"), 12345);
    EXPECT_GT(ini.sections().size(), 1000u);
}

// The line of binary bytes is dropped while the lines before and after it are read. load() still
// returns OK, so a caller has to look at `complete` to learn of the loss, and the message names
// the file.
TEST_F(IniFiles, LoadKeepsTheGoodLinesOfADamagedFile)
{
    write("song.ini", "[song]\nname=Good\n\x00\x00\x00\xFF\xFE\n[diff]\neasy=3\nhard="s);
    IniFile ini;
    engine::IniLoad r = ini.load(path("song.ini"));
    EXPECT_EQ(r.error, engine::OK);
    EXPECT_FALSE(r.complete);
    EXPECT_NE(r.message.find("song.ini"), std::string::npos);
    EXPECT_EQ(ini.get_string("song", "name"), "Good");
    EXPECT_EQ(ini.get_int("diff", "easy"), 3);
}

TEST_F(IniFiles, SaveReplacesTheFileAndLeavesNoTemporaryFile)
{
    write("settings.cfg", "[old]\nx=1\n");
    ::chmod(path("settings.cfg").c_str(), 0600);
    IniFile ini;
    // Neither of these is in the file on disk. Saving does not merge: the old section must be gone
    // when the file is read back.
    ini.set("audio", "music_ui", 0.5);
    ini.set("misc", "lang", std::string("es"));
    ASSERT_EQ(ini.save(path("settings.cfg")), engine::OK);
    EXPECT_EQ(read("settings.cfg"), ini.to_string());
    EXPECT_EQ(entries(), std::vector<std::string>{"settings.cfg"});
    struct stat st {};
    ASSERT_EQ(::stat(path("settings.cfg").c_str(), &st), 0);
    // A replaced file is a new one and would get default permissions, so the old mode has to be
    // carried over.
    EXPECT_EQ(st.st_mode & 0777, 0600u) << "the file's permissions are kept";

    IniFile back;
    EXPECT_TRUE(back.load(path("settings.cfg")).complete);
    EXPECT_EQ(back.get("audio", "music_ui"), IniValue(0.5));
    EXPECT_FALSE(back.has_section("old"));

    ASSERT_EQ(ini.save(path("new.ini")), engine::OK);
    EXPECT_EQ(entries(), (std::vector<std::string>{"new.ini", "settings.cfg"}));
}

TEST_F(IniFiles, FailedSaveLeavesNothingBehind)
{
    IniFile ini;
    ini.set("s", "k", std::int64_t(1));
    // save() does not create folders on the way to its target.
    EXPECT_EQ(ini.save(path("no_such_folder/settings.cfg")), engine::ERR_FILE_CANT_OPEN);
    EXPECT_TRUE(entries().empty());

    // A folder in the way: the rename fails and the temporary file is removed.
    fs::create_directory(path("taken"));
    // Something inside the folder shows that a failed save does not clear it away either.
    write("taken/inside", "keep");
    EXPECT_EQ(ini.save(path("taken")), engine::ERR_FILE_CANT_WRITE);
    EXPECT_EQ(entries(), std::vector<std::string>{"taken"});
    EXPECT_EQ(read("taken/inside"), "keep");
}

// Each row puts a different obstacle at the target path and then saves. The save must fail, the
// obstacle must still be there unchanged, and the console must say which path was left alone.
TEST_F(IniFiles, SaveOverAnythingButARegularFileOrALinkToOneBesideIsRefused)
{
    // Lies next to the test folder and not in it, so TearDown does not reach it and it is removed
    // at the end of this test.
    const fs::path outside = m_dir.string() + "-outside";
    fs::create_directories(outside);
    std::ofstream(outside / "elsewhere.cfg") << "[kept]\nx=1\n";
    std::vector<std::string> console;
    // The sink refers to a local vector, so it has to be cleared before the test returns.
    engine::set_console_sink([&](std::string_view l) { console.emplace_back(l); });

    struct Case {
        const char* what;
        // Puts the obstacle at the path it is given.
        std::function<void(const std::string&)> make;
    };
    const Case cases[] = {
        {"link out of the folder", [&](const std::string& p) { fs::create_symlink(outside / "elsewhere.cfg", p); }},
        {"link to a device", [](const std::string& p) { fs::create_symlink("/dev/null", p); }},
        {"link to a pipe beside it",
         [&](const std::string& p) {
             ASSERT_EQ(::mkfifo(path("pipe").c_str(), 0600), 0);
             // A relative target is resolved from the folder of the link, so this points to the
             // pipe beside it.
             fs::create_symlink("pipe", p);
         }},
        {"loop of links",
         [&](const std::string& p) {
             fs::create_symlink(path("other.cfg"), p);
             fs::create_symlink(p, path("other.cfg"));
         }},
        {"dangling link", [&](const std::string& p) { fs::create_symlink(path("gone.cfg"), p); }},
        {"a pipe itself", [](const std::string& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Clears what the previous row left. Removing a link does not touch what it points to, so
        // the file outside survives.
        for (const auto& e : fs::directory_iterator(m_dir)) fs::remove(e.path());
        const std::string target = path("settings.cfg");
        c.make(target);
        // symlink_status looks at the link itself. Plain status would follow it, and fail on the
        // loop.
        const fs::file_type type = fs::symlink_status(target).type();
        const std::vector<std::string> before = entries();
        console.clear();

        IniFile ini;
        ini.set("audio", "music_ui", 0.5);
        EXPECT_EQ(ini.save(target), engine::ERR_FILE_CANT_WRITE);
        // A save that simply renamed its temporary file over the target would have turned the link
        // or pipe into a regular file.
        EXPECT_EQ(fs::symlink_status(target).type(), type);
        EXPECT_EQ(entries(), before) << "nothing replaced, no temporary file left";
        EXPECT_TRUE(std::any_of(console.begin(), console.end(), [&](const std::string& l) {
            return l.find(target) != std::string::npos && l.find("left as it is") != std::string::npos;
        }));
        EXPECT_EQ(ini.get_real("audio", "music_ui"), 0.5) << "the settings in hand stay";
    }
    engine::set_console_sink({});
    std::ifstream kept(outside / "elsewhere.cfg");
    // The file outside must keep its content, as the first row's link led straight to it.
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "[kept]\nx=1\n");
    fs::remove_all(outside);
}

// Renaming onto the link's own path would replace the link and leave real.ini with its old value.
// The link therefore has to be resolved first and the new file put in place of the one it names.
TEST_F(IniFiles, SaveThroughALinkReplacesTheLinkedFile)
{
    write("real.ini", "a=1\n");
    fs::create_symlink(path("real.ini"), path("link.ini"));
    IniFile ini;
    ini.set("", "a", std::int64_t(2));
    ASSERT_EQ(ini.save(path("link.ini")), engine::OK);
    EXPECT_TRUE(fs::is_symlink(path("link.ini")));
    EXPECT_EQ(read("real.ini"), "a=2\n");
    EXPECT_EQ(entries(), (std::vector<std::string>{"link.ini", "real.ini"}));
}

}  // namespace
