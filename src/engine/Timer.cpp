#include "engine/Timer.hpp"

namespace engine {

void Timer::start(double time)
{
    if (time > 0) wait_time = time;
    m_time_left = wait_time;
    m_running = true;
}

void Timer::stop()
{
    m_running = false;
    m_time_left = 0;
}

void Timer::ready()
{
    if (autostart) start();
}

void Timer::process(double dt)
{
    if (!m_running || paused) return;
    m_time_left -= dt;
    if (m_time_left > 0) return;
    if (one_shot) {
        m_running = false;
        m_time_left = 0;
    } else {
        // Keep the overshoot so a repeating timer does not drift; at most one timeout per frame.
        m_time_left += wait_time;
        if (m_time_left <= 0) m_time_left = wait_time;
    }
    timeout.emit();
}

}  // namespace engine
