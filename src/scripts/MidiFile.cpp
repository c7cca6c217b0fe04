// Standard MIDI File reader. Ticks stay integers until the very end: a tempo map segment keeps the
// exact sum of ticks times microseconds-per-quarter up to its start, so an event's time is one
// division away from exact and long charts do not drift.
#include "scripts/MidiFile.hpp"

#include "engine/Console.hpp"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>

namespace {

constexpr std::uint32_t kDefaultTempo = 500000;  // microseconds per quarter note: 120 BPM
// Stands in for a division of 0, which would otherwise become a zero divisor in m_scale.
constexpr int kFallbackTicksPerQuarter = 480;
// Only a threshold for a warning; finer divisions are still used as given.
constexpr int kUnusualTicksPerQuarter = 15360;
constexpr int kFlickMarkerNote = 116;
// One closing line follows the 32nd warning, so the list holds at most 33 entries.
constexpr std::size_t kMaxWarnings = 32;  // a hostile file must not flood the console

// Exact products of tick counts and tempos can pass 64 bits on absurd files.
__extension__ typedef __int128 Wide;

// Ticks are capped so that a sort key (tick and tie class) fits in 64 bits.
constexpr std::int64_t kMaxTick = std::int64_t{1} << 58;
// Up to this many tracks with notes are merged in one pass; more are first merged pairwise.
constexpr std::size_t kMergeWays = 8;

// One note-on or note-off before its time is known in seconds. The track is not part of the key,
// so ties between tracks are settled by the order of the runs during merging.
struct RawNote {
    std::uint64_t key;  // tick * 4 + tie class
    std::int32_t track;
    std::uint8_t note;
    std::uint8_t velocity;
    std::uint8_t channel;
    bool on;

    std::int64_t tick() const { return static_cast<std::int64_t>(key >> 2); }
};

// Order of events at one tick: note-offs, then the flick marker's note-on, then other note-ons.
inline std::uint64_t sort_key(std::int64_t tick, bool on, std::uint8_t note)
{
    // At tick 480 a note-off gets key 1920, the flick marker's note-on 1921 and any other note-on
    // 1922, so one integer comparison settles both time and tie order.
    const std::uint64_t tie = !on ? 0 : note == kFlickMarkerNote ? 1 : 2;
    return (static_cast<std::uint64_t>(tick) << 2) | tie;
}

// Compares nothing but the key, so stable sorts keep the file order of events that share tick and
// class.
inline bool earlier(const RawNote& a, const RawNote& b) { return a.key < b.key; }

struct TempoChange {
    std::int64_t tick;
    std::uint32_t us_per_quarter;
};

// A stretch of constant tempo, valid from its tick up to the next segment's. After 480 ticks at
// 500000 the next segment's elapsed is 240000000; divided by 480 ticks per quarter times 1e6 that
// is 0.5 seconds.
struct TempoSegment {
    std::int64_t tick;
    std::uint32_t us_per_quarter;
    Wide elapsed;            // sum of ticks * us_per_quarter of every earlier segment
    std::int64_t elapsed64;  // the same, when the whole file fits in 64 bits
};

// A view into the parser's input, not a copy. file_offset serves only to give warnings a position
// in the whole file.
struct TrackChunk {
    std::span<const std::uint8_t> data;
    std::size_t file_offset;
};

enum class VlqStatus { ok, truncated, too_long };

// Reads seven bits per byte, highest first, until a byte without the top bit: 0x81 0x48 gives 1 *
// 128 + 72 = 200. Four bytes limit the value to 2^28 - 1. pos moves even on failure, so callers
// keep the event's start for their messages.
VlqStatus read_vlq(std::span<const std::uint8_t> data, std::size_t& pos, std::uint32_t& value)
{
    value = 0;
    for (int i = 0; i < 4; ++i) {
        if (pos >= data.size()) return VlqStatus::truncated;
        std::uint8_t b = data[pos++];
        value = (value << 7) | (b & 0x7F);
        if (!(b & 0x80)) return VlqStatus::ok;
    }
    return VlqStatus::too_long;
}

// Big-endian, as MIDI headers are: 0x01 0xE0 gives 480. There is no bounds check, so the caller
// must know that count bytes exist at pos; count may be at most 4.
std::uint32_t read_be(std::span<const std::uint8_t> data, std::size_t pos, int count)
{
    std::uint32_t v = 0;
    for (int i = 0; i < count; ++i) v = (v << 8) | data[pos + i];
    return v;
}

std::string hex_byte(std::uint8_t b)
{
    static const char digits[] = "0123456789ABCDEF";
    return std::string("0x") + digits[b >> 4] + digits[b & 0xF];
}

// Keeps printable ASCII and writes any other byte as an escape such as \x00, so a damaged chunk id
// cannot put control characters on the console.
std::string chunk_name(std::span<const std::uint8_t> id)
{
    std::string name;
    for (std::uint8_t c : id) {
        if (c >= 0x20 && c < 0x7F) name += static_cast<char>(c);
        else name += "\\x" + hex_byte(c).substr(2);
    }
    return name;
}

// Parses one file into the chart it was given. It refers to the caller's bytes and chart, so both
// must outlive it, and its lists only grow, so an object is good for a single run().
class MidiParser {
public:
    MidiParser(std::span<const std::uint8_t> bytes, MidiChart& out, bool print, const MidiNoteSet& keep)
        : m_bytes(bytes), m_out(out), m_print(print), m_keep(keep)
    {}

