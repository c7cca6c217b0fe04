#include "engine/EventPump.hpp"

#include <algorithm>
#include <chrono>
#include <memory>
#include <thread>

// Last: the X11 headers define macros with common names.
#if defined(SDL_VIDEO_DRIVER_X11)
#include <SDL_syswm.h>
#endif

namespace engine {

double SystemTimes::place(std::uint32_t ms, double found_at)
{
    if (m_started) m_seconds += double(std::int32_t(ms - m_last_ms)) / 1000.0;
    m_started = true;
    m_last_ms = ms;
    const double gap = found_at - m_seconds;
    if (!m_now.any || found_at - m_now.start > kWindow) {
        // A span that ended long ago speaks of a clock that may have drifted since.
        m_before = m_now.any && found_at - m_now.start <= 2 * kWindow ? m_now : Span{};
        m_now = {found_at, gap, true};
    } else {
        m_now.least = std::min(m_now.least, gap);
    }
    const double offset = m_before.any ? std::min(m_now.least, m_before.least) : m_now.least;
    // The counter drops the rest of the millisecond: its middle is the best guess.
    return std::min(found_at, m_seconds + offset + 0.0005);
}

namespace {

#if defined(SDL_VIDEO_DRIVER_X11)
// The X server's time of the X event that SDL turns into the events that follow it in the queue.
struct X11Times {
    bool asked = false;
    int x_type = 0;  // 0: the events that follow have no time of their own
    std::uint32_t time = 0;

    void read(const SDL_SysWMmsg* msg)
    {
        x_type = 0;
        if (!msg || msg->subsystem != SDL_SYSWM_X11) return;
        const XEvent& x = msg->msg.x11.event;
        switch (x.type) {
        case KeyPress:
        case KeyRelease: time = std::uint32_t(x.xkey.time); break;
        case ButtonPress:
        case ButtonRelease: time = std::uint32_t(x.xbutton.time); break;
        case MotionNotify: time = std::uint32_t(x.xmotion.time); break;
        default: return;
        }
        x_type = x.type;
    }
    bool made_by_it(Uint32 sdl_type) const
    {
        switch (x_type) {
        case KeyPress: return sdl_type == SDL_KEYDOWN || sdl_type == SDL_TEXTINPUT || sdl_type == SDL_TEXTEDITING;
        case KeyRelease: return sdl_type == SDL_KEYUP;
        case ButtonPress: return sdl_type == SDL_MOUSEBUTTONDOWN || sdl_type == SDL_MOUSEWHEEL;
        case ButtonRelease: return sdl_type == SDL_MOUSEBUTTONUP;
        case MotionNotify: return sdl_type == SDL_MOUSEMOTION;
        default: return false;
        }
    }
};
#endif

}  // namespace

EventPump::Device EventPump::sdl_device(std::function<double()> clock)
{
    Device d;
    d.clock = std::move(clock);
    d.sleep = [](double seconds) { std::this_thread::sleep_for(std::chrono::duration<double>(seconds)); };
#if defined(SDL_VIDEO_DRIVER_X11)
    auto x11 = std::make_shared<X11Times>();
    d.pump = [x11] {
        // SDL hands over each X event before the events it makes of it, with the server's time.
        if (!x11->asked) SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
        x11->asked = true;
        SDL_PumpEvents();
    };
    d.next = [x11](SDL_Event& ev, std::optional<std::uint32_t>& system_ms) {
        system_ms.reset();
        for (;;) {
            if (SDL_PeepEvents(&ev, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) != 1) return false;
            // The message lives until the next peek: read it now, and keep it from the app.
            if (ev.type == SDL_SYSWMEVENT) {
                x11->read(ev.syswm.msg);
                continue;
            }
            if (x11->made_by_it(ev.type)) system_ms = x11->time;
            else x11->x_type = 0;
            return true;
        }
    };
#else
    d.pump = [] { SDL_PumpEvents(); };
    d.next = [](SDL_Event& ev, std::optional<std::uint32_t>& system_ms) {
        system_ms.reset();
        return SDL_PeepEvents(&ev, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) == 1;
    };
#endif
    return d;
}

void EventPump::pump()
{
    m_device.pump();
    // Read after the pump, so no event is stamped before it reached the queue.
    const double t = m_device.clock();
    Found f;
    f.found_at = t;
    std::optional<std::uint32_t> system_ms;
    while (m_device.next(f.stamped.event, system_ms)) {
        f.stamped.time = system_ms ? m_system.place(*system_ms, t) : t;
        m_found.push_back(f);
    }
}

void EventPump::pump_until(double deadline)
{
    for (;;) {
        const double left = deadline - m_device.clock();
        if (left <= 0) return;
        m_device.sleep(std::min(left, kInterval));
        pump();
    }
}

void EventPump::take(double previous_frame_time, double frame_time, std::vector<StampedEvent>& out)
{
    // Pumps run in clock order, so the events of this frame are a prefix of what was found.
    auto end = std::find_if(m_found.begin(), m_found.end(), [&](const Found& f) { return f.found_at > frame_time; });
    for (auto it = m_found.begin(); it != end; ++it) {
        out.push_back(it->stamped);
        out.back().time = std::clamp(it->stamped.time, previous_frame_time, frame_time);
    }
    m_found.erase(m_found.begin(), end);
}

}  // namespace engine
