// Device events stamped by the pump that found them. Some systems (SDL2 on X11) stamp an event only
// when the frame pumps it, up to a frame late; the frame loop pumps here many times between
// frames instead, so a press is stamped within one pump interval of when it happened, at any
// frame rate.
#pragma once

#include <SDL.h>

#include <functional>
#include <vector>

namespace engine {

struct StampedEvent {
    SDL_Event event;
    double time = 0;  // app clock, seconds
};

class EventPump {
public:
    // Where events and time come from: SDL and the app clock, or a test's stand-ins.
    struct Device {
        std::function<void()> pump;            // has the system queue what it has for us
        std::function<bool(SDL_Event&)> next;  // takes the oldest queued event; false when none is left
        std::function<double()> clock;         // the app clock, seconds
        std::function<void(double)> sleep;     // sleeps about that many seconds
    };
    static Device sdl_device(std::function<double()> clock);

    // The longest sleep between two pumps while waiting for a frame.
    static constexpr double kInterval = 0.0005;

    explicit EventPump(Device device) : m_device(std::move(device)) {}

    // Takes every event queued now, each stamped with the clock's time once the pump is done.
    void pump();
    // Pumps until the clock reaches `deadline`, sleeping at most kInterval between pumps.
    void pump_until(double deadline);
    // Hands over, in the order found, the events pumped up to the frame at `frame_time`, stamped no
    // earlier than the previous frame; later ones wait for the next frame.
    void take(double previous_frame_time, double frame_time, std::vector<StampedEvent>& out);

private:
    Device m_device;
    std::vector<StampedEvent> m_found;
};

}  // namespace engine
