#include "Game.hpp"

#include "BuildConfig.hpp"
#include "engine/App.hpp"
#include "engine/Console.hpp"
#include "engine/Error.hpp"
#include "engine/Image.hpp"
#include "engine/Ini.hpp"
#include "particles/PadGlowAnim.hpp"
#include "particles/StarExplosion.hpp"
#include "screens/SceneChanger.hpp"
#include "screens/UniversalErrorMsg.hpp"
#include "scripts/Audio.hpp"
#include "scripts/Config.hpp"
#include "scripts/Functions.hpp"
#include "scripts/KeyBindings.hpp"
#include "scripts/SaveData.hpp"

#include <filesystem>

using namespace engine;

namespace {
// The lane actions: keys S D F J K L; gamepad L1, pad left, pad down, cross, circle, R1.
void bind_lanes(Input& in)
{
    const SDL_Scancode keys[6] = {SDL_SCANCODE_S, SDL_SCANCODE_D, SDL_SCANCODE_F,
                                  SDL_SCANCODE_J, SDL_SCANCODE_K, SDL_SCANCODE_L};
    const SDL_GameControllerButton pads[6] = {SDL_CONTROLLER_BUTTON_LEFTSHOULDER,
                                              SDL_CONTROLLER_BUTTON_DPAD_LEFT,
                                              SDL_CONTROLLER_BUTTON_DPAD_DOWN,
                                              SDL_CONTROLLER_BUTTON_A,
                                              SDL_CONTROLLER_BUTTON_B,
                                              SDL_CONTROLLER_BUTTON_RIGHTSHOULDER};
    for (int i = 0; i < 6; ++i) {
        std::string a = "n" + std::to_string(i + 1);
        in.add_action(a);
        in.bind_key(a, keys[i]);
        in.bind_button(a, pads[i]);
    }
    // Held by a touch swipe over the pads; no key holds it on the desktop.
    in.add_action("flicker");
}

// F11 and Alt+Enter switch fullscreen on any screen, as desktop games do. It sits in the overlay
// layer, which sees input first, and takes the key, so Enter's accept does not act as well.
class FullscreenKey : public Node {
public:
    explicit FullscreenKey(Game& game) : Node("FullscreenKey"), m_game(game) { process_mode = ProcessMode::Always; }
    void input(InputEvent& ev) override
    {
        if (ev.type != InputEvent::Type::Key) return;
        if (ev.key == SDLK_LALT || ev.key == SDLK_RALT) {
            (ev.key == SDLK_LALT ? m_left_alt : m_right_alt) = ev.pressed;
            return;
        }
        const bool alt_enter = (ev.key == SDLK_RETURN || ev.key == SDLK_KP_ENTER) && (m_left_alt || m_right_alt);
        if (ev.key != SDLK_F11 && !alt_enter) return;
        if (m_game.is_android()) return;
        ev.handled = true;
        if (ev.pressed && !ev.echo) m_game.set_fullscreen(!m_game.app.fullscreen());
    }

private:
    Game& m_game;
    bool m_left_alt = false;
    bool m_right_alt = false;
};
}  // namespace

namespace {
std::string settings_path(const GameOptions& options, const engine::Os& os)
{
    return (options.config_dir_override.empty() ? os.user_data_dir() : options.config_dir_override) + "/settings.cfg";
}
}  // namespace

bool Game::window_starts_fullscreen(const GameOptions& options)
{
    if (options.windowed) return false;
    engine::IniFile file;
    file.load(settings_path(options, engine::Os("", build_config::kGameFolderName)));
    return Config::bool_of(file.get("video", "fullscreen").value_or(true)).value_or(true);
}

Game::Game(engine::App& a, GameOptions opts)
    : app(a), options(std::move(opts)), random(options.seed), os("", build_config::kGameFolderName)
{}

Game::~Game()
{
    // Screens and overlays use the services: free the tree's nodes first, the screen before the
    // overlays, since a leaving screen still asks the scene changer whether a change is under way.
    Node* root = app.tree().root();
    while (!root->children().empty()) root->remove_child(root->children().front().get());
}

