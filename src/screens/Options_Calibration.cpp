/*
 * Measures how far the player's taps fall from the clicks of a generated track. ready() builds the
 * widgets and the player, start() clears the last run and plays the track, and input() turns lane
 * keys and touches into tap() calls with the event's own time. Each accepted tap goes into
 * m_errors, from which m_result is worked out anew; show_result() then draws both. process()
 * animates the marker and notices when the track ends, and apply() stores the result.
 */
#include "screens/Options_Calibration.hpp"

#include "Game.hpp"
#include "engine/App.hpp"
#include "engine/Drawables.hpp"
#include "engine/Input.hpp"
#include "engine/audio/AudioPlayer.hpp"
#include "engine/audio/AudioStream.hpp"
#include "engine/ui/Button.hpp"
#include "screens/SceneChanger.hpp"
#include "screens/ScreenDecor.hpp"
#include "screens/element_ScreenTitle.hpp"
#include "scripts/Audio.hpp"
#include "scripts/ButtonLooks.hpp"
#include "scripts/Config.hpp"

#include <algorithm>
#include <cmath>

using namespace engine;

namespace {

constexpr Vec2 kMarkerAt{640, 330};
constexpr float kMarkerSize = 190;
// The tick strip: errors from -kStripMs to +kStripMs across its width.
constexpr double kStripMs = 200;
constexpr float kStripWidth = 640;
constexpr std::size_t kTicksShown = 40;

// Rounds before choosing the sign, so 12.6 gives "+13" and -12.6 gives "-13", while 0.4 gives "0"
// and not "+0".
std::string ms_text(double ms)
{
    const long v = std::lround(ms);
    return (v > 0 ? "+" : "") + std::to_string(v);
}

}  // namespace

Options_Calibration::Options_Calibration(Game& game) : Screen(game, "Options_Calibration") {}

// Defined here because the header only forward-declares AudioPlayer, and destroying the unique_ptr
// needs the complete type.
Options_Calibration::~Options_Calibration() = default;

void Options_Calibration::ready()
{
    Game& g = game();
    Renderer& r = g.app.renderer();
    add_backdrop(*this, r, Color{10, 6, 26, 190});
    auto* help = add<Label>("Help", g.tr("CAL_HELP"), 21);
    help->position = {140, 100};
    help->width = 1000;
    help->align = Align::Center;

    m_marker = add<Sprite>("Marker", r.texture("assets/pad.png"));
    m_marker->position = kMarkerAt;
    m_marker->size = {kMarkerSize, kMarkerSize};

    auto* strip = add<ColorRect>("Strip", Vec2{kStripWidth, 4}, Color{200, 190, 230, 255});
    strip->position = {640 - kStripWidth / 2, 490};
    add<ColorRect>("Zero", Vec2{3, 36}, Color{255, 214, 92, 255})->position = {639, 474};
    auto* early = add<Label>("Early", g.tr("CAL_EARLY"), 16);
    early->position = {640 - kStripWidth / 2, 500};
    auto* late = add<Label>("Late", g.tr("CAL_LATE"), 16);
    late->position = {640, 500};
    late->width = kStripWidth / 2;
    late->align = Align::Right;
    m_ticks = add<Node>("Ticks");
    m_uneven = add<Label>("Uneven", g.tr("CAL_UNEVEN"), 17);
    m_uneven->position = {340, 522};
    m_uneven->width = 600;
    m_uneven->align = Align::Center;
    m_uneven->color = {255, 150, 200, 255};
    m_uneven->visible = false;

    m_taps = add<Label>("Taps", "", 22);
    m_taps->position = {140, 540};
    m_taps->width = 1000;
    m_taps->align = Align::Center;
    m_result_label = add<Label>("Result", "", 24);
    m_result_label->bold = true;
    m_result_label->position = {140, 574};
    m_result_label->width = 1000;
    m_result_label->align = Align::Center;
    m_result_label->color = {255, 214, 92, 255};
    m_current = add<Label>("Current", "", 19);
    m_current->position = {140, 612};
    m_current->width = 1000;
    m_current->align = Align::Center;

    m_start = apply_button_looks(r, add<Button>("Start", g.tr("CAL_START"), Vec2{260, 58}));
    m_start->position = {360, 646};
    m_start->font_size = 22;
    m_start->pressed.connect(*this, [this] { start(); });
    m_apply = apply_button_looks(r, add<Button>("Apply", g.tr("CAL_APPLY"), Vec2{260, 58}));
    m_apply->position = {660, 646};
    m_apply->font_size = 22;
    m_apply->disabled = true;
    m_apply->pressed.connect(*this, [this] { apply(); });

    auto* title = add<element_ScreenTitle>(g, "CAL_TITLE");
    title->back.connect(*this, [this] { go_back(); });

    // The clicks play on the live's music bus, so they reach the player as a live's song would.
    m_player = std::make_unique<AudioPlayer>(g.mixer, "Music_live");
    // Tempo and lead-in must be the same ones that tap() and process() reckon with, or the errors
    // and the marker would drift from the clicks.
    m_player->set_stream(audio_offset::make_click_track(g.mixer.output_rate(), kBpm, kBeats, kLeadIn));
    // The menu music stops here so that the clicks are not played over it; go_back() starts it
    // again.
    g.audio->stop_bgm();
    show_result();
    show_current();
    if (!g.is_android()) m_start->grab_focus();
}

// False before ready() has made the player, and again once the track has run out.
bool Options_Calibration::running() const { return m_player && m_player->is_playing(); }

double Options_Calibration::track_position() const { return m_player->playback_position(); }

// Takes the age of the event off the position heard now. With the track at 3.000 s, a frame time
// of 10.020 and a tap at 10.005, the tap belongs to 2.985 s. Without this, a tap would be measured
// at the frame that handles it instead of the moment it happened.
double Options_Calibration::position_at(double time) const
{
    return m_player->playback_position() - (game().app.frame_time() - time);
}

