// Start-up on a headless game: the splash screen, the save check with its result table and name
// rule, and the data-pack screen against a local HTTPS server.
#include "BuildConfig.hpp"
#include "engine/Animation.hpp"
#include "engine/AtomicFile.hpp"
#include "engine/Error.hpp"
#include "engine/Http.hpp"
#include "engine/ui/Button.hpp"
#include "engine/ui/LineEdit.hpp"
#include "gameplay_elements/ChibiOnStage.hpp"
#include "screens/CheckSaveData.hpp"
#include "screens/SceneChanger.hpp"
#include "screens/ScrDownloadData.hpp"
#include "screens/SplashScreen.hpp"
#include "screens/UniversalErrorMsg.hpp"
#include "scripts/SaveData.hpp"
#include "support/GameFixture.hpp"
#include "support/RunCommand.hpp"

#include <nlohmann/json.hpp>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <mutex>
#include <thread>
#include <utility>

#ifdef CPPHTTPLIB_OPENSSL_SUPPORT
#include "support/TestHttpsServer.hpp"
#endif

namespace fs = std::filesystem;
using test_support::GameFixture;
using namespace std::chrono_literals;

namespace {

// Reads to the end of the stream, so a path that cannot be opened gives an empty vector instead of
// an error. Tests that compare file contents before and after therefore have to check that the
// first read was not empty.
std::vector<char> read_bytes(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Replaces whatever the file held. The stream does not create missing folders, which is why
// callers make the parent directory first. The data is flushed when the stream closes on return,
// so the file can be read straight afterwards.
void write_bytes(const fs::path& p, const std::vector<char>& bytes)
{
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
}

}  // namespace

// Base for the start-up tests: it opens a screen by name, steps frames until a condition holds,
// and boots with settings that a test can override.
class StartupTest : public GameFixture {
protected:
    template <class T>
    T* current() const
    {
        // Gives null when the current screen is of another type, so a test asserts on the pointer
        // before using it, or ignores it when the screen may already be on its way out.
        return dynamic_cast<T*>(game->current_screen());
    }
    template <class T>
    T* open(const std::string& name)
    {
        EXPECT_EQ(game->replace_screen(name), engine::OK);
        // The lookup comes after two stepped frames, so the screen has already had time to act
        // when the caller gets its pointer. Whatever it does in those frames, such as raising a
        // notice, has happened by then.
        frames(2);
        return current<T>();
    }
    // Steps frames until `done` holds, giving background work real time; false after `limit`.
    bool run_until(const std::function<bool()>& done, std::chrono::milliseconds limit = 10000ms)
    {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        // The condition is tested before the first frame and ahead of the deadline, so one that
        // already holds steps no frame and succeeds even with no time left.
        while (!done()) {
            if (std::chrono::steady_clock::now() >= deadline) return false;
            frames(1);
            std::this_thread::sleep_for(1ms);
        }
        return true;
    }
    bool reaches(const std::string& screen)
    {
        return run_until([&] { return game->current_screen_name() == screen; });
    }
    // Boots with the pack's download pointed at nothing that answers, unless a test points it elsewhere.
    void boot_startup(const std::function<void(GameOptions&)>& more = {})
    {
        fs::create_directories(dir / "Documents");
        boot([&](GameOptions& o) {
            o.data_pack_url = "https://127.0.0.1:1/data.zip";
            // Runs after the default address is set, so a value assigned by the caller wins.
            if (more) more(o);
        });
    }
    fs::path save_path() const { return game->vars.savedata_path(); }
};

// Splash screen

TEST_F(StartupTest, SplashShowsTheVersionAndTakesAcceptOnlyAfterTheAnimations)
{
    EXPECT_EQ(SplashScreen::version_list_text(nlohmann::json::array({1, 0, 0})), "[1, 0, 0]");
    // The two-digit 10 shows that a component is written out whole, with a comma and a space
    // between components.
    EXPECT_EQ(SplashScreen::version_list_text(nlohmann::json::array({2, 10, 3})), "[2, 10, 3]");
    boot_startup();
    auto* s = open<SplashScreen>("SplashScreen");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->version_text(), "Version: [1, 0, 0]");
    EXPECT_EQ(s->current_animation(), "logo_maker");

