#include "engine/App.hpp"

#include "engine/Console.hpp"

#include <SDL_image.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <thread>

namespace engine {
namespace {
constexpr double kMaxDt = 0.1;  // a stalled frame is not allowed to jump the world forward further
}

App::App(AppOptions options) : m_opts(std::move(options)), m_pump(EventPump::sdl_device([this] { return now(); }))
{
    if (m_opts.fps <= 0) m_opts.fps = 60;
}

App::~App()
{
    // Nodes hold textures: free the tree's screens before the renderer goes.
    while (!m_tree.root()->children().empty()) m_tree.root()->remove_child(m_tree.root()->children().back().get());
    m_renderer.shutdown();
    if (m_window) SDL_DestroyWindow(m_window);
    if (m_sdl_ready) {
        TTF_Quit();
        IMG_Quit();
        SDL_Quit();
    }
}

bool App::init()
{
    if (m_opts.headless) {
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");
        SDL_SetHint(SDL_HINT_AUDIODRIVER, "dummy");
    }
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    // The gamepads are looked for once the first frame is on screen.
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS | SDL_INIT_TIMER) != 0) {
        print_error(std::string("SDL_Init: ") + SDL_GetError());
        return false;
    }
    m_sdl_ready = true;
    IMG_Init(IMG_INIT_PNG | IMG_INIT_JPG);
    TTF_Init();
    Uint32 wflags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    if (m_opts.fullscreen && !m_opts.headless) wflags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    if (m_opts.headless) wflags = SDL_WINDOW_HIDDEN;
    m_window = SDL_CreateWindow(m_opts.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, m_opts.window_w,
                                m_opts.window_h, wflags);
    if (!m_window) {
        print_error(std::string("SDL_CreateWindow: ") + SDL_GetError());
        return false;
    }
    m_fullscreen = m_opts.fullscreen;
    if (m_opts.fps_from_display && !m_opts.headless) {
        SDL_DisplayMode mode{};
        const int display = SDL_GetWindowDisplayIndex(m_window);
        if (display >= 0 && SDL_GetCurrentDisplayMode(display, &mode) == 0 && mode.refresh_rate >= 30)
            m_opts.fps = std::min(mode.refresh_rate, 500);
    }
    if (!m_renderer.init(m_window, m_opts.headless || m_opts.software_renderer)) return false;
    // A present that waits for the screen would leave presses unstamped while it waits; the app
    // clock paces the frames instead.
    if (pumps_input()) SDL_RenderSetVSync(m_renderer.sdl(), 0);
    m_input.window_to_stage = [this](Vec2 p) { return m_renderer.window_to_stage(p); };
    m_input.touch_to_stage = [this](Vec2 n) { return m_renderer.touch_to_stage(n); };
    if (!m_opts.headless) {
        after_first_frame([this] {
            // Pads plugged in already are opened here; SDL also reports each of them as added.
            if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0) m_input.open_connected_gamepads();
        });
    }
    // Text input is switched on only while a text field has the focus.
    SDL_StopTextInput();
    m_perf_start = SDL_GetPerformanceCounter();
    m_frame_time = m_last_frame_time = now();
    return true;
}

double App::now() const
{
    if (m_opts.headless) return double(m_frames) / double(m_opts.fps);
    return double(SDL_GetPerformanceCounter() - m_perf_start) / double(SDL_GetPerformanceFrequency());
}

void App::after_first_frame(std::function<void()> fn)
{
    if (m_first_frame_shown) fn();
    else m_deferred.push_back(std::move(fn));
}

void App::start_deferred()
{
    m_first_frame_shown = true;
    if (m_quit) return;  // nothing would use what they open
    auto work = std::move(m_deferred);
    m_deferred.clear();
    for (auto& fn : work) fn();
}

