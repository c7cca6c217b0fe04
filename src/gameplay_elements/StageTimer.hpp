// A one-shot countdown on the stage clock. It ends at an exact stage time, so what it switches
// (a band skill's active time and cooldown) changes at the same moment of the song whatever the
// frame rate; the stage ends due countdowns in time order before each judgement.
#pragma once

#include "engine/Node.hpp"

class StageTimer : public engine::Node {
public:
    StageTimer(std::string name, double wait) : Node(std::move(name)), wait_time(wait) {}

    double wait_time;

    void start(double at)
    {
        m_deadline = at + wait_time;
        m_running = true;
    }
    void stop() { m_running = false; }
    bool is_stopped() const { return !m_running; }
    // Stage time at which it ends (meaningful while running).
    double deadline() const { return m_deadline; }
    double time_left(double now) const { return m_running && m_deadline > now ? m_deadline - now : 0; }
    // Ends the countdown when its deadline is at or before t; true when it did.
    bool advance(double t)
    {
        if (!m_running || t < m_deadline) return false;
        m_running = false;
        timeout.emit();
        return true;
    }

    engine::Signal<> timeout;

private:
    double m_deadline = 0;
    bool m_running = false;
};
