// Encore: flags, the services of a run's start, and the first screen.
#include "Game.hpp"
#include "engine/App.hpp"
#include "engine/AtomicFile.hpp"
#include "engine/Automation.hpp"
#include "engine/Console.hpp"
#include "engine/Drawables.hpp"
#include "engine/TextAudit.hpp"
#include "engine/Error.hpp"
#include "engine/Http.hpp"
#include "gameplay_elements/Autoplay.hpp"
#include "gameplay_elements/LiveSong.hpp"
#include "gameplay_elements/SongCheck.hpp"
#include "screens/Scenario.hpp"
#include "screens/SceneChanger.hpp"
#include "scripts/PlayerRecord.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

namespace {

// Printed on stdout by --help and after the error for an unknown option. The defaults named here
// are set in code, such as after in Flags and the seed in main, so both places change together.
const char* kUsage =
    "usage: encore [options]\n"
    "  --headless             no window, no sound device; a virtual clock steps one frame at a time\n"
    "  --fps N                frames per second of the virtual clock (default 60); in a window the\n"
    "                         frame rate (default: the display's refresh rate, or 60)\n"
    "  --script FILE          run an automation script (see README)\n"
    "  --screenshot FILE      save a picture of the screen after --after SECONDS (default 1) and quit\n"
    "  --after SECONDS        when to take the --screenshot\n"
    "  --screen NAME          open this screen first (default: the splash screen)\n"
    "  --service URL          base address of the game web service (https://host:port)\n"
    "  --pack-url URL         https:// address of the data pack data.zip\n"
    "  --ca FILE              PEM file of the certificate authorities trusted for those addresses\n"
    "  --os android           behave as on Android (touch pads, flick notes, no button icons)\n"
    "  --windowed             start in a window whatever the settings say\n"
    "  --dev                  show the developer panels (the event-points setter of the gifts screen)\n"
    "  --res DIR              the packaged resources folder\n"
    "  --live DIR             play the song in DIR (a folder on disk, or one of the resources such as\n"
    "                         live_songs/starting_line) with the player's band, skills on\n"
    "  --diff N               difficulty of that live: 0 Easy, 1 Medium, 2 Hard, 3 Pro\n"
    "  --autoplay             a bot plays the live; with --headless the outcome is printed as JSON\n"
    "                         (judgements, score, max combo, stamina, notes, misses, hit errors in ms:\n"
    "                         signed mean and median, p95 and max of the absolute errors)\n"
    "  --offset-ms X          the bot hits X ms late (negative: early)\n"
    "  --jitter-ms Y          and moves each hit by up to Y ms either way\n"
    "  --seed S               seed of that jitter and of every random pick (default 1 with\n"
    "                         --headless or --autoplay, else a random one)\n"
    "  --report FILE          write the outcome of each live as JSON to FILE when it ends (in a\n"
    "                         window or headless, bot or player): the outcome above plus every\n"
    "                         judged note's lane, arrival time, judgement and error in ms\n"
    "  --check-song DIR...    check song folders as the game reads them and list what a player would\n"
    "                         run into, per difficulty, with the time in the song; a folder of song\n"
    "                         folders checks each of them. Exit status 1 when any error is found.\n"
    "                         No window, no sound\n"
    "  --json                 with --check-song: the findings as JSON\n"
    "  --help                 this text\n";

// Filled by parse_flags. Afterwards main still settles the seed, windowed and fullscreen, because
// those depend on several options together.
struct Flags {
    engine::AppOptions app;
    GameOptions game;
    std::string script;
    std::string screenshot;
    double after = 1.0;
    bool windowed = false;
    std::string live_dir;
    // Empty leaves the difficulty the player record already holds. A plain 0 could not say that,
    // since 0 is Easy.
    std::optional<int> diff;
    bool autoplay = false;
    AutoplayOptions bot;
    std::string report;
    std::vector<std::string> check_dirs;
    // Kept apart from check_dirs so that --check-song without a folder ends in an error instead of
    // starting the game.
    bool check_song = false;
    bool json = false;
};

// Succeeds only when the number fills the whole text: "12" passes, while "12ms" stops at the m and
// fails, as does an empty text. The decimal point is a dot in every locale. s must not be null, so
// callers test the pointer first.
bool parse_number(const char* s, double& out)
{
    auto r = std::from_chars(s, s + std::strlen(s), out);
    return r.ec == std::errc() && *r.ptr == '\0';
}

// Returns -1 when the run should go on, otherwise the exit status: 0 after --help, 2 for a bad
// option. Options are applied in order, so a repeated one keeps its last value, except
// --check-song, whose folders add up.
int parse_flags(int argc, char** argv, Flags& f)
{
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        // Takes the next argument and moves i past it, so the loop does not read it again as an
        // option. A leading dash is not refused, which lets "--offset-ms -20" work.
        auto value = [&](const char* what) -> const char* {
            if (i + 1 >= argc) {
                // Numeric options add their own range message after this one, so a bare --fps
                // prints two lines.
                engine::print_error(a + " needs " + what);
                return nullptr;
            }
            return argv[++i];
        };
        double num = 0;
        if (a == "--help" || a == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        } else if (a == "--headless") {
            f.app.headless = true;
        } else if (a == "--fps") {
            const char* v = value("a number");
            // The null test comes first because parse_number measures the text. Fractions pass
            // here and are cut below: 59.9 becomes 59.
            if (!v || !parse_number(v, num) || num < 1 || num > 2000)
                return engine::print_error("--fps takes 1 to 2000"), 2;
            f.app.fps = int(num);
            // main turns the display's rate on before parsing, so a rate given by hand has to turn
            // it off again.
            f.app.fps_from_display = false;
        } else if (a == "--script") {
            const char* v = value("a file");
            if (!v) return 2;
            f.script = v;
        } else if (a == "--screenshot") {
            const char* v = value("a file");
            if (!v) return 2;
            f.screenshot = v;
        } else if (a == "--after") {
            const char* v = value("seconds");
            if (!v || !parse_number(v, num) || num < 0) return engine::print_error("--after takes seconds"), 2;
            f.after = num;
        } else if (a == "--screen") {
            const char* v = value("a screen name");
            if (!v) return 2;
            f.game.first_screen = v;
        } else if (a == "--service" || a == "--pack-url") {
            const char* v = value("an http(s) address");
            if (!v) return 2;
            if (!engine::is_web_url(v)) return engine::print_error(a + " takes an http:// or https:// address"), 2;
            if (a == "--pack-url" && !engine::is_https_url(v))
                return engine::print_error("--pack-url takes an https:// address"), 2;
            (a == "--service" ? f.game.service_base_url : f.game.data_pack_url) = v;
        } else if (a == "--ca") {
            const char* v = value("a PEM file");
            if (!v) return 2;
            std::error_code ec;
            // The error_code overload reports a file system failure as false instead of throwing,
            // so a missing path and a folder both end in the message below.
            if (!std::filesystem::is_regular_file(v, ec))
                return engine::print_error(std::string("--ca: no such file ") + v), 2;
            f.game.ca_bundle = v;
        } else if (a == "--os") {
            const char* v = value("a system name");
            if (!v) return 2;
            f.game.os_override = v;
        } else if (a == "--res") {
            const char* v = value("a folder");
            if (!v) return 2;
            f.game.res_dir = v;
        } else if (a == "--windowed") {
            f.windowed = true;
        } else if (a == "--dev") {
            f.game.developer_tools = true;
        } else if (a == "--live") {
            const char* v = value("a song folder");
            if (!v) return 2;
            f.live_dir = v;
            // Shares first_screen with --screen, so whichever of the two options comes last
            // decides which screen opens. The song is loaded in either case.
            f.game.first_screen = "Scenario";
        } else if (a == "--diff") {
            const char* v = value("a difficulty");
            // Numbers are read as doubles, so the comparison with floor is what refuses 1.5.
            if (!v || !parse_number(v, num) || num < 0 || num > 3 || num != std::floor(num))
                return engine::print_error("--diff takes 0, 1, 2 or 3"), 2;
            f.diff = int(num);
        } else if (a == "--autoplay") {
            f.autoplay = true;
        } else if (a == "--offset-ms") {
            const char* v = value("milliseconds");
            if (!v || !parse_number(v, num) || std::abs(num) > 10000)
                return engine::print_error("--offset-ms takes -10000 to 10000"), 2;
            f.bot.offset_ms = num;
        } else if (a == "--jitter-ms") {
            const char* v = value("milliseconds");
            // The jitter is a size applied both ways, so unlike the offset it cannot be negative.
            if (!v || !parse_number(v, num) || num < 0 || num > 10000)
                return engine::print_error("--jitter-ms takes 0 to 10000"), 2;
            f.bot.jitter_ms = num;
        } else if (a == "--report") {
            const char* v = value("a file");
            // An empty name is refused because main reads an empty report as the option not being
            // given.
            if (!v || !*v) return engine::print_error("--report takes a file"), 2;
            f.report = v;
        } else if (a == "--check-song") {
            // Takes each argument up to the next one starting with two dashes: "--check-song a b
            // --json" checks a and b, then reads --json as an option.
            f.check_song = true;
            while (i + 1 < argc && std::strncmp(argv[i + 1], "--", 2) != 0) f.check_dirs.emplace_back(argv[++i]);
        } else if (a == "--json") {
            f.json = true;
        } else if (a == "--seed") {
            const char* v = value("a number");
            // The upper bound is the largest 32-bit unsigned value. Anything larger would not fit
            // the cast below.
            if (!v || !parse_number(v, num) || num < 0 || num > 4294967295.0 || num != std::floor(num))
                return engine::print_error("--seed takes a whole number from 0 to 4294967295"), 2;
            f.game.seed = std::uint32_t(num);
        } else {
            engine::print_error("unknown option " + a + "\n" + kUsage);
            return 2;
        }
    }
    return -1;
}