bool Game::init()
{
    if (!options.os_override.empty())
        os.set_name_override(options.os_override == "android" ? "Android" : options.os_override);
    if (!options.locale_override.empty()) os.set_locale_override(options.locale_override);
    if (!resources.init(nullptr, options.res_dir)) {
        print_error("No se encontraron los recursos del juego en " + options.res_dir);
        return false;
    }
    if (auto table = resources.read("translations/messages.tsv")) {
        translation.load_tsv(std::string_view(reinterpret_cast<const char*>(table->data()), table->size()));
    } else {
        print_error("Falta la tabla de textos translations/messages.tsv");
    }

    app.renderer().set_loader([this](const std::string& p) { return resources.read(p); });
    // The window manager is given the icon once the first frame is on screen, which it does not wait for.
    if (app.headless()) set_window_icon();
    else app.after_first_frame([this] { set_window_icon(); });
    app.renderer().set_fonts("fonts/DejaVuSans.ttf", "fonts/DejaVuSans-Bold.ttf");
    bind_lanes(app.input());

    // The mixer: the audio device in a windowed run, the virtual clock in a headless one.
    if (app.headless()) {
        mixer.open_virtual(48000);
        app.add_step(FrameStep::Audio, [this](double dt) { mixer.advance_virtual(dt); });
    } else {
        // The device opens once the first frame is on screen; sounds asked for before then wait
        // in the mixer and start when it opens.
        app.after_first_frame([this] {
            if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0 || !mixer.open_device(48000, 512)) mixer.open_virtual(48000);
            if (mixer.mode() == Mixer::Mode::Virtual)
                app.add_step(FrameStep::Audio, [this](double dt) { mixer.advance_virtual(dt); });
        });
    }
    // Streams that ran out raise their events here, after the clock step and before any screen runs.
    app.add_step(FrameStep::Audio, [this](double) { mixer.update(); });

    // The registry resolves the game folder first, then the settings are completed and applied.
    vars.resolve_game_folder(options.documents_override.empty() ? os.documents_dir() : options.documents_override,
                             build_config::kGameFolderName);
    Config::Targets targets;
    targets.mixer = &mixer;
    targets.translation = &translation;
    // The window was created in the mode the settings ask for; it switches only if they changed since.
    targets.set_fullscreen = [this](bool on) {
        on = on && !options.windowed;
        if (on != app.fullscreen()) app.set_fullscreen(on);
    };
    targets.add_controller_mapping = [this](const std::string& line) { app.input().add_controller_mapping(line); };
    targets.system_locale = [this] { return os.locale(); };
    config = std::make_unique<Config>(settings_path(options, os), targets);
    config->check_configfile();
    key_bindings::apply(app.input(), key_bindings::load(*config));

    Node* root = app.tree().root();
    screen_layer = root->add<Node>("Screen");
    effects_layer = root->add<Node>("Effects");
    overlay_layer = root->add<Node>("Overlay");
    effects_layer->process_mode = ProcessMode::Always;
    overlay_layer->process_mode = ProcessMode::Always;

    // Hit effects go into the effects layer, above the screens, which a change of screen keeps.
    HitEffects effects;
    effects.quick_glow = [this](engine::Vec2 pospad) {
        effects_layer->add<PadGlowAnimQuick>(app.renderer())->position = pospad;
    };
    effects.star_burst = [this](engine::Vec2 posnote, engine::Vec2 pospad, bool flicker) {
        // The glow first, so the burst is drawn over it.
        effects_layer->add<PadGlowAnim>(app.renderer())->position = pospad;
        effects_layer->add<StarExplosion>(app.renderer(), flicker, random.next("stars"))->position = posnote;
    };
    functions = std::make_unique<Functions>(std::move(effects));
    audio = std::make_unique<Audio>(
        mixer, [this](const std::string& p) { return resources.read(p); }, random);
    // The sounds come from the files present at start-up: a pack mounted later waits for their reads.
    resources.before_next_change(audio->wait_for_files());
    // The sounds are read and decoded once the first frame is out (or when one is first asked for),
    // and missing ones are reported in the first frame after the reads.
    if (app.headless()) audio->start_decoding();
    else app.after_first_frame([this] { audio->start_decoding(); });
    app.add_step(FrameStep::Audio, [this](double) { audio->take_files_if_read(); });

    error_msg = overlay_layer->add<UniversalErrorMsg>(*this);
    scene_changer = overlay_layer->add<SceneChanger>([this](const std::string& name) { return replace_screen(name); },
                                                     [this](const std::string& text) { error_msg->show_msg(text); });
    scene_changer->loading_text = [this] { return tr("LOADING"); };
    // The message box stays above the cover, so an error of a change of screen can be read.
    error_msg->move_to_front();
    overlay_layer->add<FullscreenKey>(*this);

    register_screens(screens);
    return true;
}

void Game::set_window_icon()
{
    if (m_window_icon_set || !app.window()) return;
    auto icon = resources.read("icon.png");
    SDL_Surface* s = icon ? engine::decode_image(*icon) : nullptr;
    if (!s) return;
    SDL_SetWindowIcon(app.window(), s);
    SDL_FreeSurface(s);
    m_window_icon_set = true;
}

int Game::replace_screen(const std::string& name)
{
    if (!screens.has(name)) {
        print_error("No existe la pantalla " + name);
        return ERR_FILE_NOT_FOUND;
    }
    std::unique_ptr<Screen> s = screens.create(name, *this);
    if (!s) return ERR_CANT_CREATE;  // the old screen stays
    // The old screen leaves before the new one enters, so its zones end now and nothing sees both.
    while (!screen_layer->children().empty()) screen_layer->remove_child(screen_layer->children().back().get());
    app.tree().set_paused(false);
    screen_layer->add_child(std::move(s));
    app.zero_next_dt();
    return OK;
}

void Game::set_fullscreen(bool on)
{
    if (is_android()) return;
    config->set_conf_value("video", "fullscreen", on);
    app.set_fullscreen(on);
}

int Game::load_save_for_first_screen()
{
    const std::string& first = options.first_screen;
    // The start-up screens check the save themselves and say what they found.
    if (first == "SplashScreen" || first == "CheckSaveData") return OK;
    const int r = SaveData(vars, &resources).load_savedata();
    // No save yet: the game folder is made as the start-up makes it, so what this run plays is kept.
    if (r == ERR_FILE_NOT_FOUND) {
        SaveData(vars, &resources).check_data();
        return OK;
    }
    if (r == OK) save_checked = true;
    return r;
}

std::string Game::service_url(std::string_view page) const
{
    const std::string base =
        options.service_base_url.empty() ? std::string(build_config::kServiceBaseUrl) : options.service_base_url;
    return base + "/" + std::string(page);
}
