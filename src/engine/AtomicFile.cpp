#include "engine/AtomicFile.hpp"

#include "engine/Console.hpp"
#include "engine/Error.hpp"
#include "engine/Parallel.hpp"

#include <algorithm>
#include <cerrno>
#include <filesystem>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace engine {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t kEarlyFlushBytes = 2u << 20;

// The file a replacement of `path` writes: `path` itself, or the regular file a link there points
// to when that file lies in the same folder. None, with the reason on the console, when nothing
// may be replaced there.
std::optional<std::string> replacement_target(const std::string& path, bool keep_links)
{
    auto refuse = [&](std::string_view why) -> std::optional<std::string> {
        print_error("Not written: " + path + " " + std::string(why) + "; it is left as it is");
        return std::nullopt;
    };
    struct stat st {};
    // Nothing there yet, or a folder on the way that cannot be read: opening the temporary file says why.
    if (::lstat(path.c_str(), &st) != 0) return path;
    if (S_ISREG(st.st_mode)) return path;
    if (!S_ISLNK(st.st_mode)) return refuse("is not a regular file (a folder, a device, a pipe or a socket)");

    std::error_code ec, folder_ec, type_ec;
    // canonical() follows every link of a chain and fails on a dangling link or a loop.
    const fs::path resolved = fs::canonical(path, ec);
    const fs::path parent = fs::path(path).parent_path();
    const fs::path folder = fs::canonical(parent.empty() ? fs::path(".") : parent, folder_ec);
    const bool regular = !ec && fs::is_regular_file(resolved, type_ec);
    if (regular && !folder_ec && resolved.parent_path() == folder) return resolved.string();
    if (!keep_links) return path;
    if (ec) return refuse("is a link that leads nowhere (a missing file or a loop of links)");
    if (!regular) return refuse("is a link to something that is not a regular file");
    return refuse("is a link out of its folder");
}

mode_t new_file_mode(const std::string& target, const std::optional<unsigned>& mode)
{
    if (mode) return mode_t(*mode);
    struct stat old {};
    return ::stat(target.c_str(), &old) == 0 ? (old.st_mode & 07777) : 0644;
}

// Makes the temporary file anew: whatever an earlier run left in its place (a file, a link, a hard
// link to another file) is removed, not written through.
int open_temp(const std::string& tmp, mode_t mode)
{
    ::unlink(tmp.c_str());
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd >= 0) ::fchmod(fd, mode);
    return fd;
}

bool write_all(int fd, std::span<const std::uint8_t> bytes)
{
    std::size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

std::span<const std::uint8_t> as_bytes(std::string_view text)
{
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

}  // namespace

void flush_folder_of(const std::string& path)
{
    const fs::path dir = fs::path(path).parent_path();
    int dfd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
}

int replace_file_durably(const std::string& path, std::span<const std::uint8_t> bytes, const ReplaceOptions& options)
{
    return replace_file_durably_from(
        path, [&](const ContentsSink& put) { return put(bytes); }, options);
}

int replace_file_durably_from(const std::string& path, const std::function<bool(const ContentsSink&)>& contents,
                              const ReplaceOptions& options)
{
    const std::optional<std::string> resolved = replacement_target(path, options.keep_links);
    if (!resolved) return ERR_FILE_CANT_WRITE;
    const std::string& target = *resolved;
    const std::string tmp = target + kReplaceTempSuffix;
    int fd = open_temp(tmp, new_file_mode(target, options.mode));
    if (fd < 0) return ERR_FILE_CANT_OPEN;
    auto abandon = [&] {
        if (fd >= 0) ::close(fd);
        ::unlink(tmp.c_str());
        return ERR_FILE_CANT_WRITE;
    };
    std::size_t written = 0, flushing_from = 0;
    auto put = [&](std::span<const std::uint8_t> bytes) {
        if (!write_all(fd, bytes)) return false;
        written += bytes.size();
#ifdef __linux__
        // A large file goes to the disk while the rest of it is still being made, so the flush at
        // the end has little left to wait for.
        if (options.durable && written - flushing_from >= kEarlyFlushBytes) {
            ::sync_file_range(fd, off64_t(flushing_from), off64_t(written - flushing_from), SYNC_FILE_RANGE_WRITE);
            flushing_from = written;
        }
#endif
        return true;
    };
    if (!contents(put) || (options.durable && ::fsync(fd) != 0)) return abandon();
    const int closed = ::close(fd);
    fd = -1;
    if (closed != 0) return abandon();
    if (options.hook && !options.hook(ReplaceStage::TempWritten)) return FAILED;
    if (::rename(tmp.c_str(), target.c_str()) != 0) return abandon();
    if (options.durable) flush_folder_of(target);
    return OK;
}

int replace_file_durably(const std::string& path, std::string_view text, const ReplaceOptions& options)
{
    return replace_file_durably(path, as_bytes(text), options);
}

bool file_holds(const std::string& path, std::string_view text)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return false;
    struct stat st {};
    bool same = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && std::uint64_t(st.st_size) == text.size();
    std::string held(same ? text.size() : 0, '\0');
    std::size_t at = 0;
    while (same && at < held.size()) {
        const ssize_t n = ::read(fd, held.data() + at, held.size() - at);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) same = false;
        else at += std::size_t(n);
    }
    ::close(fd);
    return same && held == text;
}

