// Files that must survive crashes and tampering: bounded whole-file reads, and sealed files,
// encrypted and authenticated with a key derived from a pass phrase and replaced durably
// (engine/AtomicFile.hpp).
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

#include "engine/AtomicFile.hpp"
#include "engine/FileStamp.hpp"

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
// or ERR_FILE_CANT_READ (read error or over the limit) and *why a reason naming the path. On
// success *identity (when given) gets the file's identity as the read ended.
std::optional<std::vector<std::uint8_t>> read_regular_file(const std::string& path, std::size_t max_bytes,
                                                           int* error = nullptr, std::string* why = nullptr,
                                                           FileIdentity* identity = nullptr);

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
    static std::optional<std::vector<std::uint8_t>> seal(std::span<const std::uint8_t> plain,
                                                         std::string_view passphrase);
    // Decrypts what seal() made. Returns OK, ERR_FILE_UNRECOGNIZED (not a sealed file, or one of
    // an unknown version), ERR_FILE_CORRUPT (damaged, or sealed with another pass phrase) or FAILED.
    static int open(std::span<const std::uint8_t> sealed, std::string_view passphrase,
                    std::vector<std::uint8_t>& plain);

    // seal() + replace_file_durably(), the file readable by its owner only. Returns OK or the
    // replacement's code (FAILED also when sealing fails).
    static int write(const std::string& path, std::span<const std::uint8_t> plain, std::string_view passphrase,
                     const ReplaceHook& hook = {});
    // write() of the text piece(0), piece(1) ... piece(count - 1), sealed and written to disk as
    // each piece comes, without joining them first.
    static int write_pieces(const std::string& path, std::size_t count,
                            const std::function<std::string_view(std::size_t)>& piece, std::string_view passphrase,
                            const ReplaceHook& hook = {});
    // read_regular_file() + open(). Returns OK, the read's code or the opening's code; `plain` and
    // `identity` (the identity of the file read, when given) are changed only on success.
    static int read(const std::string& path, std::string_view passphrase, std::vector<std::uint8_t>& plain,
                    std::size_t max_bytes = kDefaultMaxBytes, FileIdentity* identity = nullptr);
};

}  // namespace engine
