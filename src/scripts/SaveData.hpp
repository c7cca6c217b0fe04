// The save file: prepares the game folder (marker and songs folder), creates the first save,
// loads it into the registry and writes it again. savedata.dat is sealed with the registry's
// pass phrase, so a damaged file or another pass phrase fails to open, and every write replaces
// the file durably, so a crash during a save leaves the previous save whole. The registry keeps
// what the file held when this run last wrote or read it, so a save that would write the same
// text again leaves the file alone.
#pragma once

#include "engine/FileStamp.hpp"
#include "engine/SecureFile.hpp"

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <vector>

class Vars;

namespace engine {
class JsonTextPieces;
class Resources;
}  // namespace engine

class SaveData {
public:
    // Nesting deeper than this in a stored record is taken for damage.
    static constexpr int kMaxDepth = 64;

    // `resources` gives the packaged marker ".nomedia"; without it an empty marker is written.
    SaveData(Vars& vars, const engine::Resources* resources) : m_vars(vars), m_resources(resources) {}

    // Makes sure the game folder, its marker and its songs folder exist. Returns OK when a save
    // exists, ERR_FILE_NOT_FOUND when there is none yet, FAILED when the folder cannot be made or
    // written, or another code of the folder creation.
    int check_data();
    // Replaces the registry's player record with the stored one, repaired where a key is missing
    // or holds a value of another shape (player_record::repair). Returns OK, ERR_FILE_NOT_FOUND,
    // or the code of a failed opening (ERR_FILE_CORRUPT for a damaged file or another pass
    // phrase), leaving the record and the file as they were.
    int load_savedata();
    // Writes the first save with the player's name. The name is set only when the save was written.
    int make_savedata(const std::string& name_player = "Player");
    // Writes the registry's player record. Returns OK or the code of the failed write. A record
    // whose text is the text the file holds, as this run last wrote or read it, is not written
    // again while the file is untouched: that returns OK too.
    int save_savedata();
    // The stored record: {"player": ..., "version_game": [major, minor, patch]}.
    nlohmann::json serialize_persistent_variables() const;

    // The bytes sealed into the file for a record, and the record read back from them (none when
    // they are not a stored record). Exposed for the fuzz target.
    static std::string encode_record(const nlohmann::json& player, const nlohmann::json& version_game);

    static bool decode_record(const std::vector<std::uint8_t>& bytes, nlohmann::json& record);

    // Lets a test stop a save at a point where a crash could happen.
    void set_replace_hook(engine::ReplaceHook hook) { m_hook = std::move(hook); }

private:
    int write_record(const nlohmann::json& player);
    // Keeps in the registry that the save file, as it is now, holds `text` sealed with the pass phrase.
    void remember_file(const std::string& path, const std::optional<engine::FileIdentity>& identity,
                       engine::JsonTextPieces& text);
    static void add_record(const nlohmann::json& player, const nlohmann::json& version_game,
                           engine::JsonTextPieces& text);
    // How deep lists and maps nest in JSON text, found before parsing so hostile nesting is refused cheaply.
    static int nesting_depth(const std::vector<std::uint8_t>& bytes);

    Vars& m_vars;
    const engine::Resources* m_resources;
    engine::ReplaceHook m_hook;
};
