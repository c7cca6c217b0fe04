// Standard MIDI File reader for song charts: turns notes.mid into a time-sorted list of note-on and
// note-off events in seconds. Built to survive hostile files: every read is bounded by the bytes
// present, problems become warnings, and whatever could be read is kept.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

struct MidiNoteEvent {
    double time;  // seconds from the chart start
    int note;
    int velocity;
    bool on;  // a note-on with velocity 0 is read as a note-off
    int channel;
    int track;  // index of the track chunk in the file, from 0

    bool operator==(const MidiNoteEvent&) const = default;
};

// A tempo event as the file states it, at its time in seconds; a tempo of 0 is listed though the
// reader ignores it.
struct MidiTempo {
    double time;
    std::uint32_t us_per_quarter;
};

struct MidiChart {
    // Sorted by time. At one time: note-offs first, then the flick marker's note-on, then the other
    // note-ons; otherwise file order (track, then position in the track).
    std::vector<MidiNoteEvent> events;
    std::vector<std::string> warnings;  // also printed to the console as they are found
    double duration = 0;                // seconds until the last track ends
    bool complete = true;               // false when part of the file could not be read
    std::string first_loss;             // the first warning that meant lost data, when not complete
    std::vector<MidiTempo> tempos;      // every 3-byte tempo event, by time
};

// The note numbers whose events a reader wants. The others are still read, checked and reported on,
// but never stored, sorted or timed: the live keeps only its difficulty, the scan keeps none.
class MidiNoteSet {
public:
    static constexpr MidiNoteSet all() { return MidiNoteSet(~std::uint64_t{0}); }
    static constexpr MidiNoteSet none() { return MidiNoteSet(0); }
    constexpr MidiNoteSet& add(int note)
    {
        if (note >= 0 && note < 128) m_bits[note >> 6] |= std::uint64_t{1} << (note & 63);
        return *this;
    }
    constexpr bool has(int note) const { return note >= 0 && note < 128 && ((m_bits[note >> 6] >> (note & 63)) & 1); }

private:
    explicit constexpr MidiNoteSet(std::uint64_t fill) : m_bits{fill, fill} {}
    std::uint64_t m_bits[2];
};

// `print` writes each warning to the console as it is found; off for readers on other threads.
// `keep` picks the notes listed in `events`; warnings, completeness, duration and tempos are those of
// the whole file whatever it holds.
MidiChart parse_midi(std::span<const std::uint8_t> bytes, bool print = true,
                     const MidiNoteSet& keep = MidiNoteSet::all());
