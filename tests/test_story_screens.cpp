// The story screens on a headless game: the chapter list, the chapter scenes (with the small
// chapters of tests/fixtures mounted over the resources) and the event gifts against a local
// HTTPS service.
#include "engine/Error.hpp"
#include "engine/Http.hpp"
#include "engine/Input.hpp"
#include "engine/ui/Button.hpp"
#include "engine/ui/LineEdit.hpp"
#include "engine/vn/VnPlayer.hpp"
#include "screens/EventGifts.hpp"
#include "screens/SceneChanger.hpp"
#include "screens/SelectSongScr.hpp"
#include "screens/SelectStory_Chapter.hpp"
#include "screens/UniversalErrorMsg.hpp"
#include "screens/story_events_vn_scenes/story1/Chapter.hpp"
#include "scripts/Audio.hpp"
#include "scripts/PlayerRecord.hpp"
#include "scripts/SaveData.hpp"
#include "scripts/StoryEvent.hpp"
#include "support/CaseNames.hpp"
#include "support/GameFixture.hpp"
#include "support/SongFolderBuilder.hpp"
#include "support/TestHttpsServer.hpp"

#include <atomic>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;
using test_support::GameFixture;

// Each test calls start() itself, since some need other options at boot, and then changes
// game->vars before opening a screen. The helpers compare three things: the record in memory, the
// bytes of the save file, and the record read back from that file.
class StoryScreensTest : public GameFixture {
protected:
    // Boots the game, mounts the fixtures and creates a save file. The order matters: configure is
    // handed to boot, and the later steps use the game that boot sets up. A failed ASSERT in here
    // leaves only this helper, not the test that called it.
    void start(const std::function<void(GameOptions&)>& configure = {})
    {
        fs::create_directories(dir / "Documents");
        boot(configure);
        ASSERT_EQ(game->resources.mount_pack(ENCORE_SOURCE_DIR "/tests/fixtures"), engine::OK);
        SaveData save(game->vars, &game->resources);
        // Not finding a file proves that the test begins without a save. The one made next gives
        // saved_bytes and loaded_record something to work on.
        ASSERT_EQ(save.check_data(), engine::ERR_FILE_NOT_FOUND);
        ASSERT_EQ(save.make_savedata("Story Reader"), engine::OK);
    }
    // Changes the record in memory only, tagged as points of event 1. The save file keeps its old
    // contents until the game itself saves.
    void set_points(long long points) { game->vars.player["event_points"] = Json::array({1, points}); }
    void read(std::vector<std::string> keys) { game->vars.player["story_chapters_readed"] = keys; }
    // Presses accept until the chapter has ended, then waits for the screen it goes to.
    std::string read_to_the_end()
    {
        // A NodeRef is used because the chapter may be gone once the screen changes; the loop
        // tests it before each use, which a raw pointer would not allow.
        engine::NodeRef<Chapter> ch(dynamic_cast<Chapter*>(game->current_screen()));
        EXPECT_TRUE(ch);
        // The limit of 400 rounds at 0.3 seconds, 120 seconds in all, lets a chapter that gets
        // stuck fail its test instead of running forever.
        for (int i = 0; i < 400 && ch && !ch->player()->finished(); ++i) {
            press("ui_accept");
            seconds(0.3);
        }
        return after_change();
    }
    // Returns the raw file, so two calls can be compared to see whether its contents changed in
    // between. If the file cannot be opened the result is an empty string.
    std::string saved_bytes() const
    {
        std::ifstream f(game->vars.savedata_path(), std::ios::binary);
        std::stringstream ss;
        ss << f.rdbuf();
        return ss.str();
    }
    // Loads through a second Vars that shares only the user folder with the game, so what it
    // returns comes from disk and cannot be the game's own memory.
    Json loaded_record()
    {
        Vars v;
        v.user_path_root = game->vars.user_path_root;
        SaveData s(v, nullptr);
        EXPECT_EQ(s.load_savedata(), engine::OK);
        return v.player;
    }
};

