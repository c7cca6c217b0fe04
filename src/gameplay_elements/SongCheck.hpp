// The song makers' checker: reads a song folder as the game does (song.ini, the chart through the
// game's chart reader, the audio, cover and preview) and plays its chart through the live's rules
// on paper, to list what a player would run into, per difficulty, with the time in the song.
#pragma once

#include <optional>
#include <string>
#include <vector>

enum class Severity { Info, Warning, Error };

struct SongFinding {
    Severity severity = Severity::Warning;
    std::string code;            // a stable name for tools, such as "notes_after_audio"
    int diff = -1;               // 0 Easy to 3 Pro; -1 for the whole song
    std::optional<double> time;  // seconds into the song, where the finding is
    std::string message;         // what is wrong, in plain words

    bool operator==(const SongFinding&) const = default;
};

struct SongCheckReport {
    std::string folder;
    std::vector<SongFinding> findings;  // whole-song findings first, then by difficulty and time

    bool has_errors() const;
};

// What the checker compares against: two notes of one lane closer than this cannot both be hit
// on time, since a press meant for the later one is taken by the earlier one while it is still
// inside its PERFECT window.
double same_lane_min_gap();

// The song folders a path names: itself when it holds any file a song needs, else, when it is a
// folder of song folders, each subfolder in name order (so a whole "songs" folder is checked).
std::vector<std::string> song_folders_in(const std::string& path);

// Checks one folder. Never throws for anything a folder may hold.
SongCheckReport check_song_folder(const std::string& folder);

// "m:ss.mmm".
std::string format_song_time(double seconds);
// The reports as lines for a person, or as one JSON document for tools.
std::string reports_text(const std::vector<SongCheckReport>& reports);
std::string reports_json(const std::vector<SongCheckReport>& reports);
// 0 when no report holds anything worse than a warning, else 1.
int reports_exit_status(const std::vector<SongCheckReport>& reports);