std::vector<int> replace_files_atomically(const std::vector<FileReplacement>& files)
{
#ifdef __linux__
    std::vector<int> results(files.size(), ERR_FILE_CANT_WRITE);
    std::vector<std::string> targets(files.size());
    std::vector<dev_t> device(files.size());
    std::vector<char> written(files.size(), 0);
    run_in_parallel(files.size(), [&](std::size_t i) {
        const std::optional<std::string> target = replacement_target(files[i].path, false);
        if (!target) return;
        targets[i] = *target;
        const std::string tmp = targets[i] + kReplaceTempSuffix;
        int fd = open_temp(tmp, new_file_mode(targets[i], std::nullopt));
        if (fd < 0) {
            results[i] = ERR_FILE_CANT_OPEN;
            return;
        }
        struct stat st {};
        bool ok = write_all(fd, as_bytes(files[i].bytes)) && ::fstat(fd, &st) == 0;
        ok = ::close(fd) == 0 && ok;
        if (!ok) {
            ::unlink(tmp.c_str());
            return;
        }
        device[i] = st.st_dev;
        written[i] = 1;
    });

    // One flush per file system covers every file written there: the new contents are on disk
    // before any rename makes them the files' contents.
    std::vector<dev_t> flushed_devices;
    bool flushed = true;
    for (std::size_t i = 0; i < files.size(); ++i) {
        if (!written[i] ||
            std::find(flushed_devices.begin(), flushed_devices.end(), device[i]) != flushed_devices.end())
            continue;
        flushed_devices.push_back(device[i]);
        const std::string tmp = targets[i] + kReplaceTempSuffix;
        int fd = ::open(tmp.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        flushed = fd >= 0 && ::syncfs(fd) == 0 && flushed;
        if (fd >= 0) ::close(fd);
    }
    // The renames reach the disk with the file system's next flush: until then a crash leaves
    // the old files, still whole.
    run_in_parallel(files.size(), [&](std::size_t i) {
        if (!written[i]) return;
        const std::string tmp = targets[i] + kReplaceTempSuffix;
        if (flushed && ::rename(tmp.c_str(), targets[i].c_str()) == 0) results[i] = OK;
        else ::unlink(tmp.c_str());
    });
    return results;
#else
    std::vector<int> results;
    results.reserve(files.size());
    for (const auto& f : files) results.push_back(replace_file_durably(f.path, std::string_view(f.bytes)));
    return results;
#endif
}

}  // namespace engine