void App::set_fullscreen(bool on)
{
    m_fullscreen = on;
    if (m_window && !m_opts.headless) SDL_SetWindowFullscreen(m_window, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
}

int App::run()
{
    if (pumps_input()) {
        // Frames start on a grid of the app clock, and the time between them is spent pumping input.
        const double period = 1.0 / m_opts.fps;
        double next = now();
        while (!m_quit) {
            step_frame();
            if (m_quit) break;
            // A frame that ran long makes up at most one frame, so a stall is not followed by a rush.
            next = std::max(next + period, now() - period);
            m_pump.pump_until(next);
        }
        return m_exit_code;
    }
    while (!m_quit) {
        double start = now();
        step_frame();
        if (!m_opts.headless && m_opts.fps > 0) {
            double budget = 1.0 / m_opts.fps - (now() - start);
            if (budget > 0.0005) std::this_thread::sleep_for(std::chrono::duration<double>(budget));
        }
    }
    return m_exit_code;
}

double App::advance_clock()
{
    ++m_frames;
    m_frame_time = now();
    double dt = std::clamp(m_frame_time - m_last_frame_time, 0.0, kMaxDt);
    m_prev_frame_time = m_last_frame_time;
    m_last_frame_time = m_frame_time;
    if (m_zero_next_dt) {
        dt = 0;
        m_zero_next_dt = false;
    }
    m_tree.set_frame_time(m_frame_time);
    return dt;
}

void App::run_steps(FrameStep step, double dt)
{
    for (auto& fn : m_steps[std::size_t(step)]) fn(dt);
}

void App::step_frame()
{
    // The clock first: everything below reads this frame's time (virtual in headless runs). The
    // dt is clamped, and zero in a new screen's first frame. A last pump just before it stamps
    // what came since the wait for this frame ended.
    pump_input();
    const double dt = advance_clock();
    // The sound catches up and raises its events, so the song's state is settled for this frame.
    run_steps(FrameStep::Audio, dt);
    // Reports read that settled state before anything acts on the frame.
    run_steps(FrameStep::Observe, dt);
    // A bot, then a script: what they inject is delivered with this frame's input.
    run_steps(FrameStep::InputStandIn, dt);
    run_steps(FrameStep::Script, dt);
    // Results of background work reach the main thread before input, so a screen sees them this frame.
    m_tasks.drain();
    // Input of the frame, each event with its own time stamp on the app clock.
    m_input.begin_frame();
    std::vector<InputEvent> events;
    gather_events(events);
    for (const auto& ev : events) m_input.record(ev);
    // Clock-driven work (a stage clock, chart events) comes before input, which is judged by time stamp.
    m_tree.start_frame(dt);
    // Front-most first; a handled event stops there and is spent for the rest of the frame too.
    // A key someone took (a text entry's Return) takes its actions along, so they cannot act
    // again on whatever that key brought up.
    std::uint64_t taken_stroke = 0;
    for (auto& ev : events) {
        if (ev.stroke != 0 && ev.stroke == taken_stroke) ev.handled = true;
        else m_tree.dispatch_input(ev);
        if (ev.type == InputEvent::Type::Key && ev.handled) taken_stroke = ev.stroke;
        m_input.consume(ev);
    }
    // Timers, tweens, animations and each node's own update.
    m_tree.process(dt);
    // Zones meet and part after everything has moved.
    m_tree.update_areas();
    m_tree.flush_deletions();
    // Drawing changes no state; headless runs draw only when a picture is asked for. Presses that
    // came during the frame's work are stamped before it draws, for the next frame.
    pump_input();
    if (!m_opts.headless || m_draw_requested) {
        draw();
        m_draw_requested = false;
        run_steps(FrameStep::AfterDraw, dt);
        if (!m_first_frame_shown && !m_opts.headless) start_deferred();
    }
    // A change of screen asked for during the frame happens last, so no walk above met a freed screen.
    m_tree.apply_scene_change();
}

void App::gather_events(std::vector<InputEvent>& out)
{
    if (pumps_input()) {
        m_stamped.clear();
        m_pump.take(m_prev_frame_time, m_frame_time, m_stamped);
        for (const auto& s : m_stamped) deliver(s.event, s.time, out);
    } else {
        SDL_Event ev;
        Uint32 ticks_now = SDL_GetTicks();
        while (SDL_PollEvent(&ev)) {
            // SDL stamps events in milliseconds when it queues them; place them on the app clock.
            double age = ev.common.timestamp <= ticks_now ? double(ticks_now - ev.common.timestamp) / 1000.0 : 0.0;
            double t = m_opts.headless ? m_frame_time : std::clamp(m_frame_time - age, m_prev_frame_time, m_frame_time);
            deliver(ev, t, out);
        }
    }
    for (auto& e : m_injected) out.push_back(std::move(e));
    m_injected.clear();
}

void App::deliver(const SDL_Event& ev, double time, std::vector<InputEvent>& out)
{
    if (ev.type == SDL_QUIT) {
        if (close_requested.connection_count() == 0) quit();
        else close_requested.emit();
        return;
    }
    m_input.translate(ev, time, out);
}

void App::draw()
{
    m_renderer.clear(clear_color);
    m_tree.draw(m_renderer);
    pump_input();
    m_renderer.present();
}

}  // namespace engine
