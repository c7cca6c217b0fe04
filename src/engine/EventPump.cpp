#include "engine/EventPump.hpp"

#include <algorithm>
#include <chrono>
#include <thread>

namespace engine {

EventPump::Device EventPump::sdl_device(std::function<double()> clock)
{
    Device d;
    d.pump = [] { SDL_PumpEvents(); };
    d.next = [](SDL_Event& ev) { return SDL_PeepEvents(&ev, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) == 1; };
    d.clock = std::move(clock);
    d.sleep = [](double seconds) { std::this_thread::sleep_for(std::chrono::duration<double>(seconds)); };
    return d;
}

void EventPump::pump()
{
    m_device.pump();
    // Read after the pump, so no event is stamped before it reached the queue.
    const double t = m_device.clock();
    StampedEvent s;
    s.time = t;
    while (m_device.next(s.event)) m_found.push_back(s);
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
    auto end = std::find_if(m_found.begin(), m_found.end(), [&](const StampedEvent& s) { return s.time > frame_time; });
    for (auto it = m_found.begin(); it != end; ++it) {
        out.push_back(*it);
        out.back().time = std::clamp(it->time, previous_frame_time, frame_time);
    }
    m_found.erase(m_found.begin(), end);
}

}  // namespace engine
