/*
 * Turns files on disk into audio streams and textures, reporting failures on the console and
 * returning null. Audio is chosen by file ending: WAV bytes are parsed here by a tag search, Ogg
 * bytes go to the engine's decoder. Textures pass through the renderer's file_texture under a key
 * built from path, size and time of change, with load_texture as the callback that does the actual
 * reading.
 */
#include "scripts/MediaLoader.hpp"

#include "engine/Console.hpp"
#include "engine/SecureFile.hpp"
#include "engine/audio/AudioStream.hpp"

#include <cstring>
#include <filesystem>
#include <string_view>
#include <vector>

namespace {

constexpr std::uint32_t kDefaultMixRate = 44100;

bool ends_with(std::string_view text, std::string_view tail)
{
    return text.size() >= tail.size() && text.substr(text.size() - tail.size()) == tail;
}

// WAV fields are little-endian; building them byte by byte works on any host and at odd addresses.
std::uint16_t u16_at(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }

std::uint32_t u32_at(const std::uint8_t* p)
{
    return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) | (std::uint32_t(p[3]) << 24);
}

}  // namespace

std::shared_ptr<engine::AudioStream> wav_stream_from_bytes(std::span<const std::uint8_t> bytes)
{
    const std::uint8_t* d = bytes.data();
    const std::size_t size = bytes.size();
    std::uint16_t format = 1, channels = 1;
    std::uint32_t rate = kDefaultMixRate;
    std::size_t data_pos = 0, data_len = 0;

    // Tags are searched at every offset instead of walking the chunks. In the common 44-byte
    // header "fmt " sits at 12, so channels are read at 22 and the rate at 24; "data" sits at 36,
    // so samples start at 44.
    for (std::size_t i = 0; i < media::kWavSearchBytes && i + 4 <= size; ++i) {
        if (std::memcmp(d + i, "fmt ", 4) == 0 && i + 16 <= size) {
            format = u16_at(d + i + 8);
            channels = u16_at(d + i + 10);
            rate = u32_at(d + i + 12);
        } else if (std::memcmp(d + i, "data", 4) == 0 && i + 8 <= size) {
            data_pos = i + 8;
            // The subtraction cannot wrap, since the branch requires i + 8 <= size. Clamping here
            // is what keeps the sample loop below inside the bytes.
            data_len = static_cast<std::size_t>(std::min<std::uint64_t>(u32_at(d + i + 4), size - data_pos));
        }
    }

    if (format != 1)
        engine::print_line("WAV: formato " + std::to_string(format) + " no es PCM; se lee como PCM de 16 bits");
    // Tested while still unsigned: a huge rate cast to int first could turn negative.
    if (rate < 1 || rate > static_cast<std::uint32_t>(engine::AudioStream::kMaxSampleRate)) {
        engine::print_line("WAV: frecuencia de " + std::to_string(rate) + " Hz fuera de rango; se usa " +
                           std::to_string(kDefaultMixRate));
        rate = kDefaultMixRate;
    }
    // An odd last byte is dropped, as half a sample cannot be used.
    std::vector<std::int16_t> samples(data_len / 2);
    for (std::size_t k = 0; k < samples.size(); ++k)
        samples[k] = static_cast<std::int16_t>(u16_at(d + data_pos + 2 * k));
    // Loop mode stays off for WAV data whatever the caller asked.
    return engine::AudioStream::from_pcm16(std::move(samples), static_cast<int>(rate), channels == 2 ? 2 : 1, false);
}

std::shared_ptr<engine::AudioStream> create_stream_from(const std::string& filepath, bool loop)
{
    const bool wav = ends_with(filepath, ".wav");
    if (!wav && !ends_with(filepath, ".ogg")) {
        engine::print_line("ERROR: Wrong filetype or format");
        return nullptr;
    }
    std::string why;
    auto bytes = engine::read_regular_file(filepath, media::kMaxAudioBytes, nullptr, &why);
    if (!bytes) {
        engine::print_line("No se pudo leer el audio " + why);
        return nullptr;
    }
    if (wav) return wav_stream_from_bytes(*bytes);
    std::string error;
    auto stream = engine::AudioStream::from_ogg_vorbis(std::move(*bytes), loop, &error);
    if (!stream) engine::print_line("No se pudo abrir el audio " + filepath + ": " + error);
    return stream;
}

namespace {

engine::TexturePtr load_texture(engine::Renderer& renderer, const std::string& filepath)
{
    std::string why;
    auto bytes = engine::read_regular_file(filepath, media::kMaxImageBytes, nullptr, &why);
    engine::TexturePtr texture;
    // The same string collects the reason from reading or from decoding, so the code below reports
    // both failures in one place.
    if (bytes) texture = renderer.texture_from_bytes(*bytes, &why);
    if (!texture) {
        engine::print_line("Error cargando la imagen: " + filepath);
        if (!why.empty()) engine::print_line(why);
        return nullptr;
    }
    SDL_SetTextureScaleMode(texture->sdl(), SDL_ScaleModeLinear);
    return texture;
}

}  // namespace

engine::TexturePtr create_texture_from(engine::Renderer& renderer, const std::string& filepath)
{
    // The file's size and time of change are part of the key, so an edited picture is read again.
    std::error_code size_error, time_error;
    // The error_code overloads do not throw. When either query fails there is no dependable key,
    // so the file is loaded directly, and load_texture reports the problem if it cannot be read.
    const auto size = std::filesystem::file_size(filepath, size_error);
    const auto changed = std::filesystem::last_write_time(filepath, time_error);
    if (size_error || time_error) return load_texture(renderer, filepath);
    const std::string key =
        filepath + '\n' + std::to_string(size) + '\n' + std::to_string(changed.time_since_epoch().count());
    // The callback holds renderer and filepath by reference, so it is valid only during this call.
    return renderer.file_texture(key, [&] { return load_texture(renderer, filepath); });
}
