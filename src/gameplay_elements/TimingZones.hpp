// The four timing zones of a pad as windows in time around a note's arrival, and the judgement
// code a note gets from how far it is from its arrival.
//
//   zone 0 PERFECT  within 40 ms of the arrival, early or late
//   zone 1 GREAT    within 80 ms
//   zone 2 GOOD     within 125 ms
//   zone 3 BAD      up to 170 ms early only: a late note leaving zone 2 is missed
//
// The windows are the same in milliseconds at every note speed, in both pad layouts and for touch,
// as rhythm players expect: a faster note crosses its zones in fewer pixels, not in less time. The
// stage misses a note at the exact moment its last window closes (arrival + 125 ms), in time order
// with the presses, so what a press finds at the front of its lane never depends on the frame rate.
#pragma once

namespace timing {

// The windows in seconds: zone z spans [-kWindow[z], +kWindow[z]] around the arrival, except the
// BAD zone, which is early only.
inline constexpr double kWindow[4] = {0.040, 0.080, 0.125, 0.170};
inline constexpr int kBadZone = 3;
inline constexpr int kLastLateZone = 2;
// A note body's own radius in pixels (what the note destroyer reaches for).
inline constexpr float kNoteRadius = 16.f;

// The code of a note `offset` seconds from its arrival (negative: early): 0 to 3, or -1 outside
// the zones. Late notes are never BAD: past zone 2 they are missed.
inline int code_for_offset(double offset)
{
    const double distance = offset < 0 ? -offset : offset;
    for (int z = 0; z <= kLastLateZone; ++z)
        if (distance <= kWindow[z]) return z;
    if (offset < 0 && distance <= kWindow[kBadZone]) return kBadZone;
    return -1;
}

// How late, after its arrival, a note unhit is missed: the moment its last late window closes.
inline constexpr double kMissAfter = kWindow[kLastLateZone];
// The earliest offset at which a note has reached a zone (the BAD zone's early edge).
inline constexpr double kFirstZoneAt = -kWindow[kBadZone];

// Pixels per second of a note covering `path` pixels in `travel` seconds, and the distance from
// the pad at which a window of `window` seconds begins, as the notes' looks and the destroyer use.
inline double zone_distance(double window, double path, double travel)
{
    return travel > 0 ? window * path / travel : 0.0;
}

}  // namespace timing
