// Standard MIDI File reader. Ticks stay integers until the very end: a tempo map segment keeps the
// exact sum of ticks times microseconds-per-quarter up to its start, so an event's time is one
// division away from exact and long charts do not drift.
#include "scripts/MidiFile.hpp"

#include "engine/Console.hpp"

#include <algorithm>
#include <cstring>

namespace {

constexpr std::uint32_t kDefaultTempo = 500000;  // microseconds per quarter note: 120 BPM
constexpr int kFallbackTicksPerQuarter = 480;
constexpr int kUnusualTicksPerQuarter = 15360;
constexpr int kFlickMarkerNote = 116;
constexpr std::size_t kMaxWarnings = 32;  // a hostile file must not flood the console

// Exact products of tick counts and tempos can pass 64 bits on absurd files.
__extension__ typedef __int128 Wide;

struct RawNote {
    std::int64_t tick;
    std::int32_t track;
    std::uint8_t note;
    std::uint8_t velocity;
    std::uint8_t channel;
    bool on;
};

// Order of events at one tick: note-offs, then the flick marker's note-on, then other note-ons.
inline int tie_class(const RawNote& e)
{
    if (!e.on) return 0;
    return e.note == kFlickMarkerNote ? 1 : 2;
}

inline bool earlier(const RawNote& a, const RawNote& b)
{
    if (a.tick != b.tick) return a.tick < b.tick;
    return tie_class(a) < tie_class(b);
}

struct TempoChange {
    std::int64_t tick;
    std::uint32_t us_per_quarter;
};

struct TempoSegment {
    std::int64_t tick;
    std::uint32_t us_per_quarter;
    Wide elapsed;  // sum of ticks * us_per_quarter of every earlier segment
};

struct TrackChunk {
    std::span<const std::uint8_t> data;
    std::size_t file_offset;
};

enum class VlqStatus { ok, truncated, too_long };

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

std::string chunk_name(std::span<const std::uint8_t> id)
{
    std::string name;
    for (std::uint8_t c : id) {
        if (c >= 0x20 && c < 0x7F) name += static_cast<char>(c);
        else name += "\\x" + hex_byte(c).substr(2);
    }
    return name;
}

class MidiParser {
public:
    MidiParser(std::span<const std::uint8_t> bytes, MidiChart& out) : m_bytes(bytes), m_out(out) {}

    void run()
    {
        if (!read_header()) return;
        std::vector<TrackChunk> tracks = read_chunks();
        check_track_count(tracks.size());

        std::vector<std::size_t> run_starts;
        std::int64_t offset = 0;
        std::int64_t end_tick = 0;
        for (std::size_t i = 0; i < tracks.size(); ++i) {
            run_starts.push_back(m_notes.size());
            std::int64_t track_end = read_track(tracks[i], static_cast<int>(i), offset);
            order_same_tick_groups(run_starts.back());
            end_tick = std::max(end_tick, track_end);
            // Format 2 tracks are separate sequences, played one after another.
            if (m_format == 2) offset = track_end;
        }
        merge_tracks(run_starts);
        build_tempo_map();
        emit_events(end_tick);
    }

private:
    void warn(std::string text, bool data_lost)
    {
        if (data_lost) m_out.complete = false;
        if (m_out.warnings.size() > kMaxWarnings) return;
        if (m_out.warnings.size() == kMaxWarnings) text = "more problems in this file are not shown";
        engine::print_line("MIDI: " + text);
        m_out.warnings.push_back(std::move(text));
    }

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
        if (m_bytes.size() - 8 < length) {
            warn("MThd header claims " + std::to_string(length) + " bytes, the file ends before", true);
            m_pos = m_bytes.size();
        } else {
            m_pos = 8 + static_cast<std::size_t>(length);
        }

        if (m_format > 2) {
            warn("unknown MIDI format " + std::to_string(m_format) + ", its tracks are merged as in format 1",
                 false);
            m_format = 1;
        }
        read_division(division);
        return true;
    }

