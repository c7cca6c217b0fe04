// Audio streams and textures made at run time from files outside the packaged resources (the
// player's custom songs). Every call reads the file again; nothing is cached.
#pragma once

#include "engine/Renderer.hpp"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

namespace engine {
class AudioStream;
}

namespace media {
// Larger files are refused rather than read into memory.
inline constexpr std::size_t kMaxAudioBytes = 512u * 1024u * 1024u;
inline constexpr std::size_t kMaxImageBytes = 64u * 1024u * 1024u;
// Where the WAV reader looks for its "fmt " and "data" tags.
inline constexpr std::size_t kWavSearchBytes = 100;
}  // namespace media

// A stream for a ".wav" file (16-bit PCM, never looping) or an ".ogg" file (Ogg Vorbis, looping
// as `loop` says); none, with a console line, for any other ending (case-sensitive) or a file that
// cannot be read or decoded.
std::shared_ptr<engine::AudioStream> create_stream_from(const std::string& filepath, bool loop = false);

// A texture of the image file (PNG or JPEG, told by its contents), filtered linearly; none, with a
// console line naming the path, when the image cannot be loaded.
engine::TexturePtr create_texture_from(engine::Renderer& renderer, const std::string& filepath);

// The WAV reading on its own. Every offset of the first 100 bytes is checked for the tags, the last
// match winning; the "fmt " fields are read only when they lie inside the bytes, and the samples
// stop at the end of the bytes whatever size the "data" chunk claims. Without a "data" tag the
// stream has no samples; without a "fmt " tag it is mono at 44100 Hz.
std::shared_ptr<engine::AudioStream> wav_stream_from_bytes(std::span<const std::uint8_t> bytes);
