// Opens any bytes as an Ogg Vorbis song, preview and short cue the ways the game does: a song
// streamed through the mixer from its start and from the middle, a looping preview started near
// its end so it wraps, and a cue decoded whole. A stream that opens must state a format the mixer
// can play, and what plays or decodes must keep within the stream's stated length.
#include "engine/Console.hpp"
#include "engine/audio/AudioPlayer.hpp"
#include "engine/audio/AudioStream.hpp"
#include "engine/audio/Mixer.hpp"

#include "OggPages.hpp"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

[[noreturn]] void fail(const char* what, const engine::AudioStream& s)
{
    std::fprintf(stderr, "%s: %d Hz, %d channels, %lld frames\n", what, s.sample_rate(), s.channels(),
                 static_cast<long long>(s.length_frames()));
    std::abort();
}

void check_format(const engine::AudioStream& s)
{
    if (s.sample_rate() < 1 || s.sample_rate() > engine::AudioStream::kMaxSampleRate)
        fail("sample rate out of range", s);
    if (s.channels() < 1) fail("no channels", s);
    if (s.length_frames() < 0) fail("negative length", s);
}

void check_position(const engine::AudioPlayer& player, const engine::AudioStream& s)
{
    const double pos = player.playback_position();
    if (!(pos >= 0.0 && pos <= s.length_seconds() + 1e-9)) {
        std::fprintf(stderr, "position %f s outside the stream of %f s\n", pos, s.length_seconds());
        fail("position out of the stream", s);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const bool quiet = (engine::set_console_sink([](std::string_view) {}), true);
    (void)quiet;
    std::vector<std::uint8_t> bytes(data, data + size);
    fuzz::fix_ogg_page_checksums(bytes);

    engine::Mixer mixer;
    mixer.open_virtual(48000);

    std::string error;
    if (auto song = engine::AudioStream::from_ogg_vorbis(bytes, false, &error)) {
        check_format(*song);
        engine::AudioPlayer player(mixer, "Music_live");
        player.set_stream(song);
        player.play();
        mixer.advance_virtual(0.1);
        mixer.update();
        check_position(player, *song);
        player.play(song->length_seconds() * 0.5);
        mixer.advance_virtual(0.1);
        mixer.update();
        check_position(player, *song);
    } else if (error.empty()) {
        std::fprintf(stderr, "a refused stream gave no reason\n");
        std::abort();
    }

    if (auto preview = engine::AudioStream::from_ogg_vorbis(bytes, true)) {
        check_format(*preview);
        engine::AudioPlayer player(mixer, "Music");
        player.set_stream(preview);
        player.play(preview->length_seconds() * 0.9);
        mixer.advance_virtual(0.1);
        mixer.update();
        check_position(player, *preview);
    }

    if (auto cue = engine::AudioStream::decode_ogg_vorbis(bytes, false)) {
        check_format(*cue);
        if (cue->channels() > 2) fail("a decoded cue keeps more than two channels", *cue);
        // Ten minutes at most, give or take the last block the decoder handed over.
        if (cue->length_frames() > 600LL * cue->sample_rate() + 8192) fail("a decoded cue runs past ten minutes", *cue);
    }
    return 0;
}

// libvorbisfile 1.3.7 loses the list of stream serial numbers (8 bytes) when a chained file's
// later link fails to open; nothing the caller can free. Its frames stop the quick unwinding, so
// only the library's name is on the stack to match. (The unit tests check that the game closes
// every decoder it opens.)
extern "C" const char* __lsan_default_suppressions() { return "leak:libvorbisfile.so\n"; }
