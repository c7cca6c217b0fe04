/*
 * Keeps the listings of song folders in one checksummed binary file, so that a folder whose files
 * have not changed need not be read again. load() checks the whole layout once, and the accessors
 * then read fields straight from the kept bytes without further checks. A caller goes from find()
 * to a place, from matches() to whether that entry still holds, and from listing() to its
 * contents. The Builder makes the next file from kept and added entries, and hands back the old
 * bytes when nothing changed. Entries must reach it in ascending folder order, because load()
 * refuses any other.
 */
#include "scripts/SongCache.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

// The file, in the byte order of the machine that wrote it (another order reads as another
// version): a header of the magic, the version, the number of entries, the size of the entries
// and their checksum; then the entries, sorted by folder name. An entry is its own size, the
// moment it was made, the three identities, the four levels, the sizes of its five texts (folder,
// id, name, artist, album) and the texts.
namespace {

constexpr char kMagic[8] = {'E', 'N', 'C', 'O', 'R', 'E', 'S', 'C'};
constexpr std::uint32_t kVersion = 1;
constexpr std::size_t kHeaderBytes = 8 + 4 + 4 + 8 + 8;
constexpr std::size_t kIdentityBytes = 5 * 8;
constexpr std::size_t kTexts = 5;
// This comes to 168 bytes: the size at 0, the moment at 4, the identities at 12, the levels at
// 132, the text sizes at 148 and the texts from 168. Builder::add() writes in this order and the
// accessors read by these offsets, so a change of layout must be made in both and needs a new
// kVersion.
constexpr std::size_t kFixedBytes = 4 + 8 + 3 * kIdentityBytes + 4 * 4 + kTexts * 4;
constexpr std::size_t kTextSizesAt = kFixedBytes - kTexts * 4;

template <typename T>
T get(const char* at)
{
    // Copied rather than read through a cast pointer, since texts of any length leave later
    // entries unaligned: after a first entry with 5 bytes of text the next one starts at 32 + 173
    // = 205.
    T v;
    std::memcpy(&v, at, sizeof v);
    return v;
}

template <typename T>
void put(std::string& out, T v)
{
    char bytes[sizeof v];
    std::memcpy(bytes, &v, sizeof v);
    out.append(bytes, sizeof v);
}

// `r` must lie between 1 and 63; with 0 the right shift would be by 64, which is undefined.
std::uint64_t rotl(std::uint64_t x, int r) { return (x << r) | (x >> (64 - r)); }

}  // namespace

// Enough to tell a torn or altered file: four lanes of multiply-rotate rounds over 8-byte words,
// then the tail and the length mixed in.
std::uint64_t SongCache::checksum(std::string_view bytes)
{
    constexpr std::uint64_t k1 = 0x9E3779B185EBCA87ull, k2 = 0xC2B2AE3D27D4EB4Full, k3 = 0x165667B19E3779F9ull;
    std::uint64_t lane[4] = {k1 + k2, k2, 0, 0 - k1};
    const char* p = bytes.data();
    std::size_t n = bytes.size();
    // For 45 bytes this runs once, the loop over 8-byte words takes one more, and the last loop
    // takes the remaining 5 bytes. A change to any step or constant makes existing files fail
    // their checksum.
    for (; n >= 32; n -= 32, p += 32)
        for (int i = 0; i < 4; ++i) lane[i] = rotl(lane[i] + get<std::uint64_t>(p + 8 * i) * k2, 31) * k1;
    std::uint64_t h = rotl(lane[0], 1) + rotl(lane[1], 7) + rotl(lane[2], 12) + rotl(lane[3], 18);
    h ^= std::uint64_t(bytes.size()) * k3;
    for (; n >= 8; n -= 8, p += 8) h = rotl(h ^ (get<std::uint64_t>(p) * k2), 27) * k1 + k3;
    for (; n > 0; --n, ++p) h = rotl(h ^ (std::uint64_t(std::uint8_t(*p)) * k3), 11) * k1;
    h ^= h >> 33;
    h *= k2;
    h ^= h >> 29;
    h *= k3;
    return h ^ (h >> 32);
}

namespace {

// Reads a whole regular file of at most `limit` bytes; never waits on a pipe or a device.
std::optional<std::string> read_small_file(const std::string& path, std::size_t limit, bool& missing, std::string& why)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        // Only a file that is not there counts as missing, which load() accepts without reporting
        // a problem.
        missing = errno == ENOENT;
        why = "cannot be opened";
        return std::nullopt;
    }
    struct stat st {};
    std::optional<std::string> out;
    // The open descriptor is examined, not the path, so the file checked is the file read even if
    // the path is replaced meanwhile.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        why = "is not a regular file";
    } else if (std::uintmax_t(st.st_size) > limit) {
        why = "is too large";
    } else {
        std::string bytes(std::size_t(st.st_size), '\0');
        std::size_t have = 0;
        while (have < bytes.size()) {
            const ssize_t n = ::read(fd, bytes.data() + have, bytes.size() - have);
            if (n < 0 && errno == EINTR) continue;
            // A file that shrank since its size was taken ends here with fewer bytes than expected
            // and is refused below.
            if (n <= 0) break;
            have += std::size_t(n);
        }
        if (have == bytes.size()) out = std::move(bytes);
        else why = "cannot be read";
    }
    ::close(fd);
    return out;
}

}  // namespace

