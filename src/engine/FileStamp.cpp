#include "engine/FileStamp.hpp"

#include <sys/stat.h>

namespace engine {
namespace {

std::optional<FileIdentity> identity_from(const struct stat& st)
{
    if (!S_ISREG(st.st_mode)) return std::nullopt;
    constexpr std::int64_t kNs = 1000000000;
    return FileIdentity{
        .device = std::uint64_t(st.st_dev),
        .inode = std::uint64_t(st.st_ino),
        .size = std::int64_t(st.st_size),
        .modified_ns = std::int64_t(st.st_mtim.tv_sec) * kNs + st.st_mtim.tv_nsec,
        .changed_ns = std::int64_t(st.st_ctim.tv_sec) * kNs + st.st_ctim.tv_nsec,
    };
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

}  // namespace engine
