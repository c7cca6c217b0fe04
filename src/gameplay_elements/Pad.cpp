/*
 * Turns the keys and touches of one lane into hits and hold releases, and keeps the count and
 * timers of the lane's card skill. Input first brings the stage up to its own time, then passes
 * takes_keys() or takes_touch(), and ends in press_release(), which judges the lane's front note;
 * swipes are judged directly in input(). Between press and release a hold's head waits in
 * note_sustained. init_pad() has to run once position and thumb are set, and a pad whose card has
 * no id plays nothing.
 */
#include "gameplay_elements/Pad.hpp"

#include "engine/Animation.hpp"
#include "engine/Drawables.hpp"
#include "engine/Input.hpp"
#include "gameplay_elements/LiveRules.hpp"
#include "gameplay_elements/LiveStageView.hpp"
#include "gameplay_elements/Note.hpp"
#include "gameplay_elements/StageTimer.hpp"
#include "scripts/Audio.hpp"
#include "scripts/Cards.hpp"
#include "scripts/Config.hpp"
#include "scripts/Functions.hpp"
#include "scripts/Vars.hpp"

#include <cmath>

using namespace engine;

Pad::Pad(LiveStageView& stage, std::string lane)
    : Node(lane), id(lane), m_stage(stage), m_action(live_rules::lane_action(live_rules::lane_index(lane)))
{
    Renderer& r = stage.services().renderer;

    auto* shadow = add<Sprite>("Shadow", r.texture("assets/glow_center.png"));
    shadow->modulate = {20, 0, 40, 255};
    shadow->opacity = 0.55f;
    shadow->scale = {1.5f, 1.5f};
    m_base = add<Sprite>("Base", r.texture("assets/pad.png"));
    m_base->size = {kSize, kSize};
    m_pressed = add<Sprite>("Pressed", r.texture("assets/pad_pressed.png"));
    m_pressed->size = {kSize, kSize};
    m_pressed->visible = false;
    m_thumb = add<Sprite>("Thumb");
    m_thumb->size = {kSize * 0.62f, kSize * 0.62f};
    m_thumb->visible = false;
    m_icon = add_child(stage.make_input_icon(lane));
    m_sustain_glow = add<Sprite>("SustainGlow", r.texture("assets/pad_glow.png"));
    m_sustain_glow->size = {kSize * 1.25f, kSize * 1.25f};
    m_sustain_glow->visible = false;
    m_sustain_anim = add<AnimationPlayer>("SustainAnim");
    // The values at 0 and 0.5 s are equal, so one pulse runs into the next without a jump.
    m_sustain_anim->add("sustain", 0.5, true)
        .key_scale(m_sustain_glow, 0, {1.0f, 1.0f})
        .key_scale(m_sustain_glow, 0.25, {1.12f, 1.12f})
        .key_scale(m_sustain_glow, 0.5, {1.0f, 1.0f})
        .key(m_sustain_glow, Prop::Opacity, 0, 1.f)
        .key(m_sustain_glow, Prop::Opacity, 0.25, 0.7f)
        .key(m_sustain_glow, Prop::Opacity, 0.5, 1.f);
    m_offscreen = add<Node>("OffScreenPosForNote");
    m_active = add<StageTimer>("TimeActive", kDefaultActiveWait);
    m_cooldown = add<StageTimer>("TimeCooldown", kDefaultCooldownWait);
    // The cooldown counts from the moment the skill was due to end, not from the frame that
    // noticed it, so slow frames do not lengthen it.
    m_active->timeout.connect(*this, [this] {
        card_event.emit("skill_end", thumb, id);
        m_cooldown->start(m_active->deadline());
    });
    // Starting again from zero is what lets the count reach the skill's cost once more.
    m_cooldown->timeout.connect(*this, [this] { notes_played = 0; });
}

