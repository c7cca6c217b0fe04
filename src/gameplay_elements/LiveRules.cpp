/*
 * Turns timing results into scores, skill effects and statistics, and maps lane names and indices.
 * Each function works from its arguments and the constant tables alone, keeping no state between
 * calls, so they can be called in any order.
 */
#include "gameplay_elements/LiveRules.hpp"

#include <algorithm>
#include <cmath>

namespace live_rules {

int hit_score(int code, bool note_end, double seconds_since_spawn)
{
    // A PERFECT end note 1.5 s after its spawn gives 500 * 2.5 = 1250; a negative time counts as
    // 0.
    double score = base_score(code);
    if (note_end) score *= 1.0 + std::max(0.0, seconds_since_spawn);
    return int(std::lround(score));
}

Judged apply_skill(std::string_view skill, int quantity, Judged judged)
{
    if (!is_hit_code(judged.code)) return judged;
    int& c = judged.code;
    // One branch at most runs, so a raised judgement is not raised again, and its score stays as
    // passed in.
    if (skill == "score_increase") judged.score += quantity;
    else if (skill == "accuracy_improve_bad_good" && c == BAD) c = GOOD;
    else if (skill == "accuracy_improve_bad_great" && c == BAD) c = GREAT;
    else if (skill == "accuracy_improve_good_great" && c == GOOD) c = GREAT;
    else if (skill == "accuracy_improve_great_perfect" && c == GREAT) c = PERFECT;
    return judged;
}

// Rounding comes before the comparison: 0.204 s becomes 20, a tap, and 0.206 s becomes 21, a hold.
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

HitErrorStats hit_error_stats(const std::vector<double>& errors)
{
    HitErrorStats st;
    st.count = errors.size();
    // Leaves all figures at zero and keeps the divisions and sizes.back() below from meeting an
    // empty list.
    if (errors.empty()) return st;
    std::vector<double> ms;
    ms.reserve(errors.size());
    for (double e : errors) ms.push_back(std::round(e * 1e6) / 1000.0);
    double sum = 0;
    for (double v : ms) sum += v;
    const double n = double(ms.size());
    st.mean = sum / n;
    double squares = 0;
    for (double v : ms) squares += (v - st.mean) * (v - st.mean);
    st.spread = std::sqrt(squares / n);
    std::vector<double> sorted = ms;
    std::sort(sorted.begin(), sorted.end());
    const std::size_t k = sorted.size();
    st.median = k % 2 ? sorted[k / 2] : (sorted[k / 2 - 1] + sorted[k / 2]) / 2;
    std::vector<double> sizes;
    sizes.reserve(k);
    for (double v : ms) sizes.push_back(std::abs(v));
    std::sort(sizes.begin(), sizes.end());
    // Nearest rank over sizes without sign: 30 errors give ceil(28.5) = 29, so index 28.
    st.p95 = sizes[std::min(k - 1, std::size_t(std::ceil(0.95 * n)) - 1)];
    st.max = sizes.back();
    return st;
}

}  // namespace live_rules
