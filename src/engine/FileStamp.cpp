/*
 * Turns what stat() reports into identities that compare field by field: the path and descriptor
 * lookups go through a filter that passes regular files only, while the entry lookups skip it and
 * so answer for folders too.
 */
#include "engine/FileStamp.hpp"

#include <fcntl.h>
#include <sys/stat.h>

namespace engine {

FileIdentity identity_of(const struct stat& st)
{
    // Seconds are widened to 64 bits before the multiplication, so one integer holds the whole
    // time: 5 s and 20 ns become 5000000020.
    constexpr std::int64_t kNs = 1000000000;
    return FileIdentity{
        .device = std::uint64_t(st.st_dev),
        .inode = std::uint64_t(st.st_ino),
        .size = std::int64_t(st.st_size),
        .modified_ns = std::int64_t(st.st_mtim.tv_sec) * kNs + st.st_mtim.tv_nsec,
        .changed_ns = std::int64_t(st.st_ctim.tv_sec) * kNs + st.st_ctim.tv_nsec,
    };
}

namespace {

std::optional<FileIdentity> identity_from(const struct stat& st)
{
    if (!S_ISREG(st.st_mode)) return std::nullopt;
    return identity_of(st);
}

}  // namespace

std::optional<FileIdentity> file_identity(const std::string& path)
{
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return std::nullopt;
    return identity_from(st);
}

std::optional<FileIdentity> file_identity_of_open(int fd)
{
    struct stat st {};
    if (::fstat(fd, &st) != 0) return std::nullopt;
    return identity_from(st);
}

std::optional<FileIdentity> entry_identity(const std::string& path)
{
    return entry_identity_at(AT_FDCWD, path.c_str());
}

std::optional<FileIdentity> entry_identity_at(int folder_fd, const char* path)
{
    struct stat st {};
    if (::fstatat(folder_fd, path, &st, 0) != 0) return std::nullopt;
    return identity_of(st);
}

}  // namespace engine
