/*
 * Keeps the game's settings in an INI file, or in memory when there is no usable folder, and
 * applies them to the mixer, the window, the translation and the controller mapping.
 * check_configfile is the start-up pass: it loads the file, replaces absent or mistyped values
 * with those of the defaults table, applies the result and stores it. Later reads and writes each
 * load the settings anew through load and store, which hide whether a file or memory is behind
 * them. A change to an `audio` key also reaches the mixer at once.
 */
#include "scripts/Config.hpp"

#include "engine/AtomicFile.hpp"
#include "engine/Console.hpp"
#include "engine/Error.hpp"
#include "engine/TextCase.hpp"
#include "engine/Translation.hpp"
#include "engine/audio/Mixer.hpp"

#include <cctype>
#include <filesystem>
#include <fstream>

using engine::IniFile;
using engine::IniValue;

namespace {

// Decides whether a stored value may stay. Where the default is a real, a number that as_real can
// read passes, but a bool or a text is turned down explicitly; where it is a bool, the words
// bool_of knows pass too; otherwise both must hold the same type.
bool same_kind(const IniValue& value, const IniValue& def)
{
    if (std::holds_alternative<double>(def))
        return engine::as_real(value).has_value() && !std::holds_alternative<bool>(value) &&
            !std::holds_alternative<std::string>(value);
    if (std::holds_alternative<bool>(def)) return Config::bool_of(value).has_value();
    return value.index() == def.index();
}

// Temporary files a killed run may have left beside the settings: the writer's fixed name, and the
// "." + name + ".tmp-XXXXXX" files of older versions.
void remove_leftover_temp_files(const std::filesystem::path& settings)
{
    namespace fs = std::filesystem;
    const std::string name = settings.filename().string();
    const std::string old_prefix = "." + name + ".tmp-";
    std::error_code ec;
    // The error_code forms keep a missing or unreadable folder from throwing; the loop then just
    // ends.
    for (fs::directory_iterator it(settings.parent_path(), ec), end; !ec && it != end; it.increment(ec)) {
        const std::string entry = it->path().filename().string();
        const bool current = entry == name + engine::kReplaceTempSuffix;
        // The six extra characters are the random ending. For "settings.cfg" the prefix has 18
        // characters, so a match has exactly 24.
        const bool old = entry.size() == old_prefix.size() + 6 && entry.compare(0, old_prefix.size(), old_prefix) == 0;
        if (!current && !old) continue;
        std::error_code kind_error;
        // fs::remove would also delete an empty directory, so directories are passed over.
        // symlink_status looks at a link itself and not at its target.
        if (it->symlink_status(kind_error).type() == fs::file_type::directory) continue;
        std::error_code remove_error;
        if (fs::remove(it->path(), remove_error))
            engine::print_line("settings.cfg: removed the temporary file " + it->path().string() +
                               " left by a stopped run");
    }
}

}  // namespace

Config::Config(std::string path, Targets targets) : m_path(std::move(path)), m_targets(std::move(targets))
{
    // Without a per-user data folder the path would land in the root folder: the settings then
    // live in memory for this run and nothing is written there.
    const std::filesystem::path where(m_path);
    // For "/settings.cfg" the parent and the root are both "/". A bare file name also counts as
    // having no folder, because its parent and root are both empty.
    m_in_memory = m_path.empty() || where.parent_path() == where.root_path() || !where.has_filename();
}

// Adds "yes" and "no", in upper or lower case, to what as_bool understands. Other values give
// none, which same_kind takes as a wrong type and get_bool answers with the default.
std::optional<bool> Config::bool_of(const IniValue& value)
{
    if (auto b = engine::as_bool(value)) return b;
    if (const auto* s = std::get_if<std::string>(&value)) {
        if (engine::equals_nocase(*s, "yes")) return true;
        if (engine::equals_nocase(*s, "no")) return false;
    }
    return std::nullopt;
}

engine::IniLoad Config::load(IniFile& file) const
{
    if (!m_in_memory) return file.load(m_path);
    file = m_memory;
    return {};
}