void Pad::init_pad()
{
    const StageServices& services = m_stage.services();
    m_android = m_stage.is_android();
    input_icons = services.config.get_string("controls", "layout");

    // Off-screen point: the lane's path runs from the spawn point through the pad.
    const Vec2 spawn = m_stage.spawn_position();
    m_path = std::max(1.f, (position - spawn).length());
    // Stored relative to the pad and as long as the way from the spawn point. With the spawn at
    // (0, 0) and the pad at (100, 200), offscreen_position() gives (200, 400), so a note passing
    // the pad keeps its direction and speed.
    m_offscreen->position = position - spawn;

    Cards cards(services.translation);
    data_card = cards.get_card_data(thumb.empty() ? std::nullopt : std::optional<std::string>(thumb));
    // Without a card the timers and the thumb picture are left as they were, and both input checks
    // refuse the pad.
    if (data_card.value("id_card", Json()).is_null()) {
        m_initialised = false;
        return;
    }
    const int active = data_card.value("skill_time_int", 0);
    const int cooldown = data_card.value("skill_cooldown_int", 0);
    // Values of 0 and 1 fall back to the default wait; 2 is the smallest taken from the card.
    m_active->wait_time = active > 1 ? double(active) : kDefaultActiveWait;
    m_cooldown->wait_time = cooldown > 1 ? double(cooldown) : kDefaultCooldownWait;

    Renderer& r = services.renderer;
    // The card's picture needs Android and a difficulty above 0; Android at difficulty 0 shows the
    // empty pad, and elsewhere the thumb is hidden.
    if (m_android && m_stage.difficulty() > 0)
        m_thumb->texture = r.texture("character_cards/" + thumb + "/pad_thumb.png");
    else if (m_android) m_thumb->texture = r.texture("assets/pad_empty.png");
    else m_thumb->texture = nullptr;
    m_thumb->visible = m_thumb->texture != nullptr;
    m_initialised = true;
}

Vec2 Pad::offscreen_position() const { return position + m_offscreen->position; }

bool Pad::pressed_look() const { return m_pressed->visible; }

// Opposite of takes_touch() in platform and layout, so one input is not played twice. Both refuse
// once stamina is at 0, and a missing stamina value counts as 0.
bool Pad::takes_keys() const
{
    if (m_android || !m_initialised || input_icons == "hidden") return false;
    if (!is_visible_in_tree()) return false;
    return m_stage.services().vars.live.value("stamina_now", 0) > 0;
}

bool Pad::takes_touch() const
{
    // The touch button plays the pad on Android, and wherever the keys are switched off.
    if (!(m_android || input_icons == "hidden") || !m_initialised || !is_visible_in_tree()) return false;
    return m_stage.services().vars.live.value("stamina_now", 0) > 0;
}

// The pressed picture has two causes, the finger or key and a running hold; it goes when neither
// is left.
void Pad::set_held(bool held)
{
    m_held = held;
    m_pressed->visible = held || m_sustain_on;
}

// The vertical axis is tested first and wins even when shorter: with a minimum of 20, a drag of
// (30, -25) is "up". y grows downwards, and a drag of exactly the minimum is still "center".
std::string Pad::swipe_direction(Vec2 from, Vec2 to, float minimum_drag)
{
    const Vec2 v = to - from;
    if (std::abs(v.y) > minimum_drag) return v.y > 0 ? "down" : "up";
    if (std::abs(v.x) > minimum_drag) return v.x > 0 ? "right" : "left";
    return "center";
}

void Pad::input(InputEvent& ev)
{
    // The live is brought up to the input's own moment before anything is looked at, so the misses,
    // hold ends, skill timers and the fail that came before it have happened, whatever the frame rate.
    if (ev.type == InputEvent::Type::Action && ev.action == m_action) {
        const double at = m_stage.stage_time_of_event(ev.time);
        m_stage.advance_to(at);
        if (!takes_keys()) return;
        // A lane key pressed while the flick action is held is not a press; its release still is.
        if (ev.pressed && m_stage.services().input.is_action_pressed("flicker")) return;
        press_release(ev.pressed, at);
        return;
    }
    const bool touch = ev.type == InputEvent::Type::TouchDown || ev.type == InputEvent::Type::TouchUp ||
        ev.type == InputEvent::Type::TouchMove;
    if (!touch) return;
    const double at = m_stage.stage_time_of_event(ev.time);
    m_stage.advance_to(at);
    if (!takes_touch()) return;
    const Transform2D xf = global_transform();
    // The radius follows the scale the pad is drawn at, since touch positions are compared with
    // its global origin.
    const float reach = kTouchRadius * std::abs(xf.scale().x);
    const bool inside = ev.pos.distance_to(xf.origin()) <= reach;
    if (ev.type == InputEvent::Type::TouchDown && inside) {
        swipe_start = ev.pos;
        m_swipe_finger = ev.finger;
        // The finger that holds the pad and the finger that swipes are tracked apart. A second
        // finger can begin a swipe on a held pad without pressing it again or taking over the
        // release.
        if (m_touch_finger < 0) {
            m_touch_finger = ev.finger;
            press_release(true, at);
        }
        ev.handled = true;
    } else if (ev.type == InputEvent::Type::TouchMove && swipe_start && ev.finger == m_swipe_finger) {
        swipe_dir = swipe_direction(*swipe_start, ev.pos, minimum_drag);
        if (swipe_dir != "center") {
            // Any of the four directions hits a flick, provided the front note is one and stands
            // in a timing zone.
            Note* f = m_stage.front_note(id);
            if (f) {
                const int code = f->code_at(at);
                if (code >= 0 && f->flicker) {
                    f->accuracy = code;
                    f->destroy(position, at);
                }
            }
            // A recognised swipe is used up even if it hit nothing; the next needs a new touch
            // down.
            swipe_start.reset();
        }
    } else if (ev.type == InputEvent::Type::TouchUp) {
        if (ev.finger == m_swipe_finger) swipe_start.reset();
        // The release counts wherever the finger is lifted, so sliding off the pad does not leave
        // it held.
        if (ev.finger == m_touch_finger) {
            m_touch_finger = -1;
            press_release(false, at);
        }
    }
}