TEST_F(StoryScreensTest, ChapterButtonsOpenByTheirPredecessorAndTheFirstTakesTheFocus)
{
    start();
    struct Case {
        std::vector<std::string> read;
        std::vector<bool> enabled;
    };
    const Case cases[] = {
        {{}, {true, false, false, false, false, false, false}},
        {{"1_1", "1_2"}, {true, true, true, false, false, false, false}},
        {{"1_5"}, {true, false, false, false, false, true, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.read));
        read(c.read);
        // The screen is opened anew for each row because the buttons have to reflect the list of
        // chapters read at that moment.
        auto* s = open<SelectStory_Chapter>("SelectStory_Chapter");
        ASSERT_NE(s, nullptr);
        ASSERT_EQ(s->chapter_buttons().size(), 7u);
        std::vector<bool> enabled;
        for (auto* b : s->chapter_buttons()) enabled.push_back(!b->disabled);
        EXPECT_EQ(enabled, c.enabled);
        EXPECT_TRUE(s->chapter_buttons()[0]->has_focus());
        // The number on the button is padded to two digits, so chapter 7 is passed as "07".
        EXPECT_EQ(s->chapter_buttons()[6]->text, game->translation.tr_format("CHAPNUM", {"07"}));
    }
}

// The points start 50 over the cap. The text must still read 20050 while the record already holds
// 20000, which works only if the screen fills in the text before it caps. A player thus sees the
// full sum once after a reward.
TEST_F(StoryScreensTest, TheChapterListShowsTheEventAndCapsThePointsAfterShowingThem)
{
    start();
    set_points(20050);
    // A leftover value from elsewhere; opening the list has to replace it with event 1.
    game->vars.selected_story = 4;
    auto* s = open<SelectStory_Chapter>("SelectStory_Chapter");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->points_text(), "20050");
    EXPECT_EQ(game->vars.player["event_points"], Json::array({1, 20000}));
    EXPECT_EQ(game->vars.selected_story, 1);
    EXPECT_EQ(s->title_text(), "New guitarist!");
    EXPECT_EQ(s->description_text(), game->tr("EVENT1DESC"));
    EXPECT_EQ(s->bonus_text(),
              game->translation.tr_format("EVENTINFOBONUS", {"Reded Zuvaduve and Darozo Dadurada", "Happy"}));
    EXPECT_EQ(s->end_date_text(), game->tr("EVENT1ENDDATE"));
    EXPECT_EQ(s->background_path(), "assets/story_events_bg/1.jpg");
    EXPECT_TRUE(s->points_shown());
    EXPECT_TRUE(s->gifts_button()->visible);
    EXPECT_TRUE(game->audio->bgm_playing());
}

TEST_F(StoryScreensTest, AnEventThatIsNotRunningShowsNeitherGiftsNorPoints)
{
    start();
    // With event 2 running, the list still shows the seven chapters of event 1, but what belongs
    // to a running event is hidden.
    game->vars.current_event = 2;
    auto* s = open<SelectStory_Chapter>("SelectStory_Chapter");
    ASSERT_NE(s, nullptr);
    EXPECT_FALSE(s->gifts_button()->visible);
    EXPECT_TRUE(s->gifts_button()->disabled);
    EXPECT_FALSE(s->points_shown());
    EXPECT_EQ(s->chapter_buttons().size(), 7u);
    // Calls the action directly, past the hidden button. It has to refuse by itself, so no change
    // of scene may begin.
    s->open_gifts();
    EXPECT_FALSE(game->scene_changer->changing_scene);
}

TEST_F(StoryScreensTest, AnEventWithoutChaptersListsNoneAndNothingTakesTheFocus)
{
    start();
    // Without buttons there is no first one to give the focus to. The screen has to cope with the
    // empty list, and the focus owner stays null.
    game->vars.story_events["1"]["total_chapters"] = 0;
    auto* s = open<SelectStory_Chapter>("SelectStory_Chapter");
    ASSERT_NE(s, nullptr);
    EXPECT_TRUE(s->chapter_buttons().empty());
    EXPECT_EQ(app->tree().focus_owner(), nullptr);
}