    // Pressed while the first logo plays. One logo length later the second logo must be showing,
    // so the press neither skipped an animation nor started the game.
    press("ui_accept");
    seconds(SplashScreen::kLogoLength);
    EXPECT_EQ(s->current_animation(), "logo_engine");
    press("ui_accept");
    // Touching the start button before the welcome view is there does nothing either.
    s->start_button()->pressed.emit();
    EXPECT_FALSE(s->started());
    // The second logo runs its full length too, in spite of the accept and the button signal sent
    // during it.
    seconds(SplashScreen::kLogoLength);
    EXPECT_EQ(s->current_animation(), "splash_final");
    EXPECT_TRUE(s->audio_playing());
    // The last animation is already on screen but still playing, so accept must be ignored here as
    // well. Only the press after kFinalLength, once nothing is animating, counts.
    press("ui_accept");
    EXPECT_FALSE(s->started());
    EXPECT_FALSE(game->scene_changer->changing_scene);

    seconds(SplashScreen::kFinalLength);
    ASSERT_FALSE(s->animation_playing());
    press("ui_accept");
    EXPECT_TRUE(s->started());
    EXPECT_TRUE(game->scene_changer->changing_scene);
    EXPECT_TRUE(reaches("CheckSaveData"));
}

// Save check

TEST(PlayerName, RuleOfLengthEndsAndRefusedCharacters)
{
    // The shortest accepted name has five characters, counted as characters and not bytes: "Ñandú"
    // passes with five, while "Ñand" takes five bytes in UTF-8 but is only four characters and
    // fails. Spaces, tabs and newlines are refused at either end, yet a space or tab inside is
    // accepted. The remaining refusals each put one forbidden character into a name that is
    // otherwise long enough.
    const std::pair<const char*, bool> cases[] = {
        {"Abcde", true},    {"Abcd", false},         {"", false},       {" Abcde", false},  {"Abcde ", false},
        {"\tAbcde", false}, {"Abcde\n", false},      {"Ab cde", true},  {"Ab\tcde", true},  {"Ñandú", true},
        {"Ñand", false},    {"Abc:de", false},       {"Abc/de", false}, {"Abc\\de", false}, {"Abc?de", false},
        {"Abc*de", false},  {"Abc\"de", false},      {"Abc|de", false}, {"Abc%de", false},  {"Abc<de", false},
        {"Abc>de", false},  {"Rocker Girl 2", true},
    };
    for (const auto& [name, ok] : cases) EXPECT_EQ(CheckSaveData::is_valid_player_name(name), ok) << '"' << name << '"';
}

TEST_F(StartupTest, NoGameFolderAsksForANameRefusesABadOneAndMakesTheSave)
{
    boot_startup();
    // The test is about a first start, so the folder must be absent after boot. That makes the
    // songs directory found below the work of the screen itself.
    ASSERT_FALSE(fs::exists(game->vars.user_path_root));
    auto* s = open<CheckSaveData>("CheckSaveData");
    ASSERT_NE(s, nullptr);
    EXPECT_TRUE(fs::is_directory(game->vars.user_path_root + "/songs"));
    EXPECT_TRUE(game->error_msg->is_shown());
    EXPECT_EQ(game->error_msg->text(), game->tr("NOSAVEDATAFOUND_NOTICE"));
    EXPECT_FALSE(s->cover_shown());

    // Closing the notice puts the focus on the name entry: typed text lands there.
    press("n1");
    EXPECT_TRUE(s->name_entry()->has_focus());
    // The text goes in as an input event and not through set_text, so it reaches the entry only if
    // the entry really holds the focus.
    engine::InputEvent typed;
    typed.type = engine::InputEvent::Type::Text;
    typed.text = "Abc/de";
    app->inject(typed);
    frames(1);
    EXPECT_EQ(s->name_entry()->text(), "Abc/de");

    s->create_button()->pressed.emit();
    EXPECT_EQ(game->error_msg->text(), game->tr("NAMEREQUERIMENT_NOTICE"));
    // A refused name must leave nothing on disk, or the next start would find a save that the
    // player never completed.
    EXPECT_FALSE(fs::exists(save_path()));
    press("n1");
    EXPECT_EQ(s->name_entry()->text(), "Abc/de");  // kept for the player to mend
    EXPECT_EQ(game->current_screen_name(), "CheckSaveData");

    s->name_entry()->set_text("Abcde Rocker");
    s->create_button()->pressed.emit();
    EXPECT_FALSE(game->error_msg->is_shown());
    ASSERT_TRUE(fs::exists(save_path()));
    EXPECT_TRUE(game->save_checked);
    // Loads the save into a fresh Vars that shares only the folder path. The name can then come
    // only from the file, not from the state the running game still holds.
    Vars stored;
    stored.user_path_root = game->vars.user_path_root;
    ASSERT_EQ(SaveData(stored, &game->resources).load_savedata(), engine::OK);
    EXPECT_EQ(stored.player["name"], "Abcde Rocker");
    EXPECT_TRUE(reaches("ScrDownloadData"));
}

