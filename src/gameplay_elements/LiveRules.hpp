// The rulebook of a live: the judgements and what each is worth in score, stamina and combo, how
// a band skill in effect changes a judgement, what makes a hold, which chart note plays which
// lane at each difficulty, the lanes Easy leaves out and when notes are flicks. Pure functions and
// tables, shared by the stage, the HUD, the bot and the tests, so a rule changes in one place.
// The judgement windows are the pads' zones (gameplay_elements/TimingZones.hpp).
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace live_rules {

// A judgement code, as the live record and the save keep it; zone z of a pad gives code z.
enum Judgement : int { MISS = -1, PERFECT = 0, GREAT = 1, GOOD = 2, BAD = 3 };

// The live record counts the judgements in five slots: the four hits, then the misses.
inline constexpr int kCountSlots = 5;
constexpr bool is_hit_code(int code) { return code >= PERFECT && code <= BAD; }
constexpr int count_slot(int code) { return is_hit_code(code) ? code : 4; }

// Score of each hit before any skill.
inline constexpr int kBaseScore[4] = {500, 300, 200, 0};
constexpr int base_score(int code) { return is_hit_code(code) ? kBaseScore[code] : 0; }
// The score of a hit: a hold's end note is worth its base times 1 + the seconds since it spawned.
int hit_score(int code, bool note_end, double seconds_since_spawn);

// Stamina a judgement costs: a miss on every difficulty, GOOD and BAD above Easy.
inline constexpr int kMissStaminaCost = 130;
inline constexpr int kGoodStaminaCost = 30;
inline constexpr int kBadStaminaCost = 80;
constexpr int stamina_cost(int code, int diff)
{
    if (code == MISS) return kMissStaminaCost;
    if (diff > 0 && code == GOOD) return kGoodStaminaCost;
    if (diff > 0 && code == BAD) return kBadStaminaCost;
    return 0;
}
// At or below this stamina the band looks worried, and the crowd does not cheer at the end.
inline constexpr int kLowStamina = 400;

// PERFECT and GREAT keep the combo going; anything else breaks it.
constexpr bool keeps_combo(int code) { return code == PERFECT || code == GREAT; }
// The combo is shown from this many notes on.
inline constexpr int kComboShownFrom = 30;

// A judged note as a band skill in effect changes it: a score bonus on every hit, or one
// judgement raised to a better one. Misses are never changed.
struct Judged {
    int code;
    int score;
};
Judged apply_skill(std::string_view skill, int quantity, Judged judged);

// One judged note of a live, as the results and the outcome report tell them.
struct JudgedNote {
    int lane = 0;                 // 0 to 5, N1 to N6
    double arrival = 0;           // stage time at which the note reached its pad
    int code = MISS;              // what the timing gave, before any skill
    std::optional<double> error;  // hits: hit time minus arrival, in seconds
    bool end_note = false;        // a hold's end note
};

// The player's timing over a live, in milliseconds: the mean error (negative: early) and its
// spread (standard deviation), the median, and the 95th percentile and largest of the sizes.
struct HitErrorStats {
    std::size_t count = 0;
    double mean = 0, spread = 0, median = 0, p95 = 0, max = 0;
};
// From hit errors in seconds; each is first rounded to the microsecond, the finest the clocks tell apart.
HitErrorStats hit_error_stats(const std::vector<double>& errors);

// A note-off more than 0.20 s after its note-on makes a hold with an end note; sooner, a tap.
// Counted in hundredths of a second, as the clock would show them.
bool is_hold(double seconds);

// The six lanes, left to right, and the input action that plays each.
inline constexpr int kLaneCount = 6;
inline constexpr const char* kLanes[kLaneCount] = {"N1", "N2", "N3", "N4", "N5", "N6"};
// The index of a lane name, or -1.
int lane_index(std::string_view lane);
// "n1" to "n6"; empty for an index that is no lane.
std::string lane_action(int index);

// Chart note numbers per difficulty (row) and lane (column N1 to N6).
inline constexpr int notes_dict[4][kLaneCount] = {
    {29, 28, 27, 26, 25, 24},
    {53, 52, 51, 50, 49, 48},
    {77, 76, 75, 74, 73, 72},
    {101, 100, 99, 98, 97, 96},
};
// While this chart note sounds, the notes that spawn are flicks.
inline constexpr int kFlickNote = 116;
// The lane a chart note plays at a difficulty, or -1.
constexpr int lane_of_note(int diff, int note)
{
    if (diff < 0 || diff > 3) return -1;
    for (int i = 0; i < kLaneCount; ++i)
        if (notes_dict[diff][i] == note) return i;
    return -1;
}
// Easy plays four lanes: N2 and N5 are left out.
constexpr bool lane_hidden(int diff, int index) { return diff == 0 && (index == 1 || index == 4); }
// Flicks are played with a swipe on Android above Easy; elsewhere a flick is an ordinary note.
// A hold's end note is never a flick.
constexpr bool flicks_played(bool android, int diff) { return android && diff > 0; }

}  // namespace live_rules
