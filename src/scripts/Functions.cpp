/*
 * Steps through lists, formats numbers and message keys, sends JSON requests and forwards hit
 * effects. Only the two spawn calls use object state: they go through the callbacks in m_effects,
 * and one that was left empty makes its call do nothing. make_post_request passes its data through
 * post_body first, so a request without data still carries a JSON object.
 */
#include "scripts/Functions.hpp"

#include "engine/Console.hpp"
#include "engine/Http.hpp"

#include <algorithm>
#include <cstdio>

int Functions::get_new_position_on_array(std::size_t size, int current_pos, std::string_view direction)
{
    const long n = long(size);
    long p = current_pos;
    long result;
    if (p == n - 1 && direction == "next") result = 0;
    else if (p == 0 && direction == "prev") result = n - 1;
    else if (direction == "next") result = p + 1;
    else if (direction == "prev") result = p - 1;
    else result = 0;
    // An empty list ends here whatever the direction: with size 0 the highest index is -1, so even
    // a result of 0 is out of range.
    if (result < 0 || result > n - 1) {
        engine::print_line("la nueva posicion sobrepasa index del array, regresamos 0");
        result = 0;
    }
    return int(result);
}

const char* Functions::difficulty_key(int diff)
{
    static const char* const kKeys[4] = {"DIFF_EASY", "DIFF_MEDIUM", "DIFF_HARD", "DIFF_PRO"};
    return kKeys[std::clamp(diff, 0, 3)];
}

std::string Functions::zero_fill(long long value, int width)
{
    char buf[32];
    // The sign counts towards the width, so -42 at width 5 gives -0042. Text beyond 31 characters
    // is cut to fit buf.
    std::snprintf(buf, sizeof buf, "%0*lld", width, value);
    return buf;
}

nlohmann::json Functions::post_body(const std::optional<nlohmann::json>& data_to_send)
{
    if (!data_to_send) return nlohmann::json{{"data", nullptr}};
    return *data_to_send;
}

int Functions::make_post_request(const std::string& url, std::optional<nlohmann::json> data_to_send,
                                 engine::HttpRequest& node_request)
{
    return node_request.post_json(url, post_body(data_to_send));
}

void Functions::spawn_quick_glow_pad_anim(engine::Vec2 pospad)
{
    if (m_effects.quick_glow) m_effects.quick_glow(pospad);
}

void Functions::spawn_star_particles(engine::Vec2 posnote, engine::Vec2 pospad, bool flicker)
{
    if (m_effects.star_burst) m_effects.star_burst(posnote, pospad, flicker);
}
