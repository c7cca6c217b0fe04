#include "scripts/Config.hpp"

#include "engine/Console.hpp"
#include "engine/Error.hpp"
#include "engine/Translation.hpp"
#include "engine/audio/Mixer.hpp"

#include <filesystem>
#include <fstream>

using engine::IniFile;
using engine::IniValue;

namespace {

bool same_kind(const IniValue& value, const IniValue& def)
{
    if (std::holds_alternative<double>(def))
        return engine::as_real(value).has_value() && !std::holds_alternative<bool>(value) &&
            !std::holds_alternative<std::string>(value);
    return value.index() == def.index();
}

}  // namespace

Config::Config(std::string path, Targets targets) : m_path(std::move(path)), m_targets(std::move(targets)) {}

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
    double linear = engine::as_real(value).value_or(std::get<double>(*default_of("audio", key)));
    m_targets.mixer->set_bus_volume_db(bus, engine::Mixer::linear_to_db(float(linear)));
}

void Config::check_configfile()
{
    IniFile file;
    engine::IniLoad load = file.load(m_path);
    if (load.error == engine::ERR_FILE_NOT_FOUND) {
        std::error_code ec;
        std::filesystem::create_directories(std::filesystem::path(m_path).parent_path(), ec);
        IniFile{}.save(m_path);
    } else if (load.error != engine::OK || !load.complete) {
        engine::print_line("settings.cfg: " + (load.message.empty() ? "no se pudo leer completo" : load.message));
    }

    // Absent keys, and values of another type, get their defaults (the language from the system).
    for (const auto& d : defaults()) {
        auto have = file.get(d.section, d.key);
        if (have && same_kind(*have, d.value)) continue;
        if (std::string(d.section) == "misc") {
            if (have) continue;  // any stored language code stays as stored
            std::string code = m_targets.system_locale ? m_targets.system_locale() : "en";
            file.set("misc", "lang", language_from_locale(code.empty() ? "en" : code));
            continue;
        }
        if (have) engine::print_line(std::string("valor invalido en config: ") + d.section + "/" + d.key);
        file.set(d.section, d.key, d.value);
    }

    if (m_targets.set_fullscreen) m_targets.set_fullscreen(file.get_bool("video", "fullscreen", true));
    std::string mapping = file.get_string("controls", "mapping");
    if (!mapping.empty() && m_targets.add_controller_mapping) m_targets.add_controller_mapping(mapping);
    if (m_targets.translation) m_targets.translation->set_locale(file.get_string("misc", "lang", "en"));

    int err = file.save(m_path);
    if (err != engine::OK) {
        engine::print_line(
            engine::format_placeholders("error guardando archivo config: %d (config)", {std::to_string(err)}));
        return;
    }
    for (const auto& d : defaults())
        if (std::string(d.section) == "audio") apply_volume(d.key, *file.get(d.section, d.key));
}

std::optional<IniValue> Config::get_conf_value(const std::string& section, const std::string& key) const
{
    IniFile file;
    engine::IniLoad load = file.load(m_path);
    if (load.error != engine::OK) {
        engine::print_line(engine::format_placeholders("error cargando configfile para obtener valor: %d (config)",
                                                       {std::to_string(load.error)}));
        return std::nullopt;
    }
    return file.get(section, key);
}

std::optional<int> Config::set_conf_value(const std::string& section, const std::string& key, IniValue value)
{
    IniFile file;
    engine::IniLoad load = file.load(m_path);
    if (load.error != engine::OK) {
        engine::print_line(engine::format_placeholders("error cargando configfile para nuevo valor: %d (config)",
                                                       {std::to_string(load.error)}));
        return std::nullopt;
    }
    file.set(section, key, value);
    int err = file.save(m_path);
    if (section == "audio") apply_volume(key, value);
    return err;
}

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
    return v ? engine::as_bool(*v).value_or(fallback) : fallback;
}

std::string Config::get_string(const std::string& section, const std::string& key) const
{
    auto def = default_of(section, key);
    std::string fallback = def ? engine::as_string(*def).value_or("") : "";
    auto v = get_conf_value(section, key);
    if (!v || !std::holds_alternative<std::string>(*v)) return fallback;
    return std::get<std::string>(*v);
}