TEST_F(StartupTest, AnExistingSaveIsLoadedAndTheDataPackScreenOpens)
{
    boot_startup();
    SaveData save(game->vars, &game->resources);
    ASSERT_EQ(save.check_data(), engine::ERR_FILE_NOT_FOUND);
    game->vars.player["star_coins"] = 321;
    ASSERT_EQ(save.make_savedata("Stored Name"), engine::OK);
    // Puts the in-memory record back to its defaults after saving, so the stored name and the 321
    // coins seen below prove that the screen loaded them from disk.
    game->vars.player = Vars::default_player_record();

    open<CheckSaveData>("CheckSaveData");
    EXPECT_FALSE(game->error_msg->is_shown());
    EXPECT_EQ(game->vars.player["name"], "Stored Name");
    EXPECT_EQ(game->vars.player["star_coins"], 321);
    EXPECT_TRUE(game->scene_changer->changing_scene);
    EXPECT_TRUE(reaches("ScrDownloadData"));
}

TEST_F(StartupTest, ADamagedSaveStopsStartUpAndIsLeftByteForByte)
{
    // One way to spoil a save: a label for the failure trace, the step that does the damage, and
    // the error code the notice must show.
    struct Damage {
        const char* what;
        std::function<void()> make;
        int code;
    };
    // Content that is not a save at all is reported as unrecognized. A real save that was cut in
    // half, or written with another pass phrase, is reported as corrupt.
    const Damage cases[] = {
        {"garbage", [this] { write_bytes(save_path(), std::vector<char>(300, 'x')); }, engine::ERR_FILE_UNRECOGNIZED},
        {"cut short",
         [this] {
             ASSERT_EQ(SaveData(game->vars, &game->resources).make_savedata("Someone Else"), engine::OK);
             auto bytes = read_bytes(save_path());
             bytes.resize(bytes.size() / 2);
             write_bytes(save_path(), bytes);
         },
         engine::ERR_FILE_CORRUPT},
        {"another pass phrase",
         [this] {
             Vars other;
             // Sharing the folder makes the save land where the game will look for it, so the pass
             // phrase is what differs.
             other.user_path_root = game->vars.user_path_root;
             other.savedata_key = "Another#Key_01";
             ASSERT_EQ(SaveData(other, &game->resources).make_savedata("Someone Else"), engine::OK);
         },
         engine::ERR_FILE_CORRUPT},
    };
    bool first = true;
    for (const Damage& d : cases) {
        SCOPED_TRACE(d.what);
        // The framework has already set up the fixture for the first case, and exchange returns
        // true only that once. Each later case tears it down and sets it up again, so no save or
        // game state carries over.
        if (!std::exchange(first, false)) {
            TearDown();
            SetUp();
        }
        boot_startup();
        // Confirms that no save exists yet. It also has to come before the damage step, because
        // write_bytes creates no folders and boot alone does not make the game folder.
        ASSERT_EQ(SaveData(game->vars, &game->resources).check_data(), engine::ERR_FILE_NOT_FOUND);
        d.make();
        // Taken after the damage and before the screen opens, so the comparison at the end of the
        // case catches even a one-byte rewrite. The emptiness check keeps a missing file from
        // matching another missing file.
        const auto before = read_bytes(save_path());
        ASSERT_FALSE(before.empty());
        // The damage step may have saved through the game's own vars, so the record is reset.
        // Finding the name "Player" later then means that nothing was taken from the bad file.
        game->vars.player = Vars::default_player_record();

        auto* s = open<CheckSaveData>("CheckSaveData");
        ASSERT_NE(s, nullptr);
        EXPECT_TRUE(game->error_msg->is_shown());
        EXPECT_EQ(game->error_msg->text(), "Error on data: " + std::to_string(d.code));
        EXPECT_TRUE(s->stopped());
        EXPECT_FALSE(s->visible);
        EXPECT_EQ(game->vars.player["name"], "Player");
        press("n1");
        // Calls the method directly because the screen is hidden and has no button to press. A
        // stopped screen must not write a new save over the damaged one.
        s->create();  // nothing can go on from here
        seconds(1);
        EXPECT_FALSE(game->error_msg->is_shown());
        EXPECT_EQ(game->current_screen_name(), "CheckSaveData");
        EXPECT_FALSE(game->save_checked);
        EXPECT_EQ(read_bytes(save_path()), before);
    }
}