// Also serves as restart in the middle of a run. Errors, result and ticks are dropped together,
// and the apply button is disabled since there is no result left. play() comes before
// show_result(), which picks its text by running().
void Options_Calibration::start()
{
    Game& g = game();
    m_errors.clear();
    m_result.reset();
    while (!m_ticks->children().empty()) m_ticks->remove_child(m_ticks->children().back().get());
    m_apply->disabled = true;
    m_start->text = g.tr("CAL_RESTART");
    m_player->play(0);
    m_was_running = true;
    show_result();
}

// Taps outside a run are ignored, as are those for which tap_error() gives no value; neither
// changes the errors or the result.
void Options_Calibration::tap(double time)
{
    if (!running()) return;
    auto err = audio_offset::tap_error(position_at(time), kLeadIn, period());
    if (!err) return;
    const double ms = *err * 1000.0;
    m_errors.push_back(ms);
    // Only the drawn tick is limited to the strip. m_errors has already taken the full value, so
    // an error of 260 ms counts as 260 but is drawn at 200.
    const double shown = std::clamp(ms, -kStripMs, kStripMs);
    auto* tick = m_ticks->add<ColorRect>("Tick", Vec2{3, 22}, Color{255, 112, 178, 220});
    // The strip's middle is x = 640 and each half is 320 wide: an error of +50 ms gives 640 + 0.25
    // * 320 - 1 = 719. The 1 taken off centres the tick, which is 3 wide.
    tick->position = {640.f + float(shown / kStripMs) * kStripWidth / 2 - 1, 481};
    // The 41st tick pushes out the oldest. Its error stays in m_errors and still counts towards
    // the result.
    if (m_ticks->children().size() > kTicksShown) m_ticks->remove_child(m_ticks->children().front().get());
    // Worked out again from all taps of the run; while there are too few it is empty, and the
    // apply button stays disabled.
    m_result = audio_offset::summarize(m_errors);
    m_apply->disabled = !m_result;
    show_result();
}

void Options_Calibration::show_result()
{
    Game& g = game();
    m_taps->text =
        g.translation.tr_format("CAL_TAPS", {std::to_string(m_errors.size()), std::to_string(audio_offset::kMinTaps)});
    // Taps this far apart measure little: the player is told, and may still use the result.
    m_uneven->visible = m_result && m_result->spread_ms > kUnevenMs;
    // With a result, its offset and spread are shown. Without one, the text asks to start only if
    // nothing was tapped and the track is silent; otherwise it asks for more taps.
    if (m_result)
        m_result_label->text = g.translation.tr_format(
            "CAL_RESULT", {ms_text(m_result->offset_ms), std::to_string(std::lround(m_result->spread_ms))});
    else m_result_label->text = g.tr(m_errors.empty() && !running() ? "CAL_READY" : "CAL_KEEP_TAPPING");
}

void Options_Calibration::show_current()
{
    m_current->text = game().translation.tr_format("CAL_CURRENT", {ms_text(audio_offset::current_ms(*game().config))});
}

// Works during a run as well as after it, since the result outlives the track. show_current()
// reads the offset back from the settings, so the label shows what was stored.
void Options_Calibration::apply()
{
    if (!m_result) return;
    Game& g = game();
    g.audio->play_sfx("btn_accept");
    apply_audio_offset(*g.config, m_result->offset_ms);
    show_current();
}

void Options_Calibration::process(double)
{
    // The marker swells on each click, from where the click track is heard now.
    const double pos = m_player->playback_position() - kLeadIn;
    float pulse = 0;
    if (running() && pos >= 0) {
        // The phase runs from 0 at a click to just under 1 before the next, 0.6 s later at 100
        // beats a minute. The pulse is 1 on the click, for a scale of 1.22, and about 0.03
        // halfway, so the marker is nearly at rest again. Before the lead-in is over the pulse
        // stays 0.
        const double phase = std::fmod(pos, period()) / period();
        pulse = float(std::exp(-phase * 7.0));
    }
    m_marker->scale = Vec2{1, 1} * (1.f + 0.22f * pulse);
    m_marker->modulate = Color{255, std::uint8_t(255 - 80 * pulse), std::uint8_t(255 - 40 * pulse), 255};
    // Catches the one frame in which the track has ended by itself, so the texts that depend on
    // running() are set again just once.
    if (m_was_running && !running()) {
        m_was_running = false;
        show_result();
    }
}

// Takes events only during a run and marks only those it used, so the buttons keep working while
// the clicks play.
void Options_Calibration::input(InputEvent& ev)
{
    if (!running()) return;
    // Matches the presses of the actions "n1" to "n6"; releases do not count as taps.
    const bool lane = ev.type == InputEvent::Type::Action && ev.pressed && ev.action.size() == 2 &&
        ev.action[0] == 'n' && ev.action[1] >= '1' && ev.action[1] <= '6';
    // The radius is 190 * 0.6 = 114, a little beyond the marker's half width of 95, so a touch
    // just off its edge still counts.
    const bool touch = ev.type == InputEvent::Type::TouchDown && ev.pos.distance_to(kMarkerAt) <= kMarkerSize * 0.6f;
    if (!lane && !touch) return;
    tap(ev.time);
    ev.handled = true;
}

// Undoes what ready() did to the sound: the clicks stop before the menu music starts again.
// m_leaving keeps a second call from starting the music and the scene change twice.
void Options_Calibration::go_back()
{
    if (m_leaving) return;
    Game& g = game();
    m_leaving = true;
    m_player->stop();
    g.audio->play_random_bgm();
    g.scene_changer->change_scene("Options");
}
