// The rules of the story event: which chapters open, what a first reading pays, the chapter files,
// the gifts and the answer of the event-date check.
#include "engine/Http.hpp"
#include "scripts/StoryEvent.hpp"
#include "scripts/Vars.hpp"

#include <gtest/gtest.h>

#include <map>

using namespace story_event;

namespace {

// Returns a new record on each call, so a test may change its own without touching another's.
// Expected totals build on the defaults: star_coins is 0 and no chapter is read.
Json fresh_player() { return Vars::default_player_record(); }

// Builds a default record with the given chapter keys, written "event_chapter", and event_points
// as a pair: first the number of the event the points were earned in, then the points.
Json player_with(std::vector<std::string> read, long long points, int points_event = 1)
{
    Json p = fresh_player();
    p["story_chapters_readed"] = read;
    p["event_points"] = Json::array({points_event, points});
    return p;
}

}  // namespace

// A chapter opens when the one just before it is read, and earlier gaps do not matter: with only
// "1_5" read, chapter 6 opens while 2 to 5 stay closed. Chapter 1 has no predecessor and is open
// in each row.
TEST(StoryChapters, EachChapterOpensByItsDirectPredecessorAlone)
{
    struct Case {
        std::vector<std::string> read;
        std::vector<int> open;
    };
    const Case cases[] = {
        {{}, {1}},
        {{"1_1", "1_2"}, {1, 2, 3}},
        {{"1_5"}, {1, 6}},
        // Keys of another event open nothing here.
        {{"2_1", "2_2"}, {1}},
        {{"1_1", "1_2", "1_3", "1_4", "1_5", "1_6", "1_7"}, {1, 2, 3, 4, 5, 6, 7}},
    };
    for (const Case& c : cases) {
        const Json p = player_with(c.read, 0);
        std::vector<int> open;
        // Chapters count from 1, and the loop stops at kChapters, so having read "1_7" adds no
        // eighth chapter to the expected list.
        for (int ch = 1; ch <= kChapters; ++ch)
            if (chapter_enabled(p, 1, ch)) open.push_back(ch);
        EXPECT_EQ(open, c.open) << testing::PrintToString(c.read);
    }
}

// The pairs sit on both sides of a requirement: 599 points are too few for chapter 2 and 600 are
// enough. What comes back is the whole requirement, 600, and not the one point still lacking. The
// rows tagged with event 0 and 2 show that the tag has no say here.
TEST(StoryChapters, TheRequirementIsTheChaptersOwnWhateverEventThePointsBelongTo)
{
    struct Case {
        int chapter;
        long long points;
        int points_event;
        std::optional<int> missing;
    };
    const Case cases[] = {
        {1, 0, 1, std::nullopt}, {2, 599, 1, 600},           {2, 600, 1, std::nullopt},
        {3, 1199, 1, 1200},      {4, 1780, 1, std::nullopt}, {5, 2379, 1, 2380},
        {6, 3443, 0, 3444},      {7, 4255, 2, std::nullopt}, {7, 4254, 1, 4255},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.chapter);
        EXPECT_EQ(points_missing_for(player_with({}, c.points, c.points_event), c.chapter), c.missing);
    }
}

// The last argument of record_reading is the running event, and the reading pays because it equals
// the chapter's own event. From 7 coins and 100 points the reward of 500 and 50 gives 507 and 150.
TEST(StoryChapters, AFirstReadingOfTheRunningEventPaysOnce)
{
    Json p = player_with({}, 100);
    p["star_coins"] = 7;
    const Reading first = record_reading(p, 1, 1, 1);
    EXPECT_TRUE(first.recorded);
    EXPECT_TRUE(first.paid);
    EXPECT_EQ(first.star_coins, 500);
    EXPECT_EQ(first.event_points, 50);
    EXPECT_EQ(p["star_coins"], 507);
    EXPECT_EQ(p["event_points"], Json::array({1, 150}));
    EXPECT_EQ(p["story_chapters_readed"], Json::array({"1_1"}));

    // The key "1_1" is in the list by now, so a second call must leave coins, points and list as
    // they were. Without that check a chapter could be read over and over for pay.
    const Reading again = record_reading(p, 1, 1, 1);
    EXPECT_FALSE(again.recorded);
    EXPECT_FALSE(again.paid);
    EXPECT_EQ(p["star_coins"], 507);
    EXPECT_EQ(p["event_points"], Json::array({1, 150}));
    EXPECT_EQ(p["story_chapters_readed"].size(), 1u);
}

