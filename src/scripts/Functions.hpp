// Small operations shared by many screens: wrap-around stepping through a list, JSON POST
// requests, and placing the hit effects of the live stage above the current screen.
#pragma once

#include "engine/Math.hpp"

#include <nlohmann/json.hpp>

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace engine {
class HttpRequest;
}  // namespace engine

// The two hit effects of the live stage, made by whoever owns the layer they are drawn on.
struct HitEffects {
    std::function<void(engine::Vec2 pospad)> quick_glow;
    std::function<void(engine::Vec2 posnote, engine::Vec2 pospad, bool flicker)> star_burst;
};

class Functions {
public:
    explicit Functions(HitEffects effects = {}) : m_effects(std::move(effects)) {}

    // The neighbouring position with wrap-around; a position outside the list gives 0.
    static int get_new_position_on_array(std::size_t size, int current_pos = 0, std::string_view direction = "prev");
    // JSON POST with exactly one extra header; the answer goes to node_request's completion signal.
    static int make_post_request(const std::string& url, std::optional<nlohmann::json> data_to_send,
                                 engine::HttpRequest& node_request);
    // The body sent for the given data (no data: a record whose only key `data` is null).
    static nlohmann::json post_body(const std::optional<nlohmann::json>& data_to_send);

    // The message key of a difficulty's name (0 Easy to 3 Pro; others are clamped).
    static const char* difficulty_key(int diff);

    // A number zero-filled to at least `width` digits, as scores and counts are shown.
    static std::string zero_fill(long long value, int width);

    void spawn_quick_glow_pad_anim(engine::Vec2 pospad);
    void spawn_star_particles(engine::Vec2 posnote, engine::Vec2 pospad, bool flicker = false);

private:
    HitEffects m_effects;
};