TEST_F(StoryScreensTest, AChapterButtonStopsTheMenuMusicAndOpensItsScene)
{
    start();
    read({"1_1"});
    auto* s = open<SelectStory_Chapter>("SelectStory_Chapter");
    ASSERT_TRUE(game->audio->bgm_playing());
    // The focus starts on the first button, so one step down reaches chapter 2, which "1_1" has
    // opened. The list lets it be pressed without enough points, since it looks only at the
    // predecessor.
    press("ui_down");
    press("ui_accept");
    EXPECT_EQ(game->vars.selected_chapter, 2);
    EXPECT_FALSE(game->audio->bgm_playing());
    // Chapter 2 checks its 600 points on entry. They are set after the press but before the change
    // of screen is over, so the reader is not turned away.
    set_points(600);
    EXPECT_EQ(after_change(), "Chapter2");
    (void)s;
}

// Opens the chapter directly, so only its own entry check is at work. With 599 points the player
// never starts, a message names the requirement of 600, and the screen goes back to the list; with
// 600 the script runs.
TEST_F(StoryScreensTest, TooFewPointsTurnTheReaderAwayOnEveryEntry)
{
    start();
    read({"1_1", "1_2"});  // chapter 2 read before is checked all the same
    struct Case {
        long long points;
        bool runs;
    };
    for (const Case c : {Case{599, false}, Case{600, true}}) {
        SCOPED_TRACE(c.points);
        set_points(c.points);
        auto* ch = open<Chapter>("story1/Chapter2");
        ASSERT_NE(ch, nullptr);
        EXPECT_EQ(ch->refused(), !c.runs);
        EXPECT_EQ(ch->player()->started(), c.runs);
        EXPECT_EQ(game->error_msg->is_shown(), !c.runs);
        if (!c.runs) {
            EXPECT_EQ(game->error_msg->text(), game->translation.tr_format("YOUNEEDPTSTOREAD", {"600"}));
            EXPECT_EQ(after_change(), "SelectStory_Chapter");
            // Closes the message so that the next row, which expects none, does not find this one
            // still showing.
            game->error_msg->close();
        }
    }
    EXPECT_EQ(game->vars.player["story_chapters_readed"], Json::array({"1_1", "1_2"}));
}

TEST_F(StoryScreensTest, AFirstReadingPaysOnceShowsTheRewardAndSaves)
{
    start();
    game->vars.player["star_coins"] = 10;
    open<SelectStory_Chapter>("SelectStory_Chapter");
    // The first button already has the focus, so accept alone opens chapter 1.
    press("ui_accept");
    ASSERT_EQ(after_change(), "Chapter1");
    // Taken after the chapter has opened and before it is read, so the difference checked below
    // comes from the reading.
    const std::string before = saved_bytes();
    EXPECT_EQ(read_to_the_end(), "SelectStory_Chapter");
    EXPECT_TRUE(game->error_msg->is_shown());
    EXPECT_EQ(game->error_msg->text(), game->translation.tr_format("YOURECEIVEDFORREAD", {"500", "50"}));
    EXPECT_TRUE(game->audio->is_sfx_playing("skill_activated"));
    EXPECT_EQ(game->vars.player["star_coins"], 510);
    EXPECT_EQ(game->vars.player["event_points"], Json::array({1, 50}));
    // The file has to change without any further step by the player. The 10 coins set in memory
    // reach the disk with this save too, which is why the record read back holds 510.
    EXPECT_NE(saved_bytes(), before);
    Json saved = loaded_record();
    EXPECT_EQ(saved["story_chapters_readed"], Json::array({"1_1"}));
    EXPECT_EQ(saved["star_coins"], 510);
    // The reward message holds the focus until closed; then the list has it again.
    press("ui_accept");
    ASSERT_FALSE(game->error_msg->is_shown());
    auto* list = dynamic_cast<SelectStory_Chapter*>(game->current_screen());
    ASSERT_NE(list, nullptr);
    EXPECT_TRUE(list->chapter_buttons()[0]->has_focus());
    // The list reached after the reading already counts "1_1", so chapter 2 is open without
    // another visit.
    EXPECT_FALSE(list->chapter_buttons()[1]->disabled);

    // For the second reading the bytes must stay equal: no message, no coins and no change to the
    // saved record.
    const std::string after_first = saved_bytes();
    press("ui_accept");
    ASSERT_EQ(after_change(), "Chapter1");
    EXPECT_EQ(read_to_the_end(), "SelectStory_Chapter");
    EXPECT_FALSE(game->error_msg->is_shown());
    EXPECT_EQ(game->vars.player["star_coins"], 510);
    EXPECT_EQ(saved_bytes(), after_first);
}

