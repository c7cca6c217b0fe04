// Parse speed of the chart reader on 1 MB charts. "Full" keeps every note (the song checker's
// read, and what every reader paid before); "Live" keeps one difficulty and the flick marker, as the
// stage reads it (targets: dense under 4 ms, song chart under 2.5 ms); "Scan" keeps no note, as the
// scan's damage check reads it. The floor is one pass summing the file's bytes.
// Song chart: a conductor track with tempo and time signature changes, one chart track with the four
// difficulties and flick markers, a track of section and lyric texts, and two instrument tracks the
// game ignores (notes, controllers, pitch bends, SysEx). Dense notes: four note-only tracks with
// running status, interleaved in time: the most events per byte and the most merging work.
#include "../tests/support/MidiBuilder.hpp"
#include "engine/Console.hpp"
#include "scripts/MidiFile.hpp"

#include <benchmark/benchmark.h>

#include <algorithm>

namespace {

constexpr std::size_t kTargetBytes = 1 << 20;

struct Lcg {
    std::uint32_t state = 12345;
    std::uint32_t next() { return state = state * 1664525u + 1013904223u; }
    int below(int n) { return static_cast<int>((next() >> 16) % static_cast<std::uint32_t>(n)); }
};

std::size_t total_size(const std::vector<MidiTrackBuilder>& tracks)
{
    std::size_t n = 0;
    for (const auto& t : tracks) n += t.bytes().size();
    return n;
}

MidiBytes assemble(std::vector<MidiTrackBuilder>& tracks)
{
    MidiBuilder file;
    file.header(1, static_cast<int>(tracks.size()), 480);
    for (auto& t : tracks) file.track(t.end_of_track());
    return file.bytes();
}

MidiBytes make_song_chart()
{
    Lcg rng;
    std::vector<MidiTrackBuilder> t(5);
    t[1].text(0, "PART ENCORE");
    t[2].text(0, "EVENTS");
    // One bar (4 beats of 480 ticks) per round; each track keeps its own delta clock.
    std::uint32_t chart_dt = 0, lyric_dt = 0, keys_dt = 0, drums_dt = 0;
    for (int bar = 0; total_size(t) < kTargetBytes; ++bar) {
        t[0].tempo_bpm(bar == 0 ? 0 : 1920, 100 + rng.below(80)).meta(0, 0x58, {4, 2, 24, 8});
        for (int step = 0; step < 16; ++step) {  // sixteenth notes
            if (rng.below(4) == 0) {
                chart_dt += 120;
                continue;
            }
            const bool flick = rng.below(16) == 0;
            int notes[4];
            if (flick) t[1].note_on(chart_dt, 116), chart_dt = 0;
            for (int diff = 0; diff < 4; ++diff) {
                notes[diff] = 24 + 24 * diff + rng.below(6);
                t[1].note_on(chart_dt, notes[diff], 100);
                chart_dt = 0;
            }
            for (int diff = 0; diff < 4; ++diff) t[1].note_off(diff == 0 ? 60 : 0, notes[diff], 0);
            if (flick) t[1].note_off(0, 116);
            chart_dt = 60;
        }
        t[2].text(lyric_dt, bar % 8 == 0 ? "[section verse]" : "la la");
        lyric_dt = 1920;
        for (int beat = 0; beat < 4; ++beat) {
            t[3].channel_message(keys_dt, 0xB0, 1, {11, rng.below(128)});
            t[3].note_on(0, 60 + rng.below(24), 80, 1).channel_message(240, 0xE0, 1, {0, 64 + rng.below(8)});
            t[3].running(240, {0, 64});
            keys_dt = 0;
            t[4].sysex(drums_dt, {0x43, 0x10, 0x4C, 0x00, 0x00, 0x7E, 0x00, 0xF7});
            t[4].note_on(0, 36, 110, 9).note_off(120, 36, 0, 9).note_on(120, 38, 90, 9).note_off(120, 38, 0, 9);
            drums_dt = 120;
        }
    }
    return assemble(t);
}

MidiBytes make_dense_notes()
{
    Lcg rng;
    std::vector<MidiTrackBuilder> t(5);
    for (int beat = 0; total_size(t) < kTargetBytes; ++beat) {
        t[0].tempo_bpm(beat == 0 ? 0 : 480, 90 + rng.below(120));
        for (int k = 1; k <= 4; ++k) {
            for (int step = 0; step < 8; ++step) {
                const int note = 24 * k + rng.below(6);
                if (beat == 0 && step == 0) t[k].note_on(static_cast<std::uint32_t>(k), note);
                else t[k].running(30, {note, 100});
                t[k].running(30, {note, 0});
            }
        }
    }
    return assemble(t);
}

// The notes the stage reads when it plays Pro.
MidiNoteSet live_notes()
{
    MidiNoteSet keep = MidiNoteSet::none();
    for (int note = 96; note <= 101; ++note) keep.add(note);
    return keep.add(116);
}

void run(benchmark::State& state, const MidiBytes& bytes, const MidiNoteSet& keep = MidiNoteSet::all())
{
    engine::set_console_sink([](std::string_view) {});
    std::size_t events = 0;
    for (auto _ : state) {
        MidiChart chart = parse_midi(bytes, true, keep);
        events = chart.events.size();
        benchmark::DoNotOptimize(chart.events.data());
        if (!chart.complete || !chart.warnings.empty()) state.SkipWithError("the chart did not parse cleanly");
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
    state.counters["events"] = static_cast<double>(events);
    state.counters["file_MB"] = static_cast<double>(bytes.size()) / (1 << 20);
}

void floor(benchmark::State& state, const MidiBytes& bytes)
{
    for (auto _ : state) {
        std::uint32_t sum = 0;
        for (std::uint8_t b : bytes) sum += b;
        benchmark::DoNotOptimize(sum);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}

void BM_ParseSongChart1MB_Full(benchmark::State& state) { run(state, make_song_chart()); }
void BM_ParseSongChart1MB_Live(benchmark::State& state) { run(state, make_song_chart(), live_notes()); }
void BM_ParseSongChart1MB_Scan(benchmark::State& state) { run(state, make_song_chart(), MidiNoteSet::none()); }
void BM_ParseDenseNotes1MB_Full(benchmark::State& state) { run(state, make_dense_notes()); }
void BM_ParseDenseNotes1MB_Live(benchmark::State& state) { run(state, make_dense_notes(), live_notes()); }
void BM_ParseDenseNotes1MB_Scan(benchmark::State& state) { run(state, make_dense_notes(), MidiNoteSet::none()); }
void BM_Floor_ByteSum1MB(benchmark::State& state) { floor(state, make_dense_notes()); }

// The fastest of several runs is the figure that counts: other work on the machine only adds time.
double fastest(const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); }

#define ENCORE_MIDI_BENCH(name)                                                                                        \
    BENCHMARK(name)->Unit(benchmark::kMillisecond)->Repetitions(10)->ComputeStatistics("min", fastest)
ENCORE_MIDI_BENCH(BM_ParseSongChart1MB_Full);
ENCORE_MIDI_BENCH(BM_ParseSongChart1MB_Live);
ENCORE_MIDI_BENCH(BM_ParseSongChart1MB_Scan);
ENCORE_MIDI_BENCH(BM_ParseDenseNotes1MB_Full);
ENCORE_MIDI_BENCH(BM_ParseDenseNotes1MB_Live);
ENCORE_MIDI_BENCH(BM_ParseDenseNotes1MB_Scan);
ENCORE_MIDI_BENCH(BM_Floor_ByteSum1MB);

}  // namespace

BENCHMARK_MAIN();
