/*
 * Runs one live: notes of a MIDI chart leave a spawn point and travel to the lane pads while the
 * song, and a video if there is one, play along. The constructor reads the settings and builds the
 * nodes, ready() loads the textures and starts the intro, and the end of the intro starts the
 * stage clock, the chart and the delay timer. From then on each frame updates m_clock first, and
 * advance_to() then delivers chart events, skill timers and misses in time order up to that
 * moment. lines_notes keeps each lane's notes in spawn order, which the search for misses and the
 * cutting of tails rely on. The end of the song, a failure and a chart that plays out without
 * audio all lead to on_song_finished(), which acts once.
 */
#include "screens/Scenario.hpp"

#include "Game.hpp"
#include "engine/Animation.hpp"
#include "engine/App.hpp"
#include "engine/Area.hpp"
#include "engine/Console.hpp"
#include "engine/Drawables.hpp"
#include "engine/Timer.hpp"
#include "engine/audio/AudioPlayer.hpp"
#include "engine/audio/AudioStream.hpp"
#include "engine/ui/Button.hpp"
#include "engine/video/VideoPlayer.hpp"
#include "gameplay_elements/ChibiOnStage.hpp"
#include "gameplay_elements/ClearPaths.hpp"
#include "gameplay_elements/Hud.hpp"
#include "gameplay_elements/LinkLine.hpp"
#include "gameplay_elements/LiveRules.hpp"
#include "gameplay_elements/Note.hpp"
#include "gameplay_elements/Pad.hpp"
#include "gameplay_elements/SkillDisplay.hpp"
#include "gameplay_elements/StageScenery.hpp"
#include "gameplay_elements/StageTimer.hpp"
#include "gameplay_elements/TimingZones.hpp"
#include "screens/SceneChanger.hpp"
#include "screens/ScreenDecor.hpp"
#include "screens/element_btn_icon.hpp"
#include "scripts/Audio.hpp"
#include "scripts/Config.hpp"
#include "scripts/Functions.hpp"
#include "scripts/MidiFile.hpp"
#include "scripts/PlayerRecord.hpp"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

using namespace engine;
using live_rules::kLanes;

namespace {

// Both limits go to read_song_file(), which refuses a larger file instead of loading it into
// memory: 16 MiB for a chart, 1 GiB for a video.
constexpr std::size_t kMaxChartBytes = 16u * 1024u * 1024u;
constexpr std::size_t kMaxVideoBytes = 1024u * 1024u * 1024u;
// The stage node stands here. Its layers are placed at minus this point, so their children can use
// plain screen coordinates while the stage still zooms around it.
const Vec2 kRest{Scenario::kRestX, Scenario::kRestY};

}  // namespace

// Catches the notes that have passed their pads and removes them: one circle per lane, centred on
// the lane's off-screen point and reaching back to a little beyond the point where a late note is
// missed, so every note that keeps travelling after its pad ends up inside one, and only once the
// stage has judged it.
class NoteDestroyer : public Node {
public:
    // Extra distance past the miss point, so a late note is judged before its lane's circle can
    // remove it.
    static constexpr float kGapBeyondZones = 60.f;

    NoteDestroyer() : Node("NoteDestroyer") {}

    // Needs the pad's final position and the travel time the notes will use. For example, with a
    // path of 900, a zone distance of 160 and a note radius of 40, missed_at is 200, reach is 900
    // - 260 = 640 and the circle's radius is 600.
    void cover_lane(const Pad& pad, double travel)
    {
        const float missed_at =
            float(timing::zone_distance(timing::kMissAfter, pad.path_length(), travel)) + timing::kNoteRadius;
        const float reach = pad.path_length() - (missed_at + kGapBeyondZones);
        // The note's radius comes off again because a note touches the circle with its edge,
        // before its centre gets there. The floor of 10 keeps the circle usable when the path is
        // too short to leave any reach.
        auto* area = add<Area>("Lane" + pad.id, std::max(10.f, reach - timing::kNoteRadius));
        area->position = pad.offscreen_position();
        area->layer = "note_destroyer";
        area->mask = {Note::kBodyLayer};
        // The area that enters is the note's body, so the note itself is its parent. The freed()
        // test keeps a note that is already going from being freed a second time.
        area->area_entered.connect(*this, [](Area* other) {
            if (Note* n = dynamic_cast<Note*>(other->parent()); n && !n->freed()) n->note_free();
        });
    }
};

// Faint guides from the spawn point to each pad, so the lanes read at a glance.
class LaneGuides : public Node {
public:
    // Keeps a reference to the stage and asks it for pads at every draw, so a pad hidden later
    // loses its guide without any call here.
    explicit LaneGuides(const Scenario& stage) : Node("LaneGuides"), m_stage(stage) {}
    void draw(Renderer& r, const Transform2D& xf, float opacity) const override
    {
        for (const char* lane : kLanes) {
            Pad* pad = m_stage.pad(lane);
            if (!pad || !pad->visible) continue;
            const Vec2 s = m_stage.spawn_position();
            const Vec2 p = pad->position;
            draw_ribbon(r, nullptr, xf, s, p, 4.f, 70.f, Color{255, 255, 255, 0}, Color{190, 170, 255, 46}, opacity);
            draw_ribbon(r, nullptr, xf, s, p, 1.f, 3.f, Color{255, 255, 255, 10}, Color{230, 215, 255, 120}, opacity);
        }
    }

private:
    const Scenario& m_stage;
};

