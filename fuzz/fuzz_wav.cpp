// Reads any bytes as a WAV file the way custom-song audio is read: it must never read outside the
// bytes, and the stream must keep to what the bytes can hold.
#include "engine/Console.hpp"
#include "engine/audio/AudioStream.hpp"
#include "scripts/MediaLoader.hpp"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const bool quiet = [] {
        engine::set_console_sink([](std::string_view) {});
        return true;
    }();
    (void)quiet;

    auto stream = wav_stream_from_bytes({data, size});
    if (!stream) {
        std::fprintf(stderr, "no stream for %zu bytes\n", size);
        std::abort();
    }
    const auto& samples = stream->samples();
    if (samples.size() * 2 > size || (stream->channels() != 1 && stream->channels() != 2) || stream->loop() ||
        stream->sample_rate() < 1 || stream->sample_rate() > engine::AudioStream::kMaxSampleRate) {
        std::fprintf(stderr, "stream out of bounds: %zu samples, %d channels, %d Hz from %zu bytes\n", samples.size(),
                     stream->channels(), stream->sample_rate(), size);
        std::abort();
    }
    // The samples are a little-endian copy of bytes that are in the input.
    if (!samples.empty()) {
        std::uint8_t first[2] = {static_cast<std::uint8_t>(samples[0] & 0xFF),
                                 static_cast<std::uint8_t>((samples[0] >> 8) & 0xFF)};
        bool found = false;
        for (std::size_t i = 8; i + 2 <= size && i <= 108 && !found; ++i) found = std::memcmp(data + i, first, 2) == 0;
        if (!found) {
            std::fprintf(stderr, "the first sample is not from the first 108 bytes\n");
            std::abort();
        }
    }
    return 0;
}
