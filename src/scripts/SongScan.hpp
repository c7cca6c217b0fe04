// What a scan of a song set learned beyond the scan table: the searchable description of every
// listed song, and every folder that was left out or read only in part, with the reason.
#pragma once

#include <array>
#include <cstddef>
#include <memory>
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

// The listed songs of a scan, shared as they are with whoever shows them: once made they are
// never changed in place, only replaced as a whole.
class SongListings {
public:
    using Table = std::vector<SongListing>;
    SongListings() : m_songs(none()) {}
    explicit SongListings(Table songs) : m_songs(std::make_shared<const Table>(std::move(songs))) {}

    std::size_t size() const { return m_songs->size(); }
    bool empty() const { return m_songs->empty(); }
    const SongListing& operator[](std::size_t i) const { return (*m_songs)[i]; }
    Table::const_iterator begin() const { return m_songs->begin(); }
    Table::const_iterator end() const { return m_songs->end(); }
    const std::shared_ptr<const Table>& share() const { return m_songs; }

private:
    static const std::shared_ptr<const Table>& none()
    {
        static const std::shared_ptr<const Table> empty = std::make_shared<const Table>();
        return empty;
    }
    std::shared_ptr<const Table> m_songs;
};

struct SongScan {
    SongListings songs;
    std::vector<SkippedFolder> skipped;
};