TEST_F(StartupTest, AFolderThatCannotBeWrittenAsksForPermissionAndRetryChecksAgain)
{
    boot_startup();
    // The game folder's name is taken by a file, so nothing can be written in it.
    {
        std::ofstream(game->vars.user_path_root) << "not a folder";
    }
    auto* s = open<CheckSaveData>("CheckSaveData");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(game->error_msg->text(), game->tr("NOPERMISSION_NOTICE"));
    EXPECT_TRUE(s->cover_shown());
    EXPECT_FALSE(s->retry_shown());
    EXPECT_EQ(s->loading_text(), game->tr("LOADING"));
    // Closing the notice is what swaps the loading text for the retry button and gives that button
    // the focus, so the accept press below reaches it without a pointer.
    press("n1");
    EXPECT_TRUE(s->loading_text().empty());
    EXPECT_TRUE(s->retry_shown());
    EXPECT_TRUE(s->retry_button()->has_focus());

    // Frees the name, so the second check can create the folder and gets as far as the missing
    // save.
    fs::remove(game->vars.user_path_root);
    press("ui_accept");
    EXPECT_TRUE(s->retry_button()->disabled);
    EXPECT_TRUE(game->scene_changer->changing_scene);
    // Retry leads back to a screen of the same name, so waiting with reaches() would succeed at
    // once. The end of the scene change together with a visible notice marks the second check as
    // done.
    ASSERT_TRUE(run_until([&] { return !game->scene_changer->changing_scene && game->error_msg->is_shown(); }));
    EXPECT_EQ(game->error_msg->text(), game->tr("NOSAVEDATAFOUND_NOTICE"));
    // Looks the screen up again instead of using s, because a scene change has run since s was
    // obtained.
    EXPECT_FALSE(current<CheckSaveData>()->cover_shown());
}

TEST_F(StartupTest, AnotherFolderErrorShowsItsCodeAndGoesNoFurther)
{
    boot_startup();
    // A link to nowhere: the folder is missing, yet its name cannot be taken.
    fs::create_symlink(dir / "nowhere", game->vars.user_path_root);
    auto* s = open<CheckSaveData>("CheckSaveData");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(game->error_msg->text(), "Error on access data: " + std::to_string(engine::ERR_ALREADY_EXISTS));
    EXPECT_TRUE(s->stopped());
    EXPECT_FALSE(s->visible);
    press("n1");
    seconds(1);
    EXPECT_EQ(game->current_screen_name(), "CheckSaveData");
}

TEST_F(StartupTest, TermsPanelOpensAndCloses)
{
    boot_startup();
    auto* s = open<CheckSaveData>("CheckSaveData");
    // With no save in the new home the screen opens with a notice up, so that is closed before the
    // panel is tried.
    press("n1");
    s->show_terms();
    EXPECT_TRUE(s->terms_shown());
    s->hide_terms();
    EXPECT_FALSE(s->terms_shown());
}

// Data pack

TEST(DataPackFlag, ThePackAddressMustBeHttps)
{
    const fs::path home = test_support::make_fixture_dir("pack-flag");
    fs::create_directories(home / "Documents");
    // Runs the built game as a separate process with its home inside the fixture folder. Error
    // output is merged into the captured text so the message can be searched, and timeout ends a
    // run that hangs, which then fails the exit code check.
    auto run = [&](const std::string& url) {
        const std::string cmd = "HOME='" + home.string() + "' XDG_DATA_HOME='" + (home / ".local/share").string() +
            "' timeout 60 '" + ENCORE_BINARY + "' --headless --pack-url '" + url + "' --screenshot '" +
            (home / "shot.png").string() + "' --after 0 2>&1";
        const test_support::CommandResult r = test_support::run_command(cmd);
        return std::make_pair(r.code, r.out);
    };
    // The upper-case scheme shows that changing the case does not get a plain address through, and
    // ftp shows that the rule is to accept https and not merely to refuse http.
    for (const char* url : {"http://127.0.0.1:1/data.zip", "HTTP://127.0.0.1:1/data.zip", "ftp://127.0.0.1/data.zip"}) {
        const auto [code, out] = run(url);
        EXPECT_EQ(code, 2) << url << "\n" << out;
        EXPECT_NE(out.find("--pack-url takes an"), std::string::npos) << out;
    }
    // Nothing has to answer at this address: the option is judged by its scheme, and the run still
    // ends normally.
    const auto [code, out] = run("https://127.0.0.1:1/data.zip");
    EXPECT_EQ(code, 0) << out;
    // The error_code overload keeps a failed clean-up from throwing out of the test.
    std::error_code ec;
    fs::remove_all(home, ec);
}

