// Feeds arbitrary bytes to the chart reader and plays the result, checking what the stage relies on:
// events in time order with finite times, no event after the chart's end, every event delivered.
#include "engine/Console.hpp"
#include "scripts/ChartPlayer.hpp"
#include "scripts/MidiFile.hpp"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

// Console output is silenced once, before the first input. Each input is then parsed, the chart is
// checked by itself, and a player is driven over it with invented clock times while a callback
// counts and orders what it delivers.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    engine::set_console_sink([](std::string_view) {});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    MidiChart chart = parse_midi({data, size});

    // The finite test catches NaN, which would pass the comparison with zero.
    if (!std::isfinite(chart.duration) || chart.duration < 0) std::abort();
    if (chart.warnings.size() > 33) std::abort();
    for (std::size_t i = 0; i < chart.events.size(); ++i) {
        const MidiNoteEvent& e = chart.events[i];
        if (!std::isfinite(e.time) || e.time < 0 || e.time > chart.duration) std::abort();
        if (e.note < 0 || e.note > 127 || e.velocity < 0 || e.velocity > 127) std::abort();
        if (e.channel < 0 || e.channel > 15 || e.track < 0) std::abort();
        // In MIDI a note-on with velocity 0 means note-off, so it must not arrive as on.
        if (e.on && e.velocity == 0) std::abort();
        if (i > 0 && chart.events[i - 1].time > e.time) std::abort();
    }
    if (size == 0 && chart.complete) std::abort();

    // Both are copied out before the chart is moved into the player.
    const std::size_t count = chart.events.size();
    const double end = chart.duration;
    ChartPlayer player;
    std::size_t delivered = 0;
    double last = -1;
    player.note_event.connect([&](int, bool, double t) {
        if (t < last) std::abort();
        last = t;
        ++delivered;
    });
    player.set_chart(std::move(chart));
    player.start(0);
    player.update(end / 2);
    player.set_paused(true, end / 2);
    // With an end of 10, play pauses at 5, resumes at 41 and stops at 51: 15 seconds unpaused,
    // enough for every event.
    player.update(end * 4 + 1);
    player.set_paused(false, end * 4 + 1);
    player.update(end * 5 + 1);
    if (delivered != count || !player.finished()) std::abort();
    return 0;
}