// Spreads the lanes evenly around straight down from the spawn point: index 0 lies at -2.5 steps,
// indexes 2 and 3 at half a step to either side, and 5 at +2.5. With a step of 10 degrees and a
// radius of 500, index 5 is at 25 degrees, about 211 right of the spawn point and 453 below it.
// The straight row replaces only y, so the x spacing stays that of the arc.
Vec2 Scenario::pad_position(int lane_index, bool rect)
{
    const float deg = (float(lane_index) - 2.5f) * kArcStepDeg;
    const float a = deg * kPi / 180.f;
    Vec2 p{kSpawnX + kArcRadius * std::sin(a), kSpawnY + kArcRadius * std::cos(a)};
    if (rect) p.y = kRectPadY;
    return p;
}

// The order matters: the settings are read first because build_stage() uses m_d and m_rect, the
// set-up after it touches nodes it made, and build_intro() comes last because it animates them.
Scenario::Scenario(Game& g)
    : Screen(g, "Scenario"), m_services{g.app.renderer(), g.app.input(), g.translation, g.resources,
                                        g.vars,           *g.config,     *g.functions,  *g.audio}
{
    // Creates an empty list for every lane up front, so the lookups in const methods find an entry
    // before the first note spawns.
    for (const char* lane : kLanes) lines_notes[lane];
    Config& cfg = *g.config;
    // Despite the setting's name this is a time in seconds, the one a note takes from spawn to
    // pad, so a larger value means slower notes. It also sets the delay timer and the distance
    // between the chart's time line and the song's.
    m_d = std::clamp(cfg.get_real("live", "notes_velocity"), g.vars.notes_velocity[0], g.vars.notes_velocity[1]);
    const double offset_ms = cfg.get_real("live", "audio_offset_ms");
    // Clamps in milliseconds, then stores seconds: with the range the message below prints, a
    // setting of 800 becomes 0.5. The message compares the unclamped value, so it appears only
    // when the setting was changed.
    m_audio_offset = std::clamp(offset_ms, -kMaxAudioOffsetMs, kMaxAudioOffsetMs) / 1000.0;
    if (std::abs(offset_ms) > kMaxAudioOffsetMs) {
        std::ostringstream line;
        line << "audio_offset_ms " << offset_ms << " is outside -500 to 500; " << m_audio_offset * 1000.0 << " is used";
        print_line(line.str());
    }
    m_rect = cfg.get_string("live", "area_pad_mode") == "rect";
    m_fx_disabled = cfg.get_bool("live", "visual_fx_disabled");
    m_camera = cfg.get_bool("live", "dinamic_camera");
    m_diff = player_record::selected_diff(g.vars.player);
    const std::string layout = cfg.get_string("controls", "layout");
    for (const char* lane : kLanes) {
        LaneIcon icon;
        // On Android and with the "hidden" layout the icon keeps neither picture nor label. The
        // "play" and "xbox" layouts get a picture, and any other layout shows the name as text.
        if (!g.is_android() && layout != "hidden") {
            const std::string shown = element_btn_icon::shown_name_for(lane, layout, &g.app.input());
            if (layout == "play" || layout == "xbox")
                icon.picture = g.app.renderer().texture("assets/icons/" + shown + ".png");
            else icon.label = shown;
        }
        m_lane_icons[lane] = icon;
    }
    const SongToPlay& song = g.vars.song_to_play_data;
    // Only says that a video is wanted. ready() sets it back to false if the file cannot be
    // opened, and all later video calls depend on it.
    m_has_video = song.video.has_value() && !g.is_android();

    build_stage();

    // Set-up, before any element is ready.
    m_scenery->set_darkness_alpha(float(cfg.get_real("live", "stage_alpha")));
    m_skill_display->set_character_alpha(float(cfg.get_real("live", "skill_char_alpha")));
    m_timer_delay->wait_time = m_d;
    // The screen holds the player itself rather than adding it to the stage, so exiting_tree() has
    // to stop it.
    m_song = std::make_unique<AudioPlayer>(g.mixer, "Music_live");
    m_song->set_stream(song.song_stream);
    m_song->finished.connect(*this, [this] { on_song_finished(); });
    std::vector<std::uint8_t> bytes = read_song_file(song.midi, kMaxChartBytes);
    // The stage reads only its difficulty's notes and the flick marker.
    MidiNoteSet keep = MidiNoteSet::none().add(live_rules::kFlickNote);
    // Tries every MIDI note number, 0 to 127, and keeps those that map to a lane at this
    // difficulty. A note left out here never reaches on_chart_event().
    for (int note = 0; note < 128; ++note)
        if (live_rules::lane_of_note(m_diff, note) >= 0) keep.add(note);
    m_chart.set_chart(parse_midi(bytes, true, keep));
    m_chart.note_event.connect(*this, [this](int note, bool on, double at) { on_chart_event(note, on, at); });
    const bool use_skills = g.vars.live.value("use_skills", false);
    // Lightsticks need both effects and skills switched on; either one missing hides them.
    if (m_fx_disabled || !use_skills) m_scenery->hide_lightsticks();

    build_intro();
}

// Defined here, where AudioPlayer is a complete type, because destroying the unique_ptr that holds
// the song needs it.
Scenario::~Scenario() = default;

