/*
 * Emits chart events as the clock handed in by the caller moves on, with one index marking the
 * next event. Both update and deliver_next end in deliver_through, which does the emitting. The
 * loop stops at the first event that is not yet due, so the chart must be sorted by time.
 */
#include "scripts/ChartPlayer.hpp"

#include <utility>

void ChartPlayer::set_chart(MidiChart chart)
{
    stop();
    m_chart = std::move(chart);
}

void ChartPlayer::start(double clock_now)
{
    ++m_generation;
    m_started = true;
    m_paused = false;
    m_origin = clock_now;
    m_paused_time = 0;
    m_next = 0;
}

void ChartPlayer::stop()
{
    ++m_generation;
    m_started = false;
    m_paused = false;
    m_next = 0;
}

void ChartPlayer::set_paused(bool paused, double clock_now)
{
    if (!m_started || paused == m_paused) return;
    if (paused) {
        m_paused_time = clock_now - m_origin;
    } else {
        // Shifts the origin by the length of the pause: started at 10, paused at 14 and resumed at
        // 20, it becomes 16, so chart time goes on from 4.
        m_origin = clock_now - m_paused_time;
    }
    m_paused = paused;
}

double ChartPlayer::chart_time(double clock_now) const
{
    if (!m_started) return 0;
    if (m_paused) return m_paused_time;
    return clock_now - m_origin;
}

void ChartPlayer::update(double clock_now)
{
    if (!is_playing()) return;
    deliver_through(chart_time(clock_now));
}

void ChartPlayer::deliver_next()
{
    if (is_playing() && m_next < m_chart.events.size()) deliver_through(m_chart.events[m_next].time);
}

void ChartPlayer::deliver_through(double now)
{
    const unsigned generation = m_generation;
    const auto& events = m_chart.events;
    while (m_next < events.size() && events[m_next].time <= now) {
        // The index advances before the emit, so a slot that calls update does not receive this
        // event again.
        const MidiNoteEvent& e = events[m_next++];
        note_event.emit(e.note, e.on, e.time);
        // A slot stopped, restarted or replaced the chart: what is left belongs to the new state.
        if (generation != m_generation) return;
    }
}

std::optional<double> ChartPlayer::next_event_clock() const
{
    if (!is_playing() || m_next >= m_chart.events.size()) return std::nullopt;
    return m_origin + m_chart.events[m_next].time;
}