// Replaces the whole content, so callers load first and change that copy; otherwise the other keys
// would be lost. Returns an engine error code, OK when nothing had to be written.
int Config::store(const IniFile& file)
{
    if (m_in_memory) {
        m_memory = file;
        return engine::OK;
    }
    // Settings that did not change leave the file as it is, so a start costs no wait for the disk.
    if (engine::file_holds(m_path, file.to_string())) return engine::OK;
    return file.save(m_path);
}

// The type of each value matters as much as the value, because same_kind checks stored settings
// against it. Volumes must stay doubles: apply_volume takes them out with std::get<double>, which
// throws for another type.
const std::vector<Config::Default>& Config::defaults()
{
    static const std::vector<Default> table = {
        {"audio", "music_ui", 1.0},
        {"audio", "effects_ui", 0.7},
        {"audio", "music_live", 1.0},
        {"audio", "effects_pads_live", 0.7},
        {"audio", "skills_live", 0.9},
        {"live", "skill_char_alpha", 0.5},
        {"live", "stage_alpha", 0.55},
        {"live", "notes_velocity", 0.9},
        {"live", "visual_fx_disabled", false},
        {"live", "area_pad_mode", std::string("curve")},
        {"live", "dinamic_camera", true},
        {"live", "audio_offset_ms", 0.0},
        {"video", "fullscreen", true},
        {"controls", "layout", std::string("key")},
        {"controls", "mapping", std::string("")},
        // The keyboard keys of the six lanes and of the pause, by their SDL names.
        {"controls", "key_n1", std::string("S")},
        {"controls", "key_n2", std::string("D")},
        {"controls", "key_n3", std::string("F")},
        {"controls", "key_n4", std::string("J")},
        {"controls", "key_n5", std::string("K")},
        {"controls", "key_n6", std::string("L")},
        {"controls", "key_pause", std::string("Tab")},
        {"misc", "lang", std::string("en")},
    };
    return table;
}

std::optional<IniValue> Config::default_of(const std::string& section, const std::string& key)
{
    for (const auto& d : defaults())
        if (section == d.section && key == d.key) return d.value;
    return std::nullopt;
}

// Reduces regional codes of the two listed languages: "es_MX" gives "es" and "en-US" gives "en".
// The separator is required, so "est" is not taken for "es", and another code such as "fr_FR"
// comes back whole.
std::string Config::language_from_locale(const std::string& code)
{
    auto lang_is = [&](const char* l) {
        std::string s(l);
        return code == s || code.rfind(s + "_", 0) == 0 || code.rfind(s + "-", 0) == 0;
    };
    if (lang_is("es")) return "es";
    if (lang_is("en")) return "en";
    return code;
}

// The names on the right must match the mixer's buses. An empty result marks a key that is no
// volume, and apply_volume then does nothing.
std::string Config::bus_of_volume_key(const std::string& key)
{
    if (key == "music_ui") return "Music";
    if (key == "effects_ui") return "Effects";
    if (key == "music_live") return "Music_live";
    if (key == "effects_pads_live") return "Effects_pads_live";
    if (key == "skills_live") return "Skills_live";
    return {};
}

void Config::apply_volume(const std::string& key, const IniValue& value)
{
    std::string bus = bus_of_volume_key(key);
    if (bus.empty() || !m_targets.mixer) return;
    // value_or evaluates its argument even when the value is good, so each key that has a bus also
    // needs a row in the `audio` defaults. The bus test above keeps other keys from getting here.
    double linear = engine::as_real(value).value_or(std::get<double>(*default_of("audio", key)));
    m_targets.mixer->set_bus_volume_db(bus, engine::Mixer::linear_to_db(float(linear)));
}