TEST_F(StoryScreensTest, AChapterOfAnotherEventIsRecordedAndSavedWithoutPay)
{
    start();
    game->vars.current_event = 2;
    // Set by hand because the test goes straight to the chapter, without the list that would
    // choose them.
    game->vars.selected_story = 1;
    game->vars.selected_chapter = 1;
    open<Chapter>("story1/Chapter1");
    EXPECT_EQ(read_to_the_end(), "SelectStory_Chapter");
    EXPECT_FALSE(game->error_msg->is_shown());
    EXPECT_EQ(game->vars.player["star_coins"], 0);
    // Reads from disk: even without pay or message the new key has to be saved, or the next
    // chapter would close again after a restart.
    EXPECT_EQ(loaded_record()["story_chapters_readed"], Json::array({"1_1"}));
}

// The reading is recorded at the end of the script, not on entry. Cancelling after one second
// therefore returns to the list with no key and no coins.
TEST_F(StoryScreensTest, LeavingAChapterBeforeItsEndRecordsNothing)
{
    start();
    auto* ch = open<Chapter>("story1/Chapter1");
    ASSERT_NE(ch, nullptr);
    seconds(1);
    press("ui_cancel");
    EXPECT_EQ(after_change(), "SelectStory_Chapter");
    EXPECT_EQ(game->vars.player["story_chapters_readed"], Json::array());
    EXPECT_EQ(game->vars.player["star_coins"], 0);
}

// The locale the game runs in, and whether the chapter then reads the Spanish script.
namespace {

struct StoryLocale {
    const char* locale;
    bool spanish;
};
// googletest finds this by its name and the parameter's namespace, and prints the locale instead
// of the raw bytes of the struct.
void PrintTo(const StoryLocale& c, std::ostream* os) { *os << c.locale; }

}  // namespace

// Adds the locale parameter to the screen fixture, as TEST_P requires.
class StoryLanguage : public StoryScreensTest, public testing::WithParamInterface<StoryLocale> {};

TEST_P(StoryLanguage, OnlySpanishReadsTheSpanishScript)
{
    // The locale goes in through the options at boot, so it is in force before any screen or text
    // is made.
    start([](GameOptions& o) { o.locale_override = GetParam().locale; });
    auto* ch = open<Chapter>("story1/Chapter1");
    ASSERT_NE(ch, nullptr);
    seconds(1);
    EXPECT_EQ(ch->language(), GetParam().spanish ? "es" : "en");
    EXPECT_EQ(ch->player()->line_text(),
              GetParam().spanish ? "[Lunes por la mañana, antes de clase.]" : "[Monday morning, before class.]");
}

// Both "es_ES" and plain "es" must end in the Spanish script, so the region does not count here.
// French and the "C" locale fall back to English.
INSTANTIATE_TEST_SUITE_P(Locales, StoryLanguage,
                         testing::Values(StoryLocale{"es_ES", true}, StoryLocale{"es", true},
                                         StoryLocale{"en_US", false}, StoryLocale{"fr_FR", false},
                                         StoryLocale{"C", false}),
                         test_support::CaseName());

