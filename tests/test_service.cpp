// The game web service's handlers and configuration, called directly: card draws by the
// weights of the draw table, the version check, refusal of bad bodies and the event date.
#ifdef ENCORE_SERVICE_LIB

#include "Handlers.hpp"
#include "ServiceConfig.hpp"

#include "support/CaseNames.hpp"
#include "support/TestHttpsServer.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>

using nlohmann::json;
using service::Reply;
using service::Rng;
using service::ServiceConfig;
using namespace std::chrono_literals;

namespace {

// The card catalogue of the game: every card id with its stars.
const std::map<std::string, int> kCatalogue = {
    {"reded_schoolday", 1}, {"reded_live", 3},       {"darozo_schoolday", 1},
    {"dud_schoolday", 2},   {"voduva_schoolday", 2}, {"vavoda_schoolday", 2},
    {"devoz_schoolday", 2}, {"darozo_live", 3},      {"satanya_highwaytohell", 4},
};

// A failed load is recorded with ADD_FAILURE and not with ASSERT, because ASSERT returns without a
// value and so cannot stand in a function that returns something. The calling test therefore keeps
// running on a default-built ServiceConfig, and the failures that follow are consequences of the
// first message, which carries the loader's error text.
ServiceConfig default_config()
{
    std::string error;
    auto cfg = service::load_config(ENCORE_SERVICE_CONFIG, error);
    if (!cfg) ADD_FAILURE() << error;
    return cfg ? *cfg : ServiceConfig{};
}

// A small table whose minimum version has non-zero minor and patch numbers.
ServiceConfig small_config(const std::string& extra = "")
{
    // The extra text lands between the closing bracket of "draws" and the closing brace of the
    // object, so it has to bring its own leading comma, as in `, "event_end": "..."`. With a
    // simple draw the rows weigh 3 and 1; with a special draw the one-star row has weight 0 and a4
    // is the sole possible card.
    const std::string text = R"({
        "minimum_version": [1, 2, 3],
        "draws": [
            {"stars": 1, "weights": {"simple": 3, "special": 0}, "cards": ["a1", "b1"]},
            {"stars": 4, "weights": {"simple": 1, "special": 1}, "cards": ["a4"]}
        ])" +
        extra + "}";
    std::string error;
    auto cfg = service::parse_config(text, "", error);
    if (!cfg) ADD_FAILURE() << error;
    return cfg ? *cfg : ServiceConfig{};
}

// The kind is put between quotes, while the version is pasted in as raw JSON. That lets a test
// pass a string, an object or an array of the wrong length as the version. Nothing is escaped, so
// a quote inside the kind would end the JSON string early.
std::string gacha_body(const std::string& kind, const std::string& version = "[1, 0, 0]")
{
    return R"({"type_gacha": ")" + kind + R"(", "version_game": )" + version + "}";
}

}  // namespace

TEST(ServiceConfigTest, DefaultConfigurationDrawsFromTheNineCatalogueCardsByTheirStars)
{
    const ServiceConfig cfg = default_config();
    // Turning the rows into one map from id to stars makes the check independent of the order of
    // rows and cards in the file.
    std::map<std::string, int> listed;
    for (const auto& row : cfg.rarities)
        for (const auto& id : row.cards) listed[id] = row.stars;
    // Map equality works both ways: a card missing from the configuration, an extra card and a
    // card listed under the wrong stars all fail here.
    EXPECT_EQ(listed, kCatalogue);
    // The kinds are compared as a vector, so their order counts as well as their names.
    EXPECT_EQ(cfg.kinds(), (std::vector<std::string>{"simple", "special"}));
    EXPECT_EQ(cfg.minimum_version, (service::Version{1, 0, 0}));
    EXPECT_TRUE(cfg.event_end.has_value());
    EXPECT_EQ(cfg.pack_url_path, "/data.zip");
    EXPECT_EQ(cfg.bind_address, "127.0.0.1");
}

// The parameter is the draw kind. The fixture holds no state: the test body loads its own
// configuration and seeds its own generator, so the two instances do not influence each other.
class DrawWeightsTest : public ::testing::TestWithParam<std::string> {};

