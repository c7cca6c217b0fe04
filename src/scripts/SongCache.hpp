// What earlier scans learned of the custom song folders that read clean, kept in the game folder
// so that a folder nobody touched since is not listed or read again. Each entry holds the folder's
// listing and what its folder, song.ini and notes.mid were (device, inode, size, change times) when
// they were read; a folder is taken from the cache only while all three are still the same.
#pragma once

#include "engine/FileStamp.hpp"
#include "scripts/SongScan.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The folder, its song.ini and its notes.mid, in that order.
using FolderIdentity = std::array<engine::FileIdentity, 3>;

class SongCache {
public:
    static constexpr const char* kFileName = "song_cache.bin";
    // A larger file is not read: about a million songs.
    static constexpr std::size_t kMaxBytes = 256u << 20;
    // Texts of one song past this are not kept; the folder is read at every scan instead.
    static constexpr std::size_t kMaxTextBytes = 64u << 10;
    // A file changed this close to the moment it was read may have changed again within the same
    // tick of the file system's clock, unseen; such an entry is read again at the next scan.
    static constexpr std::int64_t kRacyNs = 2'000'000'000;

    // Reads the cache file at `path`. A missing file gives an empty cache; a file that cannot be
    // used (damaged, cut short, of another version, too large) too, with the reason in `problem`.
    static SongCache load(const std::string& path, std::string* problem = nullptr);

    // The place of the entry of the folder `dir`, if the cache has one.
    std::optional<std::size_t> find(std::string_view dir) const;
    // Whether the entry at `place` may stand for its folder as it is now: the same files, none of
    // them changed near the moment the entry was made. `now` is what the files are now.
    bool matches(std::size_t place, const FolderIdentity& now) const;
    FolderIdentity identity(std::size_t place) const;
    std::int64_t made_ns(std::size_t place) const;
    // The listing the entry holds, id and folder name included.
    SongListing listing(std::size_t place) const;
    std::size_t size() const { return m_entries.size(); }

    // Collects the entries of the next scan, in listing order: ones kept from `from`, or ones
    // newly made for folders that read clean. While the entries are those of `from`, in its order,
    // nothing is copied.
    class Builder {
    public:
        explicit Builder(const SongCache& from) : m_from(from) {}
        // Room for this many bytes of entries, so that the file is not copied as it grows.
        void reserve(std::size_t bytes) { m_reserve = bytes; }
        void keep(std::size_t place);
        // Made at `made_ns` (nanoseconds since the epoch). False, and nothing added, when the
        // texts are too long to keep.
        bool add(const SongListing& listing, const FolderIdentity& identity, std::int64_t made_ns);
        // Whether the file would hold anything else than it does.
        bool changed() const { return !m_same || m_count != m_from.m_entries.size(); }
        std::size_t size() const { return m_count; }
        // The whole new file: header and entries. Called once, last.
        std::string finish();

    private:
        void diverge();
        const SongCache& m_from;
        std::string m_payload;
        std::size_t m_count = 0;
        std::size_t m_reserve = 0;
        bool m_same = true;  // every entry so far is the one of `from` at the same place
    };

    // The bytes an entry of `listing` takes in the file (Builder::add).
    static std::size_t entry_size(const SongListing& listing);

    // The checksum the header carries of the entries.
    static std::uint64_t checksum(std::string_view entries);

    // The file as it was read (empty when there was none or it could not be used).
    const std::string& bytes() const { return m_bytes; }

private:
    struct Entry {
        std::size_t offset;  // of the entry's fixed part in m_bytes
        std::size_t length;  // of the whole entry
        std::string_view dir;
    };
    std::string m_bytes;
    std::vector<Entry> m_entries;  // sorted by folder name, as the scan lists them
};
