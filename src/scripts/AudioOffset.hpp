// The player's audio offset: how late the sound reaches them, in milliseconds, which the live
// makes up for by starting the song that much earlier. Found by tapping along to a click track
// (the median of the tap errors, so one stray tap does not move it) or set by hand, and written
// to the settings by one function that every screen offering an adjustment calls.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace engine {
class AudioStream;
}
class Config;

namespace audio_offset {

constexpr double kMinMs = -300;
constexpr double kMaxMs = 300;
// Taps needed before a calibration gives a result.
constexpr int kMinTaps = 16;

// Clamped to the range and rounded to a whole millisecond.
double clamp_ms(double ms);
double current_ms(const Config& config);

struct TapStats {
    double offset_ms;  // the median error: positive when the taps come after the clicks
    double spread_ms;  // the median distance of the taps from that median
    int taps;
};
double median(std::vector<double> values);
// None with fewer than kMinTaps errors.
std::optional<TapStats> summarize(const std::vector<double>& errors_ms);

// The error in seconds of a tap at `position` seconds into the click track, from the nearest
// click; none before the first click is half a beat away.
std::optional<double> tap_error(double position, double first_click, double period);

// Mono 16-bit clicks: `beats` of them at `bpm`, the first after `lead_in` seconds, every fourth
// one higher, so the player hears the bar.
std::shared_ptr<engine::AudioStream> make_click_track(int rate, double bpm, int beats, double lead_in);

}  // namespace audio_offset

// Writes the live's audio offset (clamped to -300..300 ms, whole milliseconds). Returns the
// result code of writing the settings, or none when they cannot be read.
std::optional<int> apply_audio_offset(Config& config, double ms);
