// The settings store: settings.cfg in the per-user data folder. Completed with its defaults and
// applied once at start; afterwards every read and write goes to the file again, so the file on
// disk is the only source of truth. Without a data folder (a path in the root folder) nothing is
// written and the settings last for the run only.
#pragma once

#include "engine/Ini.hpp"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace engine {
class Mixer;
class Translation;
}  // namespace engine

class Config {
public:
    struct Default {
        const char* section;
        const char* key;
        engine::IniValue value;
    };
    // What the settings act on when applied; any of them may be left empty (tests).
    struct Targets {
        engine::Mixer* mixer = nullptr;
        engine::Translation* translation = nullptr;
        std::function<void(bool)> set_fullscreen;
        std::function<void(const std::string&)> add_controller_mapping;
        std::function<std::string()> system_locale;
    };

    Config(std::string path, Targets targets);

    // At program start, before the first screen: completes the file and applies it.
    void check_configfile();
    std::optional<engine::IniValue> get_conf_value(const std::string& section, const std::string& key) const;
    // The result code of writing the file, or none when the file cannot be read (nothing changes).
    std::optional<int> set_conf_value(const std::string& section, const std::string& key, engine::IniValue value);

    // Typed reads with the table's default when the key is missing or of another type. A switch
    // reads true/false, 1/0 and yes/no, in any letter case.
    double get_real(const std::string& section, const std::string& key) const;
    bool get_bool(const std::string& section, const std::string& key) const;
    std::string get_string(const std::string& section, const std::string& key) const;

    const std::string& path() const { return m_path; }

    // The keys in the file's order, with their defaults (the language's comes from the system).
    static const std::vector<Default>& defaults();
    static std::string language_from_locale(const std::string& code);
    // The bus a volume key sets, or empty for any other key.
    static std::string bus_of_volume_key(const std::string& key);
    // A switch as written by hand: true/false, 1/0 or yes/no; none for anything else.
    static std::optional<bool> bool_of(const engine::IniValue& value);
    // Whether the settings live in memory only (there was no folder for the file).
    bool in_memory() const { return m_in_memory; }

private:
    void apply_volume(const std::string& key, const engine::IniValue& value);
    static std::optional<engine::IniValue> default_of(const std::string& section, const std::string& key);

    engine::IniLoad load(engine::IniFile& file) const;
    int store(const engine::IniFile& file);

    std::string m_path;
    Targets m_targets;
    bool m_in_memory = false;
    engine::IniFile m_memory;
};