    void read_division(std::uint16_t division)
    {
        if (division & 0x8000) {
            int fps = -static_cast<int>(static_cast<std::int8_t>(division >> 8));
            int ticks_per_frame = division & 0xFF;
            m_smpte = true;
            if (fps != 24 && fps != 25 && fps != 29 && fps != 30)
                warn("unusual SMPTE rate of " + std::to_string(fps) + " frames per second, read as given", false);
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
            warn("time division of 0 ticks per quarter note; reading it as " +
                     std::to_string(kFallbackTicksPerQuarter),
                 true);
            m_ticks_per_quarter = kFallbackTicksPerQuarter;
        } else if (m_ticks_per_quarter > kUnusualTicksPerQuarter) {
            warn("time division of " + std::to_string(m_ticks_per_quarter) +
                     " ticks per quarter note is unusually fine, read as given",
                 false);
        }
    }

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
            m_pos = start + present;
        }
        return tracks;
    }

    void check_track_count(std::size_t found)
    {
        if (found == 0) {
            warn(m_stated_tracks == 0 ? "the file has no tracks" : "the file has no track chunks, its header states " +
                                                                      std::to_string(m_stated_tracks),
                 m_stated_tracks != 0);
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

    // Reads one track chunk; returns the tick where it ends.
    std::int64_t read_track(const TrackChunk& chunk, int index, std::int64_t offset)
    {
        const auto data = chunk.data;
        const std::string where = "track " + std::to_string(index);
        auto at = [&](std::size_t pos) { return " at byte " + std::to_string(chunk.file_offset + pos); };

        std::size_t pos = 0;
        std::int64_t tick = offset;
        std::int64_t last_tick = offset;  // tick of the last complete event
        std::uint8_t running = 0;          // running status, 0 when none is in effect
        bool warned_system = false;

        while (pos < data.size()) {
            const std::size_t event_start = pos;
            std::uint32_t delta = 0;
            VlqStatus vs = read_vlq(data, pos, delta);
            if (vs == VlqStatus::too_long) {
                warn(where + ": delta time longer than 4 bytes" + at(event_start), true);
                return last_tick;
            }
            if (vs == VlqStatus::truncated || pos >= data.size()) {
                warn(where + ": ends inside an event" + at(event_start), true);
                return last_tick;
            }
            tick += delta;

            std::uint8_t status = data[pos];
            if (status & 0x80) {
                ++pos;
            } else if (running) {
                status = running;
            } else {
                warn(where + ": data byte " + hex_byte(status) + " with no status" + at(pos), true);
                return last_tick;
            }

            if (status < 0xF0) {
                running = status;
                const std::size_t need = (status & 0xE0) == 0xC0 ? 1 : 2;  // program change, channel pressure
                if (data.size() - pos < need) {
                    warn(where + ": ends inside an event" + at(event_start), true);
                    return last_tick;
                }
                const std::uint8_t d1 = data[pos];
                const std::uint8_t d2 = need == 2 ? data[pos + 1] : 0;
                if ((d1 | d2) & 0x80) {
                    warn(where + ": status byte where a data byte belongs" + at(pos), true);
                    return last_tick;
                }
                pos += need;
                const std::uint8_t kind = status & 0xF0;
                if (kind == 0x90 || kind == 0x80) {
                    m_notes.push_back({tick, index, d1, d2, static_cast<std::uint8_t>(status & 0x0F),
                                       kind == 0x90 && d2 != 0});
                }
            } else if (status == 0xFF || status == 0xF0 || status == 0xF7) {
                running = 0;  // meta and SysEx events cancel running status
                std::uint8_t type = 0;
                if (status == 0xFF) {
                    if (pos >= data.size()) {
                        warn(where + ": ends inside a meta event" + at(event_start), true);
                        return last_tick;
                    }
                    type = data[pos++];
                }
                std::uint32_t length = 0;
                vs = read_vlq(data, pos, length);
                if (vs != VlqStatus::ok) {
                    warn(where + (vs == VlqStatus::too_long ? ": event length longer than 4 bytes"
                                                           : ": ends inside an event length") +
                             at(event_start),
                         true);
                    return last_tick;
                }
                if (length > data.size() - pos) {
                    warn(where + ": event claims " + std::to_string(length) + " bytes past the end of the track" +
                             at(event_start),
                         true);
                    return last_tick;
                }
                if (status == 0xFF && type == 0x2F) {
                    pos += length;
                    if (pos < data.size())
                        warn(where + ": " + std::to_string(data.size() - pos) +
                                 " bytes after the end-of-track event are ignored",
                             false);
                    return tick;
                }
                if (status == 0xFF && type == 0x51) read_tempo(data.subspan(pos, length), tick, where, chunk.file_offset + event_start);
                pos += length;
            } else {
                // System messages have no place in a file; skip the ones whose length is known.
                std::size_t need = 0;
                if (status == 0xF1 || status == 0xF3) need = 1;
                else if (status == 0xF2) need = 2;
                else if (status == 0xF4 || status == 0xF5 || status == 0xF9 || status == 0xFD) {
                    warn(where + ": undefined status byte " + hex_byte(status) + at(event_start), true);
                    return last_tick;
                }
                if (status < 0xF8) running = 0;
                if (data.size() - pos < need) {
                    warn(where + ": ends inside an event" + at(event_start), true);
                    return last_tick;
                }
                if (!warned_system) {
                    warn(where + ": system message " + hex_byte(status) + " skipped" + at(event_start), false);
                    warned_system = true;
                }
                pos += need;
            }
            last_tick = tick;
        }
        warn(where + ": no end-of-track event", false);
        return last_tick;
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
        if (tempo == 0) {
            warn(where() + ": tempo of 0 ignored", true);
            return;
        }
        m_tempos.push_back({tick, tempo});
    }

    // Within a track events come in tick order; only same-tick groups may need the tie order.
    void order_same_tick_groups(std::size_t from)
    {
        std::size_t i = from;
        while (i < m_notes.size()) {
            std::size_t j = i + 1;
            while (j < m_notes.size() && m_notes[j].tick == m_notes[i].tick) ++j;
            if (j - i > 1) {
                auto first = m_notes.begin() + static_cast<std::ptrdiff_t>(i);
                auto last = m_notes.begin() + static_cast<std::ptrdiff_t>(j);
                if (!std::is_sorted(first, last, earlier)) std::stable_sort(first, last, earlier);
            }
            i = j;
        }
    }

    // Merges the sorted per-track runs pairwise; std::merge takes equal events from the left run
    // first, and runs are in track order, so ties keep the file order.
    void merge_tracks(std::vector<std::size_t> starts)
    {
        starts.push_back(m_notes.size());
        if (starts.size() <= 2) return;
        std::vector<RawNote> buffer(m_notes.size());
        while (starts.size() > 2) {
            std::vector<std::size_t> merged{0};
            for (std::size_t r = 0; r + 1 < starts.size(); r += 2) {
                auto a = m_notes.begin() + static_cast<std::ptrdiff_t>(starts[r]);
                auto b = m_notes.begin() + static_cast<std::ptrdiff_t>(starts[r + 1]);
                std::size_t end = r + 2 < starts.size() ? starts[r + 2] : starts[r + 1];
                auto c = m_notes.begin() + static_cast<std::ptrdiff_t>(end);
                std::merge(a, b, b, c, buffer.begin() + static_cast<std::ptrdiff_t>(starts[r]), earlier);
                merged.push_back(end);
            }
            if (merged.back() != m_notes.size()) merged.push_back(m_notes.size());
            m_notes.swap(buffer);
            starts = std::move(merged);
        }
    }

    // One tempo map for all tracks; among changes at one tick the last in file order wins.
    void build_tempo_map()
    {
        std::stable_sort(m_tempos.begin(), m_tempos.end(),
                         [](const TempoChange& a, const TempoChange& b) { return a.tick < b.tick; });
        m_segments.push_back({0, kDefaultTempo, 0});
        for (const TempoChange& t : m_tempos) {
            TempoSegment& last = m_segments.back();
            if (t.tick == last.tick) {
                last.us_per_quarter = t.us_per_quarter;
            } else if (t.us_per_quarter != last.us_per_quarter) {
                Wide elapsed = last.elapsed + static_cast<Wide>(t.tick - last.tick) * last.us_per_quarter;
                m_segments.push_back({t.tick, t.us_per_quarter, elapsed});
            }
        }
    }

    double seconds_in(const TempoSegment& s, std::int64_t tick) const
    {
        if (m_smpte) return static_cast<double>(static_cast<Wide>(tick) * m_seconds_num) / static_cast<double>(m_seconds_den);
        Wide elapsed = s.elapsed + static_cast<Wide>(tick - s.tick) * s.us_per_quarter;
        return static_cast<double>(elapsed) / (static_cast<double>(m_ticks_per_quarter) * 1e6);
    }

    double seconds_at(std::int64_t tick) const
    {
        auto it = std::upper_bound(m_segments.begin(), m_segments.end(), tick,
                                   [](std::int64_t t, const TempoSegment& s) { return t < s.tick; });
        return seconds_in(*(it - 1), tick);
    }

    void emit_events(std::int64_t end_tick)
    {
        m_out.events.resize(m_notes.size());
        std::size_t seg = 0;
        for (std::size_t i = 0; i < m_notes.size(); ++i) {
            const RawNote& n = m_notes[i];
            while (seg + 1 < m_segments.size() && m_segments[seg + 1].tick <= n.tick) ++seg;
            m_out.events[i] = {seconds_in(m_segments[seg], n.tick), n.note, n.velocity, n.on, n.channel, n.track};
        }
        m_out.duration = seconds_at(end_tick);
    }

    std::span<const std::uint8_t> m_bytes;
    MidiChart& m_out;
    std::size_t m_pos = 0;
    int m_format = 1;
    std::uint32_t m_stated_tracks = 0;
    bool m_smpte = false;
    int m_ticks_per_quarter = kFallbackTicksPerQuarter;
    std::int64_t m_seconds_num = 1;  // SMPTE: seconds = ticks * num / den
    std::int64_t m_seconds_den = 1;
    std::vector<RawNote> m_notes;
    std::vector<TempoChange> m_tempos;
    std::vector<TempoSegment> m_segments;
};

}  // namespace

MidiChart parse_midi(std::span<const std::uint8_t> bytes)
{
    MidiChart chart;
    MidiParser(bytes, chart).run();
    return chart;
}
