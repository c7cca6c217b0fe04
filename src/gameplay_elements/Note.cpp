#include "gameplay_elements/Note.hpp"

#include "engine/App.hpp"
#include "engine/Area.hpp"
#include "engine/Drawables.hpp"
#include "gameplay_elements/ChibiOnStage.hpp"
#include "gameplay_elements/Hud.hpp"
#include "gameplay_elements/LinkLine.hpp"
#include "gameplay_elements/Pad.hpp"
#include "gameplay_elements/TimingZones.hpp"
#include "screens/Game.hpp"
#include "screens/Scenario.hpp"
#include "screens/element_btn_icon.hpp"
#include "scripts/Audio.hpp"
#include "scripts/Functions.hpp"

#include <algorithm>
#include <cmath>

using namespace engine;

// The tail: a band from the body back to the tail's end marker, drawn in the stage's coordinates
// (never rotated with the note), narrowing towards the spawn point as the notes do.
class NoteTail : public Node {
public:
    NoteTail(const Note& note, TexturePtr tex) : Node("Tail"), m_note(note), m_tex(std::move(tex)) {}
    void draw(Renderer& r, const Transform2D& xf, float opacity) const override
    {
        const Vec2 a = m_note.body_position();
        const Vec2 b = m_note.tail_end_position();
        if (a.distance_to(b) < 1.f) return;
        const float path = float(m_note.path_length());
        const float along_b = path > 0 ? std::clamp(b.distance_to(m_note.start) / path, 0.f, 1.f) : 1.f;
        const float wa = 58.f * m_note.growth();
        const float wb = 58.f * (0.1f + 0.9f * along_b);
        draw_ribbon(r, m_tex.get(), xf, a, b, wa, wb, Color{255, 150, 205, 235}, Color{255, 190, 230, 120}, opacity);
    }

private:
    const Note& m_note;
    TexturePtr m_tex;
};

Note::Note(Scenario& stage, std::string name) : Node(std::move(name)), m_stage(stage)
{
    Renderer& r = stage.game().app.renderer();
    m_tail = add_child(std::make_unique<NoteTail>(*this, r.texture("assets/tail.png")));
    m_tail_end = add<Node>("TailEnd");
    m_body = add<Area>("Body", timing::kNoteRadius);
    m_body->layer = kBodyLayer;
    m_body->mask = {"-"};  // the zones and the destroyer look for the bodies, not the other way round
    m_body->add_to_group(kBodiesGroup);
    m_look = m_body->add<Node>("Look");
    m_halo = m_look->add<Sprite>("Halo", r.texture("assets/glow_center.png"));
    m_halo->scale = {1.55f, 1.55f};
    m_halo->opacity = 0.55f;
    m_halo->modulate = {255, 120, 190, 255};
    m_head = m_look->add<Sprite>("Head", r.texture("assets/note.png"));
    m_end = m_look->add<Sprite>("End", r.texture("assets/note_end.png"));
    m_end->visible = false;
    m_glow_center = m_look->add<Sprite>("GlowCenter", r.texture("assets/glow_center.png"));
    m_glow_center->visible = false;
    m_glow_center->modulate = {255, 230, 140, 255};
    m_flick_mark = m_look->add<Sprite>("FlickMark", r.texture("assets/note_flick.png"));
    m_flick_mark->visible = false;
    m_sync_bar = m_look->add<Sprite>("SyncBar", r.texture("assets/sync_bar.png"));
    m_sync_bar->visible = false;
    m_sync_bar->scale = {0.8f, 0.8f};
    opacity = 0;
}

void Note::entered_tree()
{
    Game& g = m_stage.game();
    if (is_note_end || !g.is_android() || m_stage.difficulty() == 0) flicker = false;

    m_icon = m_look->add<element_btn_icon>(g, id, "Icon");
    m_icon->show_bg = false;
    m_icon->show_pressed_anim = false;
    m_icon->scale = {0.62f, 0.62f};

    m_flick_mark->visible = flicker;
    if (is_note_end) {
        m_glow_center->visible = true;
        m_end->visible = true;
        m_head->visible = false;
        m_tail->visible = false;
        m_halo->modulate = {255, 200, 90, 255};
    }
    if (is_offset) {
        m_head->visible = false;
        m_end->visible = true;
    }
    if (is_note_end)
        if (Note* head = m_stage.newest_note(id)) head->note_after = this;

    m_tail_end->position = start;
    m_body->position = start;
    place(m_stage.clock().now());
}

double Note::path_length() const { return (move_to - start).length(); }

float Note::growth() const { return m_growth; }

Vec2 Note::body_position() const { return m_body->position; }

Vec2 Note::tail_end_position() const { return m_tail_end->position; }

bool Note::tail_visible() const { return m_tail->visible; }
bool Note::head_shown() const { return m_head->visible; }
bool Note::end_look_shown() const { return m_end->visible; }
bool Note::flick_mark_shown() const { return m_flick_mark->visible; }
bool Note::sync_bar_shown() const { return m_sync_bar->visible; }

