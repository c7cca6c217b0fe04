#include "gameplay_elements/LiveRules.hpp"

#include <algorithm>
#include <cmath>

namespace live_rules {

int hit_score(int code, bool note_end, double seconds_since_spawn)
{
    double score = base_score(code);
    if (note_end) score *= 1.0 + std::max(0.0, seconds_since_spawn);
    return int(std::lround(score));
}

Judged apply_skill(std::string_view skill, int quantity, Judged judged)
{
    if (!is_hit_code(judged.code)) return judged;
    int& c = judged.code;
    if (skill == "score_increase") judged.score += quantity;
    else if (skill == "accuracy_improve_bad_good" && c == BAD) c = GOOD;
    else if (skill == "accuracy_improve_bad_great" && c == BAD) c = GREAT;
    else if (skill == "accuracy_improve_good_great" && c == GOOD) c = GREAT;
    else if (skill == "accuracy_improve_great_perfect" && c == GREAT) c = PERFECT;
    return judged;
}

bool is_hold(double seconds) { return std::llround(seconds * 100.0) > 20; }

int lane_index(std::string_view lane)
{
    for (int i = 0; i < kLaneCount; ++i)
        if (lane == kLanes[i]) return i;
    return -1;
}

std::string lane_action(int index)
{
    if (index < 0 || index >= kLaneCount) return {};
    return "n" + std::to_string(index + 1);
}

}  // namespace live_rules
