// Drives a run from a script: waits, presses, typing, touches, screen checks, records printed as
// JSON, screenshots. One command a line; the format is in the README.
#pragma once

#include "engine/Math.hpp"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace engine {

class App;

struct AutomationCommand {
    std::string verb;
    std::vector<std::string> args;
    std::string rest;  // the line after the verb, as written (for `type`)
    int line = 0;
};

struct AutomationHooks {
    std::function<std::string()> current_screen;
    // Text to print for `print NAME`, or none for an unknown name.
    std::function<std::optional<std::string>(const std::string&)> print_record;
    // The song clock of a running live, or none outside a live.
    std::function<std::optional<double>()> song_clock;
    std::function<void(const std::string&)> output;
};

class Automation {
public:
    // A timed press, release or key fails once the song clock has stood still or been gone this
    // long (app seconds).
    static constexpr double kTimedPressTimeout = 30.0;

    // Takes the app's script step (and its after-draw step, for screenshots).
    Automation(App& app, AutomationHooks hooks);

    // Parses a script; on a syntax error returns false and sets error to "line N: reason".
    bool load(const std::string& text, std::string* error);
    static std::optional<std::vector<AutomationCommand>> parse(const std::string& text, std::string* error);

    // The frame's script step: after the input stand-ins, before input is gathered.
    void step(double dt);
    bool done() const { return m_pc >= m_cmds.size() && m_pending.empty(); }
    bool failed() const { return m_failed; }

private:
    bool run_command(const AutomationCommand& c);  // false: wait and retry next frame
    void fail(const AutomationCommand& c, const std::string& why);
    // The stamp of a command timed at song time `when` once it is due; none while it waits.
    std::optional<double> timed_stamp(const AutomationCommand& c, const std::string& when);
    void inject_action(const std::string& action, bool pressed, double time);

    App& m_app;
    AutomationHooks m_hooks;
    std::vector<AutomationCommand> m_cmds;
    std::size_t m_pc = 0;
    // Wait state of the current command.
    bool m_waiting = false;
    double m_wait_left = 0;
    long m_frames_left = 0;
    std::optional<double> m_last_song;  // the song clock a timed press last saw
    // Events scheduled for a later frame: (frames from now, event maker).
    struct Pending {
        int frames;
        std::function<void()> fire;
    };
    std::vector<Pending> m_pending;
    bool m_failed = false;
    double m_dt = 0;
    std::string m_screenshot_path;
};

}  // namespace engine
