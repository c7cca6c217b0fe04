// Files that must survive crashes and tampering: bounded whole-file reads, durable replacement
// (temporary file, flush, rename, flush of the folder), batches of such replacements, and sealed
// files, encrypted and authenticated with a key derived from a pass phrase.
//
// Sealed file layout (all integers little-endian):
//   0  8  magic "ENCSEAL1"
//   8  1  format version (1)
//   9  1  key derivation (1: PBKDF2-HMAC-SHA256)
//  10  2  reserved, zero
//  12  4  derivation iterations
//  16 16  salt
//  32 12  nonce, new for every write
//  44  n  AES-256-GCM cipher text
//  44+n 16 authentication tag; the 44 header bytes are authenticated too
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

// Reads a whole regular file of at most `max_bytes`. Pipes, devices and folders are refused
// without blocking. On failure *error (when given) gets ERR_FILE_NOT_FOUND, ERR_FILE_CANT_OPEN
// or ERR_FILE_CANT_READ (read error or over the limit) and *why a reason naming the path.
std::optional<std::vector<std::uint8_t>> read_regular_file(const std::string& path, std::size_t max_bytes,
                                                           int* error = nullptr, std::string* why = nullptr);

// Points of a durable replacement where a test may stop it, as a crash there would.
enum class ReplaceStage { TempWritten };
// Returns false to stop the replacement at that point, leaving everything as it is on disk.
using ReplaceHook = std::function<bool(ReplaceStage)>;

// The temporary file of a replacement is the target's path with this ending.
inline constexpr const char* kReplaceTempSuffix = ".encore-tmp";

// Replaces `path` with `bytes` so that a crash or a full disk leaves either the old or the new file
// whole: the bytes go to "<path>.encore-tmp" in the same folder, are flushed, renamed over `path`,
// and the folder is flushed. Returns OK, ERR_FILE_CANT_OPEN (the temporary file cannot be made),
// ERR_FILE_CANT_WRITE (writing, flushing or renaming failed; the old file is untouched) or FAILED
// (stopped by the hook).
int replace_file_durably(const std::string& path, std::span<const std::uint8_t> bytes, const ReplaceHook& hook = {});

// Runs work(0) .. work(count - 1) on up to `max_threads` threads, the calling one included, and
// returns when all are done; small counts stay on the calling thread. Each call of `work` must
// touch only its own data: for file work that waits on the disk, never for game state.
void run_in_parallel(std::size_t count, const std::function<void(std::size_t)>& work, unsigned max_threads = 8);

struct FileReplacement {
    std::string path;
    std::string bytes;
};
// Replaces many files at once so that a crash leaves each either old or new, whole: all new
// contents are written to temporary files and flushed with one flush of the file system (on
// Linux; elsewhere each file is replaced durably in turn), then renamed over the files. The
// renames are not flushed here; they reach the disk with the next flush (a crash before it
// leaves the old files). A file keeps its permissions. Returns a code per file, as
// replace_file_durably does.
std::vector<int> replace_files_atomically(const std::vector<FileReplacement>& files);

class SecureFile {
public:
    static constexpr std::size_t kHeaderBytes = 44;
    static constexpr std::size_t kTagBytes = 16;
    static constexpr std::size_t kDefaultMaxBytes = 64u * 1024u * 1024u;
    // Work of the key derivation for new files. Files are opened with the count they name,
    // within the accepted range.
    static constexpr std::uint32_t kIterations = 200000;
    static constexpr std::uint32_t kMinIterations = 10000;
    static constexpr std::uint32_t kMaxIterations = 1000000;

    // Encrypts `plain`. The key is derived once per run and pass phrase and kept in memory
    // (never the pass phrase itself); the nonce is random for every call. None when the
    // cryptography library fails.
    static std::optional<std::vector<std::uint8_t>> seal(std::span<const std::uint8_t> plain, std::string_view passphrase);
    // Decrypts what seal() made. Returns OK, ERR_FILE_UNRECOGNIZED (not a sealed file, or one of
    // an unknown version), ERR_FILE_CORRUPT (damaged, or sealed with another pass phrase) or FAILED.
    static int open(std::span<const std::uint8_t> sealed, std::string_view passphrase, std::vector<std::uint8_t>& plain);

    // seal() + replace_file_durably(). Returns OK or the replacement's code (FAILED also when
    // sealing fails).
    static int write(const std::string& path, std::span<const std::uint8_t> plain, std::string_view passphrase,
                     const ReplaceHook& hook = {});
    // read_regular_file() + open(). Returns OK, the read's code or the opening's code; `plain` is
    // changed only on success.
    static int read(const std::string& path, std::string_view passphrase, std::vector<std::uint8_t>& plain,
                    std::size_t max_bytes = kDefaultMaxBytes);
};

}  // namespace engine
