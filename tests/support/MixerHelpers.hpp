// Streams and measurements for the mixer tests: constant levels, cues that start from silence, the
// output of an externally driven mixer, and the largest step between two output samples.
#pragma once

#include "AudioFixtures.hpp"
#include "engine/audio/AudioStream.hpp"
#include "engine/audio/Mixer.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

namespace mixer_helpers {

inline std::shared_ptr<engine::AudioStream> constant_stream(double seconds, int rate, std::int16_t value,
                                                            bool loop = false, int channels = 2)
{
    return engine::AudioStream::from_pcm16(
        audio_fixtures::constant_pcm16(static_cast<int>(std::lround(seconds * rate)), channels, value), rate, channels,
        loop);
}

// A constant level reached after a linear attack, as the game's cues start from silence.
inline std::shared_ptr<engine::AudioStream> cue_stream(double seconds, int rate, std::int16_t value, bool loop,
                                                       double attack_seconds = 0.010)
{
    const int frames = static_cast<int>(std::lround(seconds * rate));
    const int attack = std::max(1, static_cast<int>(std::lround(attack_seconds * rate)));
    std::vector<std::int16_t> pcm(2 * static_cast<std::size_t>(frames));
    for (int i = 0; i < frames; ++i) {
        const auto v = static_cast<std::int16_t>(std::lround(value * std::min(1.0, double(i) / attack)));
        pcm[2 * std::size_t(i)] = pcm[2 * std::size_t(i) + 1] = v;
    }
    return engine::AudioStream::from_pcm16(std::move(pcm), rate, 2, loop);
}

inline std::vector<float> render(engine::Mixer& m, int frames)
{
    std::vector<float> out(2 * static_cast<std::size_t>(frames));
    m.render(out.data(), frames);
    return out;
}

// Renders in callbacks of `chunk` frames and appends the output to `out`.
inline void render_into(engine::Mixer& m, std::vector<float>& out, int frames, int chunk = 512)
{
    for (int done = 0; done < frames; done += chunk) {
        const auto part = render(m, std::min(chunk, frames - done));
        out.insert(out.end(), part.begin(), part.end());
    }
}

// The largest change from one output sample to the next, over both channels.
inline float largest_jump(const std::vector<float>& before, const std::vector<float>& after)
{
    std::vector<float> all = before;
    all.insert(all.end(), after.begin(), after.end());
    float jump = 0.0f;
    for (std::size_t i = 2; i < all.size(); ++i) jump = std::max(jump, std::abs(all[i] - all[i - 2]));
    return jump;
}

}  // namespace mixer_helpers
