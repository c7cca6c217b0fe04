/*
 * Works out one stage time from the app clock or the song's position: compute() finds it from the
 * last frame's state, update() commits it and peek() only looks ahead.
 */
#include "gameplay_elements/StageClock.hpp"

#include <algorithm>

void StageClock::reset(double app_time, double stage_time)
{
    m_running = true;
    m_now = m_prev = stage_time;
    m_app = app_time;
    m_audio = nullptr;
}

double StageClock::compute(double app_time, bool paused) const
{
    if (!m_running || paused) return m_now;
    double t = m_audio ? m_origin + m_audio() : m_now + std::max(0.0, app_time - m_app);
    return std::max(m_now, t);
}

void StageClock::update(double app_time, bool paused)
{
    m_prev = m_now;
    m_now = compute(app_time, paused);
    // Stored while paused too; otherwise the first frame after a pause would add the whole pause
    // when no audio is followed.
    m_app = app_time;
}

double StageClock::peek(double app_time, bool paused) const { return compute(app_time, paused); }

void StageClock::follow_audio(std::function<double()> position, double origin)
{
    m_audio = std::move(position);
    m_origin = origin;
}

void StageClock::follow_app_clock() { m_audio = nullptr; }

double StageClock::at_app_time(double app_time) const { return std::clamp(m_now - (m_app - app_time), m_prev, m_now); }