    // The order is fixed. The header supplies format and division for the tracks; every track must
    // be read before the tempo map is built, since a later track may hold tempo changes for
    // earlier notes; and the runs must be reduced before emit_events, which handles only
    // kMergeWays of them.
    void run()
    {
        if (!read_header()) return;
        std::vector<TrackChunk> tracks = read_chunks();
        check_track_count(tracks.size());

        // A note event takes at least 3 bytes (delta time and two data bytes), so the buffer is
        // sized from the bytes present and never grows.
        std::size_t track_bytes = 0;
        for (const auto& t : tracks) track_bytes += t.data.size();
        // The memory is left uninitialised, so only the first m_note_count entries may be read.
        m_notes = std::make_unique_for_overwrite<RawNote[]>(track_bytes / 3);

        std::vector<std::size_t> run_starts;  // where each track's notes begin
        std::int64_t offset = 0;
        std::int64_t end_tick = 0;
        for (std::size_t i = 0; i < tracks.size(); ++i) {
            const std::size_t first = m_note_count;
            // Each track writes straight after the previous one's notes, so every run is
            // contiguous and ends where the next begins.
            const TrackRead read = read_track(tracks[i], static_cast<int>(i), offset, m_notes.get() + first);
            m_note_count = static_cast<std::size_t>(read.notes_end - m_notes.get());
            if (read.unsorted) order_same_tick_groups(m_notes.get() + first, m_notes.get() + m_note_count);
            const std::int64_t track_end = read.end_tick;
            // Tracks without notes add no run, so a file with many empty tracks can still skip the
            // pairwise merge.
            if (m_note_count != first) run_starts.push_back(first);
            // In format 2 the offset makes ends add up: tracks of 1000 and 500 ticks end at 1000
            // and 1500.
            end_tick = std::max(end_tick, track_end);
            // Format 2 tracks are separate sequences, played one after another.
            if (m_format == 2) offset = track_end;
        }
        // The closing entry lets run r be read as starts[r] to starts[r + 1]. Without notes the
        // list is just {0}, meaning zero runs.
        run_starts.push_back(m_note_count);
        merge_pairwise(run_starts);
        build_tempo_map(end_tick);
        emit_events(run_starts, end_tick);
    }

private:
    // Records a problem in the chart and, if asked, on the console. data_lost marks content that
    // was dropped or replaced by a guess; plain oddities leave the chart complete.
    void warn(std::string text, bool data_lost)
    {
        // Handled before the cap below, so a loss found after the list is full still clears
        // complete. Only the first loss keeps its text.
        if (data_lost && m_out.complete) {
            m_out.complete = false;
            m_out.first_loss = text;
        }
        if (m_out.warnings.size() > kMaxWarnings) return;
        if (m_out.warnings.size() == kMaxWarnings) text = "more problems in this file are not shown";
        if (m_print) engine::print_line("MIDI: " + text);
        m_out.warnings.push_back(std::move(text));
    }

