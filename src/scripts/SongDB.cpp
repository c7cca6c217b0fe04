#include "scripts/SongDB.hpp"

#include "engine/AtomicFile.hpp"
#include "engine/Console.hpp"
#include "engine/Error.hpp"
#include "engine/Ini.hpp"
#include "engine/Parallel.hpp"
#include "engine/Resources.hpp"
#include "engine/Translation.hpp"
#include "engine/audio/AudioStream.hpp"
#include "scripts/MediaLoader.hpp"
#include "scripts/MidiFile.hpp"
#include "scripts/PlayerRecord.hpp"
#include "scripts/SaveData.hpp"
#include "scripts/SongCache.hpp"
#include "scripts/Vars.hpp"

#include <dirent.h>
#ifdef __GLIBC__
#include <malloc.h>
#endif
#include <fcntl.h>
#include <openssl/evp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <utility>

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kResPrefix = "res://";

#ifdef O_PATH
constexpr int kLookUpOnly = O_PATH;  // the folder is only named from, never read
#else
constexpr int kLookUpOnly = O_RDONLY;
#endif

bool is_resource_path(std::string_view path) { return path.substr(0, kResPrefix.size()) == kResPrefix; }

int clamp_level(std::int64_t v) { return static_cast<int>(std::clamp<std::int64_t>(v, INT_MIN, INT_MAX)); }

}  // namespace

std::string SongDB::md5_hex(std::string_view text)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    if (EVP_Digest(text.data(), text.size(), digest, &len, EVP_md5(), nullptr) != 1) return {};
    static const char* hex = "0123456789abcdef";
    std::string out;
    out.reserve(2 * len);
    for (unsigned int i = 0; i < len; ++i) {
        out += hex[digest[i] >> 4];
        out += hex[digest[i] & 15];
    }
    return out;
}

std::string SongDB::make_song_id(std::string_view folder_name, const engine::LocalTime& now)
{
    // Seconds first: the order in which the text has always been made.
    std::string text(folder_name);
    text += std::to_string(now.second) + std::to_string(now.minute) + std::to_string(now.hour);
    std::erase(text, ' ');
    return md5_hex(text);
}

engine::LocalTime SongDB::now() const
{
    if (m_os) return m_os->local_time();
    const std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
}

std::string SongDB::set_folder(const std::string& setlist) const
{
    if (setlist == "live") return std::string(kResPrefix) + "live_songs";
    return m_vars.user_path_root + "/songs";
}

namespace {

// Sorts names by byte order; a long list in four parts on as many threads, then merged.
void sort_names(std::vector<std::string>& names)
{
    constexpr std::size_t kParts = 4;
    if (names.size() < 16384) {
        std::sort(names.begin(), names.end());
        return;
    }
    std::array<std::vector<std::string>::iterator, kParts + 1> bounds;
    for (std::size_t p = 0; p <= kParts; ++p) bounds[p] = names.begin() + std::ptrdiff_t(names.size() * p / kParts);
    engine::run_in_parallel(
        kParts, [&](std::size_t p) { std::sort(bounds[p], bounds[p + 1]); }, kParts, 1, 1);
    std::inplace_merge(bounds[0], bounds[1], bounds[2]);
    std::inplace_merge(bounds[2], bounds[3], bounds[4]);
    std::inplace_merge(bounds[0], bounds[2], bounds[4]);
}

}  // namespace

std::vector<std::string> SongDB::get_dirs(const std::string& path) const
{
    std::vector<std::string> out;
    if (is_resource_path(path)) {
        if (!m_resources) return out;
        for (auto& name : m_resources->list(path))
            if (m_resources->is_directory(path + "/" + name)) out.push_back(std::move(name));
        return out;
    }
    DIR* dir = ::opendir(path.c_str());
    if (!dir) return out;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string_view name = entry->d_name;
        if (name == "." || name == "..") continue;
        bool folder = entry->d_type == DT_DIR;
        if (entry->d_type == DT_LNK || entry->d_type == DT_UNKNOWN) {
            // Follows a link to see what it names; a loop or a dangling link is no folder.
            struct stat st {};
            folder = ::stat((path + "/" + entry->d_name).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
        }
        if (folder) out.emplace_back(name);
    }
    ::closedir(dir);
    sort_names(out);
    return out;
}

