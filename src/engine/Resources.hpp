// The packaged resources as one read-only tree (PhysicsFS): the game's res/ folder at the root,
// with archives mounted over it whose files take precedence over packaged files of the same path.
// Paths look like "assets/sfx/alert.wav"; a leading "res://" or "/" is accepted, and paths with
// ".." are refused so nothing outside the tree can be reached.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class Resources {
public:
    // The most one read takes into memory; a larger file (or one that inflates past it, whatever
    // its archive states) is refused with a console line. The largest packaged file is a few MB.
    static constexpr std::size_t kDefaultMaxBytes = 256u * 1024u * 1024u;

    Resources() = default;
    ~Resources();
    Resources(const Resources&) = delete;
    Resources& operator=(const Resources&) = delete;

    // PhysicsFS keeps one tree per process, so one Resources owns it at a time; init() fails
    // while another is initialised. `argv0` may be null.
    bool init(const char* argv0, const std::string& res_dir);
    bool is_ready() const { return m_ready; }
    // Unmounts everything and releases PhysicsFS.
    void shutdown();

    // Mounts an archive (ZIP) over the tree. Mounting it again moves it back to the top.
    // Returns OK, ERR_FILE_NOT_FOUND, ERR_FILE_UNRECOGNIZED (not an archive), ERR_FILE_CORRUPT,
    // ERR_UNCONFIGURED (before init) or FAILED.
    int mount_pack(const std::string& archive_path);
    bool unmount(const std::string& archive_path);

    std::optional<std::vector<std::uint8_t>> read(std::string_view path,
                                                  std::size_t max_bytes = kDefaultMaxBytes) const;
    std::optional<std::string> read_text(std::string_view path, std::size_t max_bytes = kDefaultMaxBytes) const;
    bool exists(std::string_view path) const;
    bool is_directory(std::string_view path) const;
    // Entry names of a folder, sorted by name (byte order), each name once across all mounts.
    std::vector<std::string> list(std::string_view path) const;
    // Where a path comes from, for messages: "/game/res/assets/x.wav", "/tmp/data.zip/assets/x.wav",
    // or "res://assets/x.wav (not found)".
    std::string real_path_hint(std::string_view path) const;

    // Why the last failing call on the calling thread failed, naming the path. Each thread has its
    // own, so a worker reading files does not change what the main thread is told.
    const std::string& last_error() const { return error_text(); }

    // Runs `wait` once, before the next mount or unmount changes the tree: for reads that must
    // still see the tree as it is now while they finish on another thread.
    void before_next_change(std::function<void()> wait);

    // The tree path for `path`: prefixes stripped, empty and "." parts dropped; none for ".." parts,
    // backslashes, colons or control characters.
    static std::optional<std::string> normalize(std::string_view path);

private:
    std::optional<std::string> checked(std::string_view path) const;
    std::string& error_text() const;
    void finish_waits();

    bool m_ready = false;
    std::vector<std::function<void()>> m_before_change;
};

}  // namespace engine