#ifdef CPPHTTPLIB_OPENSSL_SUPPORT

namespace {

// Lets a handler on the server thread wait until the test lets it go on; bounded, so a failing
// test cannot hang the server's shutdown.
class Gate {
public:
    // Opening is permanent: the flag is never cleared, so a wait that begins later returns at
    // once.
    void open()
    {
        std::lock_guard lock(m_mutex);
        m_open = true;
        m_cv.notify_all();
    }
    void wait()
    {
        std::unique_lock lock(m_mutex);
        // The predicate covers both a gate opened before the wait began and a spurious wake-up.
        // The result is ignored, so after ten seconds the handler carries on as if the gate were
        // open.
        m_cv.wait_for(lock, 10s, [&] { return m_open; });
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_cv;
    bool m_open = false;
};

// The pack this build made, which the game expects by its size.
std::vector<char> built_pack()
{
    // Read once per process and then copied for each test.
    static const std::vector<char> bytes = read_bytes(fs::path(ENCORE_BINARY).parent_path() / "data.zip");
    return bytes;
}

}  // namespace

// Adds a local HTTPS server whose handler runs on its own thread. The test steers it through gates
// and atomic values, so it can look at the download half way or make it fail. SetUp renews the
// pack and the server but not the gates, flags or counter, so these keep their values when a test
// runs TearDown and SetUp itself.
class DataPackTest : public StartupTest {
protected:
    void SetUp() override
    {
        StartupTest::SetUp();
        pack = built_pack();
        // Checked first because the game judges a pack by its size; with a stale constant, every
        // test below would fail for an unrelated reason.
        ASSERT_EQ(std::int64_t(pack.size()), build_config::kDataPackSize) << "run cmake again: the pack changed";
        server = std::make_unique<test_support::TestHttpsServer>();
        // The handler captures this, so the server must be gone before the fixture's fields are.
        server->server().Get("/data.zip", [this](const httplib::Request&, httplib::Response& res) {
            ++requests;
            if (not_found) {
                res.status = 404;
                res.set_content("no pack here", "text/plain");
                return;
            }
            // The provider is called again with a growing offset until the whole size is sent. The
            // size is announced up front, so a transfer that stops early can be recognised by the
            // client as incomplete.
            res.set_content_provider(
                pack.size(), "application/zip", [this](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                    // Sent in steps the test can hold: up to one byte short of a MiB, then the MiB, then the rest.
                    if (offset == kMiB - 1) first_step.wait();
                    if (offset == kMiB) second_step.wait();
                    // Returning false aborts the response. A cut_at of zero means no cut.
                    if (cut_at && offset >= cut_at) return false;
                    // From offset 0 the target is 1048575, but the 256 KiB cap below ends the
                    // first write at 262144. Three more writes stop exactly at 1048575, where the
                    // first gate waits. The next write sends one byte to reach 1048576, where the
                    // second gate waits. The gates compare for equality, so no write may step over
                    // either offset.
                    std::size_t end = offset < kMiB - 1 ? kMiB - 1 : offset < kMiB ? kMiB : pack.size();
                    if (cut_at) end = std::min<std::size_t>(end, cut_at);
                    end = std::min(end, offset + 256 * 1024);
                    return sink.write(pack.data() + offset, end - offset);
                });
        });
        server->start();
    }
    void TearDown() override
    {
        // The gates open first so a handler still waiting on one can finish. The game is then torn
        // down while the server still exists, and the server goes last.
        first_step.open();
        second_step.open();
        StartupTest::TearDown();
        server.reset();
    }
    void boot_pack()
    {
        boot_startup([this](GameOptions& o) {
            o.data_pack_url = server->base_url() + "/data.zip";
            // The server's certificate is signed by a test authority, so the game has to be told
            // to trust it.
            o.ca_bundle = server->ca_path();
        });
        ASSERT_EQ(SaveData(game->vars, &game->resources).check_data(), engine::ERR_FILE_NOT_FOUND);
        capture_console();
    }
    fs::path pack_file() const { return ScrDownloadData::pack_path(*game); }
    bool console_has(const std::string& line) const
    {
        // Compares whole lines, so "true" is not found inside a longer message.
        return std::find(console.begin(), console.end(), line) != console.end();
    }
    bool mounted() const
    {
        // Asks where a file that belongs to the pack would be read from. The path names data.zip
        // only when the pack is the source.
        return game->resources.real_path_hint("assets/vn/bg/black.jpg").find("data.zip") != std::string::npos;
    }
    // Waits for the download to end, whether it succeeded or failed, so callers check the status
    // or the file afterwards. Both gates stay open for the rest of the test.
    bool downloads_to_the_end(ScrDownloadData* s)
    {
        first_step.open();
        second_step.open();
        return run_until([&] { return !s->downloading(); });
    }