// Event 1 is read while event 2 runs. The key "1_3" is still stored, because the next chapter
// opens by it, but coins stay at 0 and points at 100.
TEST(StoryChapters, AChapterOfAnEventNotRunningIsRecordedWithoutPay)
{
    Json p = player_with({}, 100);
    const Reading r = record_reading(p, 1, 3, 2);
    EXPECT_TRUE(r.recorded);
    EXPECT_FALSE(r.paid);
    EXPECT_EQ(p["star_coins"], 0);
    EXPECT_EQ(p["event_points"], Json::array({1, 100}));
    EXPECT_EQ(p["story_chapters_readed"], Json::array({"1_3"}));
}

// record_reading adds without looking at the cap: 20000 and 50 give 20050. It also rewrites the
// tag from 3 to the event read, 1, and carries the old points over instead of starting from zero.
// Only the separate call to cap_event_points brings them down to 20000.
TEST(StoryChapters, TheRewardGoesPastTheCapWhichTheChapterScreenPutsBack)
{
    Json p = player_with({}, 20000, 3);
    record_reading(p, 1, 2, 1);
    EXPECT_EQ(p["event_points"], Json::array({1, 20050}));
    cap_event_points(p);
    EXPECT_EQ(p["event_points"], Json::array({1, 20000}));
    // Below the cap, and for points of another event, nothing changes.
    Json q = player_with({}, 19999, 4);
    // The tag 4 has to survive this call; unlike record_reading, it does not claim the points for
    // event 1.
    cap_event_points(q);
    EXPECT_EQ(q["event_points"], Json::array({4, 19999}));
}

// A plain string in place of the list counts as nothing read, even though its text is a valid key.
// So chapter 2 stays closed, and reading chapter 1 counts as a first reading that replaces the
// string with a proper array.
TEST(StoryChapters, AMalformedListOfChaptersReadIsMadeAListAgain)
{
    Json p = fresh_player();
    p["story_chapters_readed"] = "1_1";
    EXPECT_TRUE(chapter_enabled(p, 1, 1));
    EXPECT_FALSE(chapter_enabled(p, 1, 2));
    EXPECT_TRUE(record_reading(p, 1, 1, 1).recorded);
    EXPECT_EQ(p["story_chapters_readed"], Json::array({"1_1"}));
}

// The match is exact, so "es_ES" and "ES" fall back to English. A caller holding a full locale has
// to cut it down to the bare language first.
TEST(StoryChapters, OnlyExactlySpanishReadsTheSpanishScript)
{
    const std::pair<const char*, const char*> cases[] = {{"es", "es"}, {"en", "en"},    {"fr", "en"},
                                                         {"", "en"},   {"es_ES", "en"}, {"ES", "en"}};
    for (const auto& [language, script] : cases) EXPECT_EQ(script_language(language), script) << language;
    // The script's name carries the language and the tables' name does not, since one tables file
    // holds the names for both languages.
    EXPECT_EQ(script_path(1, 3, "es"), "story/story1/chapter3.es.tsv");
    EXPECT_EQ(tables_path(1, 7), "story/story1/chapter7.tables.tsv");
}

// Gives load_chapter its files from a map in memory, keyed by the same paths that script_path and
// tables_path build, so a test decides which files exist.
class ChapterFilesTest : public ::testing::Test {
protected:
    // The returned function holds a pointer to the fixture and looks into files when it is called,
    // so a later erase takes effect. It must not outlive the test. An absent path gives nullopt,
    // which differs from a file that is there but empty.
    TextLoader loader()
    {
        return [this](const std::string& p) -> std::optional<std::string> {
            auto it = files.find(p);
            if (it == files.end()) return std::nullopt;
            return it->second;
        };
    }
    // Columns are split by tabs. A speaker row holds key, English name and Spanish name; an image
    // row key, kind and path; a sound row key and path. The last two rows of chapter 2 are wrong
    // on purpose: an image without kind and path, and a row type that is not known.
    std::map<std::string, std::string> files{
        {"story/story1/chapter2.tables.tsv",
         "# the chapter's keys\n"
         "speaker\tprof\tProfessor\tProfesor\n"
         "image\tclub\tbg\tassets/vn/bg/bg music_room.jpg\n"
         "image\tkon laugh\tchar\tassets/vn/chars/kon_happy.png\n"
         "sound\tsolo\tassets/sfx/solo_1.ogg\n"
         "image\tbroken\n"
         "voice\tx\ty\n"},
        {"story/story1/chapter2.en.tsv", "scene_bg\tclub\nsay\tprof\tQuiet, please.\n"},
        {"story/story1/chapter2.es.tsv", "scene_bg\tclub\nsay\tprof\tSilencio, por favor.\n"},
        {"story/story1/chapter3.tables.tsv", "speaker\take\tReded\tReded\n"},
        {"story/story1/chapter3.en.tsv", "# nothing but notes\n\n"},
    };
};

