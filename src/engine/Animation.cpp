/*
 * Changes node properties, or values behind a setter, as frame time passes. A tween holds steps on
 * its own clock and blends each from a start value to a target, while an animation holds keyed
 * tracks and timed calls that a player samples at its current position. Both receive their time
 * through process and write nodes through set_prop. Calls and signal handlers run in the middle of
 * that work and may free the node running them, so the code checks a reference to itself before
 * going on.
 */
#include "engine/Animation.hpp"

#include <algorithm>

namespace engine {

float get_prop(const Node& n, Prop p)
{
    switch (p) {
    case Prop::PositionX: return n.position.x;
    case Prop::PositionY: return n.position.y;
    case Prop::ScaleX: return n.scale.x;
    case Prop::ScaleY: return n.scale.y;
    case Prop::Opacity: return n.opacity;
    case Prop::Rotation: return n.rotation;
    }
    return 0;
}

void set_prop(Node& n, Prop p, float v)
{
    switch (p) {
    case Prop::PositionX: n.position.x = v; break;
    case Prop::PositionY: n.position.y = v; break;
    case Prop::ScaleX: n.scale.x = v; break;
    case Prop::ScaleY: n.scale.y = v; break;
    case Prop::Opacity: n.opacity = v; break;
    case Prop::Rotation: n.rotation = v; break;
    }
}

Tween& Tween::property(Node* target, Prop prop, float to, double duration, double delay)
{
    Step s;
    s.target = NodeRef<Node>(target);
    s.has_target = true;
    s.prop = prop;
    s.to = to;
    s.duration = duration;
    // Delays are stored as absolute times on the tween's clock, so a step can be added while it
    // runs: at 2.0 elapsed, a delay of 0.5 starts it at 2.5.
    s.delay = m_elapsed + delay;
    m_steps.push_back(std::move(s));
    m_done = false;
    return *this;
}

Tween& Tween::position(Node* t, Vec2 to, double d, double delay)
{
    property(t, Prop::PositionX, to.x, d, delay);
    return property(t, Prop::PositionY, to.y, d, delay);
}

Tween& Tween::scale_to(Node* t, Vec2 to, double d, double delay)
{
    property(t, Prop::ScaleX, to.x, d, delay);
    return property(t, Prop::ScaleY, to.y, d, delay);
}

Tween& Tween::fade(Node* t, float to, double d, double delay) { return property(t, Prop::Opacity, to, d, delay); }

Tween& Tween::method(std::function<void(float)> setter, float from, float to, double duration, double delay)
{
    Step s;
    s.setter = std::move(setter);
    s.from = from;
    s.from_known = true;
    s.to = to;
    s.duration = duration;
    s.delay = m_elapsed + delay;
    m_steps.push_back(std::move(s));
    m_done = false;
    return *this;
}

Tween& Tween::callback(std::function<void()> fn, double delay)
{
    Step s;
    s.call = std::move(fn);
    s.delay = m_elapsed + delay;
    m_steps.push_back(std::move(s));
    m_done = false;
    return *this;
}

// Dropping the steps leaves properties at whatever value they had reached; nothing jumps to its
// target.
void Tween::kill()
{
    m_steps.clear();
    m_done = true;
    if (free_when_done) queue_free();
}

void Tween::process(double dt)
{
    if (m_done) return;
    m_elapsed += dt;
    NodeRef<Node> self(this);
    bool all_done = true;
    for (std::size_t i = 0; i < m_steps.size(); ++i) {
        Step& s = m_steps[i];
        if (s.done) continue;
        if (m_elapsed < s.delay) {
            all_done = false;
            continue;
        }
        if (s.call) {
            // Marked done and copied before the call, because the function may add steps, which
            // can move the vector's storage and leave s dangling.
            s.done = true;
            auto fn = s.call;
            fn();
            if (!self.get()) return;
            continue;
        }
        Node* target = s.target.get();
        if (s.has_target && !target) {
            // A step whose node is gone counts as finished, so it cannot keep the tween running
            // forever.
            s.done = true;
            continue;
        }
        if (!s.from_known) {
            // The start value is read when the step first runs, not when it was added, so a
            // delayed step continues from where earlier ones left the property.
            s.from = get_prop(*target, s.prop);
            s.from_known = true;
        }
        // With delay 0.5 and duration 2, an elapsed 1.5 gives t = 0.5, so a step from 10 to 20
        // writes 15. A zero duration writes the target on the first active frame.
        double t = s.duration > 0 ? std::min(1.0, (m_elapsed - s.delay) / s.duration) : 1.0;
        float v = s.from + (s.to - s.from) * float(t);
        if (target) set_prop(*target, s.prop, v);
        else if (s.setter) s.setter(v);
        if (t >= 1.0) s.done = true;
        else all_done = false;
    }
    if (all_done) {
        m_done = true;
        finished.emit();
        // A finished handler may have freed the tween, so the reference is tested before the
        // member is read.
        if (self.get() && free_when_done) queue_free();
    }
}

float Animation::Track::value_at(double t) const
{
    if (keys.empty()) return 0;
    if (t <= keys.front().first) return keys.front().second;
    if (t >= keys.back().first) return keys.back().second;
    // Finds the first key later than t. The two clamps above guarantee that it exists and has a
    // key before it. Keys (0, 0) and (2, 10) at t = 0.5 give 2.5.
    auto it = std::upper_bound(keys.begin(), keys.end(), t, [](double v, const auto& k) { return v < k.first; });
    const auto& b = *it;
    const auto& a = *(it - 1);
    double span = b.first - a.first;
    double f = span > 0 ? (t - a.first) / span : 1.0;
    return a.second + (b.second - a.second) * float(f);
}

Animation& Animation::key(Node* target, Prop prop, double time, float value)
{
    // The node's address and the property number identify the track; the map stores an index
    // because the tracks vector may reallocate.
    std::string tname = std::to_string(reinterpret_cast<std::uintptr_t>(target)) + ":" + std::to_string(int(prop));
    auto it = m_named_tracks.find(tname);
    if (it == m_named_tracks.end()) {
        Track tr;
        tr.target = NodeRef<Node>(target);
        tr.prop = prop;
        tracks.push_back(std::move(tr));
        it = m_named_tracks.emplace(tname, tracks.size() - 1).first;
    }
    auto& keys = tracks[it->second].keys;
    keys.emplace_back(time, value);
    // The stable sort keeps keys of equal time in the order they were added, so two such keys
    // between others form a jump to the later one.
    std::stable_sort(keys.begin(), keys.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    return *this;
}

Animation& Animation::key_position(Node* t, double time, Vec2 v)
{
    key(t, Prop::PositionX, time, v.x);
    return key(t, Prop::PositionY, time, v.y);
}

Animation& Animation::key_scale(Node* t, double time, Vec2 v)
{
    key(t, Prop::ScaleX, time, v.x);
    return key(t, Prop::ScaleY, time, v.y);
}

Animation& Animation::key_value(const std::function<void(float)>& setter, const std::string& track_name, double time,
                                float value)
{
    // The prefix keeps these names apart from the address-based ones. The setter of the first key
    // is kept; later keys on the same track add only time and value.
    auto it = m_named_tracks.find("fn:" + track_name);
    if (it == m_named_tracks.end()) {
        Track tr;
        tr.setter = setter;
        tracks.push_back(std::move(tr));
        it = m_named_tracks.emplace("fn:" + track_name, tracks.size() - 1).first;
    }
    auto& keys = tracks[it->second].keys;
    keys.emplace_back(time, value);
    std::stable_sort(keys.begin(), keys.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    return *this;
}

Animation& Animation::call_at(double time, std::function<void()> fn)
{
    calls.push_back({time, std::move(fn)});
    return *this;
}

// Writes the pose alone: timed calls are fired by the player's process, so play, seek and a
// resetting stop do not trigger them.
void Animation::apply(double t) const
{
    for (const auto& tr : tracks) {
        float v = tr.value_at(t);
        if (tr.setter) tr.setter(v);
        else if (Node* n = tr.target.get()) set_prop(*n, tr.prop, v);
    }
}

Animation& AnimationPlayer::add(const std::string& name, double length, bool loop)
{
    Animation& a = m_anims[name];
    // Reusing a name empties the existing animation in place, and references to it then see the
    // new content.
    a = Animation{};
    a.length = length;
    a.loop = loop;
    return a;
}

Animation* AnimationPlayer::get(const std::string& name)
{
    auto it = m_anims.find(name);
    return it == m_anims.end() ? nullptr : &it->second;
}

// An unknown name leaves the current playback untouched. Otherwise the first pose is written at
// once, without waiting for the next frame.
void AnimationPlayer::play(const std::string& name, double custom_speed, bool from_end)
{
    Animation* a = get(name);
    if (!a) return;
    m_current = name;
    m_speed = custom_speed;
    m_pos = from_end ? a->length : 0;
    m_playing = true;
    a->apply(m_pos);
    animation_started.emit(name);
}

void AnimationPlayer::stop(bool reset)
{
    m_playing = false;
    if (reset)
        if (Animation* a = get(m_current)) {
            m_pos = 0;
            a->apply(0);
        }
}

void AnimationPlayer::seek(double time)
{
    m_pos = time;
    if (Animation* a = get(m_current)) a->apply(time);
}

void AnimationPlayer::process(double dt)
{
    if (!m_playing) return;
    Animation* a = get(m_current);
    if (!a) {
        m_playing = false;
        return;
    }
    // Lets fire detect that a call freed the player; it then returns false and process leaves
    // without touching members.
    NodeRef<Node> self(this);
    double step = dt * m_speed * speed_scale;
    double from = m_pos;
    double to = from + step;
    bool ended = false;
    auto fire = [&](double lo, double hi, bool forward) {
        // Calls in (lo, hi] going forward, in [lo, hi) going backward.
        for (auto& c : a->calls)
            if (forward ? (c.time > lo && c.time <= hi) : (c.time >= lo && c.time < hi)) {
                c.fn();
                if (!self.get()) return false;
            }
        return true;
    };
    // One step may cross the end several times, and each pass fires its own calls. With length 2,
    // going from 1.5 by 3 covers 1.5 to 2, 0 to 2, then 0 to 0.5, and ends at 0.5. The length must
    // be positive or the wrapping would never end.
    if (a->loop && a->length > 0) {
        double pos = to;
        if (step >= 0) {
            double seg_from = from;
            while (true) {
                if (!fire(seg_from, std::min(pos, a->length), true)) return;
                if (pos < a->length) break;
                pos -= a->length;
                seg_from = 0;
            }
        } else {
            // Backward, the wrap goes from 0 to the end: with length 2, 0.5 minus 1 covers 0.5 to
            // 0, then 2 to 1.5.
            double seg_from = from;
            while (true) {
                if (!fire(std::max(pos, 0.0), seg_from, false)) return;
                if (pos > 0) break;
                pos += a->length;
                seg_from = a->length;
            }
        }
        m_pos = pos;
    } else {
        // Without looping, the position is clamped to the end it reached, so the last pose is
        // exact and calls beyond it stay silent.
        if (step >= 0 && to >= a->length) {
            to = a->length;
            ended = true;
        } else if (step < 0 && to <= 0) {
            to = 0;
            ended = true;
        }
        if (!(step >= 0 ? fire(from, to, true) : fire(to, from, false))) return;
        m_pos = to;
    }
    a->apply(m_pos);
    if (ended) {
        // Cleared before the signal so a handler can start another animation. The name is copied
        // because play would overwrite m_current while listeners still hold the reference.
        m_playing = false;
        std::string name = m_current;
        animation_finished.emit(name);
    }
}

}  // namespace engine
