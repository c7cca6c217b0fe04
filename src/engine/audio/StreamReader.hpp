// One playback's decoder: turns a stream's data into stereo float frames for the mixer. Created
// on the main thread, then read only by the audio thread until it is handed back to be freed.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace engine {

class AudioStream;
class DecoderPool;

class StreamReader {
public:
    virtual ~StreamReader() = default;
    // Writes up to max_frames interleaved stereo frames (mono is doubled); 0 means the end.
    virtual int read(float* stereo_out, int max_frames) = 0;
    // Back to the first frame, for looping. False when the stream cannot restart.
    virtual bool rewind() = 0;
};

// The reader of a 16-bit PCM stream.
std::unique_ptr<StreamReader> make_pcm_reader(std::shared_ptr<const AudioStream> stream, std::int64_t start_frame);
// The reader of an Ogg Vorbis stream; nullptr (and a reason) when the data cannot be opened.
std::unique_ptr<StreamReader> make_vorbis_reader(std::shared_ptr<const AudioStream> stream, std::int64_t start_frame,
                                                 std::string* error);

// Keeps the set-up decoders of a Vorbis stream between its playbacks.
std::shared_ptr<DecoderPool> make_decoder_pool();

// Opens Vorbis bytes once to learn their format; false (and a reason) when they are not playable.
struct VorbisInfo {
    long sample_rate = 0;  // as the header states it, which can be past the range of an int
    int channels = 0;
    std::int64_t frames = 0;
};
bool probe_vorbis(const std::uint8_t* data, std::size_t size, VorbisInfo& info, std::string* error);

}  // namespace engine
