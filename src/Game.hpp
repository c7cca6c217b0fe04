// The service hub: the run's services, created before the first screen and reached by every
// screen: the registry, settings, sound, shared functions, the screen changer and the message box.
#pragma once

#include "engine/Os.hpp"
#include "engine/Random.hpp"
#include "engine/Resources.hpp"
#include "engine/Translation.hpp"
#include "engine/audio/Mixer.hpp"
#include "screens/Screen.hpp"
#include "scripts/Vars.hpp"

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace engine {
class App;
}
class Audio;
class Config;
class Functions;
class SceneChanger;
class UniversalErrorMsg;

struct GameOptions {
    std::string res_dir = ENCORE_RES_DIR;
    std::string os_override;          // "android" behaves as on Android
    std::string config_dir_override;  // tests: where settings.cfg lives
    std::string documents_override;   // tests: the documents folder
    std::string first_screen = "SplashScreen";
    std::string locale_override;
    // Where the web requests go; empty: the build settings (tests and local runs point them at a local service).
    std::string service_base_url;
    std::string data_pack_url;
    std::string ca_bundle;
    // The seed of every random pick of the run; none: one from the system's random device.
    std::optional<std::uint32_t> seed;
    // Cheats for trying screens out (such as setting the event points); never on in a player's run.
    bool developer_tools = false;  // --windowed: the window stays a window whatever the settings say.
    bool windowed = false;
};

class Game {
public:
    Game(engine::App& app, GameOptions options);
    ~Game();

    // Creates the services in their order and applies the settings; false when the resources are missing.
    bool init();
    // Whether the window opens in fullscreen, read from the settings before the window exists so that
    // it is created in its final mode.
    static bool window_starts_fullscreen(const GameOptions& options);
    // The address of a page of the game web service: --service's base, or the built-in one.
    std::string service_url(std::string_view page) const;

    engine::App& app;
    GameOptions options;
    engine::Random random;
    engine::Resources resources;
    engine::Translation translation;
    engine::Os os;
    engine::Mixer mixer;
    Vars vars;
    std::unique_ptr<Config> config;
    std::unique_ptr<Functions> functions;
    std::unique_ptr<Audio> audio;
    SceneChanger* scene_changer = nullptr;
    UniversalErrorMsg* error_msg = nullptr;

    // Layers over the root, bottom to top: the screen, the effects that outlive it, the overlays.
    engine::Node* screen_layer = nullptr;
    engine::Node* effects_layer = nullptr;
    engine::Node* overlay_layer = nullptr;

    ScreenRegistry screens;
    // Whether the save has been loaded or made in this run.
    bool save_checked = false;
    // Loads the save for a run whose first screen comes after the start-up check (which loads it
    // itself), before anything of the run can write it. Returns OK when it was loaded or there is
    // none yet, or the code of a save that cannot be opened: the run must not go on then, so the
    // file is left as it is.
    int load_save_for_first_screen();
    // Inline, like everything a screen calls here: screens see the hub's header, never its code.
    Screen* current_screen() const
    {
        if (!screen_layer || screen_layer->children().empty()) return nullptr;
        return dynamic_cast<Screen*>(screen_layer->children().back().get());
    }
    std::string current_screen_name() const
    {
        Screen* s = current_screen();
        return s ? s->name() : std::string();
    }
    // Swaps the current screen for a new one by name; the old one is freed. Returns a result code.
    int replace_screen(const std::string& name);

    // Reads a packaged resource (a mounted pack wins over the packaged file).
    std::optional<std::vector<std::uint8_t>> read_resource(const std::string& path) const
    {
        return resources.read(path);
    }
    std::string tr(const std::string& key) const { return translation.tr(key); }
    // Writes the fullscreen setting and switches the window at once (not on Android).
    void set_fullscreen(bool on);
    bool is_android() const { return os.is_android(); }
    // Whether the window has been given its icon; a window on screen gets it after its first frame.
    bool window_icon_set() const { return m_window_icon_set; }

private:
    void set_window_icon();
    bool m_window_icon_set = false;
};