    // Sets the format, the stated track count, the time division and the start of the first chunk.
    // False means that nothing can be read and the chart stays without events.
    bool read_header()
    {
        if (m_bytes.size() < 4 || std::memcmp(m_bytes.data(), "MThd", 4) != 0) {
            warn("not a Standard MIDI File: no MThd header at the start", true);
            return false;
        }
        if (m_bytes.size() < 14) {
            warn("file ends inside the MThd header", true);
            return false;
        }
        std::uint32_t length = read_be(m_bytes, 4, 4);
        if (length < 6) {
            warn("MThd header is " + std::to_string(length) + " bytes long, 6 are needed", true);
            return false;
        }
        m_format = static_cast<int>(read_be(m_bytes, 8, 2));
        m_stated_tracks = read_be(m_bytes, 10, 2);
        std::uint16_t division = static_cast<std::uint16_t>(read_be(m_bytes, 12, 2));
        // At least 14 bytes are present, so the subtraction cannot wrap. A length above 6 is
        // honoured: with 10 the first chunk is looked for at byte 18. If the claim passes the end,
        // m_pos goes there and no chunks are read.
        if (m_bytes.size() - 8 < length) {
            warn("MThd header claims " + std::to_string(length) + " bytes, the file ends before", true);
            m_pos = m_bytes.size();
        } else {
            m_pos = 8 + static_cast<std::size_t>(length);
        }

        if (m_format > 2) {
            warn("unknown MIDI format " + std::to_string(m_format) + ", its tracks are merged as in format 1", false);
            m_format = 1;
        }
        read_division(division);
        return true;
    }

    void read_division(std::uint16_t division)
    {
        // The top bit selects SMPTE time. For 0xE728 the high byte is -25 as a signed value,
        // giving 25 frames per second, and the low byte is 40 ticks per frame, so one tick is
        // 1/1000 second. With the top bit set the rate is between 1 and 128, never 0.
        if (division & 0x8000) {
            int fps = -static_cast<int>(static_cast<std::int8_t>(division >> 8));
            int ticks_per_frame = division & 0xFF;
            m_smpte = true;
            if (fps != 24 && fps != 25 && fps != 29 && fps != 30)
                warn("unusual SMPTE rate of " + std::to_string(fps) + " frames per second, read as given", false);
            // A zero here would make m_seconds_den, and with it the divisor m_scale, zero.
            if (ticks_per_frame == 0) {
                warn("SMPTE division with 0 ticks per frame; reading it as 1", true);
                ticks_per_frame = 1;
            }
            // 29 stands for 29.97 frames per second (30000/1001).
            if (fps == 29) {
                m_seconds_num = 1001;
                m_seconds_den = 30000LL * ticks_per_frame;
            } else {
                m_seconds_num = 1;
                m_seconds_den = static_cast<std::int64_t>(fps) * ticks_per_frame;
            }
            return;
        }
        m_ticks_per_quarter = division;
        if (m_ticks_per_quarter == 0) {
            warn("time division of 0 ticks per quarter note; reading it as " + std::to_string(kFallbackTicksPerQuarter),
                 true);
            m_ticks_per_quarter = kFallbackTicksPerQuarter;
        } else if (m_ticks_per_quarter > kUnusualTicksPerQuarter) {
            warn("time division of " + std::to_string(m_ticks_per_quarter) +
                     " ticks per quarter note is unusually fine, read as given",
                 false);
        }
    }