void Note::place(double now)
{
    const double d = duration > 0 ? duration : 0.001;
    const double e = std::max(0.0, now - spawn_time);
    if (!m_tail_cut) time_elapsed = e;
    if (!touched) {
        const double f = std::min(e / d, 2.0);
        if (f <= 1.0) {
            m_body->position = Vec2::lerp(start, move_to, float(f));
        } else {
            Pad* pad = m_stage.pad(id);
            Vec2 off = pad ? pad->offscreen_position() : move_to + (move_to - start);
            m_body->position = Vec2::lerp(move_to, off, float(f - 1.0));
        }
        m_growth = 0.1f + 0.9f * float(std::min(f, 1.0));
    }
    m_look->scale = {m_growth * kFullScale, m_growth * kFullScale};
    const float fade_in = float(std::min(1.0, e / (0.15 * d)));
    opacity = m_missed ? fade_in * 0.45f : fade_in;
    m_tail->opacity = float(std::min(1.0, e / (0.8 * d)));
    if (m_tail_cut) m_tail_end->position = Vec2::lerp(start, move_to, float(std::clamp((now - m_cut_time) / d, 0.0, 1.0)));
}

void Note::process(double) { place(m_stage.clock().now()); }

int Note::code_at(double t) const
{
    if (touched || m_missed || m_freed) return -1;
    return timing::code_for_offset(t - arrival_time(), duration, float(path_length()));
}

void Note::set_sync_mode()
{
    m_sync = true;
    if (flicker) return;
    m_sync_bar->visible = true;
    if (!is_note_end) {
        m_head->visible = true;
        m_end->visible = false;
    }
}

void Note::move_tail_end(double at)
{
    if (m_tail_cut) return;
    m_tail_cut = true;
    m_cut_time = at;
    time_elapsed = std::max(0.0, at - spawn_time);
    // Hundredths of a second, as the clock would show them: 0.20 s or less is a tap.
    if (std::llround(time_elapsed * 100.0) <= 20) {
        m_tail->visible = false;
    } else {
        if (flicker) {
            flicker = false;
            m_flick_mark->visible = false;
        }
        m_stage.spawn_note(id, true, at);
    }
}

void Note::report(int code, int score)
{
    if (Hud* hud = m_stage.hud()) hud->note_destroyed(code, score);
}

void Note::destroy(Vec2 pospad, double at)
{
    if (touched || m_freed) return;
    const int c = std::clamp(accuracy, 0, 3);
    touched = true;
    Game& g = m_stage.game();
    const Transform2D to_screen = m_stage.notes_layer()->global_transform();
    g.functions->spawn_star_particles(to_screen.apply(m_body->position), to_screen.apply(pospad), flicker);
    if (!tail_visible()) {
        note_free();
    } else {
        m_body->position = pospad;
        if (Pad* pad = m_stage.pad(id)) pad->note_sustained = this;
    }
    if (ChibiOnStage* chibi = m_stage.chibi(id)) chibi->change_anim(flicker ? "jump" : is_note_end ? "jump_simple" : "hit_note");
    static const char* cues[4] = {"note_perfect", "note_great", "note_good", "note_bad"};
    g.audio->play_sfx(flicker ? "bell_ding" : cues[c]);
    static const int base[4] = {500, 300, 200, 0};
    double score = base[c];
    if (is_note_end) score *= 1.0 + std::max(0.0, at - spawn_time);
    m_stage.record_hit(at - arrival_time());
    report(c, int(std::lround(score)));
}

void Note::disable_note()
{
    if (touched || m_missed || m_freed) return;
    m_missed = true;
    report(-1, 0);
    if (Note* end = note_after.get(); end && !end->freed()) end->note_free();
    m_tail->visible = false;
    m_stage.remove_from_lane(this);
    if (is_note_end) {
        Pad* pad = m_stage.pad(id);
        if (pad && pad->note_sustained) {
            Note* head = pad->note_sustained.get();
            pad->note_sustained = nullptr;
            head->note_free();
            pad->anim_note_sustain(false);
        }
    }
}

void Note::note_free()
{
    if (m_freed) return;
    m_freed = true;
    if (is_note_end) {
        if (Pad* pad = m_stage.pad(id)) pad->anim_note_sustain(false);
        if (accuracy == -1 && !m_missed) report(-1, 0);
    }
    if (tail_visible() && m_stage.newest_note(id) == this) report(-1, 0);
    if (Note* end = note_after.get(); end && !end->freed()) end->note_free();
    m_stage.remove_from_lane(this);
    m_body->monitoring = false;
    queue_free();
    m_stage.game().audio->stop_sfx("pad_sustain");
}

void Note::remove_silently()
{
    if (m_freed) return;
    m_freed = true;
    m_body->monitoring = false;
    queue_free();
}
