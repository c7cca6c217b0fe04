// The card draw screen against a stand-in game service on 127.0.0.1: the confirmation and its
// prices, the request as sent, every kind of answer (good, refused, failed, unreadable), the
// reveal and what reaches the record and the save file.
#ifdef CPPHTTPLIB_OPENSSL_SUPPORT

#include "engine/Error.hpp"
#include "engine/Http.hpp"
#include "engine/ui/Button.hpp"
#include "screens/Gacha.hpp"
#include "screens/SceneChanger.hpp"
#include "screens/UniversalErrorMsg.hpp"
#include "screens/elementNewMemberObtained.hpp"
#include "scripts/Audio.hpp"
#include "scripts/CardCollection.hpp"
#include "scripts/PlayerRecord.hpp"
#include "scripts/SaveData.hpp"
#include "support/GameFixture.hpp"
#include "support/TestHttpsServer.hpp"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace fs = std::filesystem;
namespace cc = card_collection;
using player_record::Holding;
using test_support::GameFixture;

namespace {

// What the stand-in service answers next, and what it was sent.
struct ServiceScript {
    // Held by the handler while it notes a request and picks its answer. The handler runs on a
    // thread of the server, not on the one that steps the frames.
    std::mutex m;
    std::condition_variable cv;
    int status = 200;
    std::string body = R"({"status":"OK","id_card":"reded_live"})";
    bool hold = false;  // the answer waits until released
    // The three lists grow together, one entry per request, so the same index in each describes
    // the same request.
    std::vector<std::string> bodies;
    std::vector<std::string> content_types;
    std::vector<std::string> paths;

    // Wakes a handler that is waiting on hold. Without the notification it could sleep until its
    // ten seconds had run out.
    void release()
    {
        std::lock_guard<std::mutex> lock(m);
        hold = false;
        cv.notify_all();
    }
};

}  // namespace

