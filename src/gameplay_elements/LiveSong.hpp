// Fills the record of the song to play straight from one song folder, for a live opened from the
// command line: song.ini (name, artist, album), notes.mid, guitar.ogg and the optional cover and
// video. A folder that exists on disk is read from disk; any other path is a folder of the
// packaged resources, such as "live_songs/starting_line".
#pragma once

#include <string>

namespace engine {
class Renderer;
class Resources;
}  // namespace engine
struct SongToPlay;

// What the loader reads with: the renderer for the cover, the packaged resources, and whether the
// game runs as on Android (no video there).
struct SongLoadContext {
    engine::Renderer& renderer;
    const engine::Resources& resources;
    bool android = false;
};

// False, with the reason in *error, when the folder or its audio or chart cannot be read.
bool load_live_song(const SongLoadContext& context, const std::string& dir, SongToPlay& out, std::string* error);
