/*
 * Reads regular files within a size limit, and seals or opens data with AES-256-GCM under a key
 * derived by PBKDF2. Sealing drives a Sealer through begin(), add() and finish() in that order,
 * with a sink that is either a vector or the durable file replacement. Opening checks the header,
 * obtains the key, decrypts into a private buffer and hands the text over once the tag has
 * matched. Both directions share one process-wide key cache behind a mutex, so repeated saves and
 * loads skip the slow derivation.
 */
#include "engine/SecureFile.hpp"

#include "engine/Error.hpp"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cstring>
#include <memory>
#include <mutex>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace engine {
namespace {

// Spelled as single characters so there is no terminating zero and sizeof gives the 8 bytes stored
// in the file.
constexpr char kMagic[8] = {'E', 'N', 'C', 'S', 'E', 'A', 'L', '1'};
constexpr std::uint8_t kVersion = 1;
constexpr std::uint8_t kKdfPbkdf2Sha256 = 1;
constexpr std::size_t kSaltBytes = 16;
constexpr std::size_t kNonceBytes = 12;
constexpr std::size_t kKeyBytes = 32;

using Key = std::array<std::uint8_t, kKeyBytes>;
using Salt = std::array<std::uint8_t, kSaltBytes>;
using Digest = std::array<std::uint8_t, 32>;

std::uint32_t read_u32(const std::uint8_t* p)
{
    return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) | (std::uint32_t(p[3]) << 24);
}