    // Splits the rest of the file into chunks and keeps the tracks in file order, which later
    // decides ties between them. A chunk cut short by the end of the file is kept with the bytes
    // it has.
    std::vector<TrackChunk> read_chunks()
    {
        std::vector<TrackChunk> tracks;
        while (m_pos < m_bytes.size()) {
            std::size_t left = m_bytes.size() - m_pos;
            if (left < 8) {
                warn("file ends inside a chunk header at byte " + std::to_string(m_pos), true);
                break;
            }
            auto id = m_bytes.subspan(m_pos, 4);
            std::uint32_t length = read_be(m_bytes, m_pos + 4, 4);
            std::size_t start = m_pos + 8;
            std::size_t present = std::min<std::size_t>(length, left - 8);
            bool is_track = std::memcmp(id.data(), "MTrk", 4) == 0;
            if (present < length) {
                warn(std::string(is_track ? "track " + std::to_string(tracks.size()) : "chunk") + " at byte " +
                         std::to_string(m_pos) + " claims " + std::to_string(length) + " bytes, only " +
                         std::to_string(present) + " are present",
                     true);
            }
            if (is_track) {
                tracks.push_back({m_bytes.subspan(start, present), start});
            } else {
                warn("skipping unknown chunk '" + chunk_name(id) + "' at byte " + std::to_string(m_pos), false);
            }
            // Moves by at least the 8 header bytes, so the loop ends even on empty chunks. A cut
            // chunk brings m_pos exactly to the end.
            m_pos = start + present;
        }
        return tracks;
    }

    // Only reports; the tracks found are read whatever the header says. Fewer than stated counts
    // as lost data, more does not.
    void check_track_count(std::size_t found)
    {
        if (found == 0) {
            if (m_stated_tracks == 0) warn("the file has no tracks", false);
            else warn("the file has no track chunks, its header states " + std::to_string(m_stated_tracks), true);
            return;
        }
        if (found < m_stated_tracks) {
            warn("the header states " + std::to_string(m_stated_tracks) + " tracks, only " + std::to_string(found) +
                     " are present",
                 true);
        } else if (found > m_stated_tracks) {
            warn("the header states " + std::to_string(m_stated_tracks) + " tracks, " + std::to_string(found) +
                     " are present; all are read",
                 false);
        }
        if (m_format == 0 && found > 1)
            warn("format 0 file with " + std::to_string(found) + " tracks; they are merged", false);
    }

    // end_tick includes the offset the track started from, and notes_end tells run() where the
    // next track may write.
    struct TrackRead {
        std::int64_t end_tick;
        RawNote* notes_end;
        bool unsorted;  // notes at one tick are not in the tie order yet
    };

