/*
 * Moves a note along its lane as a pure function of stage time, draws it, and settles it as hit or
 * missed. The stage clock drives place() each frame; a pad asks code_at() for the judgement,
 * stores it in accuracy and calls destroy(), while disable_note() settles a miss and note_free()
 * takes the note away. The flags touched, m_missed and m_freed guard these paths, since a hold's
 * head and end can free one another. The two drawing nodes keep no state of the note: they read it
 * back through a reference.
 */
#include "gameplay_elements/Note.hpp"

#include "engine/Area.hpp"
#include "engine/Drawables.hpp"
#include "gameplay_elements/ChibiOnStage.hpp"
#include "gameplay_elements/Hud.hpp"
#include "gameplay_elements/LinkLine.hpp"
#include "gameplay_elements/LiveRules.hpp"
#include "gameplay_elements/LiveStageView.hpp"
#include "gameplay_elements/Pad.hpp"
#include "gameplay_elements/StageClock.hpp"
#include "gameplay_elements/TimingZones.hpp"
#include "scripts/Audio.hpp"
#include "scripts/Functions.hpp"

#include <algorithm>
#include <cmath>

using namespace engine;

// The tail: a band from the body back to the tail's end marker, drawn in the stage's coordinates
// (never rotated with the note), narrowing towards the spawn point as the notes do.
class NoteTail : public Node {
public:
    // The note owns this node as its child, which is what lets it hold a plain reference.
    NoteTail(const Note& note, TexturePtr tex) : Node("Tail"), m_note(note), m_tex(std::move(tex)) {}
    void draw(Renderer& r, const Transform2D& xf, float opacity) const override
    {
        const Vec2 a = m_note.body_position();
        const Vec2 b = m_note.tail_end_position();
        // A band this short has no usable direction to draw along.
        if (a.distance_to(b) < 1.f) return;
        const float path = float(m_note.path_length());
        // How far the end marker has come, 0 to 1, sets the far width: at the spawn point 58 * 0.1
        // = 5.8, halfway 58 * 0.55 = 31.9. A path of zero length would divide by zero, so it
        // counts as fully travelled.
        const float along_b = path > 0 ? std::clamp(b.distance_to(m_note.start) / path, 0.f, 1.f) : 1.f;
        const float wa = 58.f * m_note.growth();
        const float wb = 58.f * (0.1f + 0.9f * along_b);
        // The wide, faint band goes first so that the narrower, denser one lies over it as its
        // core.
        draw_ribbon(r, m_tex.get(), xf, a, b, wa * 1.5f, wb * 1.5f, Color{255, 90, 180, 70}, Color{255, 120, 200, 20},
                    opacity);
        draw_ribbon(r, m_tex.get(), xf, a, b, wa, wb, Color{255, 170, 215, 235}, Color{255, 200, 235, 110}, opacity);
    }

private:
    const Note& m_note;
    TexturePtr m_tex;
};

// The body's look in one drawing: a soft halo, the head or end picture, the end note's glow
// centre, the flick mark, the sync bar and the lane's input icon.
class NoteLook : public Node {
public:
    NoteLook(const Note& note, Renderer& r, LiveStageView::LaneIcon icon)
        : Node("Look"),
          m_note(note),
          m_icon(std::move(icon)),
          m_halo(r.texture("assets/glow_center.png")),
          m_head(r.texture("assets/note.png")),
          m_end(r.texture("assets/note_end.png")),
          m_flick(r.texture("assets/note_flick.png")),
          m_sync(r.texture("assets/sync_bar.png"))
    {}
    // The order of the calls is the layering: halo at the bottom, the lane's icon or letter on
    // top.
    void draw(Renderer& r, const Transform2D& xf, float opacity) const override
    {
        auto scaled = [&](float s) { return xf * Transform2D::make({}, 0, {s, s}); };
        const bool end_like = m_note.end_look_shown();
        if (m_halo)
            r.draw_texture(*m_halo, scaled(1.6f), opacity * 0.6f,
                           end_like ? Color{255, 200, 90, 255} : Color{255, 110, 190, 255});
        if (m_note.sync_bar_shown() && m_sync) r.draw_texture(*m_sync, scaled(0.85f), opacity);
        if (m_note.head_shown() && m_head) r.draw_texture(*m_head, xf, opacity);
        if (end_like && m_end) r.draw_texture(*m_end, xf, opacity);
        if (m_note.glow_center_shown() && m_halo)
            r.draw_texture(*m_halo, scaled(0.9f), opacity * 0.8f, Color{255, 240, 170, 255});
        if (m_note.flick_mark_shown() && m_flick) r.draw_texture(*m_flick, xf, opacity);
        if (m_icon.picture) {
            r.draw_texture(*m_icon.picture, scaled(0.62f), opacity, {}, true, nullptr, {44, 44});
        } else if (!m_icon.label.empty()) {
            const float s = std::abs(xf.scale().x);
            // The limit is a scale of 0.25. With no other scaling than kFullScale the letter
            // appears once growth passes about 0.27, roughly a fifth of the way to the pad.
            if (s * 24.f < 6.f) return;  // too small to read while far away
            const Transform2D at = xf * Transform2D::make({-30.f, -15.f}, 0, {1, 1});
            r.text(at, m_icon.label, 22, Color{90, 20, 60, 230}, opacity, Align::Center, true, 60);
        }
    }

private:
    const Note& m_note;
    LiveStageView::LaneIcon m_icon;
    TexturePtr m_halo, m_head, m_end, m_flick, m_sync;
};

