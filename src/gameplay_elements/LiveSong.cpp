/*
 * Fills a SongToPlay from one folder, trying the disk first and the packaged resources second.
 * Both routes take the same steps in the same order: names from the ini, then the chart, then the
 * audio, then the optional cover and video. The chart is handed on as a path, while the audio is
 * opened here, so a song that cannot be decoded fails before the live starts. A failure leaves the
 * record partly filled, so callers go by the returned bool.
 */
#include "gameplay_elements/LiveSong.hpp"

#include "engine/Ini.hpp"
#include "engine/Renderer.hpp"
#include "engine/Resources.hpp"
#include "engine/audio/AudioStream.hpp"
#include "scripts/MediaLoader.hpp"
#include "scripts/Vars.hpp"

#include <filesystem>

namespace fs = std::filesystem;

namespace {

// 1 MB for song.ini and 16 MB (16,777,216 bytes) for a chart on disk; a chart of exactly that size
// still passes.
constexpr std::size_t kMaxIniBytes = 1u << 20;
constexpr std::size_t kMaxChartBytes = 16u << 20;

// The ini is optional: without it the folder's name serves as both id and name.
void describe(const engine::IniFile& ini, const std::string& folder, SongToPlay& out)
{
    out.id = ini.get_string("song", "id", folder);
    out.name = ini.get_string("song", "name", folder);
    out.artist = ini.get_string("song", "artist", "Unknown");
    out.album = ini.get_string("song", "album", "");
}

}  // namespace

bool load_live_song(const SongLoadContext& ctx, const std::string& dir, SongToPlay& out, std::string* error)
{
    // Returns false so that a check can report and leave in one statement; error may be null.
    auto fail = [&](const std::string& why) {
        if (error) *error = why;
        return false;
    };
    out = SongToPlay{};
    // With an error code these filesystem checks do not throw: a path that cannot be examined
    // counts as absent.
    std::error_code ec;
    if (fs::is_directory(dir, ec)) {
        const fs::path folder(dir);
        // A trailing slash leaves filename() empty: for "songs/abc/" the parent path is
        // "songs/abc", which gives "abc".
        out.namedir =
            folder.filename().string().empty() ? folder.parent_path().filename().string() : folder.filename().string();
        out.setlist = "custom_songs";
        engine::IniFile ini;
        if (fs::exists(folder / "song.ini", ec)) ini.load((folder / "song.ini").string(), kMaxIniBytes);
        describe(ini, out.namedir, out);
        const fs::path chart = folder / "notes.mid";
        if (!fs::is_regular_file(chart, ec)) return fail(chart.string() + ": no chart (notes.mid) in the song folder");
        // If the size cannot be read, file_size returns the largest possible value, so the chart
        // is refused here as well.
        if (fs::file_size(chart, ec) > kMaxChartBytes) return fail(chart.string() + ": the chart is larger than 16 MB");
        out.midi = chart.string();
        const fs::path audio = folder / "guitar.ogg";
        if (!fs::is_regular_file(audio, ec))
            return fail(audio.string() + ": no song audio (guitar.ogg) in the song folder");
        out.song_stream = create_stream_from(audio.string(), false);
        if (!out.song_stream) return fail(audio.string() + ": the song audio cannot be decoded");
        if (fs::is_regular_file(folder / "cover.jpg", ec))
            out.cover = create_texture_from(ctx.renderer, (folder / "cover.jpg").string());
        if (fs::is_regular_file(folder / "video.ogv", ec) && !ctx.android) out.video = (folder / "video.ogv").string();
        return true;
    }

    auto base = engine::Resources::normalize(dir);
    if (!base || base->empty() || !ctx.resources.is_directory(*base))
        return fail(dir + ": no such song folder on disk or in the game's resources");
    // "live_songs/starting_line" has its last slash at 10, so the name starts at 11:
    // "starting_line". A path without a slash is used whole.
    out.namedir = base->substr(base->find_last_of('/') == std::string::npos ? 0 : base->find_last_of('/') + 1);
    out.setlist = "live";
    engine::IniFile ini;
    if (auto text = ctx.resources.read_text(*base + "/song.ini", kMaxIniBytes)) ini.parse(*text);
    describe(ini, out.namedir, out);
    if (!ctx.resources.exists(*base + "/notes.mid")) return fail(*base + "/notes.mid: no chart in the song folder");
    out.midi = *base + "/notes.mid";
    auto audio = ctx.resources.read(*base + "/guitar.ogg");
    if (!audio) return fail(*base + "/guitar.ogg: no song audio in the song folder");
    std::string why;
    out.song_stream = engine::AudioStream::from_ogg_vorbis(std::move(*audio), false, &why);
    if (!out.song_stream) return fail(*base + "/guitar.ogg: " + why);
    // A missing cover is no failure; the record keeps its default.
    if (auto cover = ctx.resources.read(*base + "/cover.jpg")) out.cover = ctx.renderer.texture_from_bytes(*cover);
    if (ctx.resources.exists(*base + "/video.ogv") && !ctx.android) out.video = *base + "/video.ogv";
    return true;
}
