// Builds Standard MIDI File bytes in tests: a track is written event by event (delta time first),
// a file is a header plus chunks. Nothing is checked, so broken files are as easy to make as good ones.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <string_view>
#include <vector>

using MidiBytes = std::vector<std::uint8_t>;

class MidiTrackBuilder {
public:
    // Variable-length number, as used by delta times and lengths.
    static MidiBytes vlq(std::uint32_t value)
    {
        MidiBytes out{static_cast<std::uint8_t>(value & 0x7F)};
        while (value >>= 7) out.insert(out.begin(), static_cast<std::uint8_t>(0x80 | (value & 0x7F)));
        return out;
    }

    MidiTrackBuilder& delta(std::uint32_t ticks) { return raw(vlq(ticks)); }
    MidiTrackBuilder& raw(const MidiBytes& bytes)
    {
        m_bytes.insert(m_bytes.end(), bytes.begin(), bytes.end());
        return *this;
    }
    MidiTrackBuilder& raw(std::initializer_list<std::uint8_t> bytes) { return raw(MidiBytes(bytes)); }

    // Channel messages, each preceded by its delta time.
    MidiTrackBuilder& note_on(std::uint32_t dt, int note, int velocity = 100, int channel = 0)
    {
        return channel_message(dt, 0x90, channel, {note, velocity});
    }
    MidiTrackBuilder& note_off(std::uint32_t dt, int note, int velocity = 64, int channel = 0)
    {
        return channel_message(dt, 0x80, channel, {note, velocity});
    }
    MidiTrackBuilder& channel_message(std::uint32_t dt, int kind, int channel, std::initializer_list<int> data)
    {
        delta(dt);
        m_bytes.push_back(static_cast<std::uint8_t>((kind & 0xF0) | (channel & 0x0F)));
        for (int d : data) m_bytes.push_back(static_cast<std::uint8_t>(d));
        return *this;
    }
    // Data bytes only: relies on running status (or tests its absence).
    MidiTrackBuilder& running(std::uint32_t dt, std::initializer_list<int> data)
    {
        delta(dt);
        for (int d : data) m_bytes.push_back(static_cast<std::uint8_t>(d));
        return *this;
    }

    MidiTrackBuilder& meta(std::uint32_t dt, int type, const MidiBytes& data)
    {
        delta(dt);
        m_bytes.push_back(0xFF);
        m_bytes.push_back(static_cast<std::uint8_t>(type));
        raw(vlq(static_cast<std::uint32_t>(data.size())));
        return raw(data);
    }
    MidiTrackBuilder& tempo(std::uint32_t dt, std::uint32_t us_per_quarter)
    {
        return meta(dt, 0x51,
                    {static_cast<std::uint8_t>(us_per_quarter >> 16), static_cast<std::uint8_t>(us_per_quarter >> 8),
                     static_cast<std::uint8_t>(us_per_quarter)});
    }
    MidiTrackBuilder& tempo_bpm(std::uint32_t dt, double bpm)
    {
        return tempo(dt, static_cast<std::uint32_t>(std::lround(60'000'000.0 / bpm)));
    }
    MidiTrackBuilder& text(std::uint32_t dt, std::string_view s)
    {
        return meta(dt, 0x01, MidiBytes(s.begin(), s.end()));
    }
    MidiTrackBuilder& end_of_track(std::uint32_t dt = 0) { return meta(dt, 0x2F, {}); }

    // F0 <length> <data> (data should end with F7) or the F7 escape form.
    MidiTrackBuilder& sysex(std::uint32_t dt, const MidiBytes& data, bool escape = false)
    {
        delta(dt);
        m_bytes.push_back(escape ? 0xF7 : 0xF0);
        raw(vlq(static_cast<std::uint32_t>(data.size())));
        return raw(data);
    }

    const MidiBytes& bytes() const { return m_bytes; }

private:
    MidiBytes m_bytes;
};

class MidiBuilder {
public:
    // Division word for SMPTE time: frames per second (24, 25, 29 for 29.97, 30) and ticks per frame.
    static std::uint16_t smpte_division(int fps, int ticks_per_frame)
    {
        return static_cast<std::uint16_t>((static_cast<std::uint8_t>(-fps) << 8) | (ticks_per_frame & 0xFF));
    }

    MidiBuilder& header(int format, int ntracks, std::uint16_t division)
    {
        return chunk("MThd",
                     {0, static_cast<std::uint8_t>(format), static_cast<std::uint8_t>(ntracks >> 8),
                      static_cast<std::uint8_t>(ntracks), static_cast<std::uint8_t>(division >> 8),
                      static_cast<std::uint8_t>(division)});
    }
    MidiBuilder& track(const MidiTrackBuilder& t) { return chunk("MTrk", t.bytes()); }
    // A track chunk whose length field says claimed_length, whatever the real size.
    MidiBuilder& track_claiming(const MidiTrackBuilder& t, std::uint32_t claimed_length)
    {
        return chunk_claiming("MTrk", t.bytes(), claimed_length);
    }
    MidiBuilder& chunk(std::string_view id, const MidiBytes& data)
    {
        return chunk_claiming(id, data, static_cast<std::uint32_t>(data.size()));
    }
    MidiBuilder& chunk_claiming(std::string_view id, const MidiBytes& data, std::uint32_t claimed_length)
    {
        m_bytes.insert(m_bytes.end(), id.begin(), id.end());
        for (int shift = 24; shift >= 0; shift -= 8)
            m_bytes.push_back(static_cast<std::uint8_t>(claimed_length >> shift));
        m_bytes.insert(m_bytes.end(), data.begin(), data.end());
        return *this;
    }
    MidiBuilder& raw(const MidiBytes& bytes)
    {
        m_bytes.insert(m_bytes.end(), bytes.begin(), bytes.end());
        return *this;
    }

    const MidiBytes& bytes() const { return m_bytes; }
    // The first n bytes, to make truncated files.
    MidiBytes truncated(std::size_t n) const
    {
        return MidiBytes(m_bytes.begin(), m_bytes.begin() + static_cast<std::ptrdiff_t>(std::min(n, m_bytes.size())));
    }

private:
    MidiBytes m_bytes;
};
