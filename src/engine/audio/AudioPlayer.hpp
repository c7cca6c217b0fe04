// One voice of the mixer: plays one stream at a time on one bus, like a cue player. Starting a
// stream that is already playing restarts it. Driven from the main thread only.
#pragma once

#include "engine/Signal.hpp"

#include <cstdint>
#include <memory>
#include <string>

namespace engine {

class AudioStream;
class Mixer;

class AudioPlayer {
public:
    // An unknown bus name sends the player to "Master" (with a console line).
    AudioPlayer(Mixer& mixer, std::string bus);
    ~AudioPlayer();
    AudioPlayer(const AudioPlayer&) = delete;
    AudioPlayer& operator=(const AudioPlayer&) = delete;

    // Stops what plays and holds the new stream (none for nullptr).
    void set_stream(std::shared_ptr<AudioStream> stream);
    const std::shared_ptr<AudioStream>& stream() const { return m_stream; }

    // Starts the stream at from_seconds (wrapped into a looping stream), from the start of the
    // stream when it is already playing. Clears a pause. What played before fades out over a few
    // milliseconds beside the new playback; a start that is not silent fades in as long.
    void play(double from_seconds = 0.0);
    void stop();
    // A paused player still counts as playing but does not advance.
    void set_paused(bool paused);
    // Started and neither stopped nor at the end of a non-looping stream.
    bool is_playing() const;
    bool is_paused() const;

    void set_volume_db(float db);
    float volume_db() const { return m_volume_db; }
    const std::string& bus() const { return m_bus; }

    // Seconds of the stream heard so far: what the mixer consumed minus the device latency, made
    // smooth between device callbacks. Inside a looping stream it wraps; after the end of a
    // non-looping stream it is the stream's length; after stop() it is 0.
    double playback_position() const;

    // Raised by Mixer::update() on the main thread when a non-looping stream has played out.
    Signal<> finished;

private:
    friend class Mixer;

    Mixer* m_mixer;
    std::string m_bus;
    int m_voice = -1;
    std::shared_ptr<AudioStream> m_stream;
    std::uint64_t m_serial = 0;  // this playback, 0 when none
    bool m_playing = false;
    bool m_paused = false;
    float m_volume_db = 0.0f;
    double m_start_frame = 0.0;
};

}  // namespace engine