// The stage sets id, the positions and the kind of note after construction, so whatever depends on
// them, such as the lane's icon, waits for entered_tree().
Note::Note(LiveStageView& stage, std::string name) : Node(std::move(name)), m_stage(stage)
{
    Renderer& r = stage.services().renderer;
    m_tail = add_child(std::make_unique<NoteTail>(*this, r.texture("assets/tail.png")));
    m_body = add<Area>("Body", timing::kNoteRadius);
    m_body->layer = kBodyLayer;
    m_body->mask = {"-"};  // the zones and the destroyer look for the bodies, not the other way round
    m_body->monitoring = false;
    m_body->add_to_group(kBodiesGroup);
    // Stays unseen until place() works out the fade.
    opacity = 0;
}

void Note::entered_tree()
{
    // Must come before m_show_flick is taken from it below, or a note that is not played as a
    // flick would still carry the mark.
    if (is_note_end || !live_rules::flicks_played(m_stage.is_android(), m_stage.difficulty())) flicker = false;
    m_look = m_body->add_child(std::make_unique<NoteLook>(*this, m_stage.services().renderer, m_stage.lane_icon(id)));

    m_show_flick = flicker;
    if (is_note_end) {
        m_show_glow_center = true;
        m_show_end = true;
        m_show_head = false;
        m_tail->visible = false;
    }
    if (is_offset) {
        m_show_head = false;
        m_show_end = true;
    }
    // Relies on the lane's newest note being the hold's head at this moment. The link lets a miss
    // or removal of the head take the end along, and lets the pad find the end on release.
    if (is_note_end)
        if (Note* head = m_stage.newest_note(id)) head->note_after = this;

    // Until the tail is cut its end waits at the spawn point, so the band spans the whole way back
    // from the body.
    m_tail_end = start;
    m_body->position = start;
    place(m_stage.clock().now());
}

double Note::path_length() const { return (move_to - start).length(); }

float Note::growth() const { return m_growth; }

float Note::growth_at(double along) { return 0.1f + 0.9f * float(std::clamp(along, 0.0, 1.0)); }

Vec2 Note::body_position() const { return m_body->position; }

bool Note::tail_visible() const { return m_tail->visible; }

// Works everything out from `now`, so it may be called at any time and repeatedly with the same
// result. With a duration of 0.9, at 0.45 s after the spawn f is 0.5 and the body is halfway; at
// 1.35 s f is 1.5, halfway from the pad to the off-screen point, where it stops at f = 2.
void Note::place(double now)
{
    // Keeps the divisions below valid for a note without a duration.
    const double d = duration > 0 ? duration : 0.001;
    const double e = std::max(0.0, now - spawn_time);
    // Once the tail is cut this holds the length of the hold and must no longer grow.
    if (!m_tail_cut) time_elapsed = e;
    // A hit head stays where destroy() pinned it, on the pad, while its tail end goes on moving
    // below.
    if (!touched) {
        const double f = std::min(e / d, 2.0);
        if (f <= 1.0) {
            m_body->position = Vec2::lerp(start, move_to, float(f));
        } else {
            Pad* pad = m_stage.pad(id);
            Vec2 off = pad ? pad->offscreen_position() : move_to + (move_to - start);
            m_body->position = Vec2::lerp(move_to, off, float(f - 1.0));
        }
        m_growth = growth_at(f);
        // Only the note destroyer, beyond the pad, looks for the bodies: before its pad a body
        // takes no part in the area checks.
        m_body->monitoring = !m_freed && f >= 1.0;
    }
    if (m_look) m_look->scale = {m_growth * kFullScale, m_growth * kFullScale};
    // With a duration of 0.9 the note fades in over 0.135 s and its tail over 0.72 s; a missed
    // note is dimmed to 45 percent.
    const float fade_in = float(std::min(1.0, e / (0.15 * d)));
    opacity = m_missed ? fade_in * 0.45f : fade_in;
    m_tail->opacity = float(std::min(1.0, e / (0.8 * d)));
    // The end marker travels like a note spawned at the cut, reaching the pad one duration later.
    if (m_tail_cut) m_tail_end = Vec2::lerp(start, move_to, float(std::clamp((now - m_cut_time) / d, 0.0, 1.0)));
}

void Note::process(double) { place(m_stage.clock().now()); }

int Note::code_at(double t) const
{
    if (judged_or_gone()) return -1;
    return timing::code_for_offset(t - arrival_time());
}

double Note::miss_time() const { return arrival_time() + timing::kMissAfter; }

bool Note::reached_zone(double t) const { return t - arrival_time() >= timing::kFirstZoneAt; }