TEST_F(StoryScreensTest, TheSpanishScriptHasTheSpanishNames)
{
    start([](GameOptions& o) { o.locale_override = "es_ES"; });
    // Enough for chapter 2. Its predecessor has not been read, which does not matter when the
    // scene is opened directly.
    set_points(600);
    auto* ch = open<Chapter>("story1/Chapter2");
    ASSERT_NE(ch, nullptr);
    // Moves on until the line containing "Menos" is up, for ten rounds at most, so a changed
    // script cannot keep the test running.
    for (int i = 0; i < 10 && ch->player()->line_text().find("Menos") == std::string::npos; ++i) {
        ch->player()->advance();
        ch->player()->advance();
        seconds(0.2);
    }
    EXPECT_EQ(ch->player()->speaker_name(), "Profesor");
}

TEST_F(StoryScreensTest, ALockedSongLeadsThroughTheStoryToTheChapterList)
{
    start();
    game->vars.player["tutos"]["selectsong"] = true;
    game->vars.current_mode = "custom_songs";
    std::string ini = test_support::song_ini("locked", "Locked Song");
    // In an ini file a key belongs to the section above it, so the lock goes in before "[diff]" to
    // stay out of that section. The chapter "1_3" has not been read, which keeps the song locked.
    ini.insert(ini.find("[diff]"), "lock_id = \"1_3\"\n");
    test_support::SongFolderBuilder(game->vars.user_path_root + "/songs").song("locked", ini);
    auto* s = open<SelectSongScr>("SelectSongScr");
    ASSERT_TRUE(s->lock_notice_shown());
    press("ui_accept");
    // The story list hands on to the chapter list at once.
    EXPECT_EQ(after_change(), "SelectStory_Chapter");
    // The mode was custom_songs before; following the notice has to switch it, not just change the
    // screen.
    EXPECT_EQ(game->vars.current_mode, "story");
}

