/*
 * Reads the game's resources from one PhysicsFS tree: a base folder with packs mounted over it.
 * Paths are reduced to one plain form before they reach PhysicsFS, and those that try to climb out
 * or name a drive are refused. init() claims the process-wide tree and shutdown() gives it up;
 * mounting and reading work only in between. Mounting, unmounting and shutting down first run the
 * registered waits, so that work depending on the present tree can end. Failures leave their
 * reason in a text kept per thread.
 */
#include "engine/Resources.hpp"

#include "engine/Console.hpp"
#include "engine/Error.hpp"

#include <physfs.h>

#include <algorithm>
#include <filesystem>

namespace engine {
namespace {

// PhysicsFS has one tree per process; this marks the Resources that owns it.
const Resources* g_owner = nullptr;

// Fetching the last error code also clears it, so call this once per failure and before another
// PhysicsFS call.
std::string physfs_reason()
{
    const char* text = PHYSFS_getErrorByCode(PHYSFS_getLastErrorCode());
    return text ? text : "unknown error";
}

// PhysicsFS matches mounted archives by the exact text of their path.
std::string mount_name(const std::string& path)
{
    std::error_code ec;
    auto absolute = std::filesystem::absolute(path, ec);
    return ec ? path : absolute.lexically_normal().string();
}

}  // namespace

Resources::~Resources() { shutdown(); }

std::string& Resources::error_text() const
{
    // One text per thread, so reads on several threads do not overwrite each other's reason. It is
    // shared by all instances used on that thread.
    thread_local std::string text;
    return text;
}

void Resources::before_next_change(std::function<void()> wait) { m_before_change.push_back(std::move(wait)); }

void Resources::finish_waits()
{
    // The list is taken out before anything runs, so each wait runs once, and one registered by a
    // running wait is kept for the next change.
    auto waits = std::move(m_before_change);
    m_before_change.clear();
    for (auto& wait : waits) wait();
}

bool Resources::init(const char* argv0, const std::string& res_dir)
{
    if (m_ready) shutdown();
    // The tree may belong to another instance or to other code that started PhysicsFS; neither is
    // disturbed.
    if (g_owner || PHYSFS_isInit()) {
        error_text() = "the resource tree is already in use";
        return false;
    }
    if (!PHYSFS_init(argv0)) {
        error_text() = "cannot start PhysicsFS: " + physfs_reason();
        return false;
    }
    // The last argument appends to the search path, while mount_pack() passes 0 to go in front, so
    // packs win over this folder.
    if (!PHYSFS_mount(mount_name(res_dir).c_str(), "/", 1)) {
        error_text() = "cannot mount the resources folder " + res_dir + ": " + physfs_reason();
        // Without this, PhysicsFS would stay started and the check above would refuse the next
        // init().
        PHYSFS_deinit();
        return false;
    }
    g_owner = this;
    m_ready = true;
    error_text().clear();
    return true;
}

void Resources::shutdown()
{
    // Comes before the deinit, while the tree can still be read.
    finish_waits();
    if (!m_ready) return;
    PHYSFS_deinit();
    if (g_owner == this) g_owner = nullptr;
    m_ready = false;
}

int Resources::mount_pack(const std::string& archive_path)
{
    if (!m_ready) {
        error_text() = "resources not initialised; cannot mount " + archive_path;
        return ERR_UNCONFIGURED;
    }
    std::error_code ec;
    if (!std::filesystem::exists(archive_path, ec)) {
        error_text() = archive_path + ": no such file";
        return ERR_FILE_NOT_FOUND;
    }
    // Placed after the checks, so a call that cannot succeed does not make anyone wait.
    finish_waits();
    std::string name = mount_name(archive_path);
    // Mounting an archive that is already mounted does not move it, so it is taken off first:
    // a pack downloaded again must come back on top.
    if (PHYSFS_getMountPoint(name.c_str())) PHYSFS_unmount(name.c_str());
    if (PHYSFS_mount(name.c_str(), "/", 0)) {
        error_text().clear();
        return OK;
    }
    // Kept in a variable because fetching it clears it, and both the message and the switch need
    // it.
    PHYSFS_ErrorCode code = PHYSFS_getLastErrorCode();
    error_text() = archive_path + ": cannot mount: " + (PHYSFS_getErrorByCode(code) ? PHYSFS_getErrorByCode(code) : "");
    switch (code) {
    case PHYSFS_ERR_NOT_FOUND: return ERR_FILE_NOT_FOUND;
    case PHYSFS_ERR_UNSUPPORTED: return ERR_FILE_UNRECOGNIZED;
    case PHYSFS_ERR_CORRUPT: return ERR_FILE_CORRUPT;
    case PHYSFS_ERR_PERMISSION: return ERR_FILE_NO_PERMISSION;
    case PHYSFS_ERR_OUT_OF_MEMORY: return ERR_OUT_OF_MEMORY;
    default: return FAILED;
    }
}

// False also when the resources are not initialised; the error text is set only when PhysicsFS
// itself refuses.
bool Resources::unmount(const std::string& archive_path)
{
    if (!m_ready) return false;
    finish_waits();
    if (PHYSFS_unmount(mount_name(archive_path).c_str())) return true;
    error_text() = archive_path + ": cannot unmount: " + physfs_reason();
    return false;
}

std::optional<std::string> Resources::normalize(std::string_view path)
{
    if (path.substr(0, 6) == "res://") path.remove_prefix(6);
    std::string out;
    std::size_t start = 0;
    // The <= lets an empty path through for one round, which finds an empty part and ends.
    while (start <= path.size()) {
        std::size_t slash = path.find('/', start);
        if (slash == std::string_view::npos) slash = path.size();
        std::string_view part = path.substr(start, slash - start);
        start = slash + 1;
        if (part.empty() || part == ".") continue;
        if (part == "..") return std::nullopt;
        // The cast keeps bytes above 0x7F from looking negative where char is signed, so UTF-8
        // names pass.
        for (char c : part)
            if (c == '\\' || c == ':' || static_cast<unsigned char>(c) < 0x20) return std::nullopt;
        if (!out.empty()) out += '/';
        out += part;
    }
    return out;
}

std::optional<std::string> Resources::checked(std::string_view path) const
{
    if (!m_ready) {
        error_text() = "resources not initialised; cannot reach " + std::string(path);
        return std::nullopt;
    }
    auto p = normalize(path);
    if (!p) error_text() = "refused resource path " + std::string(path) + " (\"..\", '\\\\' and ':' are not allowed)";
    return p;
}

std::optional<std::vector<std::uint8_t>> Resources::read(std::string_view path, std::size_t max_bytes) const
{
    auto p = checked(path);
    if (!p) return std::nullopt;
    if (is_directory(*p)) {
        error_text() = "res://" + *p + " is a folder, not a file";
        return std::nullopt;
    }
    PHYSFS_File* file = PHYSFS_openRead(p->c_str());
    if (!file) {
        error_text() = "res://" + *p + ": " + physfs_reason();
        return std::nullopt;
    }
    std::vector<std::uint8_t> data;
    PHYSFS_sint64 length = PHYSFS_fileLength(file);
    // PhysicsFS gives -1 for an unknown length. That skips this test and the reserve, and leaves
    // the limit to the loop.
    if (length > 0 && static_cast<std::uint64_t>(length) > max_bytes) {
        PHYSFS_close(file);
        error_text() = "res://" + *p + ": " + std::to_string(length) + " bytes, over the limit of " +
            std::to_string(max_bytes) + " bytes for one resource; not read";
        print_error("Resources: " + error_text());
        return std::nullopt;
    }
    if (length > 0) data.reserve(static_cast<std::size_t>(length));
    // The length an archive states is not trusted: the read itself stops at the limit.
    std::uint8_t buf[65536];
    for (;;) {
        PHYSFS_sint64 n = PHYSFS_readBytes(file, buf, sizeof buf);
        if (n < 0) {
            error_text() = "res://" + *p + ": read failed: " + physfs_reason();
            PHYSFS_close(file);
            return std::nullopt;
        }
        if (n == 0) break;
        // Tested before the block is added, so the data never outgrows the limit; a file of
        // exactly max_bytes is accepted.
        if (data.size() + static_cast<std::size_t>(n) > max_bytes) {
            error_text() = "res://" + *p + ": over the limit of " + std::to_string(max_bytes) +
                " bytes for one resource; not read";
            print_error("Resources: " + error_text());
            PHYSFS_close(file);
            return std::nullopt;
        }
        data.insert(data.end(), buf, buf + n);
    }
    // A read of zero bytes ends the loop, but only the end of the file makes the data complete.
    bool damaged = !PHYSFS_eof(file);
    PHYSFS_close(file);
    if (damaged) {
        error_text() = "res://" + *p + ": read failed: " + physfs_reason();
        return std::nullopt;
    }
    return data;
}

std::optional<std::string> Resources::read_text(std::string_view path, std::size_t max_bytes) const
{
    auto bytes = read(path, max_bytes);
    if (!bytes) return std::nullopt;
    return std::string(bytes->begin(), bytes->end());
}

bool Resources::exists(std::string_view path) const
{
    auto p = checked(path);
    // The root is the empty path and is answered here, without asking PhysicsFS.
    return p && (p->empty() || PHYSFS_exists(p->c_str()));
}

bool Resources::is_directory(std::string_view path) const
{
    auto p = checked(path);
    if (!p) return false;
    if (p->empty()) return true;
    PHYSFS_Stat st;
    return PHYSFS_stat(p->c_str(), &st) && st.filetype == PHYSFS_FILETYPE_DIRECTORY;
}

std::vector<std::string> Resources::list(std::string_view path) const
{
    std::vector<std::string> names;
    if (!is_directory(path)) return names;
    // Has a value here, since is_directory() has just passed the same path through the same check.
    auto p = checked(path);
    char** entries = PHYSFS_enumerateFiles(p->c_str());
    if (!entries) return names;
    for (char** e = entries; *e; ++e) names.emplace_back(*e);
    PHYSFS_freeList(entries);
    // Sorting gives an order that does not depend on the mounts, and unique() needs equal names
    // side by side.
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
    return names;
}

std::string Resources::real_path_hint(std::string_view path) const
{
    // Uses normalize() rather than checked(), so asking for a hint leaves the last error text as
    // it was.
    auto p = normalize(path);
    if (!p) return std::string(path) + " (refused path)";
    // The folder or archive that supplies the file, so with packs mounted the hint shows which one
    // won.
    const char* dir = m_ready ? PHYSFS_getRealDir(p->c_str()) : nullptr;
    if (!dir) return "res://" + *p + " (not found)";
    std::string out = dir;
    if (!p->empty()) {
        if (out.empty() || out.back() != '/') out += '/';
        out += *p;
    }
    return out;
}

}  // namespace engine