// Over many seeded draws each row comes up in proportion to its weight, within five standard
// deviations, and the cards of a row come up equally often.
TEST_P(DrawWeightsTest, StarCountsFollowTheWeightsOfTheKind)
{
    const ServiceConfig cfg = default_config();
    const std::string kind = GetParam();
    constexpr int kDraws = 200000;
    // A fixed seed repeats the same sample on each run, so the statistical limits below cannot
    // fail now and then by bad luck. A change in how draw_card consumes the generator gives a new
    // sample, which should still fall within them.
    Rng rng(20240611);
    std::map<std::string, int> per_card;
    for (int i = 0; i < kDraws; ++i) ++per_card[service::draw_card(cfg, kind, rng)];

    // Weights are relative, not percentages: the chance of a row is its weight divided by this
    // sum. Weights 3 and 1 would give 0.75 and 0.25.
    long long total_weight = 0;
    for (const auto& row : cfg.rarities) total_weight += row.weights.at(kind);
    for (const auto& row : cfg.rarities) {
        int row_count = 0;
        // A card that was not drawn has no entry in per_card, and at() would throw for it, so
        // count() is asked first.
        for (const auto& id : row.cards) row_count += per_card.count(id) ? per_card.at(id) : 0;
        const double p = static_cast<double>(row.weights.at(kind)) / static_cast<double>(total_weight);
        // A row of weight 0 must not come up even once. The comparison with 0.0 is exact because
        // zero divided by a non-zero total is exactly zero, and the continue skips the per-card
        // check, which has nothing to measure here.
        if (p == 0.0) {
            EXPECT_EQ(row_count, 0) << row.stars << " stars has weight 0 for " << kind;
            continue;
        }
        // The count of a row follows a binomial distribution, whose standard deviation is sqrt(n *
        // p * (1 - p)). For p = 0.25 that is sqrt(200000 * 0.1875), about 194, so a count within
        // roughly 968 of the expected 50000 passes.
        const double sd = std::sqrt(kDraws * p * (1 - p));
        EXPECT_NEAR(row_count, kDraws * p, 5 * sd) << row.stars << " stars, " << kind;

        // The cards are measured against the count the row really got, not the count expected from
        // its weight, so a deviation of the whole row is not charged to its cards a second time.
        const double per = static_cast<double>(row_count) / static_cast<double>(row.cards.size());
        const double q = 1.0 / static_cast<double>(row.cards.size());
        // With two cards and 50000 draws of the row, 25000 are expected for a card and the
        // tolerance is 5 * sqrt(12500) + 1, about 560. In a row with a single card q is 1 and the
        // deviation 0; the added 1 then keeps the tolerance above zero.
        for (const auto& id : row.cards)
            EXPECT_NEAR(per_card[id], per, 5 * std::sqrt(row_count * q * (1 - q)) + 1) << id;
    }
    // The loops above look up ids taken from the configuration, so an id that draw_card made up
    // would go unnoticed there. This pass over the drawn ids finds it.
    for (const auto& [id, n] : per_card) EXPECT_TRUE(kCatalogue.count(id)) << id << " drawn " << n << " times";
}

// CaseName supplies the suffix of the instance names, so that a failing run can be told apart by
// its kind.
INSTANTIATE_TEST_SUITE_P(BothKinds, DrawWeightsTest, ::testing::Values("simple", "special"), test_support::CaseName());

