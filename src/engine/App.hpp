// The window, the frame loop and the app clock. The order of a frame is written once, in
// App::step_frame; the game fills the steps marked by FrameStep and the engine runs them in place.
#pragma once

#include "engine/EventPump.hpp"
#include "engine/Input.hpp"
#include "engine/Renderer.hpp"
#include "engine/SceneTree.hpp"
#include "engine/TaskQueue.hpp"

#include <SDL.h>

#include <array>
#include <functional>
#include <string>
#include <vector>

namespace engine {

// The steps of a frame that the game fills in, in the order they run (see App::step_frame). Each
// step runs its callbacks in the order they were added.
enum class FrameStep {
    Audio,         // the sound clock and the sound's own events (a stream's end)
    Observe,       // readers of what the sound step left (a headless run's report), before anyone acts
    InputStandIn,  // stand-ins for a player (a bot) inject this frame's input
    Script,        // a script drives the run: presses, checks, prints
    AfterDraw,     // work on the drawn picture (screenshots); runs only in frames that drew
};

// How a window's device events get their time stamps.
enum class InputStamps {
    // The frame loop is paced by the app clock and pumps the devices between frames; each event
    // gets the time of the pump that found it. Vsync is off, so presenting never holds up a pump.
    Pumped,
    // SDL's own stamps, as SDL takes them when it queues an event: on some systems (X11) only
    // when the frame pumps, so up to a frame late.
    Sdl,
};

struct AppOptions {
    std::string title = "App";
    bool headless = false;
    int fps = 60;  // headless: the virtual step; windowed: a cap when > 0
    // Windowed: pace the frames at the display's refresh rate instead of `fps`, when the display
    // tells it (a 144 Hz screen gets 144 frames a second).
    bool fps_from_display = false;
    bool fullscreen = false;
    int window_w = 1280, window_h = 720;
    bool software_renderer = false;
    std::string icon_png;  // resource path of the window icon
#if defined(__ANDROID__) || defined(__IPHONEOS__)
    // The system queues events from a thread of its own as they happen, so SDL's stamps hold.
    InputStamps input_stamps = InputStamps::Sdl;
#else
    InputStamps input_stamps = InputStamps::Pumped;
#endif
};

class App {
public:
    explicit App(AppOptions options);
    ~App();

    bool init();
    // Runs frames until quit() is called; returns the exit code.
    int run();
    // One frame, in the order written out at its definition.
    void step_frame();
    void quit(int code = 0)
    {
        m_quit = true;
        m_exit_code = code;
    }
    bool quitting() const { return m_quit; }

    // The app clock in seconds: monotonic in windowed runs, virtual (frames / fps) in headless runs.
    double now() const;
    double frame_time() const { return m_frame_time; }
    std::uint64_t frame_count() const { return m_frames; }
    // The next frame's dt is 0, so a new screen's tweens are not cut short by a slow load.
    void zero_next_dt() { m_zero_next_dt = true; }

    bool headless() const { return m_opts.headless; }
    // Whether device events are stamped by pumps between frames (windowed runs that ask for it).
    bool pumps_input() const { return !m_opts.headless && m_opts.input_stamps == InputStamps::Pumped; }
    int fps() const { return m_opts.fps; }
    void set_fullscreen(bool on);
    bool fullscreen() const { return m_fullscreen; }

    SceneTree& tree() { return m_tree; }
    Renderer& renderer() { return m_renderer; }
    Input& input() { return m_input; }
    TaskQueue& tasks() { return m_tasks; }
    SDL_Window* window() const { return m_window; }

    // Adds work to one of the frame's steps; it gets the frame's dt.
    void add_step(FrameStep step, std::function<void(double)> fn)
    {
        m_steps[std::size_t(step)].push_back(std::move(fn));
    }
    // Windowed runs: work that can wait until the first frame is on screen (opening devices), run
    // once after that frame is presented; at once when it already was. A run that quits in its
    // first frame skips it.
    void after_first_frame(std::function<void()> fn);
    // Events to deliver in the coming frame, as if they had come from a device.
    void inject(InputEvent ev) { m_injected.push_back(std::move(ev)); }
    // Headless runs skip drawing unless asked; a screenshot asks for one frame.
    void request_draw() { m_draw_requested = true; }
    Color clear_color{10, 10, 16, 255};

    // Raised when the window is closed; when nothing is connected, the app quits.
    Signal<> close_requested;

private:
    double advance_clock();
    void run_steps(FrameStep step, double dt);
    void gather_events(std::vector<InputEvent>& out);
    void deliver(const SDL_Event& ev, double time, std::vector<InputEvent>& out);
    void pump_input()
    {
        if (pumps_input()) m_pump.pump();
    }
    void draw();
    void start_deferred();

    AppOptions m_opts;
    SDL_Window* m_window = nullptr;
    Renderer m_renderer;
    Input m_input;
    SceneTree m_tree;
    TaskQueue m_tasks;
    std::array<std::vector<std::function<void(double)>>, std::size_t(FrameStep::AfterDraw) + 1> m_steps;
    std::vector<InputEvent> m_injected;
    EventPump m_pump;
    std::vector<StampedEvent> m_stamped;
    Uint64 m_perf_start = 0;
    double m_frame_time = 0;
    double m_last_frame_time = 0;
    double m_prev_frame_time = 0;
    std::uint64_t m_frames = 0;
    bool m_zero_next_dt = false;
    bool m_quit = false;
    int m_exit_code = 0;
    bool m_fullscreen = false;
    bool m_draw_requested = false;
    bool m_first_frame_shown = false;
    std::vector<std::function<void()>> m_deferred;
    bool m_sdl_ready = false;
};

}  // namespace engine