std::vector<std::string> SongDB::get_files(const std::string& path) const
{
    std::vector<std::string> out;
    if (is_resource_path(path)) {
        if (m_resources) out = m_resources->list(path);
        return out;
    }
    std::error_code ec;
    fs::directory_iterator it(path, fs::directory_options::skip_permission_denied, ec);
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) out.push_back(it->path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
}

namespace {

// Reads a song.ini from the resources or from a file. What cannot be read is told in the result's
// message, and on the console when `print` is set.
engine::IniLoad read_song_ini(const engine::Resources* resources, const std::string& path, engine::IniFile& ini,
                              bool print = true)
{
    engine::IniLoad load;
    if (is_resource_path(path)) {
        std::optional<std::string> text =
            resources ? resources->read_text(path, SongDB::kMaxSongIniBytes) : std::nullopt;
        if (text) {
            load = ini.parse(*text);
            if (!load.message.empty()) load.message = path + ": " + load.message;
        } else {
            load.error = engine::ERR_FILE_NOT_FOUND;
            load.complete = false;
            load.message = path + ": cannot be read";
        }
    } else {
        load = ini.load(path, SongDB::kMaxSongIniBytes);
    }
    if (print && !load.message.empty()) engine::print_line(load.message);
    return load;
}

// Where the id of the song.ini of the folder `dir` of the songs folder at `songs_path` may be
// written: the file it names, following any link (of the file or of its folder) only while it
// stays inside the songs folder, whose real place is `songs_root`. Song packs come from the
// internet and archives keep links, so a link that leads out of the folder, or to anything but a
// regular file, gets no write; the reason is in `why`.
std::optional<std::string> writable_path(const std::string& songs_path, const std::string& dir,
                                         const fs::path& songs_root, std::string& why)
{
    const std::string folder = songs_path + "/" + dir;
    const std::string path = folder + "/song.ini";
    // A real folder holding a real file, as nearly every song is: its place needs no resolving.
    struct stat folder_st {};
    struct stat file_st {};
    if (!songs_root.empty() && ::lstat(folder.c_str(), &folder_st) == 0 && S_ISDIR(folder_st.st_mode) &&
        ::lstat(path.c_str(), &file_st) == 0 && S_ISREG(file_st.st_mode))
        return (songs_root / dir / "song.ini").string();

    std::error_code ec, type_ec;
    const fs::path target = fs::canonical(path, ec);
    if (ec) {
        why = "no lleva a ningun archivo";
        return std::nullopt;
    }
    if (!fs::is_regular_file(target, type_ec)) {
        why = "no es un archivo normal";
        return std::nullopt;
    }
    // The target must lie below the songs folder, compared part by part so that "songs2" is not "songs".
    auto [root_end, target_at] = std::mismatch(songs_root.begin(), songs_root.end(), target.begin(), target.end());
    if (songs_root.empty() || root_end != songs_root.end() || target_at == target.end()) {
        why = "apunta fuera de la carpeta de canciones (" + target.string() + ")";
        return std::nullopt;
    }
    return target.string();
}

// What the scan learns from one song folder, made on the folder's worker: everything the list, the
// report, the console and the write-back need, so that only putting it in order is left to the
// calling thread, and the parsed song.ini does not outlive its folder's reading.
struct FolderScan {
    bool usable = true;
    std::vector<std::string> missing;  // required files the folder lacks
    std::string id;
    SongListing listing;
    OrderedJson entry;                                  // the folder's entry in the scan table
    std::optional<Json> fresh;                          // a progress record, when the table had none for the id
    std::vector<std::string> lines;                     // console lines, in order
    std::vector<SkippedFolder> notes;                   // what the report says of the folder, in order
    std::optional<engine::FileReplacement> write_back;  // the song.ini with its new id
    std::size_t id_hash = 0;                            // of `id`, for the in-order part's index
    std::size_t cached = SIZE_MAX;                      // the cache entry that stood for the folder
    std::unique_ptr<FolderIdentity> identity;           // what was read, for a folder that read clean
};

// The results of all folders in one block, each made in place by the worker that reads its folder:
// the memory is first touched on many threads rather than all up front on the calling one, and
// given back whole. Every slot must be made before the block is read or goes.
class FolderScans {
public:
    explicit FolderScans(std::size_t count) : m_count(count), m_items(std::allocator<FolderScan>().allocate(count)) {}
    ~FolderScans() { release(); }
    FolderScans(const FolderScans&) = delete;
    FolderScans& operator=(const FolderScans&) = delete;

