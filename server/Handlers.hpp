// The two JSON operations of the game web service, free of any network code so tests can call
// them directly: the card draw and the event-date check.
#pragma once

#include "ServiceConfig.hpp"

#include <nlohmann/json.hpp>

#include <chrono>
#include <random>
#include <string>
#include <string_view>

namespace service {

using Rng = std::mt19937_64;

struct Reply {
    int status = 200;
    nlohmann::json body;
};

// {"error": message} with the given HTTP status.
Reply error_reply(int status, std::string message);

// Picks a row of the draw table by the kind's weights, then one of the row's cards with equal
// chances. `kind` must be one of config.kinds().
const std::string& draw_card(const ServiceConfig& config, const std::string& kind, Rng& rng, int* stars = nullptr);

// What a successful draw gave, for the service's counters.
struct DrawRecord {
    std::string kind;
    int stars = 0;
};

// POST /gachapon.php: {"type_gacha": kind, "version_game": [a, b, c]}. Answers {"status": "OK",
// "id_card": id}, or {"status": "NO_CURRENT_VERSION", "current_version": [..]} for a version below
// the minimum; 400 for a body that is not such an object, 413 for one above the size cap.
// `record`, when given, is filled on a successful draw.
Reply handle_gachapon(const ServiceConfig& config, std::string_view body, Rng& rng, DrawRecord* record = nullptr);

// POST /check_event_date.php: any JSON object (the game sends {"data": null}). Answers
// {"valid": true} while `now` is before the configured end of the event.
Reply handle_check_event_date(const ServiceConfig& config, std::string_view body,
                              std::chrono::system_clock::time_point now);

}  // namespace service
