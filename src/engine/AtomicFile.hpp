// Replacing files so that a crash or a full disk leaves either the old or the new file whole: the
// new bytes go to a temporary file in the same folder, are flushed, and the temporary file is
// renamed over the old one. One file at a time, durable on return, or many at once with one flush
// of the file system for all of them.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

// Points of a durable replacement where a test may stop it, as a crash there would.
enum class ReplaceStage { TempWritten };
// Returns false to stop the replacement at that point, leaving everything as it is on disk.
using ReplaceHook = std::function<bool(ReplaceStage)>;

// The temporary file of a replacement is the target's path with this ending. The name is fixed, so
// a temporary file left by a crash is replaced by the next write, not piled up beside it.
inline constexpr const char* kReplaceTempSuffix = ".encore-tmp";

struct ReplaceOptions {
    // Permissions of the new file; none: those of the file it replaces, or 0644 for a new one.
    std::optional<unsigned> mode;
    ReplaceHook hook;
    // Also refuses a link that is not one to a regular file in the same folder (one that leads out
    // of the folder, to a device, a pipe or a folder, nowhere, or round in a loop), instead of
    // replacing the link itself: for files a player may have linked on purpose.
    bool keep_links = false;
    // False for files that are only a cache of what can be made again: the replacement stays
    // atomic (renamed whole over the old file) but nothing waits for the disk.
    bool durable = true;
};

// Replaces `path` with `bytes`: the bytes go to "<path>.encore-tmp", are flushed, renamed over
// `path`, and the folder is flushed. A link at `path` is followed only to a regular file in the
// same folder; any other link is itself replaced (or refused, with keep_links), so nothing is
// written outside the folder or through to a device. A device, a pipe, a socket or a folder at
// `path` is never replaced. The temporary file is made anew (anything left in its place is removed
// first, never written through). A refusal writes a console line naming the path and the reason.
// Returns OK, ERR_FILE_CANT_OPEN (the temporary file cannot be made), ERR_FILE_CANT_WRITE (refused,
// or writing, flushing or renaming failed; the old file is untouched) or FAILED (stopped by the hook).
int replace_file_durably(const std::string& path, std::span<const std::uint8_t> bytes,
                         const ReplaceOptions& options = {});
int replace_file_durably(const std::string& path, std::string_view text, const ReplaceOptions& options = {});

// Takes the next bytes of a file's new contents; false when they cannot be written.
using ContentsSink = std::function<bool(std::span<const std::uint8_t>)>;
// replace_file_durably() of contents made as they are written: `contents` gives them to the sink in
// order, in as many parts as it likes, and returns false to abandon the replacement (the old file is
// untouched, ERR_FILE_CANT_WRITE).
int replace_file_durably_from(const std::string& path, const std::function<bool(const ContentsSink&)>& contents,
                              const ReplaceOptions& options = {});

// Whether `path` is a regular file, not a link, holding exactly `text`: a replacement by the very
// same bytes can be left out, and the file keeps its identity and its time stamps.
bool file_holds(const std::string& path, std::string_view text);

// Makes a rename into the folder of `path` durable (flushes the folder).
void flush_folder_of(const std::string& path);

struct FileReplacement {
    std::string path;
    std::string bytes;
};
// Replaces many files at once so that a crash leaves each either old or new, whole: all new
// contents are written to temporary files and flushed with one flush of the file system (on
// Linux; elsewhere each file is replaced durably in turn), then renamed over the files. The
// renames are not flushed here; they reach the disk with the next flush (a crash before it
// leaves the old files). A file keeps its permissions, and links and other entries are treated as
// by replace_file_durably without keep_links. Returns a code per file, as replace_file_durably does.
std::vector<int> replace_files_atomically(const std::vector<FileReplacement>& files);

}  // namespace engine
