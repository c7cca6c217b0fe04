// The game-state registry: the player record (the only state that is saved), the live record, the
// story event table and the navigation state of the run. Records are shared, never copied.
#pragma once

#include "engine/FileStamp.hpp"
#include "scripts/SongScan.hpp"

#include <nlohmann/json.hpp>

#include <map>

#include <memory>
#include <optional>
#include <string>

namespace engine {
class AudioStream;
class Texture;
}  // namespace engine

using Json = nlohmann::json;
// Scan tables keep the order in which folders were listed.
using OrderedJson = nlohmann::ordered_json;

// The song chosen for the next live, as song selection fills it.
struct SongToPlay {
    std::string id;
    std::string namedir;
    std::string name;
    std::string artist;
    std::string album;
    std::shared_ptr<engine::Texture> cover;  // null: the song has none
    std::shared_ptr<engine::AudioStream> song_stream;
    std::string midi;                  // path of notes.mid (a resource path for built-in songs)
    std::optional<std::string> video;  // path of video.ogv; none on Android or when absent
    std::string setlist;               // "live" (packaged resources) or "custom_songs" (files)
};

class Vars {
public:
    Vars();

    Json version_game = Json::array({1, 0, 0});
    // Built-in songs lie in its folder "live_songs" of the packaged resources.
    std::string path_root = "res://";
    std::string user_path_root;
    std::string savedata_key;
    Json live = Json::object();
    double notes_velocity[2] = {0.3, 2.0};
    // Per song set: false until scanned in this run, then its scan table.
    OrderedJson scanned_songs = {{"live", false}, {"custom_songs", false}};
    // Per song set: the listing and the folders left out by its latest scan.
    std::map<std::string, SongScan> song_scans;
    std::string current_mode = "live";
    SongToPlay song_to_play_data;
    int current_event = 1;
    int selected_story = 1;
    int selected_chapter = 1;
    Json story_events;
    Json player;
    // The save file as this run last wrote or read it, so that a save of the same text into the
    // same untouched file is not written again. None when unknown.
    std::optional<engine::FileStamp> save_stamp;

    // The game folder: the documents folder, "/", the game folder name (no separator after it).
    void resolve_game_folder(const std::string& documents_dir, const std::string& folder_name);
    // Replaces the live record with a new one holding the initial values.
    void reset_live_vars();

    std::string savedata_path() const { return user_path_root + "/savedata.dat"; }

    static Json default_player_record();
    static Json new_progress_record();
    static Json default_story_events();
};