// Builds the tree from back to front and fills the member pointers as it goes. Later steps look up
// nodes made by earlier ones, so moving a block can leave a lookup with nothing to find.
void Scenario::build_stage()
{
    Game& g = game();
    Renderer& r = g.app.renderer();
    m_spawn_pos = {kSpawnX, kSpawnY};

    m_stage = add<Node>("Stage");
    m_stage->position = kRest;
    m_stage_anim = m_stage->add<AnimationPlayer>("CameraAnim");
    // A slow drift and breathing zoom around the rest pose.
    Animation& cam = m_stage_anim->add("live", 16.0, true);
    // The first and last keys are equal, so the 16 second loop has no jump. At 4 s the stage is 7
    // right of rest, 4 above it and 1.025 times as large; at 8 s it is back in x, 3 below and at
    // its largest, 1.04.
    const double keys[] = {0, 4, 8, 12, 16};
    const float dx[] = {0, 7, 0, -7, 0}, dy[] = {0, -4, 3, -4, 0}, sc[] = {1, 1.025f, 1.04f, 1.025f, 1};
    for (int i = 0; i < 5; ++i) {
        cam.key(m_stage, Prop::PositionX, keys[i], kRestX + dx[i])
            .key(m_stage, Prop::PositionY, keys[i], kRestY + dy[i]);
        cam.key(m_stage, Prop::ScaleX, keys[i], sc[i]).key(m_stage, Prop::ScaleY, keys[i], sc[i]);
    }

    // The video of a song that has one takes the scenery's place, under its darkness layer.
    m_video = m_stage->add<VideoPlayer>(r, "Video");
    // Cancels the stage's own position. A point P of this layer appears at kRest + scale * (P -
    // kRest), so at a zoom of 1.04 something 100 pixels from the rest point shows 104 pixels from
    // it, and the rest point itself stays still.
    m_video->position = Vec2{} - kRest;
    m_video->centered = false;
    m_video->size = {1280, 720};
    m_video->visible = false;
    m_scenery = m_stage->add<StageScenery>(r);
    m_scenery->position = Vec2{} - kRest;
    for (int i = 0; i < live_rules::kLaneCount; ++i) {
        // The lane's name is the node's name, which is how chibi() finds it again.
        auto* chibi = m_scenery->chibi_row()->add<ChibiOnStage>(r, kLanes[i], StageScenery::kChibiHop);
        chibi->position = StageScenery::chibi_position(i);
        chibi->scale = {StageScenery::kChibiScale, StageScenery::kChibiScale};
    }
    m_chibis = m_scenery->chibi_row();

    m_pads_layer = m_stage->add<Node>("Pads");
    m_pads_layer->position = Vec2{} - kRest;
    m_pads_layer->add_child(std::make_unique<LaneGuides>(*this));
    auto* spawn = m_pads_layer->add<Node>("SpawnPos");
    spawn->position = m_spawn_pos;
    m_spawn_center = spawn->add<Node>("NoteSpawnCenter");
    auto* spawn_glow = m_spawn_center->add<Sprite>("Glow", r.texture("assets/glow_center.png"));
    spawn_glow->modulate = {200, 170, 255, 255};
    spawn_glow->scale = {1.3f, 1.3f};
    auto* spawn_core = m_spawn_center->add<Sprite>("Core", r.texture("assets/star.png"));
    spawn_core->scale = {0.6f, 0.6f};
    m_spawn_anim = m_spawn_center->add<AnimationPlayer>("Anim");
    m_spawn_anim->add("show", 0.8)
        .key_scale(m_spawn_center, 0, {0.f, 0.f})
        .key_scale(m_spawn_center, 0.5, {1.2f, 1.2f})
        .key_scale(m_spawn_center, 0.8, {1.f, 1.f});
    // Keeps the spawn point invisible until ready() plays its "show" animation, which starts from
    // this same zero scale.
    m_spawn_center->scale = {0, 0};
    for (int i = 0; i < live_rules::kLaneCount; ++i) {
        // Pads are stored in the order of kLanes, and ready() depends on it when it hides lanes
        // and assigns cards by index.
        m_pads[i] = m_pads_layer->add<Pad>(*this, kLanes[i]);
        // "rect" stands all six pads in a straight row.
        m_pads[i]->position = pad_position(i, m_rect);
    }
    m_destroyer = m_pads_layer->add<NoteDestroyer>();

    m_notes_layer = m_stage->add<Node>("Notes");
    m_notes_layer->position = Vec2{} - kRest;
    // Holds the lines between the notes of a chord. spawn_note() and song_failed() look it up by
    // this name and use the result without a test, so it must exist for the whole live.
    m_notes_layer->add<Node>("Links");

    build_details_panel();
    m_skill_display = add<SkillDisplay>(r, m_details);
    m_hud = add<Hud>(*this);
    m_clear_paths = add<ClearPaths>(*this);
    // These lookups need the HUD and the skill display, and the loop after them needs m_chibis, so
    // the watching is set up once all of them exist.
    m_clear_paths->watch(m_hud->find("ComboPanel"));
    m_clear_paths->watch(m_skill_display->find("ReadyNotice/Pop"));
    for (const char* lane : kLanes)
        if (ChibiOnStage* c = chibi(lane)) m_clear_paths->watch(c, m_chibis, c->rise_within(ClearPaths::kFadeTime));
    // Runs for one travel time. When it fires, a note spawned at chart time 0 has just reached its
    // pad, which is the song's zero for the video and for song_clock().
    m_timer_delay = add<Timer>("TimerDelay", m_d, true);
    m_timer_delay->timeout.connect(*this, [this] { on_delay_finished(); });
}

void Scenario::build_details_panel()
{
    Game& g = game();
    Renderer& r = g.app.renderer();
    const SongToPlay& song = g.vars.song_to_play_data;
    m_details = add<Node>("SongDetails");
    m_details->position = {18, 104};
    auto* back = m_details->add<NinePatch>("Panel", r.texture("assets/ui/panel.png"), Vec2{300, 92}, 20);
    back->opacity = 0.85f;
    auto* cover = m_details->add<Sprite>("Cover", song.cover ? song.cover : r.texture("assets/no_cover.jpg"));
    cover->centered = false;
    cover->position = {10, 10};
    cover->size = {72, 72};
    add_no_cover_word(*m_details, g.tr("NO_COVER"), cover->position, cover->size)->visible = !song.cover;
    auto* name = m_details->add<Label>("Name", song.name, 20);
    name->bold = true;
    name->position = {94, 12};
    auto* artist = m_details->add<Label>("Artist", song.artist, 16);
    artist->position = {94, 40};
    artist->color = {255, 200, 230, 255};
    auto* album = m_details->add<Label>("Album", song.album, 14);
    album->position = {94, 62};
    album->color = {190, 190, 215, 255};
    // Each line keeps within the panel, right of the cover.
    for (Label* line : {name, artist, album}) {
        // The text starts at x = 94, so it ends at 288 and leaves 12 pixels before the panel's
        // right edge at 300.
        line->width = 194;
        line->max_lines = 1;
    }
}

