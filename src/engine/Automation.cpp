/*
 * Parses a line-based script in full before it runs, then plays it from the app's Script step.
 * Each frame first fires the follow-ups in m_pending that are due, then runs commands from m_pc on
 * until one returns false. That command is called again next frame, and m_waiting tells its first
 * call from the later ones. Input reaches the game through App::inject, stamped with app clock
 * times. A failed check prints the script line, quits the app with code 1 and moves m_pc past the
 * last command.
 */
#include "engine/Automation.hpp"

#include "engine/App.hpp"
#include "engine/Console.hpp"

#include <charconv>
#include <cmath>
#include <sstream>

namespace engine {
namespace {

// The whole string must be one finite number: "1.5s", "+2", "inf" and an empty string all give
// none.
std::optional<double> to_number(const std::string& s)
{
    double v = 0;
    auto r = std::from_chars(s.data(), s.data() + s.size(), v);
    if (r.ec != std::errc() || r.ptr != s.data() + s.size() || !std::isfinite(v)) return std::nullopt;
    return v;
}

struct Arity {
    const char* verb;
    int min, max;
};
// The counts exclude the verb and include both ends: drag takes four coordinates and an optional
// duration. A verb needs an entry here to pass parse() and a branch in run_command() to do
// anything.
constexpr Arity kVerbs[] = {
    {"wait", 1, 1},     {"wait_frames", 1, 1}, {"wait_screen", 1, 2},   {"press", 1, 3},  {"release", 1, 3},
    {"tap", 1, 1},      {"type", 0, 1000},     {"key", 1, 1},           {"touch", 2, 2},  {"touch_down", 2, 2},
    {"touch_up", 2, 2}, {"drag", 4, 5},        {"expect_screen", 1, 1}, {"print", 1, 1},  {"screenshot", 1, 1},
    {"quit", 0, 1},     {"echo", 0, 1000},     {"key_down", 1, 3},      {"key_up", 1, 3},
};

SDL_Keycode key_named(const std::string& name) { return SDL_GetKeyFromName(name.c_str()); }

}  // namespace

Automation::Automation(App& app, AutomationHooks hooks) : m_app(app), m_hooks(std::move(hooks))
{
    if (!m_hooks.output) m_hooks.output = [](const std::string& s) { print_line(s); };
    // Both steps capture this object, so it must stay alive and in place for as long as the app
    // runs frames.
    m_app.add_step(FrameStep::Script, [this](double dt) { step(dt); });
    m_app.add_step(FrameStep::AfterDraw, [this](double) {
        // An empty path means no screenshot is due; clearing it afterwards keeps later frames from
        // saving again.
        if (m_screenshot_path.empty()) return;
        if (!m_app.renderer().save_screenshot(m_screenshot_path))
            print_error("screenshot failed: " + m_screenshot_path);
        else m_hooks.output("screenshot " + m_screenshot_path);
        m_screenshot_path.clear();
    });
}

// Stops at the first bad line and returns none, with the line number and reason in `error` when it
// is given. Blank lines and lines starting with # are skipped but still counted, so the numbers
// match the text. An empty script is valid and gives an empty list.
std::optional<std::vector<AutomationCommand>> Automation::parse(const std::string& text, std::string* error)
{
    std::vector<AutomationCommand> out;
    std::istringstream in(text);
    std::string line;
    int n = 0;
    auto bad = [&](const std::string& why) {
        if (error) *error = "line " + std::to_string(n) + ": " + why;
        return std::nullopt;
    };
    while (std::getline(in, line)) {
        ++n;
        // With CRLF line ends, a bare "quit" would otherwise keep its carriage return and match no
        // verb.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        std::size_t start = line.find_first_not_of(" \t");
        if (start == std::string::npos || line[start] == '#') continue;
        line = line.substr(start);
        AutomationCommand c;
        c.line = n;
        std::size_t sp = line.find_first_of(" \t");
        c.verb = line.substr(0, sp);
        // The tail is kept twice: `rest` as written, with its inner spacing, for type and echo,
        // and `args` split into words for the other commands.
        if (sp != std::string::npos) {
            c.rest =
                line.substr(line.find_first_not_of(" \t", sp) == std::string::npos ? line.size()
                                                                                   : line.find_first_not_of(" \t", sp));
            std::istringstream words(c.rest);
            std::string w;
            while (words >> w) c.args.push_back(w);
        }
        const Arity* a = nullptr;
        for (const auto& v : kVerbs)
            if (c.verb == v.verb) a = &v;
        if (!a) return bad("unknown command '" + c.verb + "'");
        if (int(c.args.size()) < a->min || int(c.args.size()) > a->max)
            return bad("wrong number of arguments for '" + c.verb + "'");
        // Numbers are checked now so a typo fails before the run starts.
        auto need_numbers = [&](std::size_t from, std::size_t to) -> bool {
            // Stops at the last argument present, so an optional one that was left out passes.
            for (std::size_t i = from; i < to && i < c.args.size(); ++i)
                if (!to_number(c.args[i])) return false;
            return true;
        };
        if (c.verb == "wait") {
            std::string v = c.args[0];
            // "wait 10f" becomes "wait_frames 10". This has to come before the number check, which
            // would reject "10f".
            if (!v.empty() && v.back() == 'f') {
                c.verb = "wait_frames";
                c.args[0] = v.substr(0, v.size() - 1);
            }
        }
        if ((c.verb == "wait" || c.verb == "wait_frames") && !need_numbers(0, 1))
            return bad("not a number: " + c.args[0]);
        if ((c.verb == "touch" || c.verb == "touch_down" || c.verb == "touch_up" || c.verb == "drag") &&
            !need_numbers(0, c.args.size()))
            return bad("coordinates must be numbers");
        // The table allows one to three arguments, but two are never valid: "press X at" gets past
        // the count and is refused here.
        if ((c.verb == "press" || c.verb == "release") && c.args.size() > 1) {
            if (c.args.size() != 3 || c.args[1] != "at" || !to_number(c.args[2]))
                return bad("expected: " + c.verb + " ACTION [at SONG_SECONDS]");
        }
        if (c.verb == "wait_screen" && c.args.size() == 2 && !to_number(c.args[1]))
            return bad("timeout must be a number");
        if (c.verb == "quit" && c.args.size() == 1 && !to_number(c.args[0])) return bad("exit code must be a number");
        if (c.verb == "key" && key_named(c.args[0]) == SDLK_UNKNOWN) return bad("unknown key name " + c.args[0]);
        // These verbs look names up as scancodes, since run_command() builds their event from a
        // scancode; `key` uses key codes instead.
        if (c.verb == "key_down" || c.verb == "key_up") {
            if (SDL_GetScancodeFromName(c.args[0].c_str()) == SDL_SCANCODE_UNKNOWN)
                return bad("unknown key name " + c.args[0]);
            if (c.args.size() > 1 && (c.args.size() != 3 || c.args[1] != "at" || !to_number(c.args[2])))
                return bad("expected: " + c.verb + " KEY [at SONG_SECONDS]");
        }
        out.push_back(std::move(c));
    }
    return out;
}

bool Automation::load(const std::string& text, std::string* error)
{
    // On a parse error the commands loaded before and the position in them stay as they were.
    auto cmds = parse(text, error);
    if (!cmds) return false;
    m_cmds = std::move(*cmds);
    m_pc = 0;
    return true;
}

void Automation::inject_action(const std::string& action, bool pressed, double time)
{
    m_app.inject(InputEvent::make_action(action, pressed, time));
}

void Automation::fail(const AutomationCommand& c, const std::string& why)
{
    m_failed = true;
    print_error("script line " + std::to_string(c.line) + ": " + why);
    m_app.quit(1);
    // Ends the loop in step() whether the caller then returns true or false; one more increment of
    // m_pc does no harm.
    m_pc = m_cmds.size();
}

void Automation::step(double dt)
{
    m_dt = dt;
    // Scheduled follow-ups first (the release of a tap, the moves of a drag).
    for (auto it = m_pending.begin(); it != m_pending.end();) {
        // Commands run after this loop, so a follow-up queued with 1 fires in the next frame's
        // step and one queued with 3 fires three frames on.
        if (--it->frames <= 0) {
            // Moved out first, because erasing the entry destroys the function it holds.
            auto fire = std::move(it->fire);
            it = m_pending.erase(it);
            fire();
        } else {
            ++it;
        }
    }
    // Run commands until one has to wait for a later frame.
    int guard = 0;
    // At most 10000 commands run in one frame; m_pc is kept, so the rest go on in the next.
    // Checking quitting() keeps commands after a quit from running.
    while (m_pc < m_cmds.size() && !m_app.quitting() && guard++ < 10000) {
        if (!run_command(m_cmds[m_pc])) break;
        ++m_pc;
        // The next command must find this cleared, or it would skip its setup and use the last
        // one's counters.
        m_waiting = false;
    }
}

// Returns the app clock time that matches song time `when`, or none while it is still ahead. None
// also follows a time-out, after fail() has already ended the script.
std::optional<double> Automation::timed_stamp(const AutomationCommand& c, const std::string& when)
{
    // At a song-clock time: wait for the frame that reaches it, then stamp the exact moment.
    const double at = *to_number(when);
    const std::optional<double> song = m_hooks.song_clock ? m_hooks.song_clock() : std::nullopt;
    // With the frame at 12.50 and the song at 8.03, a press at 8.00 is stamped 12.47, not the time
    // of the frame that noticed it.
    if (song && *song >= at) return m_app.frame_time() - (*song - at);
    // A moment that never comes (the live failed, was left or ended first) fails the script once
    // the song clock has stood still or been gone for the time-out.
    if (!m_waiting || song != m_last_song) {
        // Any change of the reading, including the clock appearing or vanishing, restarts the
        // time-out, so a long wait for a running song does not fail.
        m_waiting = true;
        m_wait_left = kTimedPressTimeout;
        m_last_song = song;
        return std::nullopt;
    }
    m_wait_left -= m_dt;
    if (m_wait_left <= 0) {
        std::ostringstream why;
        why << c.verb << " " << c.args[0] << " at " << when << ": the song clock ";
        if (song) why << "stands at " << *song;
        else why << "is gone (no live is playing)";
        fail(c, why.str());
    }
    return std::nullopt;
}

// Returns true when the command is done and false to be called again next frame. parse() has
// checked the numbers, so they are read here without a test.
bool Automation::run_command(const AutomationCommand& c)
{
    const double now = m_app.frame_time();
    const auto& a = c.args;
    if (c.verb == "wait") {
        if (!m_waiting) {
            m_waiting = true;
            m_wait_left = *to_number(a[0]);
            m_frames_left = 0;
            return m_wait_left <= 0;
        }
        m_wait_left -= m_dt;
        // The frame that starts the wait does not count. At 60 steps a second, "wait 0.05" ends
        // three frames later; the tolerance keeps a rounding remainder from adding a fourth.
        return m_wait_left <= 1e-9;
    }
    if (c.verb == "wait_frames") {
        if (!m_waiting) {
            m_waiting = true;
            m_frames_left = long(*to_number(a[0]));
        }
        // "wait_frames 2" tests 2, 1 and then 0, so the script goes on two frames after the
        // command was reached; 0 passes at once.
        return m_frames_left-- <= 0;
    }
    if (c.verb == "wait_screen") {
        std::string cur = m_hooks.current_screen ? m_hooks.current_screen() : "";
        if (cur == a[0]) return true;
        if (!m_waiting) {
            m_waiting = true;
            m_wait_left = a.size() > 1 ? *to_number(a[1]) : 30.0;
        }
        // Unlike wait, the first frame's dt already counts against the limit, which is 30 seconds
        // when none is given.
        m_wait_left -= m_dt;
        if (m_wait_left <= 0)
            fail(c, "expected screen " + a[0] + ", current screen is " + (cur.empty() ? "(none)" : cur));
        return false;
    }
    if (c.verb == "press" || c.verb == "release") {
        const std::optional<double> stamp = a.size() == 3 ? timed_stamp(c, a[2]) : std::optional<double>(now);
        if (!stamp) return false;
        inject_action(a[0], c.verb == "press", *stamp);
        return true;
    }
    if (c.verb == "key_down" || c.verb == "key_up") {
        // A key of the keyboard: the key event and the actions its bindings raise, as the device gives them.
        const std::optional<double> timed = a.size() == 3 ? timed_stamp(c, a[2]) : std::optional<double>(now);
        if (!timed) return false;
        const double stamp = *timed;
        SDL_Event ev{};
        ev.type = c.verb == "key_down" ? SDL_KEYDOWN : SDL_KEYUP;
        ev.key.keysym.scancode = SDL_GetScancodeFromName(a[0].c_str());
        // Derived from the scancode through the current keyboard layout, so the two fields agree.
        ev.key.keysym.sym = SDL_GetKeyFromScancode(ev.key.keysym.scancode);
        std::vector<InputEvent> out;
        // One key can give several events; all of them carry the same stamp.
        m_app.input().translate(ev, stamp, out);
        for (auto& e : out) m_app.inject(std::move(e));
        return true;
    }
    if (c.verb == "tap") {
        // Press now, release next frame; the next command runs after the release was handled.
        if (!m_waiting) {
            inject_action(a[0], true, now);
            std::string action = a[0];
            m_pending.push_back({1, [this, action] { inject_action(action, false, m_app.frame_time()); }});
            m_waiting = true;
            // Pressed in frame N, the action is released in N+1 by the pending loop, while this
            // count goes from 1 to 0; the next command runs in N+2.
            m_frames_left = 1;
            return false;
        }
        return m_frames_left-- <= 0;
    }
    if (c.verb == "type") {
        InputEvent e;
        e.type = InputEvent::Type::Text;
        e.text = c.rest;
        e.time = now;
        m_app.inject(e);
        return true;
    }
    if (c.verb == "key") {
        // Built directly, not through Input::translate as key_down is, so this command injects no
        // bound actions itself. It does not wait for its release either: the next command can run
        // in this same frame.
        InputEvent e;
        e.type = InputEvent::Type::Key;
        e.key = key_named(a[0]);
        e.pressed = true;
        e.time = now;
        m_app.inject(e);
        InputEvent up = e;
        up.pressed = false;
        m_pending.push_back({1, [this, up]() mutable {
                                 // The copy still holds the time of the press, so it is stamped
                                 // anew when it fires.
                                 up.time = m_app.frame_time();
                                 m_app.inject(up);
                             }});
        return true;
    }
    if (c.verb == "touch" || c.verb == "touch_down" || c.verb == "touch_up") {
        Vec2 p{float(*to_number(a[0])), float(*to_number(a[1]))};
        // touch_down leaves the finger down until a touch_up; plain touch queues its own release
        // for the next frame at the same point.
        if (c.verb != "touch_up") m_app.inject(InputEvent::make_touch(InputEvent::Type::TouchDown, p, now));
        if (c.verb == "touch_up") m_app.inject(InputEvent::make_touch(InputEvent::Type::TouchUp, p, now));
        if (c.verb == "touch")
            m_pending.push_back({1, [this, p] {
                                     m_app.inject(
                                         InputEvent::make_touch(InputEvent::Type::TouchUp, p, m_app.frame_time()));
                                 }});
        return true;
    }
    if (c.verb == "drag") {
        Vec2 from{float(*to_number(a[0])), float(*to_number(a[1]))};
        Vec2 to{float(*to_number(a[2])), float(*to_number(a[3]))};
        double secs = a.size() > 4 ? *to_number(a[4]) : 0.25;
        // 0.25 seconds at 60 fps gives 15 moves, in frames 1 to 15 after the touch, with the
        // release in frame 16. Very short drags still get two moves.
        int frames = std::max(2, int(std::lround(secs * m_app.fps())));
        m_app.inject(InputEvent::make_touch(InputEvent::Type::TouchDown, from, now));
        for (int i = 1; i <= frames; ++i) {
            Vec2 p = Vec2::lerp(from, to, float(i) / float(frames));
            Vec2 prev = Vec2::lerp(from, to, float(i - 1) / float(frames));
            m_pending.push_back({i, [this, p, prev] {
                                     InputEvent m =
                                         InputEvent::make_touch(InputEvent::Type::TouchMove, p, m_app.frame_time());
                                     // Each move carries only its own step, so the steps add up to
                                     // the whole way from start to end.
                                     m.relative = p - prev;
                                     m_app.inject(m);
                                 }});
        }
        m_pending.push_back(
            {frames + 1,
             [this, to] { m_app.inject(InputEvent::make_touch(InputEvent::Type::TouchUp, to, m_app.frame_time())); }});
        // The script is not held up while the drag plays out; a command that needs it finished
        // must be preceded by a wait.
        return true;
    }
    if (c.verb == "expect_screen") {
        std::string cur = m_hooks.current_screen ? m_hooks.current_screen() : "";
        // Checked once, in this frame; wait_screen is the form that allows time for a change.
        if (cur != a[0]) fail(c, "expected screen " + a[0] + ", current screen is " + (cur.empty() ? "(none)" : cur));
        return true;
    }
    if (c.verb == "print") {
        std::optional<std::string> text = m_hooks.print_record ? m_hooks.print_record(a[0]) : std::nullopt;
        if (!text) fail(c, "nothing to print named " + a[0]);
        else m_hooks.output(*text);
        return true;
    }
    if (c.verb == "echo") {
        m_hooks.output(c.rest);
        return true;
    }
    if (c.verb == "screenshot") {
        m_screenshot_path = a[0];
        // Headless runs skip drawing unless asked, and the AfterDraw step that saves the picture
        // runs only in frames that drew.
        m_app.request_draw();
        return true;
    }
    if (c.verb == "quit") {
        // A fraction is cut off: "quit 2.9" exits with 2.
        m_app.quit(a.empty() ? 0 : int(*to_number(a[0])));
        return true;
    }
    // Reached only by a verb that is in kVerbs but has no branch above.
    fail(c, "unknown command");
    return true;
}

}  // namespace engine
