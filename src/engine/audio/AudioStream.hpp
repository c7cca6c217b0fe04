// Audio data that players play: immutable once made, shared by every player that plays it.
// Ogg Vorbis data stay compressed and are decoded while they play (each playback has its own
// decoder); PCM data are held as 16-bit samples.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace engine {

class DecoderPool;
class StreamReader;

class AudioStream : public std::enable_shared_from_this<AudioStream> {
public:
    enum class Kind { Pcm16, OggVorbis };
    // Higher rates are refused: they are not real audio and would make resampling run away.
    static constexpr int kMaxSampleRate = 768000;

    // Returns nullptr (and a reason in *error) when the bytes are not a playable Vorbis stream.
    static std::shared_ptr<AudioStream> from_ogg_vorbis(std::vector<std::uint8_t> bytes, bool loop,
                                                        std::string* error = nullptr);
    // Decodes the whole Vorbis stream now into a PCM stream (at most two channels, ten minutes).
    // For short cues that play often: they then cost no decoding while they play.
    static std::shared_ptr<AudioStream> decode_ogg_vorbis(std::span<const std::uint8_t> bytes, bool loop,
                                                          std::string* error = nullptr);
    // Interleaved samples; a trailing partial frame is dropped. Returns nullptr for a rate out of
    // 1..kMaxSampleRate or a channel count below 1. Streams of more than two channels play their first two.
    static std::shared_ptr<AudioStream> from_pcm16(std::vector<std::int16_t> interleaved, int sample_rate, int channels,
                                                   bool loop);
    // RIFF WAVE with 8- or 16-bit PCM, any channel count and rate.
    static std::shared_ptr<AudioStream> from_wav(std::span<const std::uint8_t> bytes, bool loop,
                                                 std::string* error = nullptr);

    Kind kind() const { return m_kind; }
    double length_seconds() const;
    std::int64_t length_frames() const { return m_length_frames; }
    bool loop() const { return m_loop; }
    int sample_rate() const { return m_sample_rate; }
    int channels() const { return m_channels; }
    // The 16-bit samples of a PCM stream (empty for Vorbis).
    const std::vector<std::int16_t>& samples() const { return m_samples; }
    // The compressed bytes of a Vorbis stream (empty for PCM).
    const std::vector<std::uint8_t>& encoded_bytes() const { return m_bytes; }

    // Whether the other stream plays the very same sound: the same data, rate, channels and loop.
    // Two streams made from the same file are the same sound though they are two objects.
    bool same_audio(const AudioStream& other) const;

    // A new decoder positioned at start_frame (wrapped into the stream when it loops). Made on the
    // caller's thread, so the audio thread never opens or seeks a decoder for a new playback.
    std::unique_ptr<StreamReader> open_reader(std::int64_t start_frame) const;
    DecoderPool* decoder_pool() const { return m_decoders.get(); }

    // Use the factories; public only for std::make_shared.
    struct Private {};
    explicit AudioStream(Private) {}

private:
    Kind m_kind = Kind::Pcm16;
    bool m_loop = false;
    int m_sample_rate = 0;
    int m_channels = 0;
    std::int64_t m_length_frames = 0;
    std::vector<std::uint8_t> m_bytes;
    std::vector<std::int16_t> m_samples;
    std::shared_ptr<DecoderPool> m_decoders;
};

}  // namespace engine