// Brings the parts in one after another: the stage from 0 s, the details from 0.3 s, the pads from
// 0.6 s and the HUD from 0.8 s. Two keys with the same value hold a part still until its turn
// comes.
void Scenario::build_intro()
{
    m_intro_anim = add<AnimationPlayer>("IntroAnim");
    Animation& show = m_intro_anim->add("show", kIntroLength);
    show.key(m_stage, Prop::Opacity, 0, 0.f).key(m_stage, Prop::Opacity, 0.5, 1.f);
    show.key(m_stage, Prop::ScaleX, 0, 1.12f).key(m_stage, Prop::ScaleX, 1.2, 1.f);
    show.key(m_stage, Prop::ScaleY, 0, 1.12f).key(m_stage, Prop::ScaleY, 1.2, 1.f);
    show.key(m_pads_layer, Prop::Opacity, 0, 0.f)
        .key(m_pads_layer, Prop::Opacity, 0.6, 0.f)
        .key(m_pads_layer, Prop::Opacity, 1.2, 1.f);
    // The panel is 300 wide, so at -330 it lies wholly beyond the left edge. It comes to rest at
    // 18, the x that build_details_panel() gave it.
    show.key(m_details, Prop::PositionX, 0, -330.f)
        .key(m_details, Prop::PositionX, 0.3, -330.f)
        .key(m_details, Prop::PositionX, 0.9, 18.f);
    show.key(m_hud, Prop::Opacity, 0, 0.f).key(m_hud, Prop::Opacity, 0.8, 0.f).key(m_hud, Prop::Opacity, 1.4, 1.f);
    // Puts every part in its starting pose now, so the finished layout does not show before
    // ready() plays the animation.
    show.apply(0);
    m_intro_anim->animation_finished.connect(*this, [this](const std::string& name) {
        if (name == "show") on_intro_finished();
    });
}

std::vector<std::uint8_t> Scenario::read_song_file(const std::string& path, std::size_t max_bytes) const
{
    Game& g = game();
    if (path.empty()) return {};
    if (g.vars.song_to_play_data.setlist == "live" || path.rfind("res://", 0) == 0) {
        if (auto bytes = g.resources.read(path, max_bytes)) return std::move(*bytes);
        print_error("No se pudo leer " + path);
        return {};
    }
    std::error_code ec;
    const auto size = std::filesystem::file_size(path, ec);
    // The size is tested before the buffer is made, so an oversized file costs no memory. A file
    // of exactly max_bytes is accepted. When ec is set the size means nothing, which is why the
    // message then leaves out the remark about size.
    if (ec || size > max_bytes) {
        print_error("No se pudo leer " + path + (ec ? "" : " (demasiado grande)"));
        return {};
    }
    std::ifstream in(path, std::ios::binary);
    std::vector<std::uint8_t> bytes(size);
    // A read that comes up short, for example because the file shrank after its size was taken,
    // sets the stream's fail state and is reported instead of returning half-filled data.
    if (!in.read(reinterpret_cast<char*>(bytes.data()), std::streamsize(size))) {
        print_error("No se pudo leer " + path);
        return {};
    }
    return bytes;
}

void Scenario::entered_tree()
{
    // The clock is updated from this signal, apart from process(), so that the frame's moment is
    // set before the notes are advanced to it.
    tree()->frame_started.connect(*this, [this](double dt) { on_frame_started(dt); });
}

void Scenario::ready()
{
    Game& g = game();
    if (m_has_video) {
        // A video that cannot be played leaves the scenery in place, so the stage is never bare.
        const std::string& path = *g.vars.song_to_play_data.video;
        // Zero means the video opened. On any other result, or when the read gave no bytes to
        // play, the flag goes false and the live runs as one without a video.
        m_has_video = m_video->open(read_song_file(path, kMaxVideoBytes), path) == 0;
        if (m_has_video) {
            m_scenery->hide_scenery();
            m_video->visible = true;
        }
    }
    m_intro_anim->play("show");
    g.audio->play_sfx("live_start_people");
    m_spawn_anim->play("show");

    const player_record::BandCards cards = player_record::selected_band_cards(g.vars.player);
    Renderer& r = g.app.renderer();
    for (int i = 0; i < live_rules::kLaneCount; ++i) {
        // A lane without a card still gets an entry, with both textures empty, so the skill code
        // can look up any lane.
        const std::optional<std::string>& card = cards[std::size_t(i)];
        CardTextures tex;
        if (card) {
            const std::string folder = "character_cards/" + *card + "/";
            tex.thumbnail = r.texture(folder + "thumb.png");
            tex.character = r.texture(folder + "character.png");
        }
        cards_characters_textures[kLanes[i]] = tex;
    }
    for (int i = 0; i < live_rules::kLaneCount; ++i)
        if (live_rules::lane_hidden(m_diff, i)) m_pads[i]->hide();
    // Uses the same travel time as the notes; a different one would put the circles before or
    // behind the point where a late note is missed.
    for (Pad* p : m_pads) m_destroyer->cover_lane(*p, m_d);
    for (Pad* p : m_pads)
        p->card_event.connect(*this, [this](const std::string& e, const std::string& c, const std::string& l) {
            _on_card_event(e, c, l);
        });
}

void Scenario::exiting_tree()
{
    if (m_song) m_song->stop();
}

