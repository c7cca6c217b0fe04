// The stage clock of a live: the one time line of the chart, the notes, the judging and the song.
// Chart time 0 is stage time 0. Until the song plays, the clock runs with the app clock; once the
// song plays it is the song's playback position plus a fixed origin, so the notes are placed by
// what the player hears and cannot drift from it over a long song. It stands still while the
// stage is paused and never runs backwards.
#pragma once

#include <functional>
#include <optional>

class StageClock {
public:
    // Stage time `stage_time` at app time `app_time`; the clock follows the app clock from here.
    void reset(double app_time, double stage_time = 0);
    bool running() const { return m_running; }

    // Once a frame, before anything reads the clock.
    void update(double app_time, bool paused);

    // From now on: stage time = origin + position() (seconds of the song heard so far).
    void follow_audio(std::function<double()> position, double origin);
    // Back to the app clock, going on from where the clock stands (the song has ended or stopped).
    void follow_app_clock();
    bool following_audio() const { return static_cast<bool>(m_audio); }

    // Stage time of the current frame.
    double now() const { return m_now; }
    // Stage time of the previous frame.
    double previous() const { return m_prev; }
    // The stage time of an event stamped on the app clock, within the current frame: events are
    // stamped between the previous frame and this one, so the answer lies in [previous(), now()].
    double at_app_time(double app_time) const;
    // What update() would give at app_time, without committing it (for code that runs before the
    // frame's update, such as automation and the autoplay bot).
    double peek(double app_time, bool paused) const;

private:
    double compute(double app_time, bool paused) const;

    bool m_running = false;
    double m_now = 0;
    double m_prev = 0;
    double m_app = 0;  // app time of the current frame
    std::function<double()> m_audio;
    double m_origin = 0;
};
