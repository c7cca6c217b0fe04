// Plays a parsed chart against the stage clock. Nothing here reads a wall clock: the stage passes
// its clock to every call, so a late frame still reports each event with its own chart time.
#pragma once

#include "engine/Signal.hpp"
#include "scripts/MidiFile.hpp"

#include <cstddef>
#include <optional>

class ChartPlayer {
public:
    // note number, note-on (true) or note-off (false), the event's chart time in seconds
    engine::Signal<int, bool, double> note_event;

    // Replaces the chart and stops playback.
    void set_chart(MidiChart chart);
    const MidiChart& chart() const { return m_chart; }

    // Plays from the chart start; chart time 0 is clock_now.
    void start(double clock_now);
    // Ends delivery; a later start() plays from the beginning again.
    void stop();
    // While paused the chart time stands still; resuming goes on from where it stopped.
    void set_paused(bool paused, double clock_now);

    // Started, not stopped and not paused.
    bool is_playing() const { return m_started && !m_paused; }
    bool is_paused() const { return m_started && m_paused; }
    // 0 before start and after stop.
    double chart_time(double clock_now) const;

    // Delivers, in order, every event not yet delivered whose time is at or before the chart time.
    void update(double clock_now);
    // The clock reading at which the next event not yet delivered is due; none while not playing
    // or once every event is delivered.
    std::optional<double> next_event_clock() const;
    // Delivers the next event not yet delivered and every one at the same chart time.
    void deliver_next();

    std::size_t events_delivered() const { return m_next; }
    bool finished() const { return m_next >= m_chart.events.size(); }

private:
    void deliver_through(double chart_time);

    MidiChart m_chart;
    bool m_started = false;
    bool m_paused = false;
    double m_origin = 0;       // clock reading at chart time 0, moved forward by every pause
    double m_paused_time = 0;  // chart time at which the pause began
    std::size_t m_next = 0;
    unsigned m_generation = 0;  // changes on start/stop/set_chart so a slot may call them mid-update
};