TEST(GachaponTest, SuccessfulDrawAnswersOkAndACatalogueCard)
{
    const ServiceConfig cfg = default_config();
    Rng rng(7);
    std::set<std::string> seen;
    // Both kinds share one generator and one set of seen cards, which makes 400 draws in all.
    for (const std::string kind : {"simple", "special"}) {
        for (int i = 0; i < 200; ++i) {
            const Reply r = service::handle_gachapon(cfg, gacha_body(kind), rng);
            ASSERT_EQ(r.status, 200) << r.body.dump();
            // Exactly two members are allowed, so a field added to the answer by accident fails.
            // The type check on id_card has to come before get<std::string>(), which throws on a
            // value of another type.
            ASSERT_EQ(r.body.size(), 2u) << r.body.dump();
            EXPECT_EQ(r.body.at("status"), "OK");
            ASSERT_TRUE(r.body.at("id_card").is_string());
            EXPECT_TRUE(kCatalogue.count(r.body["id_card"].get<std::string>())) << r.body.dump();
            seen.insert(r.body["id_card"].get<std::string>());
        }
    }
    // More than three different cards in 400 draws shows that the handler really uses the
    // generator. A handler stuck on one card, or on one small row, would pass the checks inside
    // the loop.
    EXPECT_GT(seen.size(), 3u);
}

TEST(GachaponTest, SameSeedGivesTheSameDraws)
{
    const ServiceConfig cfg = default_config();
    // Two generators with the same seed are used in turn. If the handler drew from some hidden
    // shared source besides the generator it is given, the calls for a and b would advance it
    // alternately and the two lists would differ.
    Rng a(99), b(99);
    std::vector<std::string> first, second;
    for (int i = 0; i < 50; ++i) {
        first.push_back(service::handle_gachapon(cfg, gacha_body("special"), a).body.dump());
        second.push_back(service::handle_gachapon(cfg, gacha_body("special"), b).body.dump());
    }
    EXPECT_EQ(first, second);
}

TEST(GachaponTest, VersionsBelowTheMinimumAreToldTheCurrentOne)
{
    struct Case {
        const char* version;
        bool refused;
    };
    // Minimum [1, 0, 0] (the default configuration).
    const Case against_default[] = {
        {"[0, 9, 9]", true},  {"[0, 99, 99]", true}, {"[0, 0, 0]", true},
        {"[1, 0, 0]", false}, {"[1, 0, 1]", false},  {"[2, 0, 0]", false},
    };
    // Minimum [1, 2, 3]: each part counts as a number, the first differing part decides.
    const Case against_small[] = {
        {"[1, 2, 2]", true},   {"[1, 1, 9]", true},  {"[0, 10, 10]", true}, {"[1, 2, 3]", false},
        {"[1, 10, 0]", false}, {"[1, 3, 0]", false}, {"[2, 0, 0]", false},
    };
    // The two case arrays differ in length, so they are copied into vectors to fit in one table,
    // paired with the configuration that each of them assumes.
    const std::pair<ServiceConfig, const std::vector<Case>> tables[] = {
        {default_config(), {std::begin(against_default), std::end(against_default)}},
        {small_config(), {std::begin(against_small), std::end(against_small)}},
    };
    Rng rng(1);
    for (const auto& [cfg, cases] : tables) {
        // The expected version is built from the configuration under test, so the same loop serves
        // both minimums.
        const json minimum = json::array({cfg.minimum_version[0], cfg.minimum_version[1], cfg.minimum_version[2]});
        for (const auto& c : cases) {
            // Against [1, 2, 3], version [1, 10, 0] passes: the first parts are equal and 10 is
            // greater than 2, although as text "10" would sort before "2". Version [0, 10, 10] is
            // refused by its first part, whatever follows.
            const Reply r = service::handle_gachapon(cfg, gacha_body("simple", c.version), rng);
            ASSERT_EQ(r.status, 200) << c.version;
            if (c.refused) {
                // An outdated game gets status 200 with a different "status" member, not an HTTP
                // error. Comparing the whole body also proves that no card was handed out. The
                // extra parentheses keep the macro from splitting its arguments at the commas
                // inside the braces.
                EXPECT_EQ(r.body, (json{{"status", "NO_CURRENT_VERSION"}, {"current_version", minimum}})) << c.version;
            } else {
                EXPECT_EQ(r.body.at("status"), "OK") << c.version;
                EXPECT_TRUE(r.body.contains("id_card")) << c.version;
            }
        }
    }
}