SongCache SongCache::load(const std::string& path, std::string* problem)
{
    SongCache cache;
    bool missing = false;
    std::string why;
    std::optional<std::string> file = read_small_file(path, kMaxBytes, missing, why);
    // Empties the cache and moves it out, so each use must return at once. The caller gets an
    // empty cache, as for a missing file, but with the reason in `problem`.
    auto refuse = [&](std::string reason) {
        if (problem) *problem = path + " " + reason + "; every song folder is read again";
        cache.m_entries.clear();
        cache.m_bytes.clear();
        return std::move(cache);
    };
    if (!file) return missing ? std::move(cache) : refuse(why);
    cache.m_bytes = std::move(*file);
    const std::string& bytes = cache.m_bytes;
    if (bytes.size() < kHeaderBytes || std::memcmp(bytes.data(), kMagic, sizeof kMagic) != 0)
        return refuse("is not a song cache");
    if (get<std::uint32_t>(bytes.data() + 8) != kVersion) return refuse("is of another version");
    const std::uint32_t count = get<std::uint32_t>(bytes.data() + 12);
    const std::uint64_t payload = get<std::uint64_t>(bytes.data() + 16);
    const std::string_view entries(bytes.data() + kHeaderBytes, bytes.size() - kHeaderBytes);
    // The second test bounds `count` before it is used to reserve memory: 3 entries need at least
    // 504 bytes. The product is taken in 64 bits so that it cannot wrap.
    if (payload != entries.size() || std::uint64_t(count) * kFixedBytes > entries.size())
        return refuse("is cut short or damaged");
    if (get<std::uint64_t>(bytes.data() + 24) != checksum(entries)) return refuse("is damaged");

    cache.m_entries.reserve(count);
    std::size_t at = kHeaderBytes;
    for (std::uint32_t i = 0; i < count; ++i) {
        // The subtraction cannot wrap, because `at` only advances by lengths found to fit in what
        // remained.
        if (bytes.size() - at < kFixedBytes) return refuse("is damaged");
        const std::size_t length = get<std::uint32_t>(bytes.data() + at);
        if (length < kFixedBytes || length > bytes.size() - at) return refuse("is damaged");
        std::size_t texts = 0;
        for (std::size_t t = 0; t < kTexts; ++t) texts += get<std::uint32_t>(bytes.data() + at + kTextSizesAt + 4 * t);
        // The texts must fill the entry exactly; listing() relies on this to walk them without
        // checking bounds.
        if (texts != length - kFixedBytes) return refuse("is damaged");
        const std::string_view dir(bytes.data() + at + kFixedBytes,
                                   get<std::uint32_t>(bytes.data() + at + kTextSizesAt));
        // Strictly sorted, so that a folder is found by halving and no folder has two entries.
        if (!cache.m_entries.empty() && !(cache.m_entries.back().dir < dir)) return refuse("is damaged");
        cache.m_entries.push_back({at, length, dir});
        at += length;
    }
    if (at != bytes.size()) return refuse("is damaged");
    return cache;
}

std::optional<std::size_t> SongCache::find(std::string_view dir) const
{
    auto it = std::lower_bound(m_entries.begin(), m_entries.end(), dir,
                               [](const Entry& e, std::string_view d) { return e.dir < d; });
    // lower_bound gives the first folder not less than `dir`, which may be a later one, so
    // equality still has to be tested.
    if (it == m_entries.end() || it->dir != dir) return std::nullopt;
    return std::size_t(it - m_entries.begin());
}

std::int64_t SongCache::made_ns(std::size_t place) const
{
    return get<std::int64_t>(m_bytes.data() + m_entries[place].offset + 4);
}

FolderIdentity SongCache::identity(std::size_t place) const
{
    const char* at = m_bytes.data() + m_entries[place].offset + 12;
    FolderIdentity out;
    for (engine::FileIdentity& f : out) {
        f.device = get<std::uint64_t>(at);
        f.inode = get<std::uint64_t>(at + 8);
        f.size = get<std::int64_t>(at + 16);
        f.modified_ns = get<std::int64_t>(at + 24);
        f.changed_ns = get<std::int64_t>(at + 32);
        at += kIdentityBytes;
    }
    return out;
}