void Scenario::place_effects_on_pads()
{
    // Goes through the layer's global transform, because the stage may be moved or zoomed and the
    // particles are not children of the pads.
    const Transform2D xf = m_pads_layer->global_transform();
    for (Pad* p : m_pads) {
        if (!p->visible) continue;
        const Vec2 at = xf.apply(p->position);
        game().functions->spawn_star_particles(at, at);
    }
}

// Returns the note whose last window closes first, or null, and writes its miss time to at only
// when it returns one. With equal times the lane met first wins, as the comparison is strict.
Note* Scenario::next_miss(double& at) const
{
    Note* first = nullptr;
    for (const auto& [lane, list] : lines_notes)
        for (const NodeRef<Note>& ref : list) {
            Note* n = ref.get();
            if (!n || n->judged_or_gone()) continue;
            // A lane's notes arrive in the order they spawned: its first unjudged one closes first.
            if (!first || n->miss_time() < at) {
                first = n;
                at = n->miss_time();
            }
            break;
        }
    return first;
}

// Handles everything due up to t in order of its own time, however late the frame is. With a skill
// timer due at 9.98, a miss at 9.99 and a chart event at 10.00, a call for 10.00 delivers them in
// exactly that order. A moment earlier than one already reached does nothing.
void Scenario::advance_to(double t)
{
    if (!m_clock.running()) return;
    while (!m_halted && t >= m_event_time) {
        // What comes next, earliest first; at equal times a chart event, then a skill timer, then
        // a miss. A note is missed once its last window has closed: a press at that very moment
        // still hits it.
        enum class Kind { None, Chart, Timer, Miss } kind = Kind::None;
        double when = 0;
        // Accepts a candidate only if it is strictly earlier than the best so far, so on a tie the
        // kind tested first stays. The order of the tests below is therefore the order of
        // priority.
        auto earlier = [&](Kind k, double at) {
            if (kind != Kind::None && at >= when) return false;
            kind = k;
            when = at;
            return true;
        };
        StageTimer* timer = nullptr;
        Note* missed = nullptr;
        // Chart events and timers count when due at t itself, while a miss must lie before t, so
        // that a press at exactly t can still hit the note.
        if (auto due = m_chart.next_event_clock(); due && *due <= t) earlier(Kind::Chart, *due);
        for (Pad* p : m_pads)
            for (StageTimer* each : {p->time_active(), p->time_cooldown()})
                if (!each->is_stopped() && each->deadline() <= t && earlier(Kind::Timer, each->deadline()))
                    timer = each;
        double miss_at = 0;
        // While the screen is changing no note is missed any more, though chart events and timers
        // go on.
        if (Note* n = changing_screen() ? nullptr : next_miss(miss_at);
            n && miss_at < t && earlier(Kind::Miss, miss_at))
            missed = n;
        if (kind == Kind::None) break;
        // Takes the event's own time rather than t, since _on_card_event() asks whether the song
        // was playing at that moment. The maximum keeps an overdue event from moving the time line
        // backwards.
        m_event_time = std::max(m_event_time, when);
        // Each branch has to use up the event it picked, because the next round asks the same
        // sources again and would otherwise find the same one.
        if (kind == Kind::Chart) m_chart.deliver_next();
        else if (kind == Kind::Timer) timer->advance(timer->deadline());
        else missed->disable_note();
    }
    // If a handler paused the stage during the loop, the time stays at the last event handled, and
    // what remained is delivered after the stage resumes.
    if (!m_halted) m_event_time = std::max(m_event_time, t);
}

// After the frame's input: what is due by the frame's own moment happens now.
void Scenario::process(double)
{
    if (!m_clock.running()) return;
    advance_to(m_clock.now());
    // The lanes a note is on, or will be on before the margins could finish fading.
    std::set<std::string> busy;
    for (const char* lane : kLanes)
        if (front_note(lane)) busy.insert(lane);
    const MidiChart& c = m_chart.chart();
    // Looks ahead in chart time, so lanes are reported busy before their notes spawn. The loop
    // starts at the first undelivered event and stops at the first one beyond the limit, which
    // relies on events being sorted by time.
    const double until = m_chart.chart_time(m_clock.now()) + ClearPaths::kLookahead;
    for (std::size_t i = m_chart.events_delivered(); i < c.events.size() && c.events[i].time <= until; ++i)
        if (const int lane = live_rules::lane_of_note(m_diff, c.events[i].note); c.events[i].on && lane >= 0)
            busy.insert(kLanes[lane]);
    m_clear_paths->set_busy_lanes(std::move(busy));
}

// From here on the clock runs, and the methods that return early on a stopped clock begin to work.
void Scenario::on_intro_finished()
{
    place_effects_on_pads();
    if (!m_fx_disabled) m_scenery->play_lightsticks();
    m_song_started = true;
    m_timer_delay->start();
    // Audio that comes later than the notes' travel time must start before the chart does: the
    // stage clock then starts that much before chart time 0, so no part of the song is cut.
    m_clock.reset(game().app.frame_time(), std::min(0.0, audio_origin()));
    // Must follow the reset: advance_to() ignores moments before this one. If audio_origin() gives
    // -0.2, clock and time line both start at -0.2; if it gives 0.8, both start at 0.
    m_event_time = m_clock.now();
    m_chart.start(0);
    for (const char* lane : kLanes)
        if (ChibiOnStage* c = chibi(lane)) c->change_anim("idle");
}

// Called on every unpaused frame and when the delay timer fires; the flags let the song start just
// once, on the first call at or after its origin.
void Scenario::start_song_audio_when_due()
{
    if (m_audio_started || m_song_ended || !m_song_started || m_stage_paused) return;
    // The song starts where the stage clock says it should be by now, so chart and song share one
    // time line even when the frame that starts it comes late.
    const double origin = audio_origin();
    const double now = m_clock.now();
    if (now < origin) return;
    // Skips what should already have been heard: with an origin of 0.80 and the clock at 0.815,
    // playback begins 0.015 s into the song.
    m_song->play(now - origin);
    // Set even when there is no stream. on_frame_started() needs that to end a live without audio;
    // the clock then simply keeps to the app's time.
    m_audio_started = true;
    if (m_song->stream()) m_clock.follow_audio([this] { return m_song->playback_position(); }, origin);
}