class CardDrawTest : public GameFixture {
protected:
    void SetUp() override
    {
        GameFixture::SetUp();
        // The pattern takes any path, so a request sent to a wrong one is still noted and shows up
        // in the test.
        server.server().Post(R"(/.*)", [this](const httplib::Request& req, httplib::Response& res) {
            std::unique_lock<std::mutex> lock(script.m);
            script.paths.push_back(req.path);
            script.bodies.push_back(req.body);
            script.content_types.push_back(req.get_header_value("Content-Type"));
            // The request is noted before this wait, so a test can see that it has arrived while
            // its answer is held back. Waiting gives up the lock, and the limit keeps a forgotten
            // hold from blocking the server for good.
            script.cv.wait_for(lock, std::chrono::seconds(10), [this] { return !script.hold; });
            res.status = script.status;
            res.set_content(script.body, "application/json");
        });
        server.start();
    }
    void TearDown() override
    {
        // Comes first so that no handler is still held back while the game is taken down.
        script.release();
        GameFixture::TearDown();
    }
    void start(long long coins)
    {
        fs::create_directories(dir / "Documents");
        boot([this](GameOptions& o) {
            o.service_base_url = server.base_url();
            o.ca_bundle = server.ca_path();
        });
        SaveData save(game->vars, &game->resources);
        // A new player has no save yet, so the missing file is the expected result here, and
        // make_savedata() then writes the first one.
        ASSERT_EQ(save.check_data(), engine::ERR_FILE_NOT_FOUND);
        ASSERT_EQ(save.make_savedata("Draw Tester"), engine::OK);
        // Set after the save was made, so this balance is in memory, and the file has it only once
        // the game saves again.
        player_record::set_holding(game->vars.player, Holding::StarCoins, coins);
        ASSERT_EQ(game->replace_screen("Gacha"), engine::OK);
        frames(2);
        gacha = dynamic_cast<Gacha*>(game->current_screen());
        ASSERT_NE(gacha, nullptr);
    }
    // Runs frames until the answer has been taken in (real time passes for the request).
    void await_answer()
    {
        // Limited by real time, since a count of frames says nothing about how long a request
        // takes. Fifteen seconds outlast the ten a held answer can wait.
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(15);
        while (gacha->loading_shown() && std::chrono::steady_clock::now() < limit) {
            frames(1);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        ASSERT_FALSE(gacha->loading_shown());
        frames(1);
    }
    // Goes through the buttons' own signals. The player must have enough coins for the kind, or
    // the disabled confirm ends the draw here. A failed ASSERT leaves only this function, and the
    // calling test goes on.
    void draw(engine::Button* kind)
    {
        kind->pressed.emit();
        ASSERT_TRUE(gacha->confirmation_shown());
        ASSERT_FALSE(gacha->confirm_button()->disabled);
        gacha->confirm_button()->pressed.emit();
        EXPECT_TRUE(gacha->loading_shown());
        await_answer();
    }
    // Reads the save into a Vars of its own that shares only the user folder, so the result is
    // what was written to disk and not what the running game holds.
    Json saved_player()
    {
        Vars v;
        v.user_path_root = game->vars.user_path_root;
        EXPECT_EQ(SaveData(v, &game->resources).load_savedata(), engine::OK);
        return v.player;
    }
    long long coins() { return player_record::holding(game->vars.player, Holding::StarCoins); }

    test_support::TestHttpsServer server;
    ServiceScript script;
    Gacha* gacha = nullptr;
};

TEST_F(CardDrawTest, ThePriceIsCoveredExactlyOrTheConfirmStaysDisabled)
{
    struct Case {
        bool special;
        long long coins;
        bool can_confirm;
    };
    // Each price is tried one coin short and at the exact amount: 249 and 250 for the normal draw,
    // 999 and 1000 for the special one.
    const Case cases[] = {{false, 249, false}, {false, 250, true}, {true, 999, false}, {true, 1000, true}};
    start(0);
    // The keys reach all three buttons of the screen.
    EXPECT_TRUE(gacha->normal_button()->has_focus());
    press("ui_down");
    EXPECT_TRUE(gacha->tickets_button()->has_focus());
    press("ui_up");
    EXPECT_TRUE(gacha->special_button()->has_focus());
    script.body = R"({"status":"OK","id_card":"dud_schoolday"})";
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.coins) + (c.special ? " special" : " normal"));
        // The balance changes while the screen stays open, so the confirmation has to read it when
        // it opens and not when the screen was loaded.
        player_record::set_holding(game->vars.player, Holding::StarCoins, c.coins);
        (c.special ? gacha->special_button() : gacha->normal_button())->pressed.emit();
        ASSERT_TRUE(gacha->confirmation_shown());
        const std::string price = c.special ? "1000" : "250";
        EXPECT_EQ(gacha->confirm_text(), game->translation.tr_format("GACHACONFIRMTEXT", {price}));
        EXPECT_EQ(gacha->coins_text(), game->translation.tr_format("GACHAYOUHAVENUMCOINS", {std::to_string(c.coins)}));
        EXPECT_EQ(gacha->confirm_button()->disabled, !c.can_confirm);
        // A disabled confirm sends nothing; cancel always closes.
        gacha->confirm();
        // confirm() was called directly, past the disabled button, so the method must check the
        // balance itself.
        if (!c.can_confirm) {
            EXPECT_FALSE(gacha->loading_shown());
            EXPECT_TRUE(gacha->confirmation_shown());
            press("ui_cancel");
            EXPECT_FALSE(gacha->confirmation_shown());
        } else {
            await_answer();
            EXPECT_EQ(coins(), 0);
            gacha->reveal()->tap();
            // Two stars: no cheering crowd.
            EXPECT_FALSE(game->audio->is_sfx_playing("people_cheer"));
            gacha->reveal()->continue_pressed();
            // A repeated card brings up the sticker message after continue; it is closed so that
            // it cannot cover the next row.
            if (game->error_msg->is_shown()) game->error_msg->close();
        }
    }
    // In the refused rows, cancel closed just the confirmation and did not leave the screen.
    EXPECT_EQ(game->current_screen_name(), "Gacha");
}

