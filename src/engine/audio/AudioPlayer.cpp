/*
 * Turns calls on a player into commands for the mixer voice it acquires when constructed. play()
 * opens a reader at the start frame and hands it to that voice under a fresh serial number. Later
 * queries pass the serial back, so what the mixer reports of an earlier playback is not mistaken
 * for this one. Without a voice or a mixer the calls still work, but nothing plays.
 */
#include "engine/audio/AudioPlayer.hpp"

#include "engine/Console.hpp"
#include "engine/audio/AudioStream.hpp"
#include "engine/audio/Mixer.hpp"
#include "engine/audio/StreamReader.hpp"

#include <algorithm>
#include <cmath>

namespace engine {

AudioPlayer::AudioPlayer(Mixer& mixer, std::string bus) : m_mixer(&mixer), m_bus(std::move(bus))
{
    int b = mixer.bus_index(m_bus);
    if (b < 0) {
        print_line("Mixer: no bus named \"" + m_bus + "\"; the player uses \"" + Mixer::kMasterBus + "\"");
        m_bus = Mixer::kMasterBus;
        b = mixer.bus_index(m_bus);
    }
    m_voice = mixer.acquire_voice(this, b);
    if (m_voice < 0)
        print_line("Mixer: all " + std::to_string(Mixer::kMaxVoices) + " voices are taken; a player on \"" + m_bus +
                   "\" stays silent");
}

AudioPlayer::~AudioPlayer()
{
    if (m_mixer && m_voice >= 0) m_mixer->release_voice(m_voice);
}

void AudioPlayer::set_stream(std::shared_ptr<AudioStream> stream)
{
    // Stopping first sets m_serial to 0, so playback_position() cannot convert the old playback's
    // frames with the new stream's rate.
    stop();
    m_stream = std::move(stream);
}

void AudioPlayer::play(double from_seconds)
{
    if (!m_stream || !m_mixer || m_voice < 0) return;
    const std::int64_t length = m_stream->length_frames();
    std::int64_t start = std::isfinite(from_seconds) && from_seconds > 0.0
        ? static_cast<std::int64_t>(std::llround(std::min(from_seconds, 1e9) * m_stream->sample_rate()))
        : 0;
    // 2.5 s at 48000 Hz is frame 120000: a loop of 96000 frames wraps it to 24000, while a
    // non-looping stream of that length starts at its end.
    if (m_stream->loop() && length > 0) start %= length;
    start = std::min(start, length);

    auto reader = m_stream->open_reader(start);
    if (!reader) {
        print_line("Mixer: the stream cannot be decoded; nothing plays");
        stop();
        return;
    }
    m_serial = m_mixer->next_serial();
    m_playing = true;
    m_paused = false;
    m_start_frame = static_cast<double>(start);
    m_mixer->voice_start(m_voice, std::move(reader), m_serial, start, m_stream->sample_rate(), m_stream->loop(), length,
                         false);
}

void AudioPlayer::stop()
{
    // The test is on m_serial, not m_playing: at a natural end Mixer::update() clears only
    // m_playing, and the voice holds its finished reader until this stop.
    if (m_serial != 0 && m_mixer && m_voice >= 0) m_mixer->voice_stop(m_voice);
    m_serial = 0;
    m_playing = false;
    m_paused = false;
}

void AudioPlayer::set_paused(bool paused)
{
    if (!m_playing || paused == m_paused) return;
    m_paused = paused;
    if (m_mixer && m_voice >= 0) m_mixer->voice_set_paused(m_voice, paused);
}

bool AudioPlayer::is_playing() const
{
    if (!m_playing || !m_mixer || m_voice < 0) return false;
    return !m_mixer->voice_ended(m_voice, m_serial);
}

bool AudioPlayer::is_paused() const { return m_paused && is_playing(); }

void AudioPlayer::set_volume_db(float db)
{
    m_volume_db = std::isnan(db) ? -INFINITY : db;
    if (m_mixer && m_voice >= 0) m_mixer->voice_set_gain(m_voice, Mixer::db_to_linear(m_volume_db));
}

double AudioPlayer::playback_position() const
{
    if (!m_stream || m_serial == 0 || !m_mixer || m_voice < 0) return 0.0;
    double frame = m_start_frame;
    // Until the audio thread has reported this serial, the call leaves frame untouched and the
    // position is the start frame.
    m_mixer->voice_position(m_voice, m_serial, m_stream->sample_rate(), frame);
    const auto length = static_cast<double>(m_stream->length_frames());
    if (m_stream->loop() && length > 0.0) frame = std::fmod(frame, length);
    else frame = std::min(frame, length);
    return frame / m_stream->sample_rate();
}

}  // namespace engine