TEST(GachaponTest, BadBodiesAreRefusedWithAJsonError)
{
    const ServiceConfig cfg = default_config();
    struct Case {
        std::string body;
        int status;
    };
    // Two thousand opening brackets that are never closed test deep nesting. The expected answer
    // is 400, not 413, so this body has to stay below the size cap.
    const std::string deep(2000, '[');
    // Some rows need a second look. [1.0, 0, 0] is refused although its value is whole, because it
    // is written as a fraction. 18446744073709551615 is the largest unsigned 64-bit number, which
    // must not wrap into a small or negative part. The byte \xff is not valid UTF-8. The last body
    // is valid JSON followed by spaces, so its size is the one reason to refuse it.
    const std::vector<Case> cases = {
        {"", 400},
        {"not json", 400},
        {"{\"type_gacha\": \"simple\", ", 400},
        {gacha_body("simple") + " trailing", 400},
        {"[\"simple\", [1, 0, 0]]", 400},
        {"null", 400},
        {"\"simple\"", 400},
        {R"({"type_gacha": "simple"})", 400},
        {R"({"version_game": [1, 0, 0]})", 400},
        {R"({"type_gacha": 1, "version_game": [1, 0, 0]})", 400},
        {R"({"type_gacha": null, "version_game": [1, 0, 0]})", 400},
        {R"({"type_gacha": ["simple"], "version_game": [1, 0, 0]})", 400},
        {gacha_body("gold"), 400},
        {gacha_body("SIMPLE"), 400},
        {gacha_body(""), 400},
        {gacha_body("simple", "\"1.0.0\""), 400},
        {gacha_body("simple", "[1, 0]"), 400},
        {gacha_body("simple", "[1, 0, 0, 0]"), 400},
        {gacha_body("simple", "[1, 0, \"0\"]"), 400},
        {gacha_body("simple", "[1.5, 0, 0]"), 400},
        {gacha_body("simple", "[1.0, 0, 0]"), 400},
        {gacha_body("simple", "[-1, 0, 0]"), 400},
        {gacha_body("simple", "[18446744073709551615, 0, 0]"), 400},
        {gacha_body("simple", "[1e300, 0, 0]"), 400},
        {gacha_body("simple", "{\"major\": 1}"), 400},
        // A bad kind is refused even from an old game: the request itself is wrong.
        {gacha_body("gold", "[0, 9, 9]"), 400},
        {"{\"type_gacha\": \"simple\xff\", \"version_game\": [1, 0, 0]}", 400},
        {deep, 400},
        {gacha_body("simple") + std::string(cfg.max_json_bytes, ' '), 413},
    };
    Rng rng(3);
    for (const auto& c : cases) {
        const Reply r = service::handle_gachapon(cfg, c.body, rng);
        // Failure messages show at most 60 bytes, as the nested and the oversized bodies would
        // otherwise flood the output.
        const std::string shown = c.body.substr(0, 60);
        EXPECT_EQ(r.status, c.status) << shown;
        // The body has to be an object before its members are examined, and contains() has to
        // precede the subscript, because reading a missing key of a const json object is
        // undefined.
        ASSERT_TRUE(r.body.is_object()) << shown;
        EXPECT_EQ(r.body.size(), 1u) << shown;
        ASSERT_TRUE(r.body.contains("error") && r.body["error"].is_string()) << shown << " -> " << r.body.dump();
        EXPECT_FALSE(r.body["error"].get<std::string>().empty());
    }
}

TEST(GachaponTest, ErrorsDoNotRepeatTheClientsText)
{
    const ServiceConfig cfg = default_config();
    Rng rng(3);
    const Reply r = service::handle_gachapon(cfg, gacha_body("<script>x</script>"), rng);
    EXPECT_EQ(r.status, 400);
    // Searching for the bare word, not the whole tag, also catches a reply that repeats the text
    // with its angle brackets escaped.
    EXPECT_EQ(r.body.dump().find("script"), std::string::npos) << r.body.dump();
}