// The labels a player can read on a screen, in drawing order: what `print screen` shows.
nlohmann::json visible_texts(const engine::Node* screen, engine::Renderer& r)
{
    // Starts as an array so that a screen without labels prints [] and not null.
    nlohmann::json out = nlohmann::json::array();
    for (const engine::DrawnText& t : engine::drawn_texts(screen, r))
        if (!t.caption) out.push_back(t.source);
    return out;
}

// Empty only when the file cannot be opened. An empty file gives an empty string, so main can tell
// the two apart. Binary mode leaves line ends as they are in the file.
std::optional<std::string> read_text(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// The song checker's run: no window, no sound, one report per song folder.
int check_songs(const Flags& flags)
{
    // Status 2 means nothing was checked, apart from the 1 that reports_exit_status gives for
    // songs with errors.
    if (flags.check_dirs.empty()) return engine::print_error("--check-song needs one or more song folders"), 2;
    // The chart reader's console lines would mix with the report; the report tells them itself.
    engine::set_console_sink([](std::string_view) {});
    // Reports are gathered before anything is printed, since the JSON form is one document over
    // all folders. They keep the order of the command line.
    std::vector<SongCheckReport> reports;
    for (const std::string& dir : flags.check_dirs)
        for (const std::string& song : song_folders_in(dir)) reports.push_back(check_song_folder(song));
    const std::string out = flags.json ? reports_json(reports) : reports_text(reports);
    std::fputs(out.c_str(), stdout);
    return reports_exit_status(reports);
}

}  // namespace