void Scenario::on_delay_finished()
{
    if (m_camera) m_stage_anim->play("live");
    // A timer that fires late starts the video further in by the same amount, so the picture does
    // not lag behind the notes.
    if (m_has_video) m_video->play(std::max(0.0, m_clock.now() - m_d));
    start_song_audio_when_due();
}

// Runs in paused frames too and passes the pause to the clock before leaving, so that paused time
// is not counted as stage time. Without a stream the live ends one second after the last note
// could arrive: a chart of 120 s with a travel time of 1.5 s ends after 122.5 s.
void Scenario::on_frame_started(double)
{
    if (!m_clock.running()) return;
    const bool paused = tree()->paused();
    m_clock.update(game().app.frame_time(), paused);
    if (paused) return;
    start_song_audio_when_due();
    // The video shows what the player hears, on the same clock as the notes.
    if (m_has_video && m_video->is_playing()) m_video->sync_to(std::max(0.0, m_clock.now() - m_d));
    // A live whose song could not be loaded still ends, once the chart has played out.
    if (m_audio_started && !m_song->stream() && !m_song_ended && m_chart.finished() &&
        m_clock.now() > m_chart.chart().duration + m_d + 1.0)
        on_song_finished();
}

// The flick marker is a state, not a note: it is on from its note-on to its note-off, and
// spawn_note() copies it. A marker therefore has to be delivered before the lane notes it is meant
// for. The event's own time is passed on, so a late frame does not shift a note.
void Scenario::on_chart_event(int note, bool on, double at)
{
    const int lane = live_rules::lane_of_note(m_diff, note);
    if (on) {
        if (note == live_rules::kFlickNote) flicker = true;
        if (lane >= 0) spawn_note(kLanes[lane], false, at);
    } else {
        if (note == live_rules::kFlickNote) flicker = false;
        if (lane >= 0) cut_note_tail(kLanes[lane], at);
    }
}

// An unknown lane gets a shared empty icon, so the reference returned is valid in either case.
const Scenario::LaneIcon& Scenario::lane_icon(const std::string& lane) const
{
    static const LaneIcon none;
    auto it = m_lane_icons.find(lane);
    return it == m_lane_icons.end() ? none : it->second;
}

Pad* Scenario::pad(const std::string& lane) const
{
    for (Pad* p : m_pads)
        if (p && p->id == lane) return p;
    return nullptr;
}

ChibiOnStage* Scenario::chibi(const std::string& lane) const
{
    return m_chibis ? m_chibis->find_as<ChibiOnStage>(lane) : nullptr;
}

Note* Scenario::note(const std::string& name) const { return m_notes_layer->find_as<Note>(name); }

// Can be null even for a lane whose list is not empty, because the entry may refer to a note that
// no longer exists.
Note* Scenario::newest_note(const std::string& lane) const
{
    auto it = lines_notes.find(lane);
    if (it == lines_notes.end() || it->second.empty()) return nullptr;
    return it->second.back().get();
}

Note* Scenario::front_note(const std::string& lane) const
{
    auto it = lines_notes.find(lane);
    if (it == lines_notes.end() || it->second.empty()) return nullptr;
    return it->second.front().get();
}

// Also drops entries whose note is already gone. The remaining ones keep their order, which
// next_miss() needs.
void Scenario::remove_from_lane(Note* n)
{
    auto it = lines_notes.find(n->id);
    if (it == lines_notes.end()) return;
    auto& list = it->second;
    list.erase(
        std::remove_if(list.begin(), list.end(), [n](const NodeRef<Note>& r) { return !r.get() || r.get() == n; }),
        list.end());
}

double Scenario::stage_time_of_event(double app_time) const { return m_clock.at_app_time(app_time); }

// Time within the song, counted from the moment the first possible note reaches its pad. With a
// travel time of 1.5 s and the clock at 0.5 the result is -1.0, so callers must expect negative
// values.
std::optional<double> Scenario::song_clock() const
{
    if (!m_clock.running()) return std::nullopt;
    return m_clock.now() - m_d;
}

std::optional<double> Scenario::song_clock_at(double app_time) const
{
    if (!m_clock.running()) return std::nullopt;
    return m_clock.peek(app_time, tree() && tree()->paused()) - m_d;
}

bool Scenario::is_android() const { return game().is_android(); }

bool Scenario::has_screen(const std::string& name) const { return game().screens.has(name); }

void Scenario::change_screen(const std::string& name) { game().scene_changer->change_scene(name); }

bool Scenario::changing_screen() const { return game().scene_changer && game().scene_changer->changing_scene; }

std::unique_ptr<Node> Scenario::make_input_icon(const std::string& action)
{
    auto icon = std::make_unique<element_btn_icon>(game(), action, "InputIcon");
    // A pad's key never plays the press animation; the panels' menu keys do.
    icon->show_pressed_anim = live_rules::lane_index(action) < 0;
    icon->show_bg = true;
    return icon;
}

// A live without a loaded stream plays no skills at all, even though its chart runs.
bool Scenario::skills_play_at(double t) const
{
    // While the song is heard: from its start on the stage's time line to its end, never paused.
    return m_song_started && !m_song_ended && !m_stage_paused && m_song->stream() && t >= audio_origin();
}

void Scenario::record_judgement(const live_rules::JudgedNote& judged) { m_judged.push_back(judged); }

