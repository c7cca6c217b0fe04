// The sizes of a pad's four timing zones, and the judgement code a note gets from where it stands.
//
// The zones are circles around the pad with fixed radii in pixels. A note's body is a circle of
// radius kNoteRadius; it is in zone z while the distance between its centre and the pad is at
// most kZoneRadius[z] + kNoteRadius. On the reference path (kReferencePath pixels from the spawn
// point to the pad, travelled in the reference travel time d = 0.9 s) a note moves
// 450 / 0.9 = 500 px/s, so a distance D from the pad is D / 500 s from the note's arrival:
//
//   zone 0 PERFECT  +-40 ms   -> 0.040 * 500 = 20.0 px  -> radius 20.0 - 16 =  4.0
//   zone 1 GREAT    +-80 ms   -> 0.080 * 500 = 40.0 px  -> radius 40.0 - 16 = 24.0
//   zone 2 GOOD     +-125 ms  -> 0.125 * 500 = 62.5 px  -> radius 62.5 - 16 = 46.5
//   zone 3 BAD      170 ms early (after arrival a note leaving zone 2 is already a miss)
//                             -> 0.170 * 500 = 85.0 px  -> radius 85.0 - 16 = 69.0
//
// The radii do not change with the travel time, so the windows scale with it: at travel time d
// each window is the one above times d / 0.9 (faster notes, narrower windows). A lane whose path
// is longer or shorter than the reference (the straight "rect" row) has its zones scaled by
// path / kReferencePath, so every lane has the same windows in time.
#pragma once

namespace timing {

inline constexpr double kReferenceTravel = 0.9;  // seconds
inline constexpr float kReferencePath = 450.f;   // pixels from the spawn point to a pad of the arc
inline constexpr float kNoteRadius = 16.f;       // the note body's own radius
inline constexpr float kZoneRadius[4] = {4.f, 24.f, 46.5f, 69.f};
// The windows in seconds at the reference travel time, as the radii above give them.
inline constexpr double kWindow[4] = {0.040, 0.080, 0.125, 0.170};

// The overlap distance of zone z on a path of `path` pixels: zone radius plus note radius.
inline float overlap_distance(int zone, float path)
{
    return (kZoneRadius[zone] + kNoteRadius) * (path / kReferencePath);
}

// The zone radius of zone z on a path of `path` pixels.
inline float zone_radius(int zone, float path) { return overlap_distance(zone, path) - kNoteRadius; }

// The code of a note `offset` seconds from its arrival (negative: early) at travel time d on a
// path of `path` pixels: 0 to 3, or -1 outside the zones. Late notes are never BAD: past zone 2
// they are missed.
inline int code_for_offset(double offset, double d, float path)
{
    if (d <= 0 || path <= 0) return -1;
    const double distance = (offset < 0 ? -offset : offset) * path / d;
    for (int z = 0; z < 3; ++z)
        if (distance <= overlap_distance(z, path)) return z;
    if (offset < 0 && distance <= overlap_distance(3, path)) return 3;
    return -1;
}

}  // namespace timing
