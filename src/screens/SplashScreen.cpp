/*
 * Plays two logos in turn and then opens the welcome view with its start button. ready() builds
 * the nodes, then the animations that move them, loads the two sounds and starts the first logo.
 * After that each finished animation triggers the next step in on_animation_finished(). The button
 * and the accept action both end in start(), which goes on to the save check once.
 */
#include "screens/SplashScreen.hpp"

#include "Game.hpp"
#include "engine/Animation.hpp"
#include "engine/App.hpp"
#include "engine/Console.hpp"
#include "engine/Drawables.hpp"
#include "engine/audio/AudioPlayer.hpp"
#include "engine/audio/AudioStream.hpp"
#include "engine/ui/Button.hpp"
#include "screens/SceneChanger.hpp"
#include "screens/ScreenDecor.hpp"
#include "screens/element_btn_icon.hpp"
#include "scripts/Audio.hpp"
#include "scripts/ButtonLooks.hpp"

#include <nlohmann/json.hpp>

using namespace engine;

namespace {

// A logo in the middle of a black stage.
Node* add_logo(Renderer& r, Node* parent, const std::string& name, const std::string& picture)
{
    // Both logos share the same spot and start fully transparent, so the second stays unseen until
    // its own animation raises the opacity.
    auto* n = parent->add<Node>(name);
    n->position = {640, 340};
    n->opacity = 0;
    n->add<Sprite>("Picture", r.texture(picture));
    return n;
}

// Fades a logo in with a slight zoom, holds it, and fades it out.
void logo_animation(AnimationPlayer* anim, const std::string& name, Node* logo)
{
    // The fades take 0.6 at either end, so the length must be above 1.2 for any hold to remain
    // between them. The zoom runs across the whole length.
    const double L = SplashScreen::kLogoLength;
    anim->add(name, L)
        .key(logo, Prop::Opacity, 0, 0)
        .key(logo, Prop::Opacity, 0.6, 1)
        .key(logo, Prop::Opacity, L - 0.6, 1)
        .key(logo, Prop::Opacity, L, 0)
        .key_scale(logo, 0, {0.94f, 0.94f})
        .key_scale(logo, L, {1.02f, 1.02f});
}

// Gives null after printing an error when the file is missing or cannot be decoded. A lost sound
// therefore does not stop the splash: the stream is checked before playing.
std::shared_ptr<AudioStream> load_ogg(Game& g, const std::string& path)
{
    auto bytes = g.read_resource(path);
    if (!bytes) {
        print_error("Falta el sonido " + path);
        return nullptr;
    }
    std::string error;
    auto s = AudioStream::from_ogg_vorbis(std::move(*bytes), false, &error);
    if (!s) print_error("No se pudo leer " + path + ": " + error);
    return s;
}

}  // namespace

SplashScreen::SplashScreen(Game& game) : Screen(game, "SplashScreen") {}

// Defined here, where AudioPlayer is a complete type, as the unique_ptr members need in order to
// delete their players.
SplashScreen::~SplashScreen() = default;

// Puts a space after each comma, which dump() alone would not: an array of 1, 2 and 3 becomes "[1,
// 2, 3]". An empty array gives "[]", and anything that is no array is dumped as it is.
std::string SplashScreen::version_list_text(const nlohmann::json& version)
{
    if (!version.is_array()) return version.dump();
    std::string out = "[";
    for (std::size_t i = 0; i < version.size(); ++i) {
        if (i) out += ", ";
        out += version[i].dump();
    }
    return out + "]";
}

// The order of creation matters: the black stage comes first, so it lies behind the logos, and the
// version label comes last.
void SplashScreen::build_layout()
{
    Game& g = game();
    Renderer& r = g.app.renderer();
    add<ColorRect>("Black", Vec2{1280, 720}, Color{0, 0, 0, 255});
    m_maker = add_logo(r, this, "MakerLogo", "assets/logo_maker.png");
    m_engine = add_logo(r, this, "EngineLogo", "assets/logo_engine.png");

    // The welcome view: the stage, the game's logo and the start button.
    m_welcome = add<Node>("Welcome");
    m_welcome->opacity = 0;
    // More than a look: start() reads this flag to refuse presses that come before the welcome
    // view.
    m_welcome->visible = false;
    add_backdrop(*m_welcome, r, Color{10, 6, 26, 120});
    m_logo = m_welcome->add<Node>("Logo");
    m_logo->position = {640, 270};
    auto* logo = m_logo->add<Sprite>("Picture", r.texture("assets/logo_encore.png"));
    logo->size = {720, 360};

    // The button and its hint share one parent, so a single set of keys fades and lifts them
    // together.
    m_start_row = m_welcome->add<Node>("StartRow");
    m_start_row->position = {480, 520};
    m_start =
        apply_button_looks(r, m_start_row->add<Button>("Start", g.tr("SPLASH_START"), Vec2{320, 80}), {.big = true});
    m_start->font_size = 34;
    m_start->bold = true;
    m_start->pressed.connect(*this, [this] { start(); });
    m_start->add<element_btn_icon>(g, "B", "IconAccept")->position = {354, 40};
    auto* hint = m_start_row->add<Label>("Hint", g.tr("SPLASH_HINT"), 20);
    hint->position = {-160, 100};
    hint->width = 640;
    hint->align = Align::Center;
    hint->color = {235, 225, 255, 255};
    hint->shadow = {0, 0, 0, 200};

    // Shown from the first frame, over every view.
    m_version = add<Label>("Version", "", 18);
    m_version->position = {960, 684};
    m_version->width = 300;
    m_version->align = Align::Right;
    m_version->color = {200, 196, 220, 255};
    m_version->shadow = {0, 0, 0, 200};
}