// Judgements without a timing error, which carry an empty value, are left out, so the list can be
// shorter than the list of judged notes.
std::vector<double> Scenario::hit_errors() const
{
    std::vector<double> out;
    for (const live_rules::JudgedNote& j : m_judged)
        if (j.error) out.push_back(*j.error);
    return out;
}

// Returns null for an unknown lane or a hidden pad, before anything is counted, so lanes left out
// by the difficulty use up no note number. A given time is used as the spawn time; without one the
// clock's present moment counts.
Note* Scenario::spawn_note(const std::string& name, bool note_end, std::optional<double> at)
{
    Pad* p = pad(name);
    if (!p || !p->visible) return nullptr;
    // Names run without gaps, Note_1, Note_2 and so on, which lets the chord code below find the
    // previous note by number.
    ++total_notes_spawned;
    auto owned = std::make_unique<Note>(*this, "Note_" + std::to_string(total_notes_spawned));
    Note* n = owned.get();
    n->id = name;
    n->duration = m_d;
    n->move_to = p->position;
    n->start = m_spawn_pos;
    n->flicker = flicker;
    n->is_note_end = note_end;
    n->spawn_time = at.value_or(m_clock.now());
    // How long after the previous note this one spawns, on the chart's own time line.
    const std::optional<double> gap =
        m_last_spawn ? std::optional<double>(n->spawn_time - *m_last_spawn) : std::nullopt;
    m_last_spawn = n->spawn_time;
    // A gap below kChordGap makes a chord and one from there up to kOffsetGap marks the note as
    // offset, so a note cannot be both. The first note of a live has no gap and is neither.
    if (gap && *gap >= kChordGap && *gap < kOffsetGap) n->is_offset = true;
    // The layer owns the note from here on; n stays valid as a plain pointer, and the lane list
    // holds only a reference.
    m_notes_layer->add_child(std::move(owned));
    lines_notes[name].emplace_back(n);
    // A chord: shown in sync and linked, each note to the one before it.
    if (gap && *gap < kChordGap) {
        n->set_sync_mode();
        // The previous note may already be gone; the new one then still shows in sync but gets no
        // line. In a chord of three, the second links to the first and the third to the second.
        if (Note* prev = note("Note_" + std::to_string(total_notes_spawned - 1))) {
            prev->set_sync_mode();
            m_notes_layer->find("Links")->add<LinkLine>(prev, n);
        }
    }
    return n;
}

// A note-off belongs to the latest note of its lane, since the chart event that ends a note comes
// before the lane's next one. Nothing happens if that note is already gone.
void Scenario::cut_note_tail(const std::string& name, std::optional<double> at)
{
    if (Note* n = newest_note(name)) n->move_tail_end(at.value_or(m_clock.now()));
}

// Stopping can leave the stage in the middle of its drift, so the rest pose is set by hand.
void Scenario::stop_camera()
{
    m_stage_anim->stop();
    m_stage->position = kRest;
    m_stage->scale = {1, 1};
}

// Clears the stage and then ends the live. song_fail has to be set before on_song_finished(),
// which picks the ending by it.
void Scenario::song_failed()
{
    stop_camera();
    song_fail = true;
    m_spawn_center->hide();
    m_chart.stop();
    m_song->set_paused(true);
    // Both loops walk a live list of children, so the calls inside must mark nodes for later
    // removal rather than take them out at once.
    for (const auto& child : m_notes_layer->children())
        if (auto* n = dynamic_cast<Note*>(child.get())) n->remove_silently();
    for (const auto& child : m_notes_layer->find("Links")->children()) child->queue_free();
    // With the lists empty, next_miss() finds nothing more to count against the player.
    for (auto& [lane, list] : lines_notes) list.clear();
    for (Pad* p : m_pads) {
        // The pad lets go of its held note before the sustain effect ends, so it is not left
        // pointing at a note being removed.
        p->note_sustained = nullptr;
        if (p->sustaining()) p->anim_note_sustain(false);
        p->hide();
    }
    on_song_finished();
}

void Scenario::on_song_finished()
{
    // The song's finished signal, a failure and the check for a chart without audio can each get
    // here; only the first has an effect.
    if (m_ended_once) return;
    m_ended_once = true;
    m_song_ended = true;
    // The audio no longer moves the clock forward once it has ended, so the clock goes back to the
    // app's time for what follows.
    m_clock.follow_app_clock();
    stop_camera();
    if (song_fail) {
        m_scenery->hide_lightsticks();
        m_scenery->stop_lightsticks();
    } else {
        m_scenery->play_lightsticks(7);
    }
    for (Pad* p : m_pads) p->hide();
    m_hud->pause_button()->hide();
    if (game().vars.live.value("stamina_now", 0) > live_rules::kLowStamina)
        for (const char* lane : kLanes)
            if (ChibiOnStage* c = chibi(lane)) {
                c->status = "good";
                c->change_sprite();
                c->change_anim("jump");
            }
    m_hud->start_timertoend(song_fail);
    // The player's own timing over the live, for the results screen.
    const live_rules::HitErrorStats st = live_rules::hit_error_stats(hit_errors());
    // Stored before live_ended is emitted, so whoever listens to that signal already finds the
    // figures.
    game().vars.live["hit_error_ms"] = {{"count", st.count}, {"mean", st.mean}, {"spread", st.spread}};
    live_ended.emit();
}

// Stops every source of time together: the event loop, the tree, the chart, the song and the
// video. One left running would be out of step with the others after the pause.
void Scenario::set_stage_paused(bool paused)
{
    m_stage_paused = paused;
    // The live's time line stands at the moment of the pause until the stage resumes.
    m_halted = paused;
    tree()->set_paused(paused);
    m_chart.set_paused(paused, m_clock.now());
    // A song that has not started or has already ended is left alone; without this test, resuming
    // after a failure would set the song playing again.
    if (m_audio_started && !m_song_ended) m_song->set_paused(paused);
    if (m_has_video) m_video->set_paused(paused);
}