void Config::check_configfile()
{
    IniFile file;
    if (m_in_memory) {
        engine::print_line("settings.cfg: no per-user data folder (set HOME or XDG_DATA_HOME); the settings last "
                           "for this run only" +
                           (m_path.empty() ? std::string() : ", and " + m_path + " is not written"));
    } else {
        remove_leftover_temp_files(m_path);
    }
    engine::IniLoad loaded = load(file);
    // On a first run the folder and an empty file are created, and the loop below supplies the
    // values that store then writes.
    if (loaded.error == engine::ERR_FILE_NOT_FOUND) {
        std::error_code ec;
        std::filesystem::create_directories(std::filesystem::path(m_path).parent_path(), ec);
        IniFile{}.save(m_path);
    } else if (loaded.error != engine::OK || !loaded.complete) {
        engine::print_line("settings.cfg: " + (loaded.message.empty() ? "no se pudo leer completo" : loaded.message));
    }

    // Absent keys, and values of another type, get their defaults (the language from the system).
    for (const auto& d : defaults()) {
        auto have = file.get(d.section, d.key);
        if (have && same_kind(*have, d.value)) continue;
        if (std::string(d.section) == "misc") {
            if (have) continue;  // any stored language code stays as stored
            // The system is asked when no language is stored; without that callback, or with an
            // empty answer, it is "en".
            std::string code = m_targets.system_locale ? m_targets.system_locale() : "en";
            file.set("misc", "lang", language_from_locale(code.empty() ? "en" : code));
            continue;
        }
        if (have) engine::print_line(std::string("valor invalido en config: ") + d.section + "/" + d.key);
        file.set(d.section, d.key, d.value);
    }

    if (m_targets.set_fullscreen)
        m_targets.set_fullscreen(bool_of(file.get("video", "fullscreen").value_or(true)).value_or(true));
    std::string mapping = file.get_string("controls", "mapping");
    if (!mapping.empty() && m_targets.add_controller_mapping) m_targets.add_controller_mapping(mapping);
    if (m_targets.translation) m_targets.translation->set_locale(file.get_string("misc", "lang", "en"));

    int err = store(file);
    if (err != engine::OK) {
        engine::print_line(
            engine::format_placeholders("error guardando archivo config: %d (config)", {std::to_string(err)}));
        return;
    }
    // The loop above has given each default key a value, so file.get can be dereferenced here.
    for (const auto& d : defaults())
        if (std::string(d.section) == "audio") apply_volume(d.key, *file.get(d.section, d.key));
}

// Loads the settings on each call, so a change made to the file during the run is seen. A failed
// load gives none, and the typed getters below turn that into the default.
std::optional<IniValue> Config::get_conf_value(const std::string& section, const std::string& key) const
{
    IniFile file;
    engine::IniLoad loaded = load(file);
    if (loaded.error != engine::OK) {
        engine::print_line(engine::format_placeholders("error cargando configfile para obtener valor: %d (config)",
                                                       {std::to_string(loaded.error)}));
        return std::nullopt;
    }
    return file.get(section, key);
}

// Returns none when the settings could not be loaded, in which case nothing is changed, and
// otherwise the result of store. The volume is applied whatever store returns, so the player hears
// the change even if it could not be saved.
std::optional<int> Config::set_conf_value(const std::string& section, const std::string& key, IniValue value)
{
    IniFile file;
    engine::IniLoad loaded = load(file);
    if (loaded.error != engine::OK) {
        engine::print_line(engine::format_placeholders("error cargando configfile para nuevo valor: %d (config)",
                                                       {std::to_string(loaded.error)}));
        return std::nullopt;
    }
    file.set(section, key, value);
    int err = store(file);
    if (section == "audio") apply_volume(key, value);
    return err;
}

// Falls back to the key's default when the value is absent or no number, and to 0.0 when the key
// has no default either.
double Config::get_real(const std::string& section, const std::string& key) const
{
    auto def = default_of(section, key);
    double fallback = def ? engine::as_real(*def).value_or(0.0) : 0.0;
    auto v = get_conf_value(section, key);
    return v ? engine::as_real(*v).value_or(fallback) : fallback;
}

bool Config::get_bool(const std::string& section, const std::string& key) const
{
    auto def = default_of(section, key);
    bool fallback = def ? engine::as_bool(*def).value_or(false) : false;
    auto v = get_conf_value(section, key);
    // Uses bool_of, so a stored "yes" or "no" counts here just as it does in check_configfile.
    return v ? bool_of(*v).value_or(fallback) : fallback;
}

std::string Config::get_string(const std::string& section, const std::string& key) const
{
    auto def = default_of(section, key);
    std::string fallback = def ? engine::as_string(*def).value_or("") : "";
    auto v = get_conf_value(section, key);
    // A value of another type is not converted to text: a number stored under `controls/layout`
    // gives the default "key".
    if (!v || !std::holds_alternative<std::string>(*v)) return fallback;
    return std::get<std::string>(*v);
}