TEST(GachaponTest, BodySizeCapIsInclusive)
{
    const ServiceConfig cfg = default_config();
    std::string body = gacha_body("simple");
    // Spaces after the object do not change its meaning, so the body can be padded to exactly the
    // cap and stay valid. The cap must not be below the unpadded length, or the unsigned
    // subtraction would wrap. One more space is then enough to turn 200 into 413.
    body += std::string(cfg.max_json_bytes - body.size(), ' ');
    Rng rng(3);
    EXPECT_EQ(service::handle_gachapon(cfg, body, rng).status, 200);
    EXPECT_EQ(service::handle_gachapon(cfg, body + " ", rng).status, 413);
}

TEST(EventDateTest, ValidBeforeTheEndAndNotFromTheEndOn)
{
    ServiceConfig cfg = small_config(R"(, "event_end": "2030-06-30T12:00:00Z")");
    ASSERT_TRUE(cfg.event_end);
    const auto end = *cfg.event_end;
    // The time is handed to the handler, so the result does not depend on the day the test runs.
    // The end itself is already outside the event: one second earlier is valid, the exact end is
    // not.
    const std::pair<std::chrono::system_clock::time_point, bool> cases[] = {
        {end - 24h * 365, true}, {end - 1s, true}, {end, false}, {end + 1s, false}, {end + 24h * 365, false},
    };
    for (const auto& [now, valid] : cases) {
        const Reply r = service::handle_check_event_date(cfg, R"({"data": null})", now);
        ASSERT_EQ(r.status, 200);
        EXPECT_EQ(r.body, (json{{"valid", valid}})) << service::format_utc_time(now);
    }

    cfg.event_end.reset();  // no running event
    // The moment asked about lies a day before the former end and would have been valid with it.
    // Without an end date the answer is false, not an error.
    EXPECT_EQ(service::handle_check_event_date(cfg, R"({"data": null})", end - 24h).body, (json{{"valid", false}}));
}

TEST(EventDateTest, BodyMustBeAJsonObjectWithinTheCap)
{
    const ServiceConfig cfg = small_config(R"(, "event_end": "2030-06-30T12:00:00Z")");
    // An hour before the end the event is running, so what varies between the cases is the body
    // alone. An empty object is accepted too: the "data" member is not required.
    const auto before = *cfg.event_end - 1h;
    const std::pair<std::string, int> cases[] = {
        {R"({"data": null})", 200},
        {"{}", 200},
        {"", 400},
        {"null", 400},
        {"[]", 400},
        {"{", 400},
        {"{\"data\": null}" + std::string(cfg.max_json_bytes, ' '), 413},
    };
    for (const auto& [body, status] : cases) {
        const Reply r = service::handle_check_event_date(cfg, body, before);
        EXPECT_EQ(r.status, status) << body.substr(0, 40);
        if (status != 200) {
            EXPECT_TRUE(r.body.contains("error")) << body.substr(0, 40);
        }
    }
}

