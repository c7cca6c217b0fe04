// Device events stamped when they happened. Some systems (SDL2 on X11) stamp an event only when
// the frame pumps it, up to a frame late; the frame loop pumps here many times between frames
// instead, so a press is stamped within one pump interval of when it happened, at any frame rate.
// Where the system tells its own time of an event (an X server does), that time, placed on the app
// clock, also covers the presses that came while the frame was busy drawing.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace engine {

struct StampedEvent {
    SDL_Event event;
    double time = 0;  // app clock, seconds
};

// Places the system's own event times (a wrapping millisecond counter of another clock, an X
// server's) on the app clock. The gap between the clocks is the least seen between an event's
// system time and the pump that found it, since nothing is found before it happens; only the last
// few seconds count, so the clocks may drift or jump.
class SystemTimes {
public:
    // App time of an event the system stamped `ms`, found by a pump at `found_at`; never later.
    double place(std::uint32_t ms, double found_at);
    static constexpr double kWindow = 1.0;  // seconds of one span of gaps; the last two count

private:
    struct Span {
        double start = 0;
        double least = 0;
        bool any = false;
    };
    bool m_started = false;
    std::uint32_t m_last_ms = 0;
    double m_seconds = 0;  // the counter unwrapped, from its first event
    Span m_now, m_before;
};

class EventPump {
public:
    // Where events and time come from: SDL and the app clock, or a test's stand-ins.
    struct Device {
        std::function<void()> pump;  // has the system queue what it has for us
        // Takes the oldest queued event, with the system's own time of it in ms where it gives one;
        // false when none is left.
        std::function<bool(SDL_Event&, std::optional<std::uint32_t>&)> next;
        std::function<double()> clock;      // the app clock, seconds
        std::function<void(double)> sleep;  // sleeps about that many seconds
    };
    static Device sdl_device(std::function<double()> clock);

    // The longest sleep between two pumps while waiting for a frame.
    static constexpr double kInterval = 0.0005;

    explicit EventPump(Device device) : m_device(std::move(device)) {}

    // Takes every event queued now, each stamped with the system's time of it where there is one,
    // else with the clock's time once the pump is done.
    void pump();
    // Pumps until the clock reaches `deadline`, sleeping at most kInterval between pumps.
    void pump_until(double deadline);
    // Hands over, in the order found, the events pumped up to the frame at `frame_time`, stamped no
    // earlier than the previous frame; later ones wait for the next frame.
    void take(double previous_frame_time, double frame_time, std::vector<StampedEvent>& out);

private:
    struct Found {
        StampedEvent stamped;
        double found_at;
    };
    Device m_device;
    SystemTimes m_system;
    std::vector<Found> m_found;
};

}  // namespace engine