    FolderScan& make(std::size_t i) { return *std::construct_at(m_items + i); }
    FolderScan& operator[](std::size_t i) { return m_items[i]; }
    FolderScan* begin() { return m_items; }
    FolderScan* end() { return m_items + m_count; }
    void release()
    {
        if (!m_items) return;
        std::destroy(begin(), end());
        std::allocator<FolderScan>().deallocate(m_items, m_count);
        m_items = nullptr;
        m_count = 0;
    }

private:
    std::size_t m_count;
    FolderScan* m_items;
};

// What notes.mid holds, read as the live will read it.
struct ChartCheck {
    bool unreadable = false;
    bool too_large = false;
    std::string loss;               // what could not be read; empty when it was read whole
    std::optional<struct stat> st;  // the file that was opened, before it was read
};

// A song folder opened once, so that its listing and its files are found from it rather than
// from the whole path each time. Closed when it goes.
class OpenFolder {
public:
    OpenFolder(int from, const char* name) : m_fd(::openat(from, name, O_RDONLY | O_DIRECTORY | O_CLOEXEC))
    {
        if (m_fd >= 0 && ::fstat(m_fd, &m_st) == 0) m_seen = true;
    }
    ~OpenFolder()
    {
        if (m_fd >= 0) ::close(m_fd);
    }
    OpenFolder(const OpenFolder&) = delete;
    OpenFolder& operator=(const OpenFolder&) = delete;

