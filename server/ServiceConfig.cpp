#include "ServiceConfig.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>

namespace service {

namespace {

using nlohmann::json;

constexpr std::uintmax_t kMaxConfigBytes = 1024 * 1024;
constexpr long long kMaxWeight = 1'000'000'000;

bool is_id(std::string_view s, std::size_t max_len)
{
    if (s.empty() || s.size() > max_len) return false;
    return std::all_of(s.begin(), s.end(),
                       [](char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_'; });
}

std::string resolve(const std::string& base_dir, const std::string& path)
{
    if (path.empty() || base_dir.empty() || std::filesystem::path(path).is_absolute()) return path;
    return (std::filesystem::path(base_dir) / path).lexically_normal().string();
}

// Reads one field after another and stops at the first problem, keeping its message.
class Reader {
public:
    explicit Reader(std::string& error) : m_error(error) {}

    bool fail(const std::string& what)
    {
        if (m_error.empty()) m_error = what;
        return false;
    }
    bool ok() const { return m_error.empty(); }

    bool integer(const json& obj, const char* key, const std::string& where, long long lo, long long hi, long long& out)
    {
        auto it = obj.find(key);
        if (it == obj.end()) return true;
        if (!it->is_number_integer()) return fail(where + key + " must be a whole number");
        const bool too_big =
            it->is_number_unsigned() && it->get<unsigned long long>() > static_cast<unsigned long long>(hi);
        const long long v = too_big ? hi : it->get<long long>();
        if (too_big || v < lo || v > hi)
            return fail(where + key + " must be from " + std::to_string(lo) + " to " + std::to_string(hi));
        out = v;
        return true;
    }

    bool integer(const json& obj, const char* key, const std::string& where, long long lo, long long hi, int& out)
    {
        long long v = out;
        if (!integer(obj, key, where, lo, hi, v)) return false;
        out = static_cast<int>(v);
        return true;
    }

    bool text(const json& obj, const char* key, const std::string& where, std::string& out)
    {
        auto it = obj.find(key);
        if (it == obj.end()) return true;
        if (!it->is_string() || it->get_ref<const std::string&>().empty())
            return fail(where + key + " must be a non-empty text");
        out = it->get<std::string>();
        return true;
    }

    bool only_keys(const json& obj, std::initializer_list<const char*> keys, const std::string& where)
    {
        for (const auto& item : obj.items()) {
            const std::string& k = item.key();
            if (std::none_of(keys.begin(), keys.end(), [&](const char* known) { return k == known; }))
                return fail(where + "unknown key \"" + k + "\"");
        }
        return true;
    }

    bool object(const json& obj, const char* key, const std::string& where, const json*& out)
    {
        out = nullptr;
        auto it = obj.find(key);
        if (it == obj.end()) return true;
        if (!it->is_object()) return fail(where + key + " must be an object");
        out = &*it;
        return true;
    }

private:
    std::string& m_error;
};

bool read_version(const json& v, Version& out)
{
    if (!v.is_array() || v.size() != 3) return false;
    for (std::size_t i = 0; i < 3; ++i) {
        if (!v[i].is_number_integer()) return false;
        if (v[i].is_number_unsigned() && v[i].get<unsigned long long>() > 1'000'000'000ULL) return false;
        const long long n = v[i].get<long long>();
        if (n < 0 || n > 1'000'000'000) return false;
        out[i] = n;
    }
    return true;
}

bool read_draw_table(const json& rows, Reader& r, std::vector<RarityRow>& out)
{
    if (!rows.is_array() || rows.empty()) return r.fail("draws must be a non-empty list of rows");
    std::set<int> stars_seen;
    std::set<std::string> cards_seen;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const json& row = rows[i];
        const std::string where = "draws[" + std::to_string(i) + "].";
        if (!row.is_object()) return r.fail("draws[" + std::to_string(i) + "] must be an object");
        if (!r.only_keys(row, {"stars", "weights", "cards"}, where)) return false;
        RarityRow out_row;
        long long stars = 0;
        if (!row.contains("stars")) return r.fail(where + "stars is missing");
        if (!r.integer(row, "stars", where, 1, 99, stars)) return false;
        out_row.stars = static_cast<int>(stars);
        if (!stars_seen.insert(out_row.stars).second)
            return r.fail(where + "stars " + std::to_string(stars) + " appears twice");

        auto cards = row.find("cards");
        if (cards == row.end() || !cards->is_array()) return r.fail(where + "cards must be a list of card ids");
        for (const auto& c : *cards) {
            if (!c.is_string() || !is_id(c.get_ref<const std::string&>(), 64))
                return r.fail(where + "cards: a card id is lower-case letters, digits and '_' (at most 64)");
            if (!cards_seen.insert(c.get<std::string>()).second)
                return r.fail(where + "cards: \"" + c.get<std::string>() + "\" is listed twice");
            out_row.cards.push_back(c.get<std::string>());
        }

        auto weights = row.find("weights");
        if (weights == row.end() || !weights->is_object())
            return r.fail(where + "weights must be an object of draw kind to weight");
        for (const auto& [kind, w] : weights->items()) {
            if (!is_id(kind, 32)) return r.fail(where + "weights: a draw kind is lower-case letters, digits and '_'");
            long long value = 0;
            if (!r.integer(*weights, kind.c_str(), where + "weights.", 0, kMaxWeight, value)) return false;
            if (value > 0 && out_row.cards.empty())
                return r.fail(where + "weights." + kind + " is above 0 but the row has no cards");
            out_row.weights[kind] = value;
        }
        out.push_back(std::move(out_row));
    }
    std::sort(out.begin(), out.end(), [](const RarityRow& a, const RarityRow& b) { return a.stars < b.stars; });

    std::map<std::string, long long> totals;
    for (const auto& row : out)
        for (const auto& [kind, w] : row.weights) totals[kind] += w;
    if (totals.empty()) return r.fail("draws: no row gives a weight to any draw kind");
    for (const auto& [kind, total] : totals)
        if (total <= 0) return r.fail("draws: the weights of \"" + kind + "\" add up to 0");
    return true;
}

bool two_digits(std::string_view s, std::size_t at, int& out)
{
    if (at + 2 > s.size()) return false;
    const auto [p, ec] = std::from_chars(s.data() + at, s.data() + at + 2, out);
    return ec == std::errc() && p == s.data() + at + 2 && s[at] != '-' && s[at] != '+';
}

}  // namespace

std::vector<std::string> ServiceConfig::kinds() const
{
    std::map<std::string, long long> totals;
    for (const auto& row : rarities)
        for (const auto& [kind, w] : row.weights) totals[kind] += w;
    std::vector<std::string> out;
    for (const auto& [kind, total] : totals)
        if (total > 0) out.push_back(kind);
    return out;
}

std::optional<std::chrono::system_clock::time_point> parse_utc_time(std::string_view s)
{
    // YYYY-MM-DDTHH:MM:SS followed by Z or +HH:MM / -HH:MM
    if (s.size() != 20 && s.size() != 25) return std::nullopt;
    int year = 0;
    {
        const auto [p, ec] = std::from_chars(s.data(), s.data() + 4, year);
        if (ec != std::errc() || p != s.data() + 4 || s[0] == '-' || s[0] == '+') return std::nullopt;
    }
    int month = 0, day = 0, hour = 0, minute = 0, second = 0;
    if (s[4] != '-' || s[7] != '-' || (s[10] != 'T' && s[10] != 't') || s[13] != ':' || s[16] != ':')
        return std::nullopt;
    if (!two_digits(s, 5, month) || !two_digits(s, 8, day) || !two_digits(s, 11, hour) || !two_digits(s, 14, minute) ||
        !two_digits(s, 17, second))
        return std::nullopt;
    if (hour > 23 || minute > 59 || second > 59) return std::nullopt;
    const std::chrono::year_month_day ymd{std::chrono::year{year}, std::chrono::month{static_cast<unsigned>(month)},
                                          std::chrono::day{static_cast<unsigned>(day)}};
    if (!ymd.ok()) return std::nullopt;

    int offset_minutes = 0;
    if (s.size() == 20) {
        if (s[19] != 'Z' && s[19] != 'z') return std::nullopt;
    } else {
        int oh = 0, om = 0;
        if ((s[19] != '+' && s[19] != '-') || s[22] != ':' || !two_digits(s, 20, oh) || !two_digits(s, 23, om) ||
            oh > 23 || om > 59)
            return std::nullopt;
        offset_minutes = (s[19] == '+' ? 1 : -1) * (oh * 60 + om);
    }
    using namespace std::chrono;
    const sys_seconds t = sys_days{ymd} + hours{hour} + minutes{minute} + seconds{second} - minutes{offset_minutes};
    return time_point_cast<system_clock::duration>(t);
}

std::string format_utc_time(std::chrono::system_clock::time_point t)
{
    using namespace std::chrono;
    const auto secs = floor<seconds>(t);
    const auto days = floor<std::chrono::days>(secs);
    const year_month_day ymd{days};
    const hh_mm_ss hms{secs - days};
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04d-%02u-%02uT%02lld:%02lld:%02lldZ", static_cast<int>(ymd.year()),
                  static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()),
                  static_cast<long long>(hms.hours().count()), static_cast<long long>(hms.minutes().count()),
                  static_cast<long long>(hms.seconds().count()));
    return buf;
}

std::optional<ServiceConfig> parse_config(std::string_view text, const std::string& base_dir, std::string& error)
{
    error.clear();
    json doc;
    try {
        doc = json::parse(text.begin(), text.end(), nullptr, true, true);
    } catch (const json::parse_error& e) {
        // The library's message carries the line and column.
        error = std::string("not valid JSON: ") + e.what();
        return std::nullopt;
    }
    if (!doc.is_object()) {
        error = "the configuration must be a JSON object";
        return std::nullopt;
    }

    Reader r(error);
    ServiceConfig cfg;
    r.only_keys(
        doc, {"listen", "certificate", "private_key", "minimum_version", "draws", "event_end", "data_pack", "limits"},
        "");

    const json* listen = nullptr;
    if (r.ok() && r.object(doc, "listen", "", listen) && listen) {
        r.only_keys(*listen, {"address", "port"}, "listen.") &&
            r.text(*listen, "address", "listen.", cfg.bind_address) &&
            r.integer(*listen, "port", "listen.", 0, 65535, cfg.port);
    }
    if (r.ok()) r.text(doc, "certificate", "", cfg.cert_file) && r.text(doc, "private_key", "", cfg.key_file);

    if (r.ok() && doc.contains("minimum_version") && !read_version(doc["minimum_version"], cfg.minimum_version))
        r.fail("minimum_version must be a list of three whole numbers from 0 to 1000000000");

    if (r.ok()) {
        if (!doc.contains("draws")) r.fail("draws is missing: the table of cards and weights per star count");
        else read_draw_table(doc["draws"], r, cfg.rarities);
    }

    if (r.ok() && doc.contains("event_end")) {
        const json& e = doc["event_end"];
        if (e.is_null()) cfg.event_end.reset();
        else if (!e.is_string() || !(cfg.event_end = parse_utc_time(e.get_ref<const std::string&>())))
            r.fail("event_end must be null or a time such as \"2031-01-01T00:00:00Z\"");
    }

    const json* pack = nullptr;
    if (r.ok() && r.object(doc, "data_pack", "", pack) && pack) {
        r.only_keys(*pack, {"path", "file"}, "data_pack.") && r.text(*pack, "path", "data_pack.", cfg.pack_url_path) &&
            r.text(*pack, "file", "data_pack.", cfg.pack_file);
    }
    if (r.ok()) {
        const std::string& p = cfg.pack_url_path;
        const bool clean = p.size() >= 2 && p.size() <= 200 && p[0] == '/' && p.find("..") == std::string::npos &&
            std::all_of(p.begin(), p.end(), [](char c) { return c > 0x20 && c < 0x7f && c != '?' && c != '#'; });
        if (!clean) r.fail("data_pack.path must be a plain path such as \"/data.zip\"");
        else if (p == "/gachapon.php" || p == "/check_event_date.php" || p == "/health" || p == "/metrics")
            r.fail("data_pack.path must not be one of the service's own paths");
    }

    const json* limits = nullptr;
    if (r.ok() && r.object(doc, "limits", "", limits) && limits) {
        long long max_json = static_cast<long long>(cfg.max_json_bytes);
        r.only_keys(*limits,
                    {"max_json_bytes", "threads", "handshake_threads", "max_connections", "max_connections_per_client",
                     "read_timeout_ms", "write_timeout_ms", "keep_alive_timeout_s", "keep_alive_max_requests",
                     "stop_timeout_ms"},
                    "limits.") &&
            r.integer(*limits, "max_json_bytes", "limits.", 64, 65536, max_json) &&
            r.integer(*limits, "threads", "limits.", 1, 1024, cfg.threads) &&
            r.integer(*limits, "handshake_threads", "limits.", 1, 64, cfg.handshake_threads) &&
            r.integer(*limits, "max_connections", "limits.", 1, 1000000, cfg.max_connections) &&
            r.integer(*limits, "max_connections_per_client", "limits.", 1, 1000000, cfg.max_connections_per_client) &&
            r.integer(*limits, "read_timeout_ms", "limits.", 100, 120000, cfg.read_timeout_ms) &&
            r.integer(*limits, "write_timeout_ms", "limits.", 100, 120000, cfg.write_timeout_ms) &&
            r.integer(*limits, "keep_alive_timeout_s", "limits.", 1, 120, cfg.keep_alive_timeout_s) &&
            r.integer(*limits, "keep_alive_max_requests", "limits.", 1, 1000000, cfg.keep_alive_max_requests) &&
            r.integer(*limits, "stop_timeout_ms", "limits.", 0, 600000, cfg.stop_timeout_ms);
        cfg.max_json_bytes = static_cast<std::size_t>(max_json);
    }

    if (!r.ok()) return std::nullopt;
    cfg.cert_file = resolve(base_dir, cfg.cert_file);
    cfg.key_file = resolve(base_dir, cfg.key_file);
    cfg.pack_file = resolve(base_dir, cfg.pack_file);
    return cfg;
}

std::optional<ServiceConfig> load_config(const std::string& path, std::string& error)
{
    namespace fs = std::filesystem;
    std::error_code ec;
    const auto status = fs::status(path, ec);
    if (ec || !fs::is_regular_file(status)) {
        error = path + ": no such configuration file";
        return std::nullopt;
    }
    const auto size = fs::file_size(path, ec);
    if (ec || size > kMaxConfigBytes) {
        error = path + ": larger than " + std::to_string(kMaxConfigBytes) + " bytes";
        return std::nullopt;
    }
    std::ifstream in(path, std::ios::binary);
    std::string text(static_cast<std::size_t>(size), '\0');
    if (!in.read(text.data(), static_cast<std::streamsize>(text.size()))) {
        error = path + ": cannot be read";
        return std::nullopt;
    }
    auto cfg = parse_config(text, fs::absolute(path, ec).parent_path().string(), error);
    if (!cfg) error = path + ": " + error;
    return cfg;
}

}  // namespace service