bool SongCache::matches(std::size_t place, const FolderIdentity& now) const
{
    if (identity(place) != now) return false;
    // Equal identities are not enough: a file touched close to the moment the entry was made could
    // change again without its times showing it. Each time must be more than kRacyNs older than
    // that moment; exactly kRacyNs does not match, and the folder is then read afresh.
    const std::int64_t trusted_before = made_ns(place) - kRacyNs;
    return std::all_of(now.begin(), now.end(), [&](const engine::FileIdentity& f) {
        return f.modified_ns < trusted_before && f.changed_ns < trusted_before;
    });
}

SongListing SongCache::listing(std::size_t place) const
{
    const char* at = m_bytes.data() + m_entries[place].offset;
    SongListing l;
    for (std::size_t k = 0; k < l.levels.size(); ++k)
        l.levels[k] = get<std::int32_t>(at + 12 + 3 * kIdentityBytes + 4 * k);
    const char* text = at + kFixedBytes;
    std::string* fields[kTexts] = {&l.dir, &l.id, &l.name, &l.artist, &l.album};
    for (std::size_t t = 0; t < kTexts; ++t) {
        const std::size_t n = get<std::uint32_t>(at + kTextSizesAt + 4 * t);
        fields[t]->assign(text, n);
        text += n;
    }
    return l;
}

std::size_t SongCache::entry_size(const SongListing& l)
{
    return kFixedBytes + l.dir.size() + l.id.size() + l.name.size() + l.artist.size() + l.album.size();
}

void SongCache::Builder::diverge()
{
    // Until this point the new file is just the first m_count entries of the old one and nothing
    // has been copied. Later calls do nothing.
    if (!m_same) return;
    m_same = false;
    // Room for the header, written last, so that the file is made in this one string; then the
    // entries so far, which are the first m_count of the old file, one after another.
    m_payload.reserve(kHeaderBytes + m_reserve);
    m_payload.assign(kHeaderBytes, '\0');
    if (m_count > 0) {
        const Entry& last = m_from.m_entries[m_count - 1];
        // Entries lie end to end, so one copy takes them all: with entries of 180 and 200 bytes
        // the last starts at 212, and 212 + 200 - 32 gives 380 bytes.
        m_payload.append(m_from.m_bytes, kHeaderBytes, last.offset + last.length - kHeaderBytes);
    }
}

void SongCache::Builder::keep(std::size_t place)
{
    // Holds only while the old entries are kept from the first on without a gap. Skipping one
    // makes `place` run ahead of m_count, and from then on entries are copied.
    if (m_same && place == m_count) {
        ++m_count;
        return;
    }
    diverge();
    const Entry& e = m_from.m_entries[place];
    m_payload.append(m_from.m_bytes, e.offset, e.length);
    ++m_count;
}

bool SongCache::Builder::add(const SongListing& l, const FolderIdentity& identity, std::int64_t made_ns)
{
    const std::string* fields[kTexts] = {&l.dir, &l.id, &l.name, &l.artist, &l.album};
    std::size_t texts = 0;
    for (const std::string* f : fields) texts += f->size();
    // Tested before diverge(), so a refused listing leaves the builder as it was and the song
    // simply has no entry.
    if (texts > kMaxTextBytes) return false;
    diverge();
    // Written in place into room made once: the file holds an entry for nearly every song.
    const std::size_t start = m_payload.size();
    m_payload.resize(start + kFixedBytes + texts);
    char* at = m_payload.data() + start;
    auto write = [&at](auto v) {
        std::memcpy(at, &v, sizeof v);
        at += sizeof v;
    };
    write(std::uint32_t(kFixedBytes + texts));
    write(made_ns);
    for (const engine::FileIdentity& f : identity) {
        write(f.device);
        write(f.inode);
        write(f.size);
        write(f.modified_ns);
        write(f.changed_ns);
    }
    for (int level : l.levels) write(std::int32_t(level));
    for (const std::string* f : fields) write(std::uint32_t(f->size()));
    for (const std::string* f : fields) {
        std::memcpy(at, f->data(), f->size());
        at += f->size();
    }
    ++m_count;
    return true;
}

std::string SongCache::Builder::finish()
{
    if (!changed()) return m_from.m_bytes;
    // Needed when the kept entries are only the beginning of the old file, as when the last
    // folders are gone: no keep() or add() has built the payload yet.
    diverge();
    const std::string_view entries = std::string_view(m_payload).substr(kHeaderBytes);
    std::string header;
    header.append(kMagic, sizeof kMagic);
    put(header, kVersion);
    put(header, std::uint32_t(m_count));
    put(header, std::uint64_t(entries.size()));
    put(header, checksum(entries));
    // The header replaces exactly the 32 bytes set aside by diverge(), so the entries do not move.
    // The payload is then moved out, which leaves the builder spent.
    m_payload.replace(0, kHeaderBytes, header);
    return std::move(m_payload);
}