    int fd() const { return m_fd; }
    // What the folder was when it was opened, before it was listed; none when that is unknown.
    const struct stat* st() const { return m_seen ? &m_st : nullptr; }

private:
    int m_fd;
    bool m_seen = false;
    struct stat m_st {};
};

// The required files a folder lacks, from one listing of it, which ends once all are seen.
std::vector<std::string> missing_required(int folder_fd)
{
    std::array<bool, SongDB::kRequiredFiles.size()> found{};
    std::size_t left = found.size();
    auto see = [&](const char* name) {
        for (std::size_t k = 0; k < found.size(); ++k)
            if (!found[k] && std::strcmp(name, SongDB::kRequiredFiles[k]) == 0) {
                found[k] = true;
                --left;
            }
    };
    if (folder_fd >= 0) {
#ifdef __GLIBC__
        // Read straight into a buffer of this thread, sparing the directory stream's own.
        alignas(struct dirent64) char buffer[8192];
        for (ssize_t n; left > 0 && (n = ::getdents64(folder_fd, buffer, sizeof buffer)) > 0;)
            for (ssize_t at = 0; at < n && left > 0;) {
                const auto* entry = reinterpret_cast<const struct dirent64*>(buffer + at);
                see(entry->d_name);
                at += entry->d_reclen;
            }
#else
        const int copy = ::dup(folder_fd);
        if (DIR* dir = copy >= 0 ? ::fdopendir(copy) : nullptr) {
            while (left > 0)
                if (const dirent* entry = ::readdir(dir)) see(entry->d_name);
                else break;
            ::closedir(dir);
        } else if (copy >= 0) {
            ::close(copy);
        }
#endif
    }
    std::vector<std::string> missing;
    for (std::size_t k = 0; k < found.size(); ++k)
        if (!found[k]) missing.emplace_back(SongDB::kRequiredFiles[k]);
    return missing;
}

// Reads a custom song's chart, the file `name` of the open folder `folder_fd`, as the live will,
// to tell the player now rather than at the live.
ChartCheck check_chart(int folder_fd, const char* name)
{
    ChartCheck check;
    const int fd = ::openat(folder_fd, name, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    struct stat st {};
    if (fd < 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        if (fd >= 0) ::close(fd);
        check.unreadable = true;
        return check;
    }
    check.st = st;
    if (static_cast<std::uintmax_t>(st.st_size) > SongDB::kMaxChartBytes) {
        ::close(fd);
        check.too_large = true;
        return check;
    }
    const std::size_t size = static_cast<std::size_t>(st.st_size);
    const auto bytes = std::make_unique_for_overwrite<std::uint8_t[]>(size);
    std::size_t have = 0;
    while (have < size) {
        const ssize_t n = ::read(fd, bytes.get() + have, size - have);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        have += static_cast<std::size_t>(n);
    }
    ::close(fd);
    if (have != size) {
        check.unreadable = true;
        return check;
    }
    const MidiChart chart = parse_midi({bytes.get(), size}, false, MidiNoteSet::none());
    if (!chart.complete) check.loss = chart.first_loss;
    return check;
}

// Hands the memory the scan's workers freed back to the system: the C library keeps it for each
// thread that allocated it, so it would otherwise stay with the game after a scan.
void release_free_memory()
{
#ifdef __GLIBC__
    ::malloc_trim(0);
#endif
}

std::string join(const std::vector<std::string>& parts)
{
    std::string out;
    for (const auto& p : parts) out += (out.empty() ? "" : ", ") + p;
    return out;
}

}  // namespace

std::string SongDB::skipped_report_path() const { return m_vars.user_path_root + "/skipped_songs.txt"; }
std::string SongDB::cache_path() const { return m_vars.user_path_root + "/" + SongCache::kFileName; }

std::int64_t SongDB::wall_clock_ns() const
{
    if (m_os) return m_os->wall_clock_ns();
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

void SongDB::write_cache(SongCache::Builder& next, bool old_unusable) const
{
    // A file that could not be used is replaced even by an empty cache, so it is not told again.
    if (!next.changed() && !old_unusable) return;
    const std::string bytes = next.finish();
    if (bytes.size() > SongCache::kMaxBytes) return;
    engine::ReplaceOptions options;
    options.durable = false;  // only a cache: a torn file is told by its checksum and read no more
    engine::replace_file_durably(cache_path(), bytes, options);
}

std::string SongDB::describe(const SkippedFolder& folder, const engine::Translation* translation)
{
    std::string text = translation ? translation->tr(folder.reason) : folder.reason;
    std::size_t at = 0;
    for (const std::string& value : folder.values) {
        at = text.find("%s", at);
        if (at == std::string::npos) break;
        text.replace(at, 2, value);
        at += value.size();
    }
    return text;
}

void SongDB::write_skipped_report(const std::vector<SkippedFolder>& skipped) const
{
    std::string text;
    for (const SkippedFolder& f : skipped) text += f.dir + ": " + describe(f, m_translation) + "\n";
    if (engine::replace_file_durably(skipped_report_path(), text) != engine::OK)
        engine::print_line("No se pudo escribir " + skipped_report_path());
}

std::variant<int, std::string> SongDB::read_songs(std::string setlist)
{
    if (setlist.empty()) setlist = m_vars.current_mode;
    if (setlist != "live" && setlist != "custom_songs") return engine::ERR_INVALID_PARAMETER;
    SaveData save(m_vars, m_resources);
    const int check = save.check_data();
    if (check != engine::OK) return check;

    const bool live = setlist == "live";
    const std::string folder = set_folder(setlist);
    const std::vector<std::string> dirs = get_dirs(folder);
    const std::string table_key = player_record::progress_table_key(setlist);

    // The progress table as it stands before the scan; the workers only look into it.
    const Json* known = nullptr;
    if (m_vars.player.is_object())
        if (auto it = m_vars.player.find(table_key); it != m_vars.player.end() && it->is_object()) known = &*it;
    // One time for every identifier the scan makes: the clock is read once, on this thread.
    const engine::LocalTime scan_time = now();
    std::error_code root_ec;
    const fs::path songs_root = live ? fs::path() : fs::canonical(folder, root_ec);
    // What earlier scans learned of custom folders that read clean. The moment is taken before any
    // folder is looked at, so that a file changed during the scan is never older than its entry.
    const std::int64_t scan_ns = wall_clock_ns();
    std::string cache_problem;
    const SongCache cache = live ? SongCache() : SongCache::load(cache_path(), &cache_problem);
    if (!cache_problem.empty()) engine::print_line(cache_problem);
    // The identities are taken from the songs folder itself, so that each look-up walks only the
    // song's own part of the path.
    const int songs_fd = live ? -1 : ::open(folder.c_str(), kLookUpOnly | O_DIRECTORY | O_CLOEXEC);

    // Folders are examined and their song.ini read on a few threads (the packaged resources, on
    // the calling thread only); what is left below is putting the results in listing order.
    FolderScans scans(dirs.size());
    std::atomic<std::size_t> new_cache_bytes{0};  // what the cache entries of the folders read take
    auto read_folder = [&](std::size_t i) {
        FolderScan& scan = scans.make(i);
        const std::string& dir = dirs[i];
        const std::string dir_path = folder + "/" + dir;
        auto note = [&](std::string reason, std::vector<std::string> values = {}) {
            scan.notes.push_back({dir, true, std::move(reason), std::move(values)});
        };
        // What every listed folder gets, whether it was read or taken from the cache.
        auto list = [&] {
            scan.entry = {{"name_dir", dir}, {"name", scan.listing.name}};
            if (!known || !known->contains(scan.id)) scan.fresh = Vars::new_progress_record();
            scan.id_hash = std::hash<std::string_view>{}(scan.id);
        };
        ChartCheck chart;
        std::optional<FolderIdentity> identity;
        std::optional<OpenFolder> opened;
        engine::IniFile ini;
        std::string text;  // a custom song.ini as the player wrote it, for the write-back
        const std::string ini_path = dir_path + "/song.ini";
        engine::IniLoad load;
        if (!live) {
            const int from = songs_fd >= 0 ? songs_fd : AT_FDCWD;
            const std::string base = songs_fd >= 0 ? dir : dir_path;
            if (const std::optional<std::size_t> place = cache.find(dir)) {
                // The identities come before any reading, so that a change made while the folder
                // is read shows as a later change next time.
                auto folder_id = engine::entry_identity_at(from, base.c_str());
                auto ini_id = folder_id ? engine::entry_identity_at(from, (base + "/song.ini").c_str()) : std::nullopt;
                auto chart_id = ini_id ? engine::entry_identity_at(from, (base + "/notes.mid").c_str()) : std::nullopt;
                if (chart_id && cache.matches(*place, FolderIdentity{*folder_id, *ini_id, *chart_id})) {
                    scan.cached = *place;
                    scan.listing = cache.listing(*place);
                    scan.id = scan.listing.id;
                    list();
                    return;
                }
            }
            // A folder that is read is opened once and its files found from it. Each identity is
            // what was opened, taken before it is read, for the same reason as above.
            opened.emplace(from, base.c_str());
            scan.missing = missing_required(opened->fd());
            if (!scan.missing.empty()) {
                scan.usable = false;
                return;
            }
            chart = check_chart(opened->fd(), "notes.mid");
            struct stat ini_st {};
            load = ini.load_at(opened->fd(), "song.ini", ini_path, kMaxSongIniBytes, &text, &ini_st);
            if (opened->st() && chart.st && load.error == engine::OK)
                identity = FolderIdentity{engine::identity_of(*opened->st()), engine::identity_of(ini_st),
                                          engine::identity_of(*chart.st)};
            opened.reset();
        } else {
            load = read_song_ini(m_resources, ini_path, ini, false);
        }
        if (!load.message.empty()) scan.lines.push_back(load.message);
        SongListing& l = scan.listing;
        l.name = ini.get_string("song", "name", "Unknown");
        l.artist = ini.get_string("song", "artist", "Unknown");
        l.album = ini.get_string("song", "album", "");
        l.levels = {clamp_level(ini.get_int("diff", "easy", 0)), clamp_level(ini.get_int("diff", "medium", 0)),
                    clamp_level(ini.get_int("diff", "hard", 0)), clamp_level(ini.get_int("diff", "pro", 0))};
        if (!live) {
            if (load.error != engine::OK) note("SKIPPED_INI_UNREADABLE");
            else if (!load.complete) note("SKIPPED_INI_PART");
            if (chart.too_large) note("SKIPPED_CHART_TOO_LARGE");
            else if (chart.unreadable) note("SKIPPED_CHART_UNREADABLE");
            else if (!chart.loss.empty()) note("SKIPPED_CHART_PART", {chart.loss});
        }
        scan.id = ini.get_string("song", "id");
        if (identity && !scan.id.empty() && scan.lines.empty() && scan.notes.empty())
            scan.identity = std::make_unique<FolderIdentity>(*identity);
        if (scan.id.empty()) {
            scan.id = make_song_id(dir, scan_time);
            // A file read only in part would lose the rest if written back from what was read.
            if (!live && load.error == engine::OK && load.complete) {
                std::string why;
                const std::optional<std::string> target = writable_path(folder, dir, songs_root, why);
                std::optional<std::string> with_id =
                    target ? engine::ini_text_with_key(text, "song", "id", scan.id) : std::nullopt;
                if (!target) {
                    scan.lines.push_back(ini_path + ": no se escribe el id porque el archivo " + why);
                    note("SKIPPED_ID_LINK");
                } else if (!with_id) {
                    scan.lines.push_back(ini_path + ": no se escribe el id porque no se puede agregar al archivo");
                    note("SKIPPED_ID_NOT_WRITTEN");
                } else {
                    scan.write_back = engine::FileReplacement{*target, std::move(*with_id)};
                }
            } else if (!live) {
                scan.lines.push_back(ini_path + ": no se escribe el id porque el archivo no se leyó entero");
                note("SKIPPED_ID_PART");
            }
        }
        l.id = scan.id;
        l.dir = dir;
        list();
        if (scan.identity) new_cache_bytes += SongCache::entry_size(l);
    };
    if (live) {
        for (std::size_t i = 0; i < dirs.size(); ++i) read_folder(i);
    } else {
        // In runs of neighbouring folders, which the file system keeps near one another.
        engine::run_in_parallel(dirs.size(), read_folder, 8, 64);
    }
    if (songs_fd >= 0) ::close(songs_fd);

    SongScan report;
    auto skip = [&](const std::string& dir, bool listed, std::string reason, std::vector<std::string> values) {
        report.skipped.push_back({dir, listed, std::move(reason), std::move(values)});
    };
    for (std::size_t i = 0; i < dirs.size(); ++i)
        if (!scans[i].usable) skip(dirs[i], false, "SKIPPED_MISSING", {join(scans[i].missing)});

    if (std::none_of(scans.begin(), scans.end(), [](const FolderScan& f) { return f.usable; })) {
        if (!live) write_skipped_report(report.skipped);
        m_vars.song_scans[setlist] = std::move(report);
        return std::string("EMPTY");
    }

    Json* progress = nullptr;
    if (m_vars.player.is_object()) {
        Json& table = m_vars.player[table_key];
        if (table.is_null()) table = Json::object();
        if (table.is_object()) progress = &table;
        else engine::print_line(table_key + " no es un diccionario; no se crean registros (songdb)");
    }

    // The scan table is an ordered map whose lookups are linear, so entries are collected with a
    // side index and put in once, in listing order. The index holds each id's place in `entries`
    // plus one (0 for none), found by open addressing from the hashes the workers made; it never
    // fills, having room for twice as many ids as there are folders.
    std::vector<std::pair<std::string, OrderedJson>> entries;
    entries.reserve(dirs.size());
    std::vector<std::uint32_t> position(std::bit_ceil(2 * dirs.size() + 2));
    const std::size_t position_mask = position.size() - 1;
    std::vector<SongListing> listings;
    listings.reserve(dirs.size());

    // Ids are written back together at the end, so the file system is flushed once for all of
    // them rather than twice per song; the save written after the scan flushes the renames.
    std::vector<engine::FileReplacement> write_backs;
    std::vector<std::string> write_back_dirs;
    std::vector<std::string> console;
    SongCache::Builder next_cache(cache);
    next_cache.reserve(cache.bytes().size() + new_cache_bytes.load());

    for (std::size_t i = 0; i < dirs.size(); ++i) {
        FolderScan& scan = scans[i];
        if (!scan.usable) continue;
        const std::string& dir = dirs[i];
        std::move(scan.lines.begin(), scan.lines.end(), std::back_inserter(console));
        std::move(scan.notes.begin(), scan.notes.end(), std::back_inserter(report.skipped));
        if (scan.write_back) {
            write_backs.push_back(std::move(*scan.write_back));
            write_back_dirs.push_back(dir);
        }

        SongListing& listing = scan.listing;
        if (scan.cached != SIZE_MAX) next_cache.keep(scan.cached);
        else if (scan.identity) next_cache.add(listing, *scan.identity, scan_ns);
        std::size_t slot = scan.id_hash & position_mask;
        while (position[slot] != 0 && entries[position[slot] - 1].first != scan.id) slot = (slot + 1) & position_mask;
        if (position[slot] == 0) {
            entries.emplace_back(scan.id, std::move(scan.entry));
            position[slot] = static_cast<std::uint32_t>(entries.size());
            listings.push_back(std::move(listing));
        } else {
            const std::size_t at = position[slot] - 1;
            if (!live) skip(listings[at].dir, false, "SKIPPED_SAME_ID", {dir});
            entries[at].second = std::move(scan.entry);
            listings[at] = std::move(listing);
        }

        // A record the table held before the scan is there still; only the others are looked up.
        if (progress && !(scan.fresh == std::nullopt && progress == known)) {
            auto [record, added] = progress->get_ref<Json::object_t&>().try_emplace(scan.id);
            if (added) {
                console.push_back(scan.id + " no esta en dic (songdb)");
                record->second = scan.fresh ? std::move(*scan.fresh) : Vars::new_progress_record();
            }
        }
    }
    engine::print_lines(console);
    // What the workers made and the calling thread did not keep goes now, not with the scan table.
    scans.release();

    const std::vector<int> written = engine::replace_files_atomically(write_backs);
    for (std::size_t i = 0; i < written.size(); ++i)
        if (written[i] != engine::OK) {
            engine::print_line("No se pudo escribir el id en " + write_backs[i].path);
            skip(write_back_dirs[i], true, "SKIPPED_ID_NOT_WRITTEN", {});
        }
    std::vector<engine::FileReplacement>().swap(write_backs);
    if (!live) write_cache(next_cache, !cache_problem.empty());

    OrderedJson table = OrderedJson::object();
    auto& items = table.get_ref<OrderedJson::object_t&>();
    items.reserve(entries.size());
    std::vector<std::uint32_t>().swap(position);
    for (auto& [id, entry] : entries) items.emplace_back(std::move(id), std::move(entry));
    std::vector<std::pair<std::string, OrderedJson>>().swap(entries);
    m_vars.scanned_songs[setlist] = std::move(table);
    if (!live) write_skipped_report(report.skipped);
    report.songs = SongListings(std::move(listings));
    m_vars.song_scans[setlist] = std::move(report);

    save.save_savedata();
    release_free_memory();
    return std::string("OK");
}

std::variant<SongData, std::string> SongDB::get_song_data(const std::string& song_id, std::string setlist,
                                                          std::size_t place)
{
    if (setlist.empty()) setlist = m_vars.current_mode;
    const std::string nodir = "NODIR";
    auto set = m_vars.scanned_songs.find(setlist);
    if (set == m_vars.scanned_songs.end() || !set->is_object()) return nodir;
    // The table keeps its order in a list, so a lookup by id walks it; a known place does not.
    const auto& items = set->get_ref<const OrderedJson::object_t&>();
    const OrderedJson* found = nullptr;
    if (place < items.size())
        if (const auto& at = *(items.begin() + std::ptrdiff_t(place)); at.first == song_id) found = &at.second;
    if (!found) {
        auto it = set->find(song_id);
        if (it != set->end()) found = &*it;
    }
    if (!found || !found->is_object()) return nodir;
    auto name_dir = found->find("name_dir");
    if (name_dir == found->end() || !name_dir->is_string()) return nodir;

    const bool live = setlist == "live";
    SongData song;
    song.id = song_id;
    song.namedir = name_dir->get<std::string>();
    const std::string folder = set_folder(setlist) + "/" + song.namedir;
    std::error_code ec;
    if (!live && !fs::is_directory(folder, ec)) return nodir;

    engine::IniFile ini;
    read_song_ini(m_resources, folder + "/song.ini", ini);
    song.name = ini.get_string("song", "name", "Unknown");
    song.artist = ini.get_string("song", "artist", "Unknown");
    song.album = ini.get_string("song", "album", "");
    song.beatmaker = ini.get_string("song", "beatmaker", "");
    song.lock_id = ini.get_string("song", "lock_id", "no_id");
    song.diff_easy = clamp_level(ini.get_int("diff", "easy", 0));
    song.diff_medium = clamp_level(ini.get_int("diff", "medium", 0));
    song.diff_hard = clamp_level(ini.get_int("diff", "hard", 0));
    song.diff_pro = clamp_level(ini.get_int("diff", "pro", 0));
    song.midi = folder + "/notes.mid";

    auto exists = [&](const std::string& name) {
        const std::string path = folder + "/" + name;
        if (live) return m_resources && m_resources->exists(path);
        std::error_code e;
        return fs::exists(path, e);
    };
    auto stream = [&](const std::string& name, bool loop) -> std::shared_ptr<engine::AudioStream> {
        const std::string path = folder + "/" + name;
        if (!live) return create_stream_from(path, loop);
        if (!m_resources) return nullptr;
        auto bytes = m_resources->read(path);
        if (!bytes) {
            engine::print_line("No se pudo leer " + path);
            return nullptr;
        }
        std::string error;
        auto s = engine::AudioStream::from_ogg_vorbis(std::move(*bytes), loop, &error);
        if (!s) engine::print_line("No se pudo abrir el audio " + path + ": " + error);
        return s;
    };

    if (!(m_os && m_os->is_android()) && exists("video.ogv")) song.video = folder + "/video.ogv";
    song.song_audio = stream("guitar.ogg", false);
    song.has_cover = exists("cover.jpg");
    if (song.has_cover && m_renderer) {
        const std::string cover = folder + "/cover.jpg";
        song.cover =
            live ? m_renderer->texture(cover.substr(kResPrefix.size())) : create_texture_from(*m_renderer, cover);
    }
    if (exists("preview.ogg")) {
        song.preview = stream("preview.ogg", true);
    } else if (song.song_audio) {
        // The same bytes again, looping: a copy costs less than reading the file a second time.
        song.preview = engine::AudioStream::from_ogg_vorbis(song.song_audio->encoded_bytes(), true);
    }
    return song;
}