TEST_F(CardDrawTest, ANewCardIsPaidForSavedAndRevealedThenClosesWithoutAMessage)
{
    start(260);
    script.body = R"({"status":"OK","id_card":"darozo_live"})";
    draw(gacha->normal_button());
    ASSERT_EQ(script.bodies.size(), 1u);
    EXPECT_EQ(script.paths[0], "/gachapon.php");
    // The kind goes out as "simple" for the normal button, and the version as a list of numbers.
    EXPECT_EQ(script.bodies[0], R"({"type_gacha":"simple","version_game":[1,0,0]})");
    EXPECT_EQ(script.content_types[0], "application/json");

    // 260 coins less the price of 250.
    EXPECT_EQ(coins(), 10);
    EXPECT_EQ(cc::album(game->vars.player).back(), "darozo_live");
    // Read while the reveal is still untouched: the payment and the card must be on disk by then,
    // so that a game closed during the reveal loses neither.
    const Json saved = saved_player();
    EXPECT_EQ(player_record::holding(saved, Holding::StarCoins), 10);
    EXPECT_EQ(cc::album(saved).back(), "darozo_live");

    elementNewMemberObtained* r = gacha->reveal();
    EXPECT_TRUE(r->visible);
    EXPECT_TRUE(r->tap_area_shown());
    EXPECT_TRUE(r->pre_show_shown());
    EXPECT_FALSE(r->continue_enabled());
    EXPECT_EQ(r->stars_shown(), 3);
    EXPECT_EQ(r->member_text(), "Darozo Dadurada");
    // The music stops for the reveal and is expected back once it closes.
    EXPECT_FALSE(game->audio->bgm_playing());
    // Continue does nothing before the tap, and back cannot leave the screen under the reveal;
    // the accept key taps.
    r->continue_pressed();
    EXPECT_TRUE(r->visible);
    press("ui_cancel");
    EXPECT_FALSE(game->scene_changer->changing_scene);
    EXPECT_TRUE(r->tap_area_shown());
    // The same key does both steps: the first press taps the reveal open, the second continues and
    // closes it.
    press("ui_accept");
    EXPECT_FALSE(r->tap_area_shown());
    EXPECT_FALSE(r->pre_show_shown());
    EXPECT_TRUE(r->continue_enabled());
    press("ui_accept");
    EXPECT_FALSE(r->visible);
    EXPECT_TRUE(game->audio->bgm_playing());
    EXPECT_FALSE(game->error_msg->is_shown());
}

TEST_F(CardDrawTest, ARepeatedFourStarCardPaysTwentyStickersAndSaysSoAfterContinue)
{
    start(1000);
    // Given beforehand so that the draw repeats it.
    cc::add_to_album(game->vars.player, "satanya_highwaytohell");
    // A copy, since plain auto drops a reference. It keeps the album as it was before the draw.
    const auto album = cc::album(game->vars.player);
    script.body = R"({"status":"OK","id_card":"satanya_highwaytohell"})";
    draw(gacha->special_button());
    EXPECT_EQ(script.bodies.back(), R"({"type_gacha":"special","version_game":[1,0,0]})");
    EXPECT_EQ(coins(), 0);
    EXPECT_EQ(player_record::holding(game->vars.player, Holding::GachaStickers), 20);
    EXPECT_EQ(cc::album(game->vars.player), album);
    EXPECT_EQ(player_record::holding(saved_player(), Holding::GachaStickers), 20);
    EXPECT_TRUE(gacha->card_repeated);
    // The message about the stickers must wait for continue; shown now, it would give away the
    // result before the tap.
    EXPECT_FALSE(game->error_msg->is_shown());
    gacha->reveal()->tap();
    // The crowd cheers for four stars from the tap on, and continue has to stop it.
    EXPECT_TRUE(game->audio->is_sfx_playing("people_cheer"));
    gacha->reveal()->continue_pressed();
    EXPECT_FALSE(game->audio->is_sfx_playing("people_cheer"));
    EXPECT_TRUE(game->error_msg->is_shown());
    EXPECT_EQ(game->error_msg->text(), game->translation.tr_format("OBTAINEDREPEATEDCARD", {"20"}));
}