// Skills run one at a time, and cards_skills_to_activate is their queue with the running one in
// front. If two lanes become ready in turn, the first activates at once and the second waits with
// a notice; when the first ends it leaves the queue and the second is activated.
void Scenario::_on_card_event(const std::string& event, const std::string&, const std::string& lane)
{
    Game& g = game();
    Json& live = g.vars.live;
    // Asks about the time of the event being handled, not the present clock, so a late frame gives
    // the same answer as a punctual one.
    if (!live.value("use_skills", false) || live.value("stamina_now", 0) <= 0 || !skills_play_at(m_event_time)) return;
    Pad* p = pad(lane);
    if (!p) return;
    if (event == "skill_ready") {
        if (cards_skills_to_activate.empty()) {
            p->activate_skill();
        } else {
            if (!m_fx_disabled) m_skill_display->show_ready(cards_characters_textures[lane].thumbnail);
            g.audio->play_sfx("skill_ready");
        }
        // Added in both cases, because the running skill must keep its place in front until
        // "skill_end" removes it.
        cards_skills_to_activate.push_back(lane);
    } else if (event == "skill_activated") {
        const Json& card = p->data_card;
        const std::string type = card.value("skill_type", "");
        const int quantity = card.value("skill_quantity", 0);
        const bool oneshot = card.value("skill_oneshot", false);
        if (oneshot) {
            // A one-shot skill changes stamina here and is over; only lasting skills of other
            // types are written to active_skill.
            if (type == "stamina_increase") m_hud->update_stamina(quantity, "+", true);
            else if (type == "stamina_max_add") m_hud->update_stamina(quantity, "+", false);
        } else if (type != "stamina_increase" && type != "stamina_max_add") {
            live["active_skill"] = type;
            live["active_skill_quantity"] = quantity;
        }
        m_skill_display->set_title(card.value("skill_type_title", ""));
        m_skill_display->show_character(m_fx_disabled ? nullptr : cards_characters_textures[lane].character, lane);
        g.audio->play_sfx(oneshot ? "skill_activated_oneshot" : "skill_activated");
        ChibiOnStage* c = chibi(lane);
        // A chibi in the "fail" state keeps it; a skill does not cheer it up.
        if (!m_fx_disabled && c && c->status != "fail") {
            c->status = "good";
            c->change_sprite();
            c->change_anim("jump");
        }
    } else if (event == "skill_end") {
        // Must happen before the next skill is activated below, or it would wipe out the values
        // that skill has just stored.
        live["active_skill"] = nullptr;
        live["active_skill_quantity"] = 0;
        auto it = std::find(cards_skills_to_activate.begin(), cards_skills_to_activate.end(), lane);
        if (it != cards_skills_to_activate.end()) cards_skills_to_activate.erase(it);
        if (!cards_skills_to_activate.empty())
            if (Pad* front = pad(cards_skills_to_activate.front())) front->activate_skill();
        ChibiOnStage* c = chibi(lane);
        // Undoes only the "good" state that a skill gave, so a chibi that has failed since then
        // stays as it is.
        if (c && c->status == "good") {
            c->status = "normal";
            c->change_sprite();
        }
    }
}

int Scenario::max_combo() const { return m_hud ? m_hud->max_combo() : 0; }

// Builds a JSON summary from the shared live values and the judgements recorded here. "cleared"
// says only that the song has not failed, so it is also true while a live is still running.
nlohmann::json Scenario::outcome() const
{
    const Json& live = game().vars.live;
    // The five counts are perfect, great, good, bad and miss, in that order; before any are
    // stored, five zeros stand in.
    Json counts = live.value("notes", Json::array({0, 0, 0, 0, 0}));
    const live_rules::HitErrorStats st = live_rules::hit_error_stats(hit_errors());
    Json errors = {{"count", st.count}};
    // Without a single measured error only the count is written, as an average of nothing would
    // mislead.
    if (st.count > 0) {
        errors["mean"] = st.mean;
        errors["spread"] = st.spread;
        errors["median"] = st.median;
        errors["p95"] = st.p95;
        errors["max"] = st.max;
    }
    static const char* names[] = {"perfect", "great", "good", "bad"};
    // Microseconds are the finest the clocks tell apart; rounding keeps the figures readable.
    auto micro = [](double s) { return std::round(s * 1e6) / 1e6; };
    Json notes = Json::array();
    for (const live_rules::JudgedNote& j : m_judged) {
        // A lane index outside the range is written as an empty name instead of reading past
        // kLanes, and the hit test guards names[] in the same way.
        Json n = {{"lane", j.lane >= 0 && j.lane < live_rules::kLaneCount ? kLanes[j.lane] : ""},
                  {"time", micro(j.arrival)},
                  {"judgement", live_rules::is_hit_code(j.code) ? names[j.code] : "miss"},
                  {"end_note", j.end_note}};
        // Turns seconds into milliseconds with three decimals: 0.0123456 becomes 12346 whole
        // microseconds and then 12.346. A judgement without an error gets null, which keeps it
        // apart from a perfect 0.
        n["error_ms"] = j.error ? Json(std::round(*j.error * 1e6) / 1000.0) : Json(nullptr);
        notes.push_back(std::move(n));
    }
    return Json{
        {"cleared", !song_fail},
        {"judgements",
         {{"perfect", counts[0]}, {"great", counts[1]}, {"good", counts[2]}, {"bad", counts[3]}, {"miss", counts[4]}}},
        {"score", live.value("score", 0)},
        {"max_combo", max_combo()},
        {"stamina", live.value("stamina_now", 0)},
        {"notes_spawned", total_notes_spawned},
        {"misses", counts[4]},
        {"hit_error_ms", errors},
        {"notes", notes},
    };
}