// Returns 2 for input it cannot use and 1 when start-up or the script fails, otherwise the code of
// app.run(). The steps and hooks added below hold references to locals of this function, so those
// locals must stay in scope until app.run() returns.
int main(int argc, char** argv)
{
    Flags flags;
    flags.app.title = "Encore";
    flags.app.icon_png = "icon.png";
    // Set before parsing, because --fps clears it.
    flags.app.fps_from_display = true;
    if (int r = parse_flags(argc, argv, flags); r >= 0) return r;
    // Runs after all flags are read, so --json counts wherever it stands, and before the App
    // exists, so no window is opened.
    if (flags.check_song) return check_songs(flags);
    // Headless and bot runs repeat: without --seed they take the bot's first seed.
    if (!flags.game.seed && (flags.app.headless || flags.autoplay)) flags.game.seed = flags.bot.seed;

    std::string script_text;
    if (!flags.script.empty()) {
        auto text = read_text(flags.script);
        // Checked before the App is made, so a wrong path ends the run without a window appearing.
        if (!text) {
            engine::print_error("cannot read script " + flags.script);
            return 2;
        }
        script_text = *text;
    }
    // A screenshot is carried out as script lines: --screenshot a.png --after 2.5 gives "wait
    // 2.5", "screenshot a.png" and "quit". This makes script_text non-empty even without --script,
    // which also decides below who ends a headless live.
    if (!flags.screenshot.empty()) {
        std::ostringstream s;
        s << "wait " << flags.after << "\nscreenshot " << flags.screenshot << "\nquit\n";
        script_text += s.str();
    }

    // Copied before the next line, which hands flags.game to window_starts_fullscreen. A headless
    // run skips that question.
    flags.game.windowed = flags.windowed;
    flags.app.fullscreen = !flags.app.headless && Game::window_starts_fullscreen(flags.game);
    engine::App app(flags.app);
    if (!app.init()) return 1;
    Game game(app, flags.game);
    if (!game.init()) return 1;
    // Whatever the first screen, the player's save is in the record before anything can write it.
    if (int r = game.load_save_for_first_screen(); r != engine::OK) {
        engine::print_error("Error on data: " + std::to_string(r) + ": " + game.vars.savedata_path() +
                            " cannot be opened; it is left as it is");
        return 1;
    }

    // A live opened from the command line: the song folder, the player's band (from the save when
    // there is one, loaded above), a fresh live record with skills on.
    std::unique_ptr<Autoplay> bot;
    // Declared outside the block below because the frame step keeps a reference to it long after
    // the block has ended.
    bool outcome_printed = false;
    if (!flags.live_dir.empty()) {
        std::string error;
        // Puts the song in game.vars, where the live finds it. A folder that cannot be loaded
        // counts as a bad argument, hence status 2.
        if (!load_live_song({app.renderer(), game.resources, game.is_android()}, flags.live_dir,
                            game.vars.song_to_play_data, &error)) {
            engine::print_error("--live: " + error);
            return 2;
        }
        if (flags.diff) player_record::set_selected_diff(game.vars.player, *flags.diff);
        game.vars.reset_live_vars();
        game.vars.live["use_skills"] = true;
        // Read after the sound's events of the frame (the song's end), before the bot or a script acts.
        if (flags.app.headless)
            app.add_step(engine::FrameStep::Observe, [&](double) {
                // Null on any other screen. The step runs every frame and song_ended() can stay
                // true for many, so the flag keeps the outcome to one line per run.
                auto* stage = dynamic_cast<Scenario*>(game.current_screen());
                if (outcome_printed || !stage || !stage->song_ended()) return;
                outcome_printed = true;
                std::fputs((stage->outcome().dump() + "\n").c_str(), stdout);
                // Lets a program reading through a pipe have the line at once, even when a script
                // keeps the run going.
                std::fflush(stdout);
                // With a script, including the lines made for --screenshot, the script decides
                // when the run ends.
                if (script_text.empty()) app.quit(0);
            });
    }

    // Each live of the run, however it was reached, leaves its outcome in the report when it ends.
    if (!flags.report.empty()) {
        // The flag lives inside the lambda, hence mutable, and is cleared between lives. The
        // printed outcome above, by contrast, comes once a run.
        app.add_step(engine::FrameStep::Observe, [&, reported = false](double) mutable {
            auto* stage = dynamic_cast<Scenario*>(game.current_screen());
            if (!stage) reported = false;  // between two lives another screen always comes
            if (!stage || !stage->song_ended() || reported) return;
            reported = true;
            // Each live replaces the whole file, so after several lives it holds the last one. A
            // failed write is reported but neither stops the game nor is tried again, as the flag
            // is already set.
            if (engine::replace_file_durably(flags.report, stage->outcome().dump(2) + "\n") != engine::OK)
                engine::print_error("--report: " + flags.report + " cannot be written");
        });
    }

    // The bot plays every live of the run, whichever way it was reached.
    if (flags.autoplay) {
        // The bot takes the seed the game runs with, so one --seed repeats both the jitter and the
        // game's random picks.
        flags.bot.seed = game.random.seed();
        // The stage is looked up at each call instead of being stored, since screens come and go
        // during a run. The bot gets null while no live is on.
        bot = std::make_unique<Autoplay>(
            app, [&game]() -> LiveStageView* { return dynamic_cast<Scenario*>(game.current_screen()); }, flags.bot);
        bot->attach(app);
    }

    // Declared after app and game, which its hooks refer to, so it is destroyed before them.
    std::unique_ptr<engine::Automation> automation;
    if (!script_text.empty()) {
        engine::AutomationHooks hooks;
        hooks.current_screen = [&] { return game.current_screen_name(); };
        // An unknown record name gives an empty result, which differs from a record that is there
        // but has nothing in it.
        hooks.print_record = [&](const std::string& name) -> std::optional<std::string> {
            if (name == "player") return game.vars.player.dump();
            if (name == "live") return game.vars.live.dump();
            if (name == "screen") return visible_texts(game.current_screen(), app.renderer()).dump();
            return std::nullopt;
        };
        // Empty outside a live, when there is no stage to ask for its clock.
        hooks.song_clock = [&]() -> std::optional<double> {
            auto* stage = dynamic_cast<Scenario*>(game.current_screen());
            if (!stage) return std::nullopt;
            return stage->song_clock_at(app.frame_time());
        };
        automation = std::make_unique<engine::Automation>(app, hooks);
        std::string error;
        // A script that does not load ends the run before the first screen opens.
        if (!automation->load(script_text, &error)) {
            engine::print_error("script " + flags.script + ": " + error);
            return 2;
        }
    }

    // Opened last, once the song, the frame steps, the bot and the script are in place, so they
    // are ready from the first frame of app.run().
    int err = game.replace_screen(flags.game.first_screen);
    if (err != 0) {
        engine::print_error("cannot open screen " + flags.game.first_screen);
        return 1;
    }
    int code = app.run();
    // A failed script turns a 0 into 1, while a non-zero code from the run itself is kept: 0
    // becomes 1, 3 stays 3.
    if (automation && automation->failed()) code = code ? code : 1;
    return code;
}
