// Tweens and keyframe animations of node properties (position, scale, opacity, rotation) or of
// any value through a setter.
#pragma once

#include "engine/Node.hpp"

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace engine {

enum class Prop { PositionX, PositionY, ScaleX, ScaleY, Opacity, Rotation };

float get_prop(const Node& node, Prop prop);
void set_prop(Node& node, Prop prop, float value);

// Linear interpolations that run side by side, each after its own delay; frees itself when done.
class Tween : public Node {
public:
    explicit Tween(std::string name = {}) : Node(std::move(name)) {}

    Tween& property(Node* target, Prop prop, float to, double duration, double delay = 0);
    Tween& position(Node* target, Vec2 to, double duration, double delay = 0);
    Tween& scale_to(Node* target, Vec2 to, double duration, double delay = 0);
    Tween& fade(Node* target, float to, double duration, double delay = 0);
    Tween& method(std::function<void(float)> setter, float from, float to, double duration, double delay = 0);
    Tween& callback(std::function<void()> fn, double delay = 0);

    bool free_when_done = true;
    bool is_running() const { return !m_done; }
    void kill();

    Signal<> finished;

    void process(double dt) override;

private:
    struct Step {
        NodeRef<Node> target;
        bool has_target = false;
        Prop prop{};
        std::function<void(float)> setter;
        std::function<void()> call;
        float from = 0, to = 0;
        bool from_known = false;
        double delay = 0, duration = 0;
        bool done = false;
    };
    std::vector<Step> m_steps;
    double m_elapsed = 0;
    bool m_done = false;
};

struct Animation {
    struct Track {
        NodeRef<Node> target;
        Prop prop{};
        std::function<void(float)> setter;
        std::vector<std::pair<double, float>> keys;  // sorted by time
        float value_at(double t) const;
    };
    struct Call {
        double time;
        std::function<void()> fn;
    };

    double length = 1;
    bool loop = false;
    std::vector<Track> tracks;
    std::vector<Call> calls;

    // Adds a key to the track of (target, prop), creating the track on first use.
    Animation& key(Node* target, Prop prop, double time, float value);
    Animation& key_position(Node* target, double time, Vec2 value);
    Animation& key_scale(Node* target, double time, Vec2 value);
    Animation& key_value(const std::function<void(float)>& setter, const std::string& track_name, double time,
                         float value);
    Animation& call_at(double time, std::function<void()> fn);

    void apply(double t) const;

private:
    std::map<std::string, std::size_t> m_named_tracks;
};

// Named keyframe animations; plays one at a time, forwards or backwards, at a speed.
class AnimationPlayer : public Node {
public:
    explicit AnimationPlayer(std::string name = {}) : Node(std::move(name)) {}

    Animation& add(const std::string& name, double length, bool loop = false);
    bool has(const std::string& name) const { return m_anims.count(name) != 0; }
    Animation* get(const std::string& name);

    void play(const std::string& name, double custom_speed = 1.0, bool from_end = false);
    void play_backwards(const std::string& name) { play(name, -1.0, true); }
    // Stops where it is; with reset, the animation goes back to its start pose.
    void stop(bool reset = false);
    void seek(double time);

    bool is_playing() const { return m_playing; }
    const std::string& current_animation() const { return m_current; }
    double position() const { return m_pos; }
    float speed_scale = 1;

    Signal<const std::string&> animation_started;
    Signal<const std::string&> animation_finished;

    void process(double dt) override;

private:
    std::map<std::string, Animation> m_anims;
    std::string m_current;
    double m_pos = 0;
    double m_speed = 1;
    bool m_playing = false;
};

}  // namespace engine