TEST_F(ChapterFilesTest, TablesAndScriptComeInTheChosenLanguage)
{
    std::string error;
    const auto en = load_chapter(loader(), 1, 2, "en", &error);
    ASSERT_TRUE(en) << error;
    EXPECT_EQ(en->speakers.at("prof"), "Professor");
    ASSERT_EQ(en->script.size(), 2u);
    EXPECT_EQ(en->script[1].args, (std::vector<std::string>{"prof", "Quiet, please."}));
    // Source lines count from 1, and args leave out the command word itself.
    EXPECT_EQ(en->script[1].source_line, 2);
    const auto& kon = en->images.at("kon laugh");
    EXPECT_TRUE(kon.character);
    EXPECT_EQ(kon.path, "assets/vn/chars/kon_happy.png");
    // The table row names no size, so the loader has to supply this one for a character image.
    EXPECT_FLOAT_EQ(kon.size.x, 332.52f);
    EXPECT_FLOAT_EQ(kon.size.y, 625.26f);
    EXPECT_FALSE(en->images.at("club").character);
    EXPECT_EQ(en->sounds.at("solo"), "assets/sfx/solo_1.ogg");
    // Rows that are no entry are left out.
    EXPECT_EQ(en->images.count("broken"), 0u);
    // One speaker, two images and one sound make 4, so neither wrong row has slipped into another
    // table.
    EXPECT_EQ(en->images.size() + en->sounds.size() + en->speakers.size(), 4u);

    const auto es = load_chapter(loader(), 1, 2, "es");
    ASSERT_TRUE(es);
    EXPECT_EQ(es->speakers.at("prof"), "Profesor");
    EXPECT_EQ(es->script[1].args[1], "Silencio, por favor.");
}

// Chapter 1 has no files at all, and the message must name its tables. Chapter 3 has both files,
// but its script holds only a note and a blank line, which leaves no command to run and counts as
// a failure too.
TEST_F(ChapterFilesTest, AMissingFileOrAnEmptyScriptIsRefusedWithTheFileNamed)
{
    const std::pair<int, const char*> cases[] = {{1, "story/story1/chapter1.tables.tsv"},
                                                 {3, "story/story1/chapter3.en.tsv"}};
    for (const auto& [chapter, named] : cases) {
        std::string error;
        EXPECT_FALSE(load_chapter(loader(), 1, chapter, "en", &error));
        EXPECT_NE(error.find(named), std::string::npos) << error;
    }
    // The English script of chapter 2 is still there, yet asking for Spanish fails: a missing
    // language is not replaced by the other one.
    files.erase("story/story1/chapter2.es.tsv");
    std::string error;
    EXPECT_FALSE(load_chapter(loader(), 1, 2, "es", &error));
    EXPECT_NE(error.find("chapter2.es.tsv"), std::string::npos);
}