// Adds a local HTTPS service that counts requests and keeps the last one. A test calls serve()
// instead of start(), then claims a gift and waits with until_answered before it looks at the
// result.
class EventGiftsTest : public StoryScreensTest {
protected:
    // Registers the answer, starts the server and only then boots the game, because the options
    // need the server's address. The CA file lets the game accept the server's own certificate.
    void serve(std::function<void(const httplib::Request&, httplib::Response&)> answer)
    {
        server.server().Post("/check_event_date.php", [this, answer](const httplib::Request& q, httplib::Response& r) {
            // This runs on a thread of the server, hence the atomic counter. The two strings are
            // plain, so a test reads them only after the claim has been answered.
            ++requests;
            last_body = q.body;
            last_type = q.get_header_value("Content-Type");
            answer(q, r);
        });
        server.start();
        start([this](GameOptions& o) {
            o.service_base_url = server.base_url();
            o.ca_bundle = server.ca_path();
        });
    }
    // Runs frames until the claim's answer has come.
    void until_answered(EventGifts* g)
    {
        // The answer comes over a real connection, so the loop sleeps in real time between frames.
        // It gives up after 600 rounds without reporting it; the checks after the call have to
        // notice.
        for (int i = 0; i < 600 && g->pending_gift(); ++i) {
            frames(1);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }
    test_support::TestHttpsServer server;
    std::atomic<int> requests{0};
    std::string last_body, last_type;
};

TEST_F(EventGiftsTest, GiftsOpenAtTheirThresholdAndStayClosedOnceClaimed)
{
    serve(
        [](const httplib::Request&, httplib::Response& r) { r.set_content(R"({"valid":true})", "application/json"); });
    auto* g = open<EventGifts>("EventGifts");
    ASSERT_NE(g, nullptr);
    std::vector<long long> thresholds;
    for (int i = 0; i < EventGifts::kGifts; ++i) thresholds.push_back(g->threshold(i));
    // The rest of the test relies on rising thresholds, and each must lie below the cap of 20000,
    // or a player could never hold enough points for the last gift.
    ASSERT_TRUE(std::is_sorted(thresholds.begin(), thresholds.end()));
    ASSERT_LT(thresholds.back(), 20000);
    // The text on a button has to read back as the threshold the screen works with, so label and
    // rule cannot drift apart.
    for (int i = 0; i < EventGifts::kGifts; ++i)
        EXPECT_EQ(story_event::threshold_from_label(g->gift_button(i)->text), thresholds[std::size_t(i)]);

    // Exactly the third threshold is enough for gifts 1 and 2, while 3 and 4 need more. Gift 0 is
    // closed because it is claimed, so the focus goes to gift 1, the first that is open.
    set_points(thresholds[2]);
    game->vars.player["event_gifts"] = Json::array({0});
    g = open<EventGifts>("EventGifts");
    std::vector<bool> enabled;
    for (int i = 0; i < EventGifts::kGifts; ++i) enabled.push_back(!g->gift_button(i)->disabled);
    EXPECT_EQ(enabled, (std::vector<bool>{false, true, true, false, false}));
    EXPECT_TRUE(g->gift_button(1)->has_focus());

    // Far above every threshold, the claimed gift stays closed.
    set_points(50000);
    g = open<EventGifts>("EventGifts");
    EXPECT_TRUE(g->gift_button(0)->disabled);
    EXPECT_FALSE(g->gift_button(4)->disabled);
    // As on the chapter list, the text shows the points before the cap is applied and the record
    // holds 20000 afterwards. The bar stops at full.
    EXPECT_EQ(g->total_text(), "50000");
    EXPECT_FLOAT_EQ(g->bar_fill(), 1.f);
    EXPECT_EQ(game->vars.player["event_points"], Json::array({1, 20000}));
}

TEST_F(EventGiftsTest, AClaimTheServiceConfirmsPaysOnceAndSaves)
{
    serve(
        [](const httplib::Request&, httplib::Response& r) { r.set_content(R"({"valid":true})", "application/json"); });
    set_points(20000);
    game->vars.player["star_coins"] = 1;
    auto* g = open<EventGifts>("EventGifts");
    const std::string before = saved_bytes();
    // Goes through the button's signal as a press would. The claim only begins here; the gift is
    // paid when the answer has come.
    g->gift_button(2)->pressed.emit();
    EXPECT_TRUE(g->loading_shown());
    // While the claim waits, no gift can be pressed: a second press cannot pay twice.
    for (int i = 0; i < EventGifts::kGifts; ++i) EXPECT_TRUE(g->gift_button(i)->disabled) << i;
    // These calls bypass the disabled buttons and must be ignored while gift 2 waits. One request
    // in all and no gacha_ticket_4 show that neither was sent nor queued for later.
    g->claim(2);
    g->claim(4);
    until_answered(g);
    frames(2);
    EXPECT_EQ(requests.load(), 1);
    EXPECT_EQ(Json::parse(last_body), Json({{"data", nullptr}}));
    EXPECT_EQ(last_type, "application/json");
    EXPECT_FALSE(g->loading_shown());
    EXPECT_EQ(game->error_msg->text(), game->tr("GIFTOBTAINED"));
    // 1 coin and the 10000 of gift 2, paid a single time.
    EXPECT_EQ(game->vars.player["star_coins"], 10001);
    EXPECT_EQ(game->vars.player["event_gifts"], Json::array({2}));
    EXPECT_EQ(game->vars.player["gacha_ticket_4"], 0);
    // Once the answer is handled the buttons follow the record again: gift 2 is closed as claimed,
    // and gift 4 opens because it was shut only for the wait.
    EXPECT_TRUE(g->gift_button(2)->disabled);
    EXPECT_FALSE(g->gift_button(4)->disabled);
    EXPECT_NE(saved_bytes(), before);
    EXPECT_EQ(loaded_record()["event_gifts"], Json::array({2}));

    game->error_msg->close();
    // After the answer a new claim is accepted, and its number is added behind the first in
    // event_gifts.
    g->claim(4);
    until_answered(g);
    EXPECT_EQ(game->vars.player["gacha_ticket_4"], 1);
    EXPECT_EQ(game->vars.player["event_gifts"], Json::array({2, 4}));
}

TEST_F(EventGiftsTest, AnEndedEventOrAnAnswerWithoutValidPaysNothing)
{
    std::atomic<int> n{0};
    serve([&n](const httplib::Request&, httplib::Response& r) {
        const char* bodies[] = {R"({"valid":false})", R"({"valid":0})", R"(["valid"])", R"({"ok":true})", "not json"};
        // Each request gets the next body; from the fifth on the index stays at 4, so it cannot
        // run past the array.
        r.set_content(bodies[std::min(n++, 4)], "application/json");
    });
    set_points(20000);
    auto* g = open<EventGifts>("EventGifts");
    const std::string ended = game->tr("ENDDATEHASPASSED");
    // The two numbers are the result of the transfer and the HTTP status. Here the transfer itself
    // completed, giving 0 and 200, and it is the body that cannot be used.
    const std::string unusable = game->translation.tr_format("NEEDINTERNETFOREXCHANGE", {"0", "200"});
    // The first two bodies say that the event is over and the other three say nothing usable, so
    // the player gets a different message. In all five the gift stays open and can be tried again.
    for (const std::string& expected : {ended, ended, unusable, unusable, unusable}) {
        g->claim(0);
        until_answered(g);
        EXPECT_EQ(game->error_msg->text(), expected);
        game->error_msg->close();
        EXPECT_FALSE(g->gift_button(0)->disabled);
    }
    EXPECT_EQ(game->vars.player["star_coins"], 0);
    EXPECT_EQ(game->vars.player["event_gifts"], Json::array());
}

TEST_F(StoryScreensTest, AnUnreachableOrPlainServiceGivesItsCodeAndStatusZero)
{
    start();
    set_points(20000);
    auto* g = open<EventGifts>("EventGifts");
    // A port nothing listens on; and a plain-http address, which a claim never uses.
    const std::pair<const char*, int> cases[] = {{"https://127.0.0.1:9", engine::CANT_CONNECT},
                                                 {"http://127.0.0.1:9", engine::REQUEST_FAILED}};
    for (const auto& [url, code] : cases) {
        SCOPED_TRACE(url);
        // The address is changed while the screen is open, so a claim has to read it from the
        // options each time.
        game->options.service_base_url = url;
        g->claim(1);
        // Waits for up to 2000 rounds, longer than until_answered, as a failed connection may take
        // its time.
        for (int i = 0; i < 2000 && g->pending_gift(); ++i) {
            frames(1);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        ASSERT_FALSE(g->pending_gift());
        // No HTTP answer arrived, so the status is 0 and only the first number tells the two
        // failures apart.
        EXPECT_EQ(game->error_msg->text(),
                  game->translation.tr_format("NEEDINTERNETFOREXCHANGE", {std::to_string(code), "0"}));
        EXPECT_EQ(game->vars.player["gacha_ticket_3"], 0);
        EXPECT_FALSE(g->gift_button(1)->disabled);
        game->error_msg->close();
    }
}

TEST_F(StoryScreensTest, TheDeveloperPanelIsACheatOfDevelopmentRunsOnly)
{
    start();
    auto* g = open<EventGifts>("EventGifts");
    EXPECT_FALSE(g->developer_panel()->visible);
    game->options.developer_tools = true;
    // The option is looked at when the screen is opened, so switching it on needs a new screen.
    g = open<EventGifts>("EventGifts");
    ASSERT_TRUE(g->developer_panel()->visible);
    // Text that is no number, or empty, counts as 0, and 25000 is held to the cap of 20000.
    const std::pair<const char*, long long> cases[] = {{"3000", 3000}, {"abc", 0}, {"", 0}, {"25000", 20000}};
    for (const auto& [text, kept] : cases) {
        g->set_points_from(text);
        EXPECT_EQ(player_record::event_points(game->vars.player), kept) << text;
    }
    // Total and buttons must follow at once, without opening the screen again: 3000 points are
    // enough for gift 1 and too few for gift 2.
    g->set_points_from("3000");
    EXPECT_EQ(g->total_text(), "3000");
    EXPECT_FALSE(g->gift_button(1)->disabled);
    EXPECT_TRUE(g->gift_button(2)->disabled);
}