    static constexpr std::size_t kMiB = 1024 * 1024;
    std::vector<char> pack;
    std::unique_ptr<test_support::TestHttpsServer> server;
    std::atomic<int> requests{0};
    std::atomic<bool> not_found{false};
    std::atomic<std::size_t> cut_at{0};
    Gate first_step, second_step;
};

TEST_F(DataPackTest, APackOfTheRightSizeIsMountedWithoutADownload)
{
    boot_pack();
    fs::create_directories(pack_file().parent_path());
    write_bytes(pack_file(), pack);
    auto* s = open<ScrDownloadData>("ScrDownloadData");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->status_text(), "File is ok!");
    EXPECT_FALSE(s->downloading());
    EXPECT_TRUE(s->retry_button()->disabled);
    EXPECT_TRUE(console_has("true"));
    EXPECT_TRUE(mounted());
    EXPECT_TRUE(reaches("MainScr"));
    // The file already matched, so the server must not have been asked at all.
    EXPECT_EQ(requests, 0);
}

TEST_F(DataPackTest, AMissingPackIsDownloadedWithProgressAndMounted)
{
    boot_pack();
    auto* s = open<ScrDownloadData>("ScrDownloadData");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->status_text(), "Downloading...");
    EXPECT_TRUE(s->downloading());
    EXPECT_FALSE(s->cover_shown());
    EXPECT_TRUE(s->music_playing());
    EXPECT_EQ(s->chibi()->anim()->current_animation(), "idle");
    EXPECT_TRUE(console_has("start download"));
    EXPECT_TRUE(console_has(std::to_string(engine::OK)));

    // The first gate holds the transfer one byte short of a MiB, so this value stays put long
    // enough to be read. 1048575 bytes still count as 0 megabytes, and the single byte released
    // next turns the line to 1.
    ASSERT_TRUE(run_until([&] { return s->progress_value() == std::int64_t(kMiB - 1); }));
    EXPECT_EQ(s->progress_max(), std::int64_t(pack.size()));
    EXPECT_EQ(s->progress_line(), "Aprox. 0 megabytes downloaded");
    first_step.open();
    ASSERT_TRUE(run_until([&] { return s->progress_value() == std::int64_t(kMiB); }));
    EXPECT_EQ(s->progress_line(), "Aprox. 1 megabytes downloaded");
    // Part of the pack has arrived, but nothing may be mounted before the download is complete.
    EXPECT_FALSE(mounted());

    ASSERT_TRUE(downloads_to_the_end(s));
    EXPECT_EQ(read_bytes(pack_file()), pack);
    EXPECT_TRUE(console_has("true"));
    EXPECT_TRUE(mounted());
    EXPECT_TRUE(reaches("MainScr"));
}

TEST_F(DataPackTest, APackCutOffMidDownloadIsNeverMountedAndLeavesTheEarlierFile)
{
    boot_pack();
    // What an earlier, older build left: a pack of another size.
    const std::vector<char> earlier(pack.begin(), pack.begin() + std::ptrdiff_t(pack.size() / 3));
    fs::create_directories(pack_file().parent_path());
    write_bytes(pack_file(), earlier);
    // Set before the screen opens, since opening it starts the request.
    cut_at = pack.size() / 2;
    auto* s = open<ScrDownloadData>("ScrDownloadData");
    EXPECT_EQ(s->status_text(), "Download restarted");
    ASSERT_TRUE(downloads_to_the_end(s));
    // Searching backwards from position 0 makes this a starts-with test. The error code is fixed,
    // while the text after the dash is left open.
    EXPECT_EQ(s->status_text().rfind("Request completed ERROR: " + std::to_string(engine::CONNECTION_ERROR) + "-", 0),
              0u)
        << s->status_text();
    EXPECT_FALSE(console_has("true"));
    EXPECT_FALSE(mounted());
    // The partial data must not have touched the old file, and the temporary file beside it must
    // be gone too.
    EXPECT_TRUE(read_bytes(pack_file()) == earlier);
    EXPECT_FALSE(fs::exists(pack_file().string() + engine::kReplaceTempSuffix));
    seconds(1);
    EXPECT_EQ(game->current_screen_name(), "ScrDownloadData");

    // The next start finds the pack of the wrong size still there and downloads it whole.
    cut_at = 0;
    s = open<ScrDownloadData>("ScrDownloadData");
    EXPECT_EQ(s->status_text(), "Download restarted");
    ASSERT_TRUE(downloads_to_the_end(s));
    EXPECT_EQ(read_bytes(pack_file()), pack);
    EXPECT_TRUE(mounted());
    // One request for the cut transfer and one for the full one, so a failure is not retried
    // without being asked.
    EXPECT_EQ(requests, 2);
}