// The keys hold pointers to nodes from build_layout(), so that must have run before.
void SplashScreen::build_animations()
{
    m_anim = add<AnimationPlayer>("AnimationPlayer");
    logo_animation(m_anim, "logo_maker", m_maker);
    logo_animation(m_anim, "logo_engine", m_engine);
    // The logo shrinks from 1.25 past its final size to 0.96, then settles at 1. The start row
    // stays transparent until 0.6, then fades in while rising from 560 to 520, the place
    // build_layout() gave it.
    const double L = kFinalLength;
    m_anim->add("splash_final", L)
        .key(m_welcome, Prop::Opacity, 0, 0)
        .key(m_welcome, Prop::Opacity, 0.5, 1)
        .key_scale(m_logo, 0, {1.25f, 1.25f})
        .key_scale(m_logo, 0.55, {0.96f, 0.96f})
        .key_scale(m_logo, 0.75, {1, 1})
        .key(m_start_row, Prop::Opacity, 0, 0)
        .key(m_start_row, Prop::Opacity, 0.6, 0)
        .key(m_start_row, Prop::Opacity, L, 1)
        .key(m_start_row, Prop::PositionY, 0.6, 560)
        .key(m_start_row, Prop::PositionY, L, 520);
    // This connection is what carries the sequence on; without it the splash would stop after the
    // first logo.
    m_anim->animation_finished.connect(*this, [this](const std::string& n) { on_animation_finished(n); });
}

void SplashScreen::ready()
{
    Game& g = game();
    // Decoded side by side: the start screen's pictures are what keeps its first frame waiting.
    g.app.renderer().preload({"assets/logo_maker.png", "assets/logo_engine.png", "assets/stage_bg.jpg",
                              "assets/logo_encore.png", "assets/ui/bigbutton_normal.png",
                              "assets/ui/bigbutton_pressed.png", "assets/ui/bigbutton_disabled.png",
                              "assets/ui/bigbutton_selected.png"});
    build_layout();
    build_animations();
    m_version->text = g.translation.tr_format("SPLASH_VERSION", {version_list_text(g.vars.version_game)});
    // The two sounds go to different mixer buses, so each follows the settings of its own bus.
    m_crowd = std::make_unique<AudioPlayer>(g.mixer, "Effects");
    m_crowd->set_stream(load_ogg(g, "assets/sfx/live_start_public.ogg"));
    m_riff = std::make_unique<AudioPlayer>(g.mixer, "Music");
    m_riff->set_stream(load_ogg(g, "assets/sfx/solo_end.ogg"));
    m_anim->play("logo_maker");
}

// Steps through the sequence by the name of the animation that ended. The sounds start together
// with the welcome view, and the button takes the focus only after the final animation, except on
// Android.
void SplashScreen::on_animation_finished(const std::string& name)
{
    if (name == "logo_maker") {
        m_anim->play("logo_engine");
    } else if (name == "logo_engine") {
        if (m_crowd->stream()) m_crowd->play();
        if (m_riff->stream()) m_riff->play();
        // Made visible before its animation starts, as the opacity keys alone would not show a
        // hidden node.
        m_welcome->visible = true;
        m_anim->play("splash_final");
    } else if (name == "splash_final" && !game().is_android()) {
        m_start->grab_focus();
    }
}

void SplashScreen::input(InputEvent& ev)
{
    // Accept is ignored while an animation plays, so the logos cannot be skipped with it.
    // m_watch_accept lets a single press through.
    if (!m_watch_accept || m_anim->is_playing() || !ev.is_action_pressed("ui_accept")) return;
    ev.handled = true;
    m_watch_accept = false;
    start();
}

void SplashScreen::start()
{
    // The button shows only with the welcome view; a press before it is there does nothing.
    if (m_started || !m_welcome->visible) return;
    Game& g = game();
    // Set before the change of screen is requested, so a second press neither repeats the sound
    // nor asks for the change again.
    m_started = true;
    m_watch_accept = false;
    g.audio->play_sfx("skill_activated_bus_sfx");
    g.scene_changer->change_scene("CheckSaveData");
}

const std::string& SplashScreen::version_text() const { return m_version->text; }
bool SplashScreen::animation_playing() const { return m_anim->is_playing(); }
const std::string& SplashScreen::current_animation() const { return m_anim->current_animation(); }
// The players exist only after ready() has made them; before that the answer is false.
bool SplashScreen::audio_playing() const
{
    return (m_crowd && m_crowd->is_playing()) || (m_riff && m_riff->is_playing());
}
