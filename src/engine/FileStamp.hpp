// What a file was when it was last written or read: its identity on disk, which any replacement,
// edit or touch of the file changes, and digests of what it held. Together they tell that a file
// still holds given contents without reading it again.
#pragma once

#include "engine/Sha256.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct stat;

namespace engine {

struct FileIdentity {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::int64_t size = 0;
    std::int64_t modified_ns = 0;
    std::int64_t changed_ns = 0;
    bool operator==(const FileIdentity&) const = default;
};

// The identity of the file at `path` (links followed) or of an open file; none when it cannot be
// read or is not a regular file.
std::optional<FileIdentity> file_identity(const std::string& path);
std::optional<FileIdentity> file_identity_of_open(int fd);

// The identity of any entry, folders included, from what stat() said of it.
FileIdentity identity_of(const struct stat& st);
// stat() of `path`, following links, as an identity of any kind of entry; none when it cannot be
// examined. A relative path is taken from the folder open as `folder_fd` (AT_FDCWD: the working
// folder).
std::optional<FileIdentity> entry_identity(const std::string& path);
std::optional<FileIdentity> entry_identity_at(int folder_fd, const char* path);

// A file's identity and what it held at that moment: the digests of its contents' parts in order,
// and the digest of what they were sealed with (a key), if anything.
struct FileStamp {
    std::string path;
    FileIdentity identity;
    Sha256Digest sealed_with{};
    std::vector<Sha256Digest> parts;
};

}  // namespace engine
