// The window, the frame loop and the app clock. One frame, in this order (written down once):
//   1. the app clock steps (virtual in headless runs), dt is clamped;
//   2. frame hooks run: the mixer's virtual step and its end-of-stream events, automation scripts;
//   3. background results queued for the main thread are handed over;
//   4. input events of the frame are gathered, each with its own time stamp;
//   5. the tree runs: frame_started (stage clock, chart events) -> input -> process -> zones -> frees;
//   6. the frame is drawn (headless runs draw only when a picture is asked for).
#pragma once

#include "engine/Input.hpp"
#include "engine/Renderer.hpp"
#include "engine/SceneTree.hpp"
#include "engine/TaskQueue.hpp"

#include <SDL.h>

#include <functional>
#include <string>
#include <vector>

namespace engine {

struct AppOptions {
    std::string title = "App";
    bool headless = false;
    int fps = 60;            // headless: the virtual step; windowed: a cap when > 0
    bool fullscreen = false;
    int window_w = 1280, window_h = 720;
    bool software_renderer = false;
    std::string icon_png;    // resource path of the window icon
};

class App {
public:
    explicit App(AppOptions options);
    ~App();

    bool init();
    // Runs frames until quit() is called; returns the exit code.
    int run();
    void step_frame();
    void quit(int code = 0) { m_quit = true; m_exit_code = code; }
    bool quitting() const { return m_quit; }

    // The app clock in seconds: monotonic in windowed runs, virtual (frames / fps) in headless runs.
    double now() const;
    double frame_time() const { return m_frame_time; }
    std::uint64_t frame_count() const { return m_frames; }
    // The next frame's dt is 0, so a new screen's tweens are not cut short by a slow load.
    void zero_next_dt() { m_zero_next_dt = true; }

    bool headless() const { return m_opts.headless; }
    int fps() const { return m_opts.fps; }
    void set_fullscreen(bool on);
    bool fullscreen() const { return m_fullscreen; }

    SceneTree& tree() { return m_tree; }
    Renderer& renderer() { return m_renderer; }
    Input& input() { return m_input; }
    TaskQueue& tasks() { return m_tasks; }
    SDL_Window* window() const { return m_window; }

    // Hooks run at step 2 of each frame with the frame's dt.
    void add_frame_hook(std::function<void(double)> hook) { m_frame_hooks.push_back(std::move(hook)); }
    // Hooks run after the frame is drawn (screenshots).
    void add_after_draw_hook(std::function<void()> hook) { m_after_draw_hooks.push_back(std::move(hook)); }
    // Events to deliver in the coming frame, as if they had come from a device.
    void inject(InputEvent ev) { m_injected.push_back(std::move(ev)); }
    // Headless runs skip drawing unless asked; a screenshot asks for one frame.
    void request_draw() { m_draw_requested = true; }
    Color clear_color{10, 10, 16, 255};

    // Raised when the window is closed; when nothing is connected, the app quits.
    Signal<> close_requested;

private:
    void gather_events(std::vector<InputEvent>& out);
    void draw();

    AppOptions m_opts;
    SDL_Window* m_window = nullptr;
    Renderer m_renderer;
    Input m_input;
    SceneTree m_tree;
    TaskQueue m_tasks;
    std::vector<std::function<void(double)>> m_frame_hooks;
    std::vector<std::function<void()>> m_after_draw_hooks;
    std::vector<InputEvent> m_injected;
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
    bool m_sdl_ready = false;
};

}  // namespace engine