    // Reads one track chunk, writing its notes from out on.
    TrackRead read_track(const TrackChunk& chunk, int index, std::int64_t offset, RawNote* out)
    {
        // Damaged data ends this track only: each error return keeps the notes written so far and
        // gives the tick of the last complete event as the end.
        const auto data = chunk.data;
        const std::string where = "track " + std::to_string(index);
        auto at = [&](std::size_t pos) { return " at byte " + std::to_string(chunk.file_offset + pos); };

        std::size_t pos = 0;
        std::int64_t tick = offset;
        std::int64_t last_tick = offset;  // tick of the last complete event
        std::uint8_t running = 0;         // running status, 0 when none is in effect
        bool warned_system = false;
        std::uint64_t last_key = 0;
        bool unsorted = false;

        auto add_note = [&](std::uint8_t status, std::uint8_t d1, std::uint8_t d2) {
            // Leaving before the write means that unwanted notes neither take space nor affect the
            // unsorted flag.
            if (!m_keep.has(d1)) return;
            // Bit 0x10 tells note-on (0x90) from note-off (0x80). A note-on with velocity 0 counts
            // as a note-off, as MIDI defines it.
            const bool on = (status & 0x10) && d2 != 0;
            const std::uint64_t key = sort_key(tick, on, d1);
            // Ticks never go back within a track, so a smaller key can only come from the same
            // tick, such as a note-on (1922) followed by a note-off (1920) at tick 480.
            unsorted |= key < last_key;
            last_key = key;
            RawNote& n = *out++;
            n.key = key;
            n.track = index;
            n.note = d1;
            n.velocity = d2;
            n.channel = static_cast<std::uint8_t>(status & 0x0F);
            n.on = on;
        };

        while (pos < data.size()) {
            // Fast path for the bulk of a chart: a one-byte delta time and a note message, with or
            // without its status byte, whole inside the chunk. Anything else takes the full path.
            if (data.size() - pos >= 4 && data[pos] < 0x80 && tick < kMaxTick - 0x80) {
                const std::uint8_t first = data[pos + 1];
                const std::uint8_t status = (first & 0x80) ? first : running;
                // Adds one when a status byte is present: data then starts at pos + 2, otherwise
                // at pos + 1.
                const std::size_t at_data = pos + 1 + (first >> 7);
                // The mask accepts 0x80 to 0x9F, that is note-off and note-on of any channel. With
                // no running status the value is below 0x80 and fails here.
                if ((status & 0xE0) == 0x80 && data.size() - at_data >= 2) {
                    const std::uint8_t d1 = data[at_data];
                    const std::uint8_t d2 = data[at_data + 1];
                    // A top bit in either byte means this is no whole note. Nothing has been
                    // changed yet, so the full path can read the event again from pos and report
                    // it.
                    if (!((d1 | d2) & 0x80)) {
                        // The delta is below 0x80 and tick was more than that below kMaxTick, so
                        // the cap needs no test here.
                        tick += data[pos];
                        running = status;
                        add_note(status, d1, d2);
                        pos = at_data + 2;
                        last_tick = tick;
                        continue;
                    }
                }
            }

            const std::size_t event_start = pos;
            std::uint32_t delta = 0;
            VlqStatus vs = read_vlq(data, pos, delta);
            if (vs == VlqStatus::too_long) {
                warn(where + ": delta time longer than 4 bytes" + at(event_start), true);
                return {last_tick, out, unsorted};
            }
            // A delta time must be followed by at least one byte, which is read unchecked further
            // down.
            if (vs == VlqStatus::truncated || pos >= data.size()) {
                warn(where + ": ends inside an event" + at(event_start), true);
                return {last_tick, out, unsorted};
            }
            // tick is at most 2^58 and a delta below 2^28, so the sum cannot overflow before the
            // test.
            tick += delta;
            if (tick > kMaxTick) {
                warn(where + ": too long, the rest is ignored" + at(event_start), true);
                return {last_tick, out, unsorted};
            }

            std::uint8_t status = data[pos];
            if (status & 0x80) {
                ++pos;
            } else if (running) {
                // The byte just looked at is the first data byte, so pos stays on it.
                status = running;
            } else {
                warn(where + ": data byte " + hex_byte(status) + " with no status" + at(pos), true);
                return {last_tick, out, unsorted};
            }

            if (status < 0xF0) {
                running = status;
                // Program change and channel pressure carry one data byte, the others two.
                const std::size_t need = (status & 0xE0) == 0xC0 ? 1 : 2;
                if (data.size() - pos < need) {
                    warn(where + ": ends inside an event" + at(event_start), true);
                    return {last_tick, out, unsorted};
                }
                const std::uint8_t d1 = data[pos];
                // The 0 for a missing second byte lets the check below treat both message lengths
                // alike.
                const std::uint8_t d2 = need == 2 ? data[pos + 1] : 0;
                if ((d1 | d2) & 0x80) {
                    warn(where + ": status byte where a data byte belongs" + at(pos), true);
                    return {last_tick, out, unsorted};
                }
                pos += need;
                if ((status & 0xE0) == 0x80) add_note(status, d1, d2);  // note-off or note-on
            } else if (status == 0xFF || status == 0xF0 || status == 0xF7) {
                running = 0;  // meta and SysEx events cancel running status
                std::uint8_t type = 0;
                if (status == 0xFF) {
                    if (pos >= data.size()) {
                        warn(where + ": ends inside a meta event" + at(event_start), true);
                        return {last_tick, out, unsorted};
                    }
                    type = data[pos++];
                }
                std::uint32_t length = 0;
                vs = read_vlq(data, pos, length);
                if (vs != VlqStatus::ok) {
                    warn(where +
                             (vs == VlqStatus::too_long ? ": event length longer than 4 bytes"
                                                        : ": ends inside an event length") +
                             at(event_start),
                         true);
                    return {last_tick, out, unsorted};
                }
                // pos never passes the end, so the subtraction cannot wrap. Checking first makes
                // the subspan and the skips below valid.
                if (length > data.size() - pos) {
                    warn(where + ": event claims " + std::to_string(length) + " bytes past the end of the track" +
                             at(event_start),
                         true);
                    return {last_tick, out, unsorted};
                }
                if (status == 0xFF && type == 0x2F) {
                    pos += length;
                    if (pos < data.size())
                        warn(where + ": " + std::to_string(data.size() - pos) +
                                 " bytes after the end-of-track event are ignored",
                             false);
                    // Returns tick, not last_tick: the delta time before the end-of-track event
                    // counts, so silence written after the last note lengthens the chart.
                    return {tick, out, unsorted};
                }
                if (status == 0xFF && type == 0x51)
                    read_tempo(data.subspan(pos, length), tick, where, chunk.file_offset + event_start);
                // Skipped by the stated length whatever the event was, so a tempo event that was
                // ignored does not upset the reading of the next one.
                pos += length;
            } else {
                // System messages have no place in a file; skip the ones whose length is known.
                std::size_t need = 0;
                if (status == 0xF1 || status == 0xF3) need = 1;
                else if (status == 0xF2) need = 2;
                else if (status == 0xF4 || status == 0xF5 || status == 0xF9 || status == 0xFD) {
                    warn(where + ": undefined status byte " + hex_byte(status) + at(event_start), true);
                    return {last_tick, out, unsorted};
                }
                // Messages below 0xF8 cancel running status; real-time ones from 0xF8 up may stand
                // between notes without disturbing it.
                if (status < 0xF8) running = 0;
                if (data.size() - pos < need) {
                    warn(where + ": ends inside an event" + at(event_start), true);
                    return {last_tick, out, unsorted};
                }
                // Reported once per track, so a track full of clock messages does not use up the
                // warning limit.
                if (!warned_system) {
                    warn(where + ": system message " + hex_byte(status) + " skipped" + at(event_start), false);
                    warned_system = true;
                }
                pos += need;
            }
            last_tick = tick;
        }
        // No data counts as lost, because every event up to here was read whole.
        warn(where + ": no end-of-track event", false);
        return {last_tick, out, unsorted};
    }