TEST(ServiceConfigTest, TimesAreReadAsUtcWithOptionalOffsets)
{
    using namespace std::chrono;
    // The last second of a year is chosen so that an offset has to carry through day, month and
    // year.
    const auto base = sys_days{year{2030} / 12 / 31} + 23h + 59min + 59s;
    // An offset is subtracted to reach UTC: 01:59:59+02:00 on 1 January becomes 23:59:59 on 31
    // December, and 20:29:59-03:30 becomes the same instant by adding three and a half hours. The
    // date must exist, so 29 February is read for 2024 and refused for 2023. A time without Z or
    // an offset is refused, not taken as local time.
    const std::pair<const char*, std::optional<system_clock::time_point>> cases[] = {
        {"2030-12-31T23:59:59Z", base},
        {"2030-12-31t23:59:59z", base},
        {"2031-01-01T01:59:59+02:00", base},
        {"2030-12-31T20:29:59-03:30", base},
        {"2024-02-29T00:00:00Z", sys_days{year{2024} / 2 / 29}},
        {"2023-02-29T00:00:00Z", std::nullopt},
        {"2030-13-01T00:00:00Z", std::nullopt},
        {"2030-12-31T24:00:00Z", std::nullopt},
        {"2030-12-31T23:60:00Z", std::nullopt},
        {"2030-12-31 23:59:59Z", std::nullopt},
        {"2030-12-31T23:59:59", std::nullopt},
        {"2030-12-31", std::nullopt},
        {"+030-12-31T23:59:59Z", std::nullopt},
        {"2030-12-31T23:59:59+2:00", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& [text, expected] : cases) {
        const auto got = service::parse_utc_time(text);
        // Presence has to match before the value is read; the ASSERT stops the test at the first
        // text that is wrongly accepted or refused.
        ASSERT_EQ(got.has_value(), expected.has_value()) << text;
        if (got) {
            EXPECT_EQ(*got, *expected) << text;
        }
    }
    EXPECT_EQ(service::format_utc_time(base), "2030-12-31T23:59:59Z");
}

TEST(ServiceConfigTest, MistakesAreNamedByTheirField)
{
    // A correct "draws" section is added to the cases about other fields. Without it they would be
    // refused for the missing table, and the field under test might never be reached.
    const std::string rows = R"("draws": [{"stars": 1, "weights": {"simple": 1}, "cards": ["a"]}])";
    // The second string is a fragment that the error must contain, so the wording around it may
    // change while the name of the field stays fixed.
    const std::pair<std::string, std::string> cases[] = {
        {"{}", "draws is missing"},
        {"[]", "JSON object"},
        {"{\"draws\": ", "not valid JSON"},
        {R"({"drows": [], )" + rows + "}", "unknown key \"drows\""},
        {R"({"draws": []})", "draws must be"},
        {R"({"draws": [{"stars": 1, "weights": {"simple": -1}, "cards": ["a"]}]})", "weights.simple"},
        {R"({"draws": [{"stars": 1, "weights": {"simple": 1.5}, "cards": ["a"]}]})", "weights.simple"},
        {R"({"draws": [{"stars": 1, "weights": {"simple": 1}, "cards": []}]})", "no cards"},
        {R"({"draws": [{"stars": 1, "weights": {"simple": 0}, "cards": ["a"]}]})", "add up to 0"},
        {R"({"draws": [{"stars": 1, "weights": {"simple": 1}, "cards": ["a", "a"]}]})", "listed twice"},
        {R"({"draws": [{"stars": 1, "weights": {"simple": 1}, "cards": ["a"]},
                      {"stars": 1, "weights": {"simple": 1}, "cards": ["b"]}]})",
         "appears twice"},
        {R"({"draws": [{"stars": 1, "weights": {"simple": 1}, "cards": ["Bad Id"]}]})", "card id"},
        {R"({"draws": [{"weights": {"simple": 1}, "cards": ["a"]}]})", "stars is missing"},
        {R"({"draws": [{"stars": 1, "weights": {"simple": 1}, "cards": ["a"], "odds": 1}]})", "unknown key \"odds\""},
        {R"({"listen": {"port": 70000}, )" + rows + "}", "listen.port"},
        {R"({"listen": {"address": ""}, )" + rows + "}", "listen.address"},
        {R"({"minimum_version": [1, 0], )" + rows + "}", "minimum_version"},
        {R"({"event_end": "tomorrow", )" + rows + "}", "event_end"},
        {R"({"data_pack": {"path": "/gachapon.php"}, )" + rows + "}", "data_pack.path"},
        {R"({"data_pack": {"path": "data.zip"}, )" + rows + "}", "data_pack.path"},
        {R"({"data_pack": {"path": "/../etc/passwd"}, )" + rows + "}", "data_pack.path"},
        {R"({"limits": {"threads": 0}, )" + rows + "}", "limits.threads"},
        {R"({"limits": {"max_json_bytes": 100000000}, )" + rows + "}", "limits.max_json_bytes"},
        {R"({"limits": {"max_connections_per_client": 0}, )" + rows + "}", "limits.max_connections_per_client"},
        {R"({"limits": {"handshake_threads": 0}, )" + rows + "}", "limits.handshake_threads"},
        {R"({"limits": {"queue_limit": 256}, )" + rows + "}", "unknown key \"queue_limit\""},
        {R"({"data_pack": {"path": "/metrics"}, )" + rows + "}", "data_pack.path"},
        {R"({"certificate": 5, )" + rows + "}", "certificate"},
    };
    for (const auto& [text, needle] : cases) {
        std::string error;
        EXPECT_FALSE(service::parse_config(text, "", error)) << text;
        EXPECT_NE(error.find(needle), std::string::npos) << text << "\n  gave: " << error;
    }
}

