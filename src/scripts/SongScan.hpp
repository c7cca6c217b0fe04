// What a scan of a song set learned beyond the scan table: the searchable description of every
// listed song, and every folder that was left out or read only in part, with the reason.
#pragma once

#include <array>
#include <string>
#include <vector>

// One listed song, in the scan table's order.
struct SongListing {
    std::string id;
    std::string dir;
    std::string name = "Unknown";
    std::string artist = "Unknown";
    std::string album;
    std::array<int, 4> levels{};  // Easy, Medium, Hard, Pro
};

// A folder the player may miss: left out of the list (`listed` false) or listed though part of
// it could not be read. The reason is a message key with its values, told in the player's language.
struct SkippedFolder {
    std::string dir;
    bool listed = false;
    std::string reason;               // message key
    std::vector<std::string> values;  // fill the key's %s in order
};

struct SongScan {
    std::vector<SongListing> songs;
    std::vector<SkippedFolder> skipped;
};
