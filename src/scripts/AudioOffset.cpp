/*
 * Turns taps along a click track into an audio offset and stores it. tap_error() measures one tap
 * against its nearest click, summarize() reduces many errors to a median and a spread, and
 * apply_audio_offset() writes the chosen value. tap_error() answers in seconds while summarize()
 * takes milliseconds, so the caller converts between them.
 */
#include "scripts/AudioOffset.hpp"

#include "engine/audio/AudioStream.hpp"
#include "scripts/Config.hpp"

#include <algorithm>
#include <cmath>

namespace audio_offset {

double clamp_ms(double ms)
{
    // NaN would pass through the clamp unchanged. Infinities also become 0 here, not the nearest
    // limit.
    if (!std::isfinite(ms)) return 0;
    return std::round(std::clamp(ms, kMinMs, kMaxMs));
}

double current_ms(const Config& config) { return clamp_ms(config.get_real("live", "audio_offset_ms")); }

double median(std::vector<double> v)
{
    if (v.empty()) return 0;
    const std::size_t mid = v.size() / 2;
    std::nth_element(v.begin(), v.begin() + std::ptrdiff_t(mid), v.end());
    const double upper = v[mid];
    if (v.size() % 2) return upper;
    // After nth_element nothing before mid exceeds upper, so the largest value there is the lower
    // middle one. For 10, 40, 20, 30 upper is 30 and lower 20, giving 25.
    const double lower = *std::max_element(v.begin(), v.begin() + std::ptrdiff_t(mid));
    return (lower + upper) / 2;
}

std::optional<TapStats> summarize(const std::vector<double>& errors_ms)
{
    if (int(errors_ms.size()) < kMinTaps) return std::nullopt;
    const double m = median(errors_ms);
    std::vector<double> distance;
    distance.reserve(errors_ms.size());
    for (double e : errors_ms) distance.push_back(std::abs(e - m));
    return TapStats{m, median(distance), int(errors_ms.size())};
}

std::optional<double> tap_error(double position, double first_click, double period)
{
    if (period <= 0 || position < first_click - period / 2) return std::nullopt;
    const double beats = (position - first_click) / period;
    // With a period of 0.5 and the first click at 1.0, a tap at 1.9 is 1.8 beats in; the nearest
    // beat is 2, so the error is -0.1, an early tap.
    return (beats - std::round(beats)) * period;
}

std::shared_ptr<engine::AudioStream> make_click_track(int rate, double bpm, int beats, double lead_in)
{
    const double period = 60.0 / bpm;
    const auto frames = std::size_t(std::ceil((lead_in + period * beats) * rate));
    std::vector<std::int16_t> pcm(frames, 0);
    const auto click_frames = std::size_t(0.04 * rate);
    for (int b = 0; b < beats; ++b) {
        const auto start = std::size_t(std::llround((lead_in + b * period) * rate));
        const double hz = b % 4 == 0 ? 1760.0 : 1320.0;
        for (std::size_t i = 0; i < click_frames && start + i < frames; ++i) {
            const double t = double(i) / rate;
            // By the end of its 40 ms the click has decayed to about 3% of its starting level, so
            // cutting it off there is barely audible.
            pcm[start + i] = std::int16_t(20000.0 * std::exp(-t * 90.0) * std::sin(2 * M_PI * hz * t));
        }
    }
    return engine::AudioStream::from_pcm16(std::move(pcm), rate, 1, false);
}

}  // namespace audio_offset

std::optional<int> apply_audio_offset(Config& config, double ms)
{
    return config.set_conf_value("live", "audio_offset_ms", audio_offset::clamp_ms(ms));
}
