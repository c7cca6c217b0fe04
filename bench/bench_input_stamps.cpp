// How late a press is stamped in a real window: a second X connection sends XTest key presses at
// known CLOCK_MONOTONIC times, at random phases within the frame, while the app runs its own frame
// loop; each press's stamp, brought to the same clock, is compared with the time it was sent. Runs
// at 60 and 30 frames per second, with SDL's own stamps and with stamps of pumps between frames.
// Needs an X server: xvfb-run -a -s "-screen 0 1280x720x24" build/bench_input_stamps
#include "engine/App.hpp"

#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <time.h>
#include <vector>

namespace {

double clock_seconds(clockid_t id)
{
    timespec ts{};
    clock_gettime(id, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

double mono() { return clock_seconds(CLOCK_MONOTONIC); }

void sleep_seconds(double s) { std::this_thread::sleep_for(std::chrono::duration<double>(s)); }

// Keeps the stamp of every key press the app hands out, and draws a screenful of rectangles so
// the frame has work to do, as a live's screen has.
struct PressLog : engine::Node {
    std::mutex lock;
    std::vector<double> stamps;  // app clock
    std::atomic<int> count{0};
    int rects = 200;

    void input(engine::InputEvent& e) override
    {
        if (e.type != engine::InputEvent::Type::Key || !e.pressed || e.echo) return;
        std::lock_guard<std::mutex> g(lock);
        stamps.push_back(e.time);
        count = int(stamps.size());
    }
    void draw(engine::Renderer& r, const engine::Transform2D& xf, float opacity) const override
    {
        for (int i = 0; i < rects; ++i) {
            const float x = float((i * 97) % 1240), y = float((i * 53) % 690);
            r.fill_rect(xf, {x, y, 40, 30}, engine::Color{std::uint8_t(i), 120, 200, 255}, opacity * 0.5f);
        }
    }
};

struct Sent {
    double mono_time;    // when the press was sent
    double app_to_mono;  // CLOCK_MONOTONIC minus the app clock, read just before
};

struct Figures {
    int sent = 0, stamped = 0;
    double mean = 0, p50 = 0, p99 = 0, max = 0;  // ms, stamp minus send time
    double frames_per_second = 0;
    double cpu_percent = 0;  // of one core, the frame loop's thread
};

double percentile(std::vector<double> v, double p)
{
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const std::size_t i = std::min(v.size() - 1, std::size_t(std::ceil(p * double(v.size())) - 1));
    return v[i];
}

// Sends the presses from its own X connection, so they reach the app as a keyboard's would.
void send_presses(Display* dpy, Window win, engine::App& app, PressLog& log, int presses,
                  const std::atomic<std::uint64_t>& frames, std::vector<Sent>& sent, std::atomic<bool>& done,
                  unsigned seed)
{
    const KeyCode key = XKeysymToKeycode(dpy, XK_j);
    while (frames.load() < 30) sleep_seconds(0.005);
    XSetInputFocus(dpy, win, RevertToParent, CurrentTime);
    XSync(dpy, False);
    auto press = [&](bool down) {
        XTestFakeKeyEvent(dpy, key, down ? True : False, CurrentTime);
        XFlush(dpy);
    };
    // A first press shows the window has the keyboard; it is not counted.
    for (int tries = 0; tries < 50 && log.count.load() == 0; ++tries) {
        press(true);
        sleep_seconds(0.01);
        press(false);
        sleep_seconds(0.05);
    }
    const int before = log.count.load();
    std::mt19937 rng(seed);
    // Gaps that are no multiple of the frame, so the presses fall at every phase of it.
    std::uniform_real_distribution<double> gap(0.025, 0.060);
    for (int i = 0; i < presses; ++i) {
        sleep_seconds(gap(rng));
        double best = 1, offset = 0;
        for (int k = 0; k < 3; ++k) {
            const double m0 = mono(), a = app.now(), m1 = mono();
            if (m1 - m0 < best) best = m1 - m0, offset = (m0 + m1) / 2 - a;
        }
        sent.push_back({mono(), offset});
        press(true);
        sleep_seconds(0.008);
        press(false);
    }
    // Waits for the last ones to come through before the app stops.
    for (int w = 0; w < 100 && log.count.load() < before + presses; ++w) sleep_seconds(0.01);
    sent.insert(sent.begin(), std::size_t(before), Sent{-1, 0});  // lines up with the log's stamps
    done = true;
}

bool run_case(Display* dpy, engine::InputStamps stamps, int fps, int presses, bool software, Figures& out)
{
    engine::AppOptions o;
    o.title = "input stamps";
    o.fps = fps;
    o.input_stamps = stamps;
    o.software_renderer = software;
    engine::App app(o);
    if (!app.init()) return false;
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(app.window(), &info) || info.subsystem != SDL_SYSWM_X11) {
        std::fprintf(stderr, "bench_input_stamps: the window is not an X11 window\n");
        return false;
    }
    auto* log = app.tree().root()->add<PressLog>();
    std::atomic<std::uint64_t> frames{0};
    std::atomic<bool> done{false};
    app.add_step(engine::FrameStep::Script, [&](double) {
        frames = app.frame_count();
        if (done.load()) app.quit();
    });
    std::vector<Sent> sent;
    std::thread sender(send_presses, dpy, info.info.x11.window, std::ref(app), std::ref(*log), presses,
                       std::cref(frames), std::ref(sent), std::ref(done), unsigned(fps));
    const double wall0 = mono(), cpu0 = clock_seconds(CLOCK_THREAD_CPUTIME_ID);
    const std::uint64_t frames0 = app.frame_count();
    app.run();
    const double wall = mono() - wall0, cpu = clock_seconds(CLOCK_THREAD_CPUTIME_ID) - cpu0;
    sender.join();

    std::vector<double> err;
    std::lock_guard<std::mutex> g(log->lock);
    for (std::size_t i = 0; i < std::min(sent.size(), log->stamps.size()); ++i) {
        if (sent[i].mono_time < 0) continue;
        err.push_back((log->stamps[i] + sent[i].app_to_mono - sent[i].mono_time) * 1000.0);
    }
    out = {};
    out.sent = presses;
    out.stamped = int(err.size());
    double sum = 0;
    for (double e : err) sum += e;
    out.mean = err.empty() ? 0 : sum / double(err.size());
    std::vector<double> mag;
    for (double e : err) mag.push_back(std::abs(e));
    out.p50 = percentile(mag, 0.50);
    out.p99 = percentile(mag, 0.99);
    out.max = percentile(mag, 1.0);
    out.frames_per_second = double(app.frame_count() - frames0) / wall;
    out.cpu_percent = 100.0 * cpu / wall;
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    int presses = 300;
    bool software = false;
    std::vector<engine::InputStamps> modes{engine::InputStamps::Sdl, engine::InputStamps::Pumped};
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--presses" && i + 1 < argc) presses = std::max(1, std::atoi(argv[++i]));
        else if (a == "--software") software = true;
        else if (a == "--pumped") modes = {engine::InputStamps::Pumped};
        else if (a == "--sdl") modes = {engine::InputStamps::Sdl};
        else {
            std::fprintf(stderr, "usage: bench_input_stamps [--presses N] [--software] [--pumped | --sdl]\n");
            return 2;
        }
    }
    if (!XInitThreads()) return 1;
    Display* dpy = XOpenDisplay(nullptr);
    int ev_base = 0, err_base = 0, major = 0, minor = 0;
    if (!dpy || !XTestQueryExtension(dpy, &ev_base, &err_base, &major, &minor)) {
        std::fprintf(stderr, "bench_input_stamps: needs an X server with XTest (run it under xvfb-run -a)\n");
        return 1;
    }
    std::printf("error = stamp - send time in ms (mean signed; p50, p99, max of its size); %d presses a run\n",
                presses);
    std::printf("%-7s %4s %8s %7s %7s %7s %7s %9s %6s\n", "stamps", "fps", "stamped", "mean", "p50", "p99", "max",
                "frames/s", "cpu%");
    int status = 0;
    for (auto mode : modes) {
        for (int fps : {60, 30}) {
            Figures f;
            if (!run_case(dpy, mode, fps, presses, software, f)) return 1;
            std::printf("%-7s %4d %4d/%-3d %7.2f %7.2f %7.2f %7.2f %9.1f %6.1f\n",
                        mode == engine::InputStamps::Sdl ? "sdl" : "pumped", fps, f.stamped, f.sent, f.mean, f.p50,
                        f.p99, f.max, f.frames_per_second, f.cpu_percent);
            std::fflush(stdout);
            if (f.stamped != f.sent) status = 1;
        }
    }
    XCloseDisplay(dpy);
    return status;
}