    void read_tempo(std::span<const std::uint8_t> data, std::int64_t tick, const std::string& track,
                    std::size_t file_pos)
    {
        auto where = [&] { return track + " at byte " + std::to_string(file_pos); };
        if (m_smpte) return;  // SMPTE time is absolute; tempo does not apply
        if (data.size() != 3) {
            warn(where() + ": tempo event of " + std::to_string(data.size()) + " bytes ignored", true);
            return;
        }
        std::uint32_t tempo = read_be(data, 0, 3);
        // Stored before the zero test, so the chart's list shows what the file says while m_tempos
        // holds only usable values.
        m_stated_tempos.push_back({tick, tempo});
        // A tempo of 0 would let ticks pass in no time; ignoring it leaves the earlier tempo in
        // force.
        if (tempo == 0) {
            warn(where() + ": tempo of 0 ignored", true);
            return;
        }
        m_tempos.push_back({tick, tempo});
    }

    // Within a track events come in tick order; only events at one tick may need the tie order.
    static void order_same_tick_groups(RawNote* first, RawNote* last)
    {
        // Sorts only groups that share a tick, which are usually tiny, instead of the whole track.
        // The stable sort keeps file order among events of the same class.
        while (first != last) {
            const std::int64_t tick = first->tick();
            RawNote* next = first + 1;
            while (next != last && next->tick() == tick) ++next;
            if (next - first > 1) std::stable_sort(first, next, earlier);
            first = next;
        }
    }

    // Merges the sorted runs of the tracks pairwise until few are left. On equal keys the left run
    // goes first, and runs are in track order, so ties keep the file order.
    void merge_pairwise(std::vector<std::size_t>& starts)
    {
        if (starts.size() - 1 <= kMergeWays) return;
        // Each merged pair fills the same index range as its two inputs, so the offsets in starts
        // hold for both arrays and one spare buffer serves every pass.
        auto buffer = std::make_unique_for_overwrite<RawNote[]>(m_note_count);
        while (starts.size() - 1 > kMergeWays) {
            std::vector<std::size_t> merged{0};
            for (std::size_t r = 0; r + 1 < starts.size(); r += 2) {
                // An odd last run has no partner: its end is also its middle, so merge_runs just
                // copies it. Nine runs become five in one pass.
                const std::size_t end = r + 2 < starts.size() ? starts[r + 2] : starts[r + 1];
                merge_runs(m_notes.get() + starts[r], m_notes.get() + starts[r + 1], m_notes.get() + end,
                           buffer.get() + starts[r]);
                merged.push_back(end);
            }
            std::swap(m_notes, buffer);
            starts = std::move(merged);
        }
    }