TEST_F(CardDrawTest, AnAnswerThatIsNoGoodDrawChangesNothing)
{
    struct Case {
        const char* what;
        int status;
        std::string body;
        std::string message;  // filled below where it needs the game
    };
    std::vector<Case> cases = {
        {"server error", 500, R"({"status":"OK","id_card":"reded_live"})", ""},
        {"version refused", 200, R"({"status":"NO_CURRENT_VERSION","current_version":[2,1,0]})", ""},
        {"not JSON", 200, "<html>maintenance</html>", ""},
        {"no status", 200, R"({"id_card":"reded_live"})", ""},
        {"no card", 200, R"({"status":"OK"})", ""},
        {"a card the game lacks", 200, R"({"status":"OK","id_card":"golden_unicorn"})", ""},
        {"a JSON text", 200, R"("OK")", ""},
    };
    start(1000);
    // The two numbers are the client's code, 0 because the request itself went through, and the
    // HTTP status.
    cases[0].message = game->translation.tr_format("NEEDINTERNETFOREXCHANGE", {"0", "500"});
    // The game's own version comes first, then the one the service named.
    cases[1].message = game->translation.tr_format("VERSIONDONTMATCH", {"[1, 0, 0]", "[2, 1, 0]"});
    for (std::size_t i = 2; i < cases.size(); ++i) cases[i].message = game->tr("GACHABADANSWER");
    // Memory and file are each compared with their own earlier state, as the coins set by start()
    // may not be in the file. Both are taken once before the loop, so a change made by any row
    // would show.
    const Json before = game->vars.player;
    const Json saved_before = saved_player();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        script.status = c.status;
        script.body = c.body;
        draw(gacha->normal_button());
        EXPECT_TRUE(game->error_msg->is_shown());
        EXPECT_EQ(game->error_msg->text(), c.message);
        EXPECT_FALSE(gacha->reveal()->visible);
        EXPECT_EQ(game->vars.player, before);
        EXPECT_EQ(saved_player(), saved_before);
        // Closed so that the next row cannot pass on a message left over from this one.
        game->error_msg->close();
    }
}

TEST_F(CardDrawTest, NoServiceListeningIsToldWithTheClientCodeAndNoStatus)
{
    start(300);
    // Stopped only now, because the boot needs the server's address. The game keeps that address
    // and finds nobody there.
    server.stop();
    draw(gacha->normal_button());
    EXPECT_EQ(game->error_msg->text(),
              game->translation.tr_format("NEEDINTERNETFOREXCHANGE", {std::to_string(engine::CANT_CONNECT), "0"}));
    EXPECT_EQ(coins(), 300);
}

TEST_F(CardDrawTest, OneRequestAtATimeAndALateAnswerAfterLeavingIsDropped)
{
    start(600);
    // Set before the request goes out; otherwise the answer could be back before the player has
    // left.
    script.hold = true;
    gacha->normal_button()->pressed.emit();
    gacha->confirm_button()->pressed.emit();
    ASSERT_TRUE(gacha->loading_shown());
    // A second confirmation while the first is out sends nothing.
    gacha->choose_kind("simple");
    gacha->confirm();
    // choose_kind() must not open the confirmation either while a request is out.
    EXPECT_FALSE(gacha->confirmation_shown());
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < limit) {
        {
            // Locked only for the look, not while frames run, so that the handler can get in to
            // note the request.
            std::lock_guard<std::mutex> lock(script.m);
            if (!script.bodies.empty()) break;
        }
        frames(1);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // Pressed only once the request has reached the service, so the screen is left with an answer
    // still owed.
    press("ui_cancel");
    EXPECT_TRUE(game->scene_changer->changing_scene);
    // Released while the change of screen is under way, which makes this the late answer.
    script.release();
    for (int i = 0; i < 600 && game->scene_changer->changing_scene; ++i) {
        frames(1);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(game->current_screen_name(), "MainScr");
    // Gives the late answer time to arrive, so the checks below do not pass merely because they
    // ran too early.
    frames(30);
    {
        std::lock_guard<std::mutex> lock(script.m);
        EXPECT_EQ(script.bodies.size(), 1u);
    }
    // No 250 coins were taken, and the album still has the six cards of a new player.
    EXPECT_EQ(coins(), 600);
    EXPECT_EQ(cc::album(game->vars.player).size(), 6u);
    EXPECT_FALSE(game->error_msg->is_shown());
}

#endif