// Lowest byte first, whatever the host's byte order: 200000 (0x00030D40) is stored as 40 0D 03 00,
// and read_u32() reverses it.
void put_u32(std::uint8_t* p, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

bool sha256(std::string_view text, Digest& out)
{
    unsigned int len = 0;
    return EVP_Digest(text.data(), text.size(), out.data(), &len, EVP_sha256(), nullptr) == 1 && len == out.size();
}

// Derived keys of this run. Entries are found by a digest of the pass phrase, so the pass phrase
// itself is never kept; a saved file's salt is reused for the next write, so a run derives a key
// once however often it saves.
class KeyCache {
public:
    // Finds or derives the key; `key` is meaningful only when this returns true. The lock is held
    // through the derivation, so a second thread asking for the same key waits and then finds the
    // entry instead of repeating the work.
    bool get(std::string_view passphrase, const Salt& salt, std::uint32_t iterations, Key& key)
    {
        Digest digest;
        if (!sha256(passphrase, digest)) return false;
        std::lock_guard lock(m_mutex);
        // Digest, salt and count must match together, because a change in one of them gives a
        // different key.
        for (const auto& e : m_entries)
            if (e.digest == digest && e.salt == salt && e.iterations == iterations) {
                key = e.key;
                return true;
            }
        if (PKCS5_PBKDF2_HMAC(passphrase.data(), static_cast<int>(passphrase.size()), salt.data(), int(salt.size()),
                              static_cast<int>(iterations), EVP_sha256(), int(key.size()), key.data()) != 1)
            return false;
        // Entries stand in the order they were added and a hit does not move them, so the one
        // dropped at the limit is the oldest, not the least used. Its key is wiped first.
        if (m_entries.size() >= kMaxEntries) {
            OPENSSL_cleanse(m_entries.front().key.data(), kKeyBytes);
            m_entries.erase(m_entries.begin());
        }
        m_entries.push_back({digest, salt, iterations, key});
        return true;
    }

    // The salt to write new files with: that of the newest key for this pass phrase at the
    // standard work, or a new random one.
    bool write_salt(std::string_view passphrase, Salt& salt)
    {
        Digest digest;
        if (!sha256(passphrase, digest)) return false;
        {
            std::lock_guard lock(m_mutex);
            // Searched from the newest end. Entries made for files with another iteration count
            // are passed over, because Sealer::begin() asks for a key at kIterations and would not
            // find theirs.
            for (auto it = m_entries.rbegin(); it != m_entries.rend(); ++it)
                if (it->digest == digest && it->iterations == SecureFile::kIterations) {
                    salt = it->salt;
                    return true;
                }
        }
        // Runs outside the lock. Two threads that both find no entry may draw different salts,
        // which is harmless because the salt travels in the file's header.
        return RAND_bytes(salt.data(), int(salt.size())) == 1;
    }

private:
    static constexpr std::size_t kMaxEntries = 8;
    struct Entry {
        Digest digest;
        Salt salt;
        std::uint32_t iterations;
        Key key;
    };
    std::mutex m_mutex;
    std::vector<Entry> m_entries;
};

KeyCache& key_cache()
{
    static KeyCache cache;
    return cache;
}

struct CipherCtxFree {
    void operator()(EVP_CIPHER_CTX* c) const { EVP_CIPHER_CTX_free(c); }
};
using CipherCtx = std::unique_ptr<EVP_CIPHER_CTX, CipherCtxFree>;

// Feeds data to an EVP update in pieces an int can count.
template <typename Update>
bool update_in_pieces(Update update, const std::uint8_t* in, std::size_t size, std::uint8_t* out)
{
    // EVP lengths are int, and 2^30 fits in one: a body of 3 GiB takes three calls. GCM gives out
    // as many bytes as it takes in, so another `written` count is treated as a failure.
    constexpr std::size_t kPiece = 1u << 30;
    std::size_t done = 0;
    while (done < size) {
        const int n = static_cast<int>(std::min(kPiece, size - done));
        int written = 0;
        if (!update(out ? out + done : nullptr, &written, in + done, n) || written != n) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// Seals a stream of plain text into a sink: the header, then the cipher text as the plain text
// comes, gathered into large writes, then the tag.
class Sealer {
public:
    using Sink = std::function<bool(std::span<const std::uint8_t>)>;
    explicit Sealer(Sink sink) : m_sink(std::move(sink)) {}
    // Covers the paths where begin() returns before its own wipe.
    ~Sealer() { OPENSSL_cleanse(m_key.data(), m_key.size()); }
    Sealer(const Sealer&) = delete;
    Sealer& operator=(const Sealer&) = delete;

    bool begin(std::string_view passphrase)
    {
        Salt salt;
        // The salt comes first because the key depends on it. After the first save of a run both
        // calls are answered from the cache.
        if (!key_cache().write_salt(passphrase, salt) ||
            !key_cache().get(passphrase, salt, SecureFile::kIterations, m_key))
            return false;
        // Zero filling also sets the reserved bytes 10 and 11, which open() requires to be zero.
        std::uint8_t header[SecureFile::kHeaderBytes] = {};
        std::memcpy(header, kMagic, sizeof kMagic);
        header[8] = kVersion;
        header[9] = kKdfPbkdf2Sha256;
        put_u32(header + 12, SecureFile::kIterations);
        std::memcpy(header + 16, salt.data(), kSaltBytes);
        std::uint8_t* nonce = header + 32;
        int n = 0;
        m_ctx.reset(EVP_CIPHER_CTX_new());
        // The nonce length has to be set before the key and nonce are loaded, hence the two init
        // calls. The update without an output buffer feeds the header in as authenticated data,
        // before the first plain text, so a changed salt or count makes the tag fail.
        const bool ok = RAND_bytes(nonce, int(kNonceBytes)) == 1 && m_ctx &&
            EVP_EncryptInit_ex(m_ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1 &&
            EVP_CIPHER_CTX_ctrl(m_ctx.get(), EVP_CTRL_GCM_SET_IVLEN, int(kNonceBytes), nullptr) == 1 &&
            EVP_EncryptInit_ex(m_ctx.get(), nullptr, nullptr, m_key.data(), nonce) == 1 &&
            EVP_EncryptUpdate(m_ctx.get(), nullptr, &n, header, int(sizeof header)) == 1;
        // The context now holds what it needs of the key, so this copy is wiped whether or not the
        // setup worked.
        OPENSSL_cleanse(m_key.data(), m_key.size());
        if (!ok) return false;
        // The header waits in the buffer and leaves with the first flush, so nothing reaches the
        // sink if the setup fails.
        m_buffer.assign(header, header + sizeof header);
        return true;
    }

    bool add(std::span<const std::uint8_t> plain)
    {
        m_plain_bytes += plain.size();
        // The limit is on the sum over all add() calls, 4 x 2147483647 = 8589934588 bytes, and is
        // checked before the new bytes are encrypted.
        if (m_plain_bytes > kMaxPlainBytes) return false;
        while (!plain.empty()) {
            // A full buffer is flushed when more text arrives, not as soon as it fills. Adding 2
            // MiB right after begin() encrypts 1048532 bytes beside the 44 of the header, flushes,
            // encrypts 1048576, flushes, and leaves 44 waiting.
            if (m_buffer.size() == kBufferBytes && !flush()) return false;
            const std::size_t n = std::min(plain.size(), kBufferBytes - m_buffer.size());
            const std::size_t at = m_buffer.size();
            m_buffer.resize(at + n);
            int written = 0;
            if (EVP_EncryptUpdate(m_ctx.get(), m_buffer.data() + at, &written, plain.data(), int(n)) != 1 ||
                written != int(n))
                return false;
            plain = plain.subspan(n);
        }
        return true;
    }

    bool finish()
    {
        std::uint8_t tag[SecureFile::kTagBytes];
        int n = 0;
        // GCM does not pad, so the final step must yield no bytes, and the tag can be fetched only
        // after it.
        if (EVP_EncryptFinal_ex(m_ctx.get(), tag, &n) != 1 || n != 0 ||
            EVP_CIPHER_CTX_ctrl(m_ctx.get(), EVP_CTRL_GCM_GET_TAG, int(sizeof tag), tag) != 1)
            return false;
        // Added without a flush first, so the last write may be up to 16 bytes larger than
        // kBufferBytes.
        m_buffer.insert(m_buffer.end(), tag, tag + sizeof tag);
        return flush();
    }

private:
    // Large enough that writing costs few calls, small enough to stay in the processor's cache.
    static constexpr std::size_t kBufferBytes = 1u << 20;
    static constexpr std::size_t kMaxPlainBytes = static_cast<std::size_t>(INT_MAX) * 4;

    bool flush()
    {
        const bool ok = m_sink(m_buffer);
        // clear() keeps the capacity, so later rounds reuse the same memory.
        m_buffer.clear();
        return ok;
    }

    Sink m_sink;
    Key m_key{};
    CipherCtx m_ctx;
    std::vector<std::uint8_t> m_buffer;
    std::size_t m_plain_bytes = 0;
};

// ENOTDIR means that a parent in the path is not a folder, so the file is reported as missing too.
int open_error(int e) { return (e == ENOENT || e == ENOTDIR) ? ERR_FILE_NOT_FOUND : ERR_FILE_CANT_OPEN; }

}  // namespace

std::optional<std::vector<std::uint8_t>> read_regular_file(const std::string& path, std::size_t max_bytes, int* error,
                                                           std::string* why, FileIdentity* identity)
{
    auto fail = [&](int code, const std::string& reason) -> std::optional<std::vector<std::uint8_t>> {
        if (error) *error = code;
        if (why) *why = path + ": " + reason;
        return std::nullopt;
    };
    // Non-blocking, so a pipe in place of the file cannot hang the game.
    int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        // Copied at once, because building the message may change errno.
        int e = errno;
        return fail(open_error(e), std::string("cannot open: ") + std::strerror(e));
    }
    struct stat st {};
    // Asks the open descriptor, not the path, so the file checked is the file read even if the
    // path is replaced in between.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return fail(ERR_FILE_CANT_OPEN, "not a regular file");
    }
    // Refused before memory is allocated; a file of exactly max_bytes passes.
    if (static_cast<std::uint64_t>(st.st_size) > max_bytes) {
        ::close(fd);
        return fail(ERR_FILE_CANT_READ,
                    "file of " + std::to_string(st.st_size) + " bytes is over the limit of " +
                        std::to_string(max_bytes) + " bytes");
    }
    std::vector<std::uint8_t> data;
    // The stated size is a first guess. The loop below copes with a file that turns out shorter or
    // longer.
    data.resize(static_cast<std::size_t>(st.st_size));
    std::size_t got = 0;
    // The file may change while it is read: the read stops at the limit whatever the size said.
    for (;;) {
        // A full buffer does not prove the end of the file. Below the limit it grows and reads
        // again: a 100-byte file fills 100 bytes, grows to 4096, then reads 0 and stops. At the
        // limit there is no room to grow, so a one-byte probe tells whether more data follows.
        if (got == data.size()) {
            if (data.size() >= max_bytes) {
                std::uint8_t probe;
                ssize_t extra = ::read(fd, &probe, 1);
                if (extra > 0) {
                    ::close(fd);
                    return fail(ERR_FILE_CANT_READ,
                                "file grew over the limit of " + std::to_string(max_bytes) + " bytes");
                }
                break;
            }
            data.resize(std::min(max_bytes, std::max<std::size_t>(data.size() * 2, 4096)));
        }
        ssize_t n = ::read(fd, data.data() + got, data.size() - got);
        if (n < 0) {
            // A signal interrupted the read before it took data; `got` is unchanged, so the same
            // read is repeated.
            if (errno == EINTR) continue;
            int e = errno;
            ::close(fd);
            return fail(ERR_FILE_CANT_READ, std::string("read failed: ") + std::strerror(e));
        }
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
    }
    if (identity) {
        // Taken at the end, so a change made while reading is a change of identity too.
        auto now = file_identity_of_open(fd);
        if (!now) {
            ::close(fd);
            return fail(ERR_FILE_CANT_READ, "cannot tell the file's identity");
        }
        *identity = *now;
    }
    ::close(fd);
    // Cuts off the part of the buffer that was grown but not filled.
    data.resize(got);
    if (error) *error = OK;
    return data;
}

std::optional<std::vector<std::uint8_t>> SecureFile::seal(std::span<const std::uint8_t> plain,
                                                          std::string_view passphrase)
{
    std::vector<std::uint8_t> sealed;
    // The sealed size is known beforehand, 44 + 100 + 16 = 160 for 100 bytes of text, so the
    // vector does not reallocate as the sink appends.
    sealed.reserve(kHeaderBytes + plain.size() + kTagBytes);
    Sealer sealer([&](std::span<const std::uint8_t> bytes) {
        sealed.insert(sealed.end(), bytes.begin(), bytes.end());
        return true;
    });
    if (!sealer.begin(passphrase) || !sealer.add(plain) || !sealer.finish()) return std::nullopt;
    return sealed;
}

int SecureFile::open(std::span<const std::uint8_t> sealed, std::string_view passphrase,
                     std::vector<std::uint8_t>& plain)
{
    // The smallest sealed file is 60 bytes, one with empty plain text. Testing the length first
    // keeps the header reads in bounds and the `body` subtraction from wrapping.
    if (sealed.size() < kHeaderBytes + kTagBytes || std::memcmp(sealed.data(), kMagic, sizeof kMagic) != 0)
        return ERR_FILE_UNRECOGNIZED;
    const std::uint8_t* h = sealed.data();
    const std::uint32_t iterations = read_u32(h + 12);
    // The count comes from the file and is not authenticated yet, so its range is checked before
    // the derivation spends that much work on it.
    if (h[8] != kVersion || h[9] != kKdfPbkdf2Sha256 || h[10] != 0 || h[11] != 0 || iterations < kMinIterations ||
        iterations > kMaxIterations)
        return ERR_FILE_UNRECOGNIZED;
    Salt salt;
    std::memcpy(salt.data(), h + 16, kSaltBytes);
    Key key;
    if (!key_cache().get(passphrase, salt, iterations, key)) return FAILED;

    // For 160 sealed bytes the body is 100 bytes and the tag starts at offset 144.
    const std::size_t body = sealed.size() - kHeaderBytes - kTagBytes;
    std::vector<std::uint8_t> out(body);
    std::array<std::uint8_t, kTagBytes> tag;
    std::memcpy(tag.data(), h + kHeaderBytes + body, kTagBytes);

    CipherCtx ctx(EVP_CIPHER_CTX_new());
    int n = 0;
    // The same order as in Sealer::begin(), with the header fed in as stored, so both sides
    // compute the tag over the same bytes.
    bool ok = ctx && EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1 &&
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, int(kNonceBytes), nullptr) == 1 &&
        EVP_DecryptInit_ex(ctx.get(), nullptr, nullptr, key.data(), h + 32) == 1 &&
        EVP_DecryptUpdate(ctx.get(), nullptr, &n, h, int(kHeaderBytes)) == 1;
    OPENSSL_cleanse(key.data(), key.size());
    if (!ok) return FAILED;
    // The text in `out` is unproven until the final step, so it stays local and `plain` is
    // untouched on failure.
    if (!update_in_pieces([&](std::uint8_t* o, int* w, const std::uint8_t* i,
                              int len) { return EVP_DecryptUpdate(ctx.get(), o, w, i, len) == 1; },
                          h + kHeaderBytes, body, out.data()))
        return FAILED;
    // The expected tag has to be set before the final step, which does the comparison.
    if (EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, int(kTagBytes), tag.data()) != 1) return FAILED;
    // The tag check fails alike for a damaged file and for another pass phrase.
    std::uint8_t final_block[16];
    if (EVP_DecryptFinal_ex(ctx.get(), final_block, &n) != 1) {
        // Text that failed authentication is wiped instead of being left in freed memory.
        OPENSSL_cleanse(out.data(), out.size());
        return ERR_FILE_CORRUPT;
    }
    plain = std::move(out);
    return OK;
}