// Takes a press or release at stage time `at`. A press can hit a tap or a hold's head; a release
// ends the hold in progress and judges its end note.
void Pad::press_release(bool pressed, double at)
{
    set_held(pressed);
    const StageServices& services = m_stage.services();
    Note* f = m_stage.front_note(id);
    const int code = f ? f->code_at(at) : -1;
    // A press that hits nothing gets its own sound and glow. With a flick in front there is
    // neither, even outside its zones.
    if (pressed && (!f || (code == -1 && !f->flicker))) {
        services.audio.play_sfx("pad_press");
        services.functions.spawn_quick_glow_pad_anim(m_stage.pads_layer()->global_transform().apply(position));
    }
    if (!f) return;
    if (!pressed && note_sustained) {
        anim_note_sustain(false);
        Note* head = note_sustained.get();
        Note* end = head->note_after.get();
        // The link is cut before the head is freed: note_free() on the head would otherwise free
        // the end note too, before the release could be judged.
        head->note_after = nullptr;
        note_sustained = nullptr;
        head->note_free();
        if (end && !end->freed()) {
            // Letting go is the hit on the end note, with the code it has at that moment. Outside
            // the zones it is freed instead, and note_free() reports the miss if the end had not
            // yet reached the pad.
            const int end_code = end->code_at(at);
            if (end_code >= 0) {
                end->accuracy = end_code;
                end->destroy(position, at);
            } else {
                if (!end->missed()) end->accuracy = live_rules::MISS;
                end->note_free();
            }
        }
    }
    // End notes are left to the release and flicks to a swipe, so a plain press passes both over.
    if (pressed && !f->is_note_end && code >= 0 && !f->flicker) {
        f->accuracy = code;
        // A visible tail makes this the head of a hold; destroy() then keeps it on the pad as
        // note_sustained.
        if (f->tail_visible()) anim_note_sustain(true);
        f->destroy(position, at);
    }
}

// Also called with false when no hold is running, so switching off must stay harmless to repeat.
void Pad::anim_note_sustain(bool on)
{
    Audio& audio = m_stage.services().audio;
    m_sustain_on = on;
    m_sustain_glow->visible = on;
    if (on) {
        m_sustain_anim->play("sustain");
        audio.play_sfx("pad_sustain");
    } else {
        m_sustain_anim->stop(true);
        audio.stop_sfx("pad_sustain");
    }
    m_pressed->visible = m_held || on;
}

// Compared for equality, so the event goes out once as the count passes the cost: with a cost of
// 10, at the tenth note and not at the eleventh. The end of the cooldown clears the count.
void Pad::add_note_played_count()
{
    ++notes_played;
    if (data_card.contains("skill_cost") && notes_played == data_card.value("skill_cost", -1))
        card_event.emit("skill_ready", thumb, id);
}

// Counted from the event being handled, so the skill's end does not depend on the frame rate.
void Pad::activate_skill()
{
    m_active->start(m_stage.event_time());
    card_event.emit("skill_activated", thumb, id);
}

// A hold can still be on when the stage is left, and its sound has to be stopped here.
void Pad::exiting_tree()
{
    if (m_sustain_on) m_stage.services().audio.stop_sfx("pad_sustain");
    m_sustain_on = false;
}
