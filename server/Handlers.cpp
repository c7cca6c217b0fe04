/*
 * Answers the game's two JSON requests from a body, a configuration and either a random source or
 * a time. Both handlers parse the body first and return an error reply at the first check that
 * fails, so a card is drawn only for a request that passed them all. The draw walks the table
 * twice with the same row filter, once to sum the weights and once to find the row. No state is
 * kept here between calls.
 */
#include "Handlers.hpp"

#include <algorithm>

namespace service {

namespace {

using nlohmann::json;

// Parses a request body that must hold one JSON object. Messages never echo the client's text.
bool parse_object(const ServiceConfig& config, std::string_view body, json& out, Reply& failure)
{
    // Checked before parsing, so an oversized body costs no parse; a body of exactly
    // max_json_bytes still passes.
    if (body.size() > config.max_json_bytes) {
        failure = error_reply(413, "request body larger than " + std::to_string(config.max_json_bytes) + " bytes");
        return false;
    }
    // The last argument turns exceptions off: bad input gives a discarded value, which the next
    // check answers with a 400.
    out = json::parse(body.begin(), body.end(), nullptr, false);
    if (out.is_discarded()) {
        failure = error_reply(400, "the request body is not valid JSON");
        return false;
    }
    if (!out.is_object()) {
        failure = error_reply(400, "the request body must be a JSON object");
        return false;
    }
    return true;
}

bool read_game_version(const json& v, Version& out)
{
    if (!v.is_array() || v.size() != 3) return false;
    for (std::size_t i = 0; i < 3; ++i) {
        if (!v[i].is_number_integer()) return false;
        // Unsigned and signed numbers are read through their own type, so a huge one cannot wrap
        // to a negative before it is compared. 1000000000 passes, 1000000001 does not.
        if (v[i].is_number_unsigned()) {
            if (v[i].get<unsigned long long>() > 1'000'000'000ULL) return false;
        } else if (v[i].get<long long>() < 0 || v[i].get<long long>() > 1'000'000'000) {
            return false;
        }
        out[i] = v[i].get<long long>();
    }
    return true;
}

std::string kinds_text(const ServiceConfig& config)
{
    std::string out;
    for (const auto& k : config.kinds()) out += (out.empty() ? "\"" : ", \"") + k + "\"";
    return out;
}

}  // namespace

Reply error_reply(int status, std::string message) { return Reply{status, json{{"error", std::move(message)}}}; }

const std::string& draw_card(const ServiceConfig& config, const std::string& kind, Rng& rng, int* stars)
{
    long long total = 0;
    for (const auto& row : config.rarities) {
        auto it = row.weights.find(kind);
        if (it != row.weights.end() && !row.cards.empty()) total += it->second;
    }
    // The pick runs from 0 to total - 1, so the total must be at least 1. With weights 70, 25 and
    // 5, a pick of 80 passes the first row, becomes 10 and falls in the second.
    long long pick = std::uniform_int_distribution<long long>(0, total - 1)(rng);
    for (const auto& row : config.rarities) {
        auto it = row.weights.find(kind);
        if (it == row.weights.end() || row.cards.empty()) continue;
        if (pick < it->second) {
            const auto i = std::uniform_int_distribution<std::size_t>(0, row.cards.size() - 1)(rng);
            if (stars) *stars = row.stars;
            return row.cards[i];
        }
        pick -= it->second;
    }
    // Unreachable for a kind of config.kinds(): the weights were summed over the same rows.
    if (stars) *stars = config.rarities.back().stars;
    return config.rarities.back().cards.back();
}

Reply handle_gachapon(const ServiceConfig& config, std::string_view body, Rng& rng, DrawRecord* record)
{
    json req;
    Reply failure;
    if (!parse_object(config, body, req, failure)) return failure;

    auto kind = req.find("type_gacha");
    if (kind == req.end()) return error_reply(400, "type_gacha is missing");
    if (!kind->is_string()) return error_reply(400, "type_gacha must be a text");
    const auto kinds = config.kinds();
    // A reference into req, which must stay alive and unchanged while it is used.
    const std::string& kind_text = kind->get_ref<const std::string&>();
    if (std::find(kinds.begin(), kinds.end(), kind_text) == kinds.end())
        return error_reply(400, "type_gacha must be one of " + kinds_text(config));

    auto version = req.find("version_game");
    Version game_version{};
    if (version == req.end()) return error_reply(400, "version_game is missing");
    if (!read_game_version(*version, game_version))
        return error_reply(400, "version_game must be a list of three whole numbers");

    if (game_version < config.minimum_version) {
        return Reply{
            200,
            json{{"status", "NO_CURRENT_VERSION"},
                 {"current_version",
                  json::array({config.minimum_version[0], config.minimum_version[1], config.minimum_version[2]})}}};
    }
    int stars = 0;
    const std::string& card = draw_card(config, kind_text, rng, &stars);
    if (record) *record = DrawRecord{kind_text, stars};
    return Reply{200, json{{"status", "OK"}, {"id_card", card}}};
}

Reply handle_check_event_date(const ServiceConfig& config, std::string_view body,
                              std::chrono::system_clock::time_point now)
{
    json req;
    Reply failure;
    if (!parse_object(config, body, req, failure)) return failure;
    // Without a configured end the answer is false, and at the exact end time it is false already.
    const bool valid = config.event_end && now < *config.event_end;
    return Reply{200, json{{"valid", valid}}};
}

}  // namespace service