    static void merge_runs(const RawNote* a, const RawNote* mid, const RawNote* end, RawNote* out)
    {
        const RawNote* b = mid;
        while (a != mid && b != end) {
            const bool take_b = b->key < a->key;  // branch-free: tracks interleave unpredictably
            *out++ = take_b ? *b : *a;
            // Exactly one of the two inputs moves on, because the flag counts as 0 or 1.
            b += take_b;
            a += !take_b;
        }
        out = std::copy(a, mid, out);
        std::copy(b, end, out);
    }

    // One tempo map for all tracks; among changes at one tick the last in file order wins.
    void build_tempo_map(std::int64_t end_tick)
    {
        // Tempos were collected track by track, so a stable sort leaves those at one tick in file
        // order and the last one can overwrite the others below.
        std::stable_sort(m_tempos.begin(), m_tempos.end(),
                         [](const TempoChange& a, const TempoChange& b) { return a.tick < b.tick; });
        // A segment at tick 0 always exists, so every tick has one to fall in. A tempo change at
        // tick 0 replaces this default in place.
        m_segments.push_back({0, kDefaultTempo, 0, 0});
        for (const TempoChange& t : m_tempos) {
            TempoSegment& last = m_segments.back();
            if (t.tick == last.tick) {
                // Replacing the value is enough: elapsed covers only the time before this segment
                // and does not depend on its own tempo.
                last.us_per_quarter = t.us_per_quarter;
            } else if (t.us_per_quarter != last.us_per_quarter) {
                // At 480 ticks per quarter, one quarter at 500000 and one at 250000 add up to
                // 240000000 + 120000000, which is 0.75 seconds after division by 480e6.
                Wide elapsed = last.elapsed + static_cast<Wide>(t.tick - last.tick) * last.us_per_quarter;
                m_segments.push_back({t.tick, t.us_per_quarter, elapsed, 0});
            }
        }
        // Any real chart fits in 64 bits; then the faster integer path is exact as well.
        const TempoSegment& last = m_segments.back();
        const Wide at_end = m_smpte ? static_cast<Wide>(end_tick) * m_seconds_num
                                    : last.elapsed + static_cast<Wide>(end_tick - last.tick) * last.us_per_quarter;
        // No event lies after end_tick and the sums never shrink, so if the product there fits,
        // every earlier one does too. This one test decides the path for the whole file.
        m_narrow = at_end < (static_cast<Wide>(1) << 62);
        for (auto& seg : m_segments) seg.elapsed64 = m_narrow ? static_cast<std::int64_t>(seg.elapsed) : 0;
        // Ticks times microseconds per quarter become seconds when divided by ticks per quarter
        // and by a million. For SMPTE the frame-based denominator does the job alone.
        m_scale = m_smpte ? static_cast<double>(m_seconds_den) : static_cast<double>(m_ticks_per_quarter) * 1e6;
    }

    // The segment must be the one that contains tick; SMPTE time ignores it. Both widths form the
    // exact integer first and divide once, so rounding does not build up from segment to segment.
    double seconds_in(const TempoSegment& s, std::int64_t tick) const
    {
        if (m_smpte) {
            if (m_narrow) return static_cast<double>(tick * m_seconds_num) / m_scale;
            return static_cast<double>(static_cast<Wide>(tick) * m_seconds_num) / m_scale;
        }
        if (m_narrow) return static_cast<double>(s.elapsed64 + (tick - s.tick) * s.us_per_quarter) / m_scale;
        return static_cast<double>(s.elapsed + static_cast<Wide>(tick - s.tick) * s.us_per_quarter) / m_scale;
    }

    double seconds_at(std::int64_t tick) const
    {
        // Finds the first segment that starts after tick and steps back one. Ticks are never
        // negative and the first segment starts at 0, so there is always one before it.
        auto it = std::upper_bound(m_segments.begin(), m_segments.end(), tick,
                                   [](std::int64_t t, const TempoSegment& s) { return t < s.tick; });
        return seconds_in(*(it - 1), tick);
    }