TEST_F(DataPackTest, OnlyHttpsBringsThePackEvenThroughRedirects)
{
    test_support::TestHttpServer plain;
    // Counts every request that reaches the plain server. It must stay at zero in both cases,
    // since a correct error text alone would not prove that nothing was fetched.
    std::atomic<int> plain_requests{0};
    plain.server().Get("/data.zip", [&](const httplib::Request&, httplib::Response& res) {
        ++plain_requests;
        res.set_content(std::string(pack.begin(), pack.end()), "application/zip");
    });
    server->stop();
    server = std::make_unique<test_support::TestHttpsServer>();
    server->server().Get("/moved.zip", [&](const httplib::Request&, httplib::Response& res) {
        res.set_redirect(plain.base_url() + "/data.zip");
    });
    plain.start();
    server->start();

    struct Case {
        const char* what;
        std::string url;
        std::string status;
    };
    // The redirect is reported with its own status, 302, and is not followed. The plain address is
    // refused before any request, so its status is 0.
    const Case cases[] = {
        {"a redirect to plain http", server->base_url() + "/moved.zip",
         "Request completed ERROR: " + std::to_string(engine::REQUEST_FAILED) + "-302"},
        {"a plain http address", plain.base_url() + "/data.zip",
         "Request completed ERROR: " + std::to_string(engine::ERR_INVALID_PARAMETER) + "-0"},
    };
    const std::vector<char> earlier = {'o', 'l', 'd'};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Only the game and then the app are dropped, not the whole fixture, because both servers
        // have to live on for the next case.
        game.reset();
        app.reset();
        boot_startup([&](GameOptions& o) {
            o.data_pack_url = c.url;
            o.ca_bundle = server->ca_path();
        });
        fs::create_directories(pack_file().parent_path());
        write_bytes(pack_file(), earlier);
        auto* s = open<ScrDownloadData>("ScrDownloadData");
        ASSERT_TRUE(downloads_to_the_end(s));
        EXPECT_EQ(s->status_text(), c.status);
        EXPECT_FALSE(mounted());
        EXPECT_TRUE(read_bytes(pack_file()) == earlier);
        EXPECT_FALSE(fs::exists(pack_file().string() + engine::kReplaceTempSuffix));
        EXPECT_EQ(plain_requests.load(), 0);
    }
}

TEST_F(DataPackTest, OneByteMoreOrLessStartsANewDownload)
{
    for (long delta : {-1L, 1L}) {
        SCOPED_TRACE(delta);
        if (delta > 0) {
            TearDown();
            SetUp();
        }
        boot_pack();
        auto bytes = pack;
        // The fill character matters only when growing: with -1 the last byte is dropped, with +1
        // a 'z' is appended. Either way the size no longer matches and the pack is fetched again.
        bytes.resize(std::size_t(long(bytes.size()) + delta), 'z');
        fs::create_directories(pack_file().parent_path());
        write_bytes(pack_file(), bytes);
        auto* s = open<ScrDownloadData>("ScrDownloadData");
        EXPECT_EQ(s->status_text(), "Download restarted");
        ASSERT_TRUE(downloads_to_the_end(s));
        EXPECT_EQ(read_bytes(pack_file()), pack);
    }
}