// A flick keeps its own look and merely remembers the mode; an end note gains the bar but keeps
// its end picture.
void Note::set_sync_mode()
{
    m_sync = true;
    if (flicker) return;
    m_show_sync_bar = true;
    if (!is_note_end) {
        m_show_head = true;
        m_show_end = false;
    }
}

// Just the first call counts. It fixes the hold's length from the event time instead of the
// frame's time, then decides whether this was a hold at all: a short one becomes a tap by hiding
// its tail, a long one gets an end note spawned as of `at`.
void Note::move_tail_end(double at)
{
    if (m_tail_cut) return;
    m_tail_cut = true;
    m_cut_time = at;
    time_elapsed = std::max(0.0, at - spawn_time);
    if (!live_rules::is_hold(time_elapsed)) {
        m_tail->visible = false;
    } else {
        // A hold's head is hit by a press, which passes flicks over, so it cannot stay a flick.
        if (flicker) {
            flicker = false;
            m_show_flick = false;
        }
        m_stage.spawn_note(id, true, at);
    }
}

// A judgement is recorded just when the HUD accepts it. Without a timing error it is stored as a
// miss, whatever the code.
void Note::report(int code, int score, std::optional<double> error)
{
    Hud* hud = m_stage.hud();
    if (!hud || !hud->note_destroyed(code, score)) return;
    m_stage.record_judgement(
        {live_rules::lane_index(id), arrival_time(), error ? code : int(live_rules::MISS), error, is_note_end});
}

// The caller sets accuracy first. It is clamped to the four hit codes because it also indexes the
// cue names below.
void Note::destroy(Vec2 pospad, double at)
{
    if (touched || m_freed) return;
    const int c = std::clamp(accuracy, int(live_rules::PERFECT), int(live_rules::BAD));
    touched = true;
    const StageServices& services = m_stage.services();
    const Transform2D to_screen = m_stage.notes_layer()->global_transform();
    // Taken before the body is moved, so the particles start where the note stood when it was hit.
    services.functions.spawn_star_particles(to_screen.apply(m_body->position), to_screen.apply(pospad), flicker);
    // A tap, flick or end note is done now. A head with a tail is pinned to the pad instead and
    // handed over as note_sustained until the release or the end's miss. Members are still read
    // after note_free(), which therefore has to leave the object alive for the moment.
    if (!tail_visible()) {
        note_free();
    } else {
        m_body->position = pospad;
        if (Pad* pad = m_stage.pad(id)) pad->note_sustained = this;
    }
    if (ChibiOnStage* chibi = m_stage.chibi(id))
        chibi->change_anim(flicker ? "jump" : is_note_end ? "jump_simple" : "hit_note");
    static const char* cues[4] = {"note_perfect", "note_great", "note_good", "note_bad"};
    services.audio.play_sfx(flicker ? "bell_ding" : cues[c]);
    report(c, live_rules::hit_score(c, is_note_end, at - spawn_time), at - arrival_time());
}

// The missed note leaves its lane at once, so the next one can come to the front, but a head or
// tap stays in the tree and drifts on, dimmed.
void Note::disable_note()
{
    if (touched || m_missed || m_freed) return;
    m_missed = true;
    report(live_rules::MISS, 0);
    if (Note* end = note_after.get(); end && !end->freed()) end->note_free();
    // Hidden so that note_free(), which reports a miss for a tail still showing, does not do so
    // for this note later.
    m_tail->visible = false;
    m_stage.remove_from_lane(this);
    if (is_note_end) {
        Pad* pad = m_stage.pad(id);
        if (pad && pad->note_sustained) {
            // The pad's reference is cleared before the head is freed. Freeing the head also frees
            // this end note through note_after; m_missed keeps that from reporting the miss again.
            Note* head = pad->note_sustained.get();
            pad->note_sustained = nullptr;
            head->note_free();
            pad->anim_note_sustain(false);
        }
    }
}

// The flag is set before anything else, so calls that come back here through a linked note end at
// once.
void Note::note_free()
{
    if (m_freed) return;
    m_freed = true;
    if (is_note_end) {
        if (Pad* pad = m_stage.pad(id)) pad->anim_note_sustain(false);
        // An end note that never reached a zone counts as missed when it goes.
        if (!m_missed && !touched && accuracy == live_rules::MISS && !reached_zone(m_stage.event_time()))
            report(live_rules::MISS, 0);
    }
    // The tail is showing and nothing newer is in the lane: the hold goes before its end note was
    // spawned, for instance when let go early, and that counts as a miss.
    if (tail_visible() && m_stage.newest_note(id) == this) report(live_rules::MISS, 0);
    if (Note* end = note_after.get(); end && !end->freed()) end->note_free();
    m_stage.remove_from_lane(this);
    m_body->monitoring = false;
    queue_free();
    m_stage.services().audio.stop_sfx("pad_sustain");
}

// Reports nothing and leaves the lane's list, the linked end note and the sounds alone.
void Note::remove_silently()
{
    if (m_freed) return;
    m_freed = true;
    m_body->monitoring = false;
    queue_free();
}
