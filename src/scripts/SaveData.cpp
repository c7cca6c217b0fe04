#include "scripts/SaveData.hpp"

#include "engine/Console.hpp"
#include "engine/Error.hpp"
#include "engine/JsonText.hpp"
#include "engine/Resources.hpp"
#include "scripts/PlayerRecord.hpp"
#include "scripts/Vars.hpp"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include <fcntl.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Creates one folder level, as the platform reports it: OK, ERR_ALREADY_EXISTS (a file of that
// name is in the way) or ERR_CANT_CREATE.
int make_dir(const fs::path& path)
{
    std::error_code ec;
    if (fs::create_directory(path, ec)) return engine::OK;
    if (!ec || ec == std::errc::file_exists) return engine::ERR_ALREADY_EXISTS;
    return engine::ERR_CANT_CREATE;
}

// Writes the marker over any copy already there. Returns OK, ERR_FILE_CANT_OPEN or ERR_FILE_CANT_WRITE.
int write_marker(const fs::path& path, const std::vector<std::uint8_t>& bytes)
{
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return engine::ERR_FILE_CANT_OPEN;
    std::size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
    }
    const bool ok = ::close(fd) == 0 && done == bytes.size();
    return ok ? engine::OK : engine::ERR_FILE_CANT_WRITE;
}

}  // namespace

int SaveData::nesting_depth(const std::vector<std::uint8_t>& bytes)
{
    int depth = 0, deepest = 0;
    bool in_string = false, escaped = false;
    for (std::uint8_t c : bytes) {
        if (in_string) {
            if (escaped) escaped = false;
            else if (c == '\\') escaped = true;
            else if (c == '"') in_string = false;
        } else if (c == '"') {
            in_string = true;
        } else if (c == '[' || c == '{') {
            deepest = std::max(deepest, ++depth);
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return deepest;
}

int SaveData::check_data()
{
    const fs::path root(m_vars.user_path_root);
    std::error_code ec;
    if (!fs::exists(root, ec)) {
        engine::print_line("El directorio principal no existe, se creará uno.");
        const int made = make_dir(root);
        engine::print_line(engine::format_placeholders("Resultado al crear directorio: %d", {std::to_string(made)}));
        if (made == engine::ERR_CANT_CREATE) return engine::FAILED;
        if (made != engine::OK) return made;
    }

    std::vector<std::uint8_t> marker;
    if (m_resources)
        if (auto bytes = m_resources->read(".nomedia", 4096)) marker = std::move(*bytes);
    // Only a marker that cannot be opened tells that the folder refuses writing.
    if (write_marker(root / ".nomedia", marker) == engine::ERR_FILE_CANT_OPEN) return engine::FAILED;

    if (!fs::exists(root / "songs", ec)) make_dir(root / "songs");

    return fs::exists(m_vars.savedata_path(), ec) ? engine::OK : engine::ERR_FILE_NOT_FOUND;
}

int SaveData::load_savedata()
{
    std::error_code ec;
    const std::string path = m_vars.savedata_path();
    m_vars.save_stamp.reset();
    if (!fs::exists(path, ec)) return engine::ERR_FILE_NOT_FOUND;

    std::vector<std::uint8_t> plain;
    engine::FileIdentity identity;
    int error =
        engine::SecureFile::read(path, m_vars.savedata_key, plain, engine::SecureFile::kDefaultMaxBytes, &identity);
    if (error != engine::OK) return error;

    Json record;
    if (!decode_record(plain, record)) return engine::ERR_FILE_CORRUPT;
    // Every stored value the game can read is kept; only what is missing or of another shape is
    // replaced, so an older, hand-made or damaged record still loads and every screen can read it.
    Json& player = record["player"];
    if (const std::size_t replaced = player_record::repair(player))
        engine::print_line("Partida reparada: " + std::to_string(replaced) + " valores sustituidos");
    m_vars.player = std::move(player);

    // When the file holds the very text a save of this record would write, that save need not
    // write it.
    engine::JsonTextPieces text(8, true);
    add_record(m_vars.player, m_vars.version_game, text);
    std::size_t at = 0;
    bool same = true;
    for (std::size_t i = 0; same && i < text.size(); ++i) {
        const std::string_view piece = text.piece(i);
        same = piece.size() <= plain.size() - at && std::memcmp(plain.data() + at, piece.data(), piece.size()) == 0;
        at += piece.size();
    }
    if (same && at == plain.size()) remember_file(path, identity, text);
    return engine::OK;
}

int SaveData::make_savedata(const std::string& name_player)
{
    Json old_name = m_vars.player.contains("name") ? m_vars.player["name"] : Json();
    const bool had_name = m_vars.player.contains("name");
    m_vars.player["name"] = name_player;
    const int error = write_record(m_vars.player);
    if (error != engine::OK) {
        if (had_name) m_vars.player["name"] = std::move(old_name);
        else m_vars.player.erase("name");
    }
    return error;
}

int SaveData::save_savedata() { return write_record(m_vars.player); }

Json SaveData::serialize_persistent_variables() const
{
    return Json{{"player", m_vars.player}, {"version_game", m_vars.version_game}};
}

int SaveData::write_record(const Json& player)
{
    // Written as text straight from the registry, so a large player record is not copied first,
    // and sealed onto the disk piece by piece while the rest of the text is still being written.
    engine::JsonTextPieces text(8, true);
    add_record(player, m_vars.version_game, text);
    const std::string path = m_vars.savedata_path();
    const auto sealed_with = engine::sha256_of(m_vars.savedata_key);
    const auto& stamp = m_vars.save_stamp;
    if (stamp && sealed_with && stamp->path == path && stamp->sealed_with == *sealed_with &&
        engine::file_identity(path) == stamp->identity && text.same_digests(stamp->parts))
        return engine::OK;

    // Whatever happens to the file from here on, what it holds is no longer known.
    m_vars.save_stamp.reset();
    int error = engine::SecureFile::write_pieces(
        path, text.size(), [&](std::size_t i) { return text.piece(i); }, m_vars.savedata_key, m_hook);
    if (error != engine::OK) {
        engine::print_error("No se pudo escribir " + path + " (error " + std::to_string(error) + ")");
        return error;
    }
    remember_file(path, engine::file_identity(path), text);
    return engine::OK;
}

void SaveData::remember_file(const std::string& path, const std::optional<engine::FileIdentity>& identity,
                             engine::JsonTextPieces& text)
{
    const auto sealed_with = engine::sha256_of(m_vars.savedata_key);
    auto parts = text.piece_digests();
    if (identity && sealed_with && parts)
        m_vars.save_stamp = engine::FileStamp{path, *identity, *sealed_with, std::move(*parts)};
}

void SaveData::add_record(const Json& player, const Json& version_game, engine::JsonTextPieces& text)
{
    // Texts that are not UTF-8 are written with replacement characters rather than failing the save.
    text.add_text("{\"player\":");
    text.add_value(player);
    text.add_text(",\"version_game\":");
    text.add_value(version_game);
    text.add_text("}");
}

std::string SaveData::encode_record(const Json& player, const Json& version_game)
{
    engine::JsonTextPieces text;
    add_record(player, version_game, text);
    return text.joined();
}

bool SaveData::decode_record(const std::vector<std::uint8_t>& bytes, Json& record)
{
    if (nesting_depth(bytes) > kMaxDepth) return false;
    Json parsed = Json::parse(bytes.begin(), bytes.end(), nullptr, false);
    if (parsed.is_discarded() || !parsed.is_object()) return false;
    auto it = parsed.find("player");
    if (it == parsed.end() || !it->is_object()) return false;
    record = std::move(parsed);
    return true;
}