TEST(ServiceConfigTest, DeployConfigurationDrawsFromTheGamesTableAndTrustsItsProxy)
{
    std::string error;
    const auto deploy = service::load_config(ENCORE_SOURCE_DIR "/server/deploy/service.json", error);
    ASSERT_TRUE(deploy) << error;
    const ServiceConfig local = default_config();
    // Equal row counts are required first, because the loop uses one index for both lists. Rows
    // are compared by position, so the same rows in another order count as a difference.
    ASSERT_EQ(deploy->rarities.size(), local.rarities.size());
    for (std::size_t i = 0; i < local.rarities.size(); ++i) {
        EXPECT_EQ(deploy->rarities[i].stars, local.rarities[i].stars);
        EXPECT_EQ(deploy->rarities[i].cards, local.rarities[i].cards);
        EXPECT_EQ(deploy->rarities[i].weights, local.rarities[i].weights);
    }
    EXPECT_EQ(deploy->minimum_version, local.minimum_version);
    // Behind nginx every connection comes from one address.
    EXPECT_GE(deploy->max_connections_per_client, 1024);
}

TEST(ServiceConfigTest, RelativePathsStartFromTheConfigurationsFolder)
{
    const std::string dir = test_support::make_temp_dir("encore-service-config");
    {
        // The inner block closes the stream, which writes the buffered text to disk before
        // load_config opens the file.
        std::ofstream out(dir + "/svc.json");
        out << R"({"certificate": "certs/s.pem", "private_key": "/abs/k.pem", "data_pack": {"file": "../pack.zip"},
                   "draws": [{"stars": 1, "weights": {"simple": 1}, "cards": ["a"]}]})";
    }
    std::string error;
    const auto cfg = service::load_config(dir + "/svc.json", error);
    ASSERT_TRUE(cfg) << error;
    // A relative path is joined to the folder of the configuration file, not to the working
    // directory, and an absolute path is kept as it stands. The ".." of the pack is resolved as
    // well: for a folder /tmp/x the result is /tmp/pack.zip, not /tmp/x/../pack.zip.
    EXPECT_EQ(cfg->cert_file, dir + "/certs/s.pem");
    EXPECT_EQ(cfg->key_file, "/abs/k.pem");
    EXPECT_EQ(cfg->pack_file, std::filesystem::path(dir).parent_path().string() + "/pack.zip");

    EXPECT_FALSE(service::load_config(dir + "/missing.json", error));
    EXPECT_NE(error.find(dir + "/missing.json"), std::string::npos) << error;
    // Opening a folder as a file stream can succeed on Linux and fail at the first read, so this
    // case differs from that of a missing file.
    EXPECT_FALSE(service::load_config(dir, error)) << "a folder is not a configuration";

    {
        std::ofstream out(dir + "/huge.json");
        out << std::string(2 * 1024 * 1024, ' ');
    }
    // The file holds 2 MiB of spaces, which is not valid JSON either. The wording checked next
    // shows that the size was the reason for the refusal.
    EXPECT_FALSE(service::load_config(dir + "/huge.json", error));
    EXPECT_NE(error.find("larger than"), std::string::npos) << error;
    test_support::remove_tree(dir);
}

#else

#include <gtest/gtest.h>

// Compiled when ENCORE_SERVICE_LIB is not defined. Without it a build that lost the service
// library would simply have fewer tests and still pass; this one fails instead and says what to
// include.
TEST(ServiceTest, NeedsTheServiceLibrary)
{
    FAIL() << "encore_tests is not linked with encore_service_lib: include server/TestLink.cmake after the test target";
}

#endif  // ENCORE_SERVICE_LIB
