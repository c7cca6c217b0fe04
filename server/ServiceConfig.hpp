// The settings of the game web service: where it listens, its certificate, the lowest game version
// it serves, the card table it draws from, the end of the running event and the data pack.
#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace service {

using Version = std::array<long long, 3>;

// One row of the draw table: the cards of one star count and how often each kind of draw lands
// on this row. A draw first picks a row by weight, then a card of the row with equal chances.
struct RarityRow {
    int stars = 0;
    std::vector<std::string> cards;
    std::map<std::string, long long> weights;  // type_gacha -> weight (absent means 0)
};

struct ServiceConfig {
    std::string bind_address = "127.0.0.1";
    int port = 8443;
    std::string cert_file;
    std::string key_file;

    Version minimum_version{1, 0, 0};
    std::vector<RarityRow> rarities;  // sorted by stars

    // End of the running event; none means no event runs, so every check answers not valid.
    std::optional<std::chrono::system_clock::time_point> event_end;

    std::string pack_url_path = "/data.zip";
    std::string pack_file;

    std::size_t max_json_bytes = 4096;
    int threads = 4;            // request threads, each an event loop over many connections
    int handshake_threads = 1;  // threads that accept connections and do their TLS handshakes
    int max_connections = 4096;
    int max_connections_per_client = 64;  // by client address; a proxy in front needs more
    // The TLS handshake and each whole request (head and body) must arrive within this time.
    int read_timeout_ms = 5000;
    int write_timeout_ms = 5000;
    int keep_alive_timeout_s = 2;
    int keep_alive_max_requests = 1000;
    int stop_timeout_ms = 10000;  // how long a stop waits for the requests in flight

    // The kinds of draw the table knows, that is every kind with a positive total weight.
    std::vector<std::string> kinds() const;
};

// Reads a configuration file (bounded in size). Relative paths inside it are taken from the
// file's own folder. On failure returns nothing and sets `error` to a message naming the file
// and the field.
std::optional<ServiceConfig> load_config(const std::string& path, std::string& error);
// The same from text; `base_dir` is the folder relative paths start from ("" keeps them as given).
std::optional<ServiceConfig> parse_config(std::string_view text, const std::string& base_dir, std::string& error);

// "2031-01-01T00:00:00Z" or with an offset such as "+02:00" in place of the Z.
std::optional<std::chrono::system_clock::time_point> parse_utc_time(std::string_view text);
std::string format_utc_time(std::chrono::system_clock::time_point t);

}  // namespace service