    // Merges the remaining runs into the chart and turns ticks into seconds on the way.
    void emit_events(const std::vector<std::size_t>& starts, std::int64_t end_tick)
    {
        // The current key of each run, or the largest key once the run is used up. Keys are below
        // 2^60, so the largest key is never a real one.
        constexpr std::uint64_t kDone = ~std::uint64_t{0};
        // Must not exceed kMergeWays, the size of the arrays below; merge_pairwise has seen to
        // that.
        const std::size_t runs = starts.size() - 1;
        const RawNote* at[kMergeWays];
        const RawNote* end[kMergeWays];
        std::uint64_t key[kMergeWays];
        for (std::size_t r = 0; r < runs; ++r) {
            at[r] = m_notes.get() + starts[r];
            end[r] = m_notes.get() + starts[r + 1];
            key[r] = at[r] != end[r] ? at[r]->key : kDone;
        }

        auto& events = m_out.events;
        events.reserve(m_note_count);
        std::size_t seg = 0;
        const std::size_t segments = m_segments.size();
        // Notes come out in tick order, so the current segment only moves forward and one
        // comparison per note replaces the search in seconds_at.
        std::int64_t next_change = segments > 1 ? m_segments[1].tick : INT64_MAX;
        for (std::size_t i = 0; i < m_note_count; ++i) {
            // Strict comparison, branch-free: on equal keys the lowest track wins.
            std::size_t best = 0;
            for (std::size_t r = 1; r < runs; ++r) best = key[r] < key[best] ? r : best;
            const RawNote& n = *at[best]++;
            // A used-up run gets the largest key and is not picked again while others have notes
            // left. The outer loop stops after m_note_count notes, before all runs are used up.
            key[best] = at[best] != end[best] ? at[best]->key : kDone;

            const std::int64_t tick = n.tick();
            if (tick >= next_change) {
                while (seg + 1 < segments && m_segments[seg + 1].tick <= tick) ++seg;
                next_change = seg + 1 < segments ? m_segments[seg + 1].tick : INT64_MAX;
            }
            events.push_back({seconds_in(m_segments[seg], tick), n.note, n.velocity, n.on, n.channel, n.track});
        }
        // Taken from the end of the longest track, so it can lie beyond the last note.
        m_out.duration = seconds_at(end_tick);
        std::stable_sort(m_stated_tempos.begin(), m_stated_tempos.end(),
                         [](const TempoChange& a, const TempoChange& b) { return a.tick < b.tick; });
        // Times come from the finished map, so even a tempo of 0, which has no effect on timing,
        // is listed at its right moment. With SMPTE time the list stays empty.
        for (const TempoChange& t : m_stated_tempos) m_out.tempos.push_back({seconds_at(t.tick), t.us_per_quarter});
    }

    std::span<const std::uint8_t> m_bytes;
    MidiChart& m_out;
    bool m_print = true;
    MidiNoteSet m_keep;
    std::size_t m_pos = 0;
    int m_format = 1;
    // Compared with the tracks found, for warnings only; it never limits the reading.
    std::uint32_t m_stated_tracks = 0;
    bool m_smpte = false;
    int m_ticks_per_quarter = kFallbackTicksPerQuarter;
    std::int64_t m_seconds_num = 1;  // SMPTE: seconds = ticks * num / den
    std::int64_t m_seconds_den = 1;
    bool m_narrow = true;  // every exact tick product fits in 64 bits
    double m_scale = 1;    // divisor from the exact product to seconds
    std::unique_ptr<RawNote[]> m_notes;
    std::size_t m_note_count = 0;
    std::vector<TempoChange> m_tempos;
    std::vector<TempoChange> m_stated_tempos;  // including those of 0, for the chart's report
    std::vector<TempoSegment> m_segments;
};

}  // namespace

// Always returns a chart. For damaged input it holds what could be read, with complete cleared and
// first_loss naming the first problem; without a usable header it has no events.
MidiChart parse_midi(std::span<const std::uint8_t> bytes, bool print, const MidiNoteSet& keep)
{
    MidiChart chart;
    MidiParser(bytes, chart, print, keep).run();
    return chart;
}