int SecureFile::write(const std::string& path, std::span<const std::uint8_t> plain, std::string_view passphrase,
                      const ReplaceHook& hook)
{
    return write_pieces(
        path, 1,
        [&](std::size_t) { return std::string_view(reinterpret_cast<const char*>(plain.data()), plain.size()); },
        passphrase, hook);
}

int SecureFile::write_pieces(const std::string& path, std::size_t count,
                             const std::function<std::string_view(std::size_t)>& piece, std::string_view passphrase,
                             const ReplaceHook& hook)
{
    // These tell a failed cipher from a failed disk write, as both end in a false from the Sealer.
    // If put() fails, both turn false and the replacement's code is returned; if begin() fails,
    // `written` stays true and the result is FAILED. If the contents are not asked for, both stay
    // true and the replacement's code stands.
    bool sealed = true, written = true;
    auto contents = [&](const ContentsSink& put) {
        // Made inside the callback, so a run of it starts with a new nonce and an empty buffer.
        Sealer sealer([&](std::span<const std::uint8_t> bytes) { return written = put(bytes); });
        sealed = sealer.begin(passphrase);
        for (std::size_t i = 0; sealed && i < count; ++i) {
            const std::string_view text = piece(i);
            // add() encrypts the text into its own buffer before returning, so a piece has to stay
            // valid only until the next piece() call.
            sealed = sealer.add({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
        }
        sealed = sealed && sealer.finish();
        return sealed;
    };
    const int replaced = replace_file_durably_from(path, contents, {.mode = 0600, .hook = hook});
    // A sealing that failed for the cipher's sake, not the disk's, is FAILED.
    return sealed || !written ? replaced : FAILED;
}

int SecureFile::read(const std::string& path, std::string_view passphrase, std::vector<std::uint8_t>& plain,
                     std::size_t max_bytes, FileIdentity* identity)
{
    int error = OK;
    // Held locally because the read may succeed and the opening still fail, and the caller's
    // identity must then keep its old value.
    FileIdentity read_identity;
    auto bytes = read_regular_file(path, max_bytes, &error, nullptr, identity ? &read_identity : nullptr);
    if (!bytes) return error;
    error = open(*bytes, passphrase, plain);
    if (error == OK && identity) *identity = read_identity;
    return error;
}

}  // namespace engine
