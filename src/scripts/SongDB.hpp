// The song database: finds the songs of a set (built-in songs in the packaged resources, custom
// songs in the game folder's "songs"), gives each a stable identifier kept in its song.ini, makes
// sure the player record has a progress record for each, and describes one song with its media.
// It holds no state: the scan tables and progress records live in the registry.
#pragma once

#include "engine/Os.hpp"
#include "engine/Renderer.hpp"
#include "scripts/SongCache.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

class Vars;
struct SkippedFolder;

namespace engine {
class AudioStream;
class Resources;
class Translation;
}  // namespace engine

// What get_song_data gives for one song.
struct SongData {
    std::string id;
    std::string namedir;
    std::string name = "Unknown";
    std::string artist = "Unknown";
    std::string album;
    std::string beatmaker;
    std::string midi;  // path of notes.mid: a file path, or "res://live_songs/<dir>/notes.mid"
    std::string lock_id = "no_id";
    int diff_easy = 0;
    int diff_medium = 0;
    int diff_hard = 0;
    int diff_pro = 0;
    std::optional<std::string> video;                 // path of video.ogv; none when absent and always on Android
    std::shared_ptr<engine::AudioStream> song_audio;  // guitar.ogg, not looping
    engine::TexturePtr cover;                         // null without a renderer or a readable image
    bool has_cover = false;                           // whether cover.jpg exists
    std::shared_ptr<engine::AudioStream> preview;     // preview.ogg, else guitar.ogg; looping
};

class SongDB {
public:
    // A song.ini larger than this is not read (the song is listed with the defaults).
    static constexpr std::size_t kMaxSongIniBytes = 16u * 1024u * 1024u;
    // A larger notes.mid is not read by the live, so the song would play with no notes.
    static constexpr std::size_t kMaxChartBytes = 16u * 1024u * 1024u;
    // What a custom song folder must hold to be listed.
    static constexpr std::array<const char*, 3> kRequiredFiles = {"song.ini", "guitar.ogg", "notes.mid"};

    // `os` gives the local time for new identifiers and tells Android apart; `renderer` makes
    // covers. Either may be null (then the system clock, not Android, no cover textures).
    SongDB(Vars& vars, const engine::Resources* resources, const engine::Os* os, engine::Renderer* renderer = nullptr)
        : m_vars(vars), m_resources(resources), m_os(os), m_renderer(renderer)
    {}

    // The language of the report of folders left out; without one it names the message keys.
    void set_translation(const engine::Translation* translation) { m_translation = translation; }

    // Scans "live" or "custom_songs" (empty: the registry's current mode). Returns "OK", "EMPTY"
    // (no usable folder; the set stays unscanned), the code of a failed save-folder check, or
    // ERR_INVALID_PARAMETER for an unknown set. The registry's song_scans get the set's listing
    // and the folders left out or read in part; for custom songs these are also written, one line
    // a folder, to skipped_songs.txt in the game folder at every scan.
    std::variant<int, std::string> read_songs(std::string setlist = {});
    // The description of a scanned song; "NODIR" when its custom folder is gone, or when the song
    // is not in the set's scan table. `place`, when the caller knows it, is the song's place in the
    // scan table, which spares walking the table for its id; a wrong place is only a slower lookup.
    std::variant<SongData, std::string> get_song_data(const std::string& song_id, std::string setlist = {},
                                                      std::size_t place = SIZE_MAX);

    // Names of the subfolders / of all entries of a folder, sorted by name (byte order). A path
    // starting with "res://" lists the packaged resources. Folders that cannot be read give
    // nothing; entries that cannot be examined (link loops, dangling links) are not folders.
    std::vector<std::string> get_dirs(const std::string& path) const;
    std::vector<std::string> get_files(const std::string& path) const;

    // The folder of a set: "res://live_songs" or "<game folder>/songs".
    std::string set_folder(const std::string& setlist) const;
    std::string skipped_report_path() const;
    // Where what the scans learned of custom folders that read clean is kept between runs.
    std::string cache_path() const;
    // The reason a folder was left out, in the translation's language (or as its message key).
    static std::string describe(const SkippedFolder& folder, const engine::Translation* translation);

    // The identifier made for a folder without one: MD5 (lower-case hex) of the folder name
    // followed by second, minute and hour without leading zeros, with every space removed.
    static std::string make_song_id(std::string_view folder_name, const engine::LocalTime& now);
    static std::string md5_hex(std::string_view text);

private:
    engine::LocalTime now() const;
    void write_skipped_report(const std::vector<SkippedFolder>& skipped) const;
    std::int64_t wall_clock_ns() const;
    void write_cache(SongCache::Builder& next, bool old_unusable) const;

    Vars& m_vars;
    const engine::Resources* m_resources;
    const engine::Os* m_os;
    engine::Renderer* m_renderer;
    const engine::Translation* m_translation = nullptr;
};