TEST_F(DataPackTest, FailuresShowTheCodesAndRetryDownloadsOnceTheServerIsBack)
{
    struct Failure {
        const char* what;
        std::function<void()> make;
        std::string status;
    };
    // The first number is the transfer result and the second the HTTP status. A 404 is a completed
    // transfer, hence 0-404, while a failed connection or handshake never gets a status. The
    // not_found flag is still set in the last case, but the handshake fails before the handler
    // could be reached.
    const Failure cases[] = {
        {"server stopped", [this] { server->stop(); },
         "Request completed ERROR: " + std::to_string(engine::CANT_CONNECT) + "-0"},
        {"not found", [this] { not_found = true; }, "Request completed ERROR: 0-404"},
        {"untrusted certificate",
         [this] {
             // The game trusts another authority than the one that signed the server.
             fs::create_directories(dir / "otherca");
             game->options.ca_bundle = test_support::make_test_ca_and_cert((dir / "otherca").string()).ca_cert;
         },
         "Request completed ERROR: " + std::to_string(engine::TLS_HANDSHAKE_ERROR) + "-0"},
    };
    bool first = true;
    for (const Failure& f : cases) {
        SCOPED_TRACE(f.what);
        if (!std::exchange(first, false)) {
            TearDown();
            SetUp();
        }
        boot_pack();
        // Has to run after the boot, which sets the options and needs the server's address, and
        // before the screen opens and starts the download.
        f.make();
        auto* s = open<ScrDownloadData>("ScrDownloadData");
        ASSERT_TRUE(downloads_to_the_end(s));
        EXPECT_EQ(s->status_text(), f.status);
        EXPECT_FALSE(mounted());
        EXPECT_FALSE(fs::exists(pack_file())) << "a failed download leaves no file behind";
        EXPECT_FALSE(fs::exists(pack_file().string() + engine::kReplaceTempSuffix));
        EXPECT_FALSE(s->retry_button()->disabled);

        // A server that answers again, and retry opens the screen anew.
        server = std::make_unique<test_support::TestHttpsServer>();
        server->server().Get("/data.zip", [this](const httplib::Request&, httplib::Response& res) {
            res.set_content(std::string(pack.begin(), pack.end()), "application/zip");
        });
        server->start();
        // The replacement server has its own address and authority, so both options are updated
        // before retry opens the screen that reads them.
        game->options.data_pack_url = server->base_url() + "/data.zip";
        game->options.ca_bundle = server->ca_path();
        s->retry_button()->pressed.emit();
        ASSERT_TRUE(reaches("MainScr"));
        EXPECT_EQ(read_bytes(pack_file()), pack);
        EXPECT_TRUE(mounted());
    }
}

TEST_F(DataPackTest, ProblemHelpOpensAndCloses)
{
    boot_pack();
    // With the server stopped the download ends in an error, which leaves the screen in place for
    // the help panel.
    server->stop();
    auto* s = open<ScrDownloadData>("ScrDownloadData");
    ASSERT_TRUE(downloads_to_the_end(s));
    s->show_problem_help();
    EXPECT_TRUE(s->help_shown());
    s->hide_problem_help();
    EXPECT_FALSE(s->help_shown());
}

TEST(DataPackText, WholeMegabytesOfTheBytesReceived)
{
    // Megabytes are cut down and not rounded: 1048575 bytes give 0, and 5242883, which is three
    // bytes over five MiB, give 5.
    const std::pair<std::int64_t, int> cases[] = {{0, 0}, {1048575, 0}, {1048576, 1}, {5 * 1048576 + 3, 5}};
    for (const auto& [bytes, mb] : cases)
        EXPECT_EQ(ScrDownloadData::progress_text(bytes), "Aprox. " + std::to_string(mb) + " megabytes downloaded")
            << bytes;
}

#endif

// A window on screen is given its icon once its first frame is out, which the window manager's
// handling of it does not hold up; a hidden window of a headless run gets it at start.
TEST_F(GameFixture, TheWindowGetsItsIconAfterItsFirstFrame)
{
    boot();
    EXPECT_TRUE(game->window_icon_set());
    // The game is released before the app so that a second pair can be booted in the same test.
    game.reset();
    app.reset();

    // The dummy drivers let the app run as a normal, non-headless one on a machine without a
    // display or sound device.
    SDL_setenv("SDL_VIDEODRIVER", "dummy", 1);
    SDL_setenv("SDL_AUDIODRIVER", "dummy", 1);
    engine::AppOptions ao;
    ao.software_renderer = true;
    ao.fps = 240;
    boot_app(ao);
    // A fatal assertion inside a helper ends only that helper, so the test has to stop itself
    // before using a game that may not exist.
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_FALSE(game->window_icon_set());
    app->step_frame();
    EXPECT_TRUE(game->window_icon_set());
}