// The reader drops commas and insists on the ending " pts", so "3.000 pts" and "3,000 points" give
// nothing. Zero is a real value and must stay distinct from no value; a minus sign is accepted.
TEST(EventGiftRules, ThresholdsAreReadFromTheirLabels)
{
    const std::pair<const char*, std::optional<long long>> cases[] = {
        {"3,000 pts", 3000},
        {"12,000 pts", 12000},
        {"500 pts", 500},
        {"1,000,000 pts", 1000000},
        {"0 pts", 0},
        {"pts", std::nullopt},
        {"", std::nullopt},
        {"3,000 points", std::nullopt},
        {"3.000 pts", std::nullopt},
        {"-1 pts", -1},
    };
    for (const auto& [label, value] : cases) EXPECT_EQ(threshold_from_label(label), value) << label;
    // Whatever threshold_label writes must read back as the same number; 999 and 1000 lie on
    // either side of the first comma.
    for (long long v : {0ll, 999ll, 1000ll, 3000ll, 12000ll, 1234567ll})
        EXPECT_EQ(threshold_from_label(threshold_label(v)), v) << threshold_label(v);
    EXPECT_EQ(threshold_label(3000), "3,000 pts");
}

TEST(EventGiftRules, EachGiftPaysItsGoodsAndIsRecorded)
{
    struct Case {
        int gift;
        const char* key;
        long long added;
    };
    const Case cases[] = {{0, "star_coins", 3000},
                          {1, "gacha_ticket_3", 1},
                          {2, "star_coins", 10000},
                          {3, "gacha_ticket_3", 1},
                          {4, "gacha_ticket_4", 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.gift);
        Json p = fresh_player();
        // Starting from 5 shows that the gift is added and does not overwrite the amount: gift 0
        // gives 3005 coins.
        p[c.key] = 5;
        EXPECT_FALSE(gift_claimed(p, c.gift));
        ASSERT_TRUE(pay_gift(p, c.gift));
        EXPECT_EQ(p[c.key], 5 + c.added);
        EXPECT_EQ(p["event_gifts"], Json::array({c.gift}));
        EXPECT_TRUE(gift_claimed(p, c.gift));
    }
    Json p = fresh_player();
    // Gifts are numbered 0 to 4. A number outside that range is refused, and comparing the whole
    // record shows that nothing was written before the refusal.
    EXPECT_FALSE(pay_gift(p, 5));
    EXPECT_FALSE(pay_gift(p, -1));
    EXPECT_EQ(p, fresh_player());
}

// Three checks have to pass in turn: the transfer completed, the status is exactly 200, and the
// body is an object whose "valid" is a boolean or a number. Any number but zero means running, so
// 0.5 does too. Ended is kept apart from Unusable so that a broken answer is not taken for the end
// of the event.
TEST(EventGiftRules, OnlyAnObjectWithValidFromA200DecidesTheClaim)
{
    struct Case {
        int result;
        int status;
        const char* body;
        DateAnswer answer;
    };
    const Case cases[] = {
        {engine::COMPLETED, 200, R"({"valid":true})", DateAnswer::Running},
        {engine::COMPLETED, 200, R"({"valid":1})", DateAnswer::Running},
        {engine::COMPLETED, 200, R"({"valid":0.5,"other":[]})", DateAnswer::Running},
        {engine::COMPLETED, 200, R"({"valid":false})", DateAnswer::Ended},
        {engine::COMPLETED, 200, R"({"valid":0})", DateAnswer::Ended},
        {engine::COMPLETED, 200, R"({"valid":null})", DateAnswer::Unusable},
        {engine::COMPLETED, 200, R"({"valid":"true"})", DateAnswer::Unusable},
        {engine::COMPLETED, 200, R"({})", DateAnswer::Unusable},
        {engine::COMPLETED, 200, R"([{"valid":true}])", DateAnswer::Unusable},
        {engine::COMPLETED, 200, "true", DateAnswer::Unusable},
        {engine::COMPLETED, 200, R"({"valid":tr)", DateAnswer::Unusable},
        {engine::COMPLETED, 200, "", DateAnswer::Unusable},
        {engine::COMPLETED, 500, R"({"valid":true})", DateAnswer::Unusable},
        {engine::COMPLETED, 204, R"({"valid":true})", DateAnswer::Unusable},
        {engine::CANT_CONNECT, 0, "", DateAnswer::Unusable},
        {engine::TIMEOUT, 200, R"({"valid":true})", DateAnswer::Unusable},
    };
    for (const Case& c : cases) {
        // The result is filled in by hand, so combinations such as a timeout that carries a good
        // body can be tried without a network.
        engine::HttpResult r;
        r.result = c.result;
        r.status = c.status;
        r.body = c.body;
        EXPECT_EQ(read_date_answer(r), c.answer) << c.body << " " << c.status;
    }
}
