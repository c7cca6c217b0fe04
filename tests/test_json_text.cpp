// The save's JSON writer: the same bytes as the JSON library's own compact text for every kind of
// value, whether a record is written whole, in slices on worker threads, or by the reading
// thread alone.
#include "engine/JsonText.hpp"
#include "support/CaseNames.hpp"

#include <gtest/gtest.h>

#include <functional>

#include <limits>
#include <string>

namespace {

using Json = nlohmann::json;
using engine::JsonTextPieces;

std::string library_text(const Json& value) { return value.dump(-1, ' ', false, Json::error_handler_t::replace); }

std::string written(const Json& value)
{
    std::string out;
    engine::append_json_text(value, out);
    return out;
}

// Values of every kind and the texts that need escaping or replacing.
Json values_of_every_kind()
{
    Json j = Json::object();
    j["null"] = nullptr;
    j["yes"] = true;
    j["no"] = false;
    j["zero"] = 0;
    j["negative"] = -42;
    // The magnitude of this value is one more than int64 can hold, so a writer that negates it
    // first and then prints the digits would overflow.
    j["lowest"] = std::numeric_limits<std::int64_t>::min();
    j["highest"] = std::numeric_limits<std::int64_t>::max();
    j["unsigned_highest"] = std::numeric_limits<std::uint64_t>::max();
    j["whole_real"] = 1.0;
    j["inexact_real"] = 0.1;
    j["tiny_real"] = 5e-324;
    j["huge_real"] = -1.7976931348623157e308;
    // JSON has no NaN; the library writes null for it.
    j["not_a_number"] = std::numeric_limits<double>::quiet_NaN();
    j["plain"] = "reded_schoolday";
    j["empty_text"] = "";
    j["quotes_and_backslashes"] = "say \"hi\" \\ bye";
    // The nul is added as a string of length one because a literal converted from a char pointer
    // would end at it.
    j["controls"] = std::string("tab\tline\nbell\x07") + " nul" + std::string(1, '\0');
    j["delete"] = "\x7f";
    j["spanish"] = "Zoë Ñandú, ¿qué?";
    // 0xff and 0xfe can never occur in UTF-8, while 0xc3 opens a two-byte sequence that the end of
    // the text cuts short, so both the invalid and the incomplete case are met.
    j["not_utf8"] = "bad \xff\xfe byte, cut \xc3";
    j["key \"quoted\"\n"] = 1;
    j["ключ"] = "значение";
    j["empty_list"] = Json::array();
    j["empty_map"] = Json::object();
    j["nested"] = Json::array({Json::array({Json::array({1, 2.5, false, nullptr})}), {{"k", {{"deeper", "v"}}}}});
    // The library dumps binary as an object with the keys bytes and subtype, here [1,2,3] and 7.
    j["binary"] = Json::binary({1, 2, 3}, 7);
    return j;
}

TEST(JsonText, EveryKindOfValueIsWrittenAsTheLibraryWritesIt)
{
    const Json all = values_of_every_kind();
    for (const auto& [key, value] : all.items()) EXPECT_EQ(written(value), library_text(value)) << key;
    // The loop above compares values alone; the whole object adds the escaping of keys, the commas
    // and the key order.
    EXPECT_EQ(written(all), library_text(all));
    EXPECT_EQ(written(Json::array({all, all})), library_text(Json::array({all, all})));
}

TEST(JsonText, TextIsAppendedAfterWhatIsThere)
{
    std::string out = "{\"player\":";
    engine::append_json_text(Json::array({1, "a"}), out);
    EXPECT_EQ(out, "{\"player\":[1,\"a\"]");
}

// A record shaped like the player's: small members around a large map and a large list, with
// entries of every kind, and members just under and at the size that is written in slices.
Json large_record()
{
    Json record = values_of_every_kind();
    // The reference stays valid while other members are added below, since the object is a
    // std::map and inserting does not move its entries.
    Json& songs = record["custom_songs_db"];
    for (int i = 0; i < 3000; ++i) {
        Json progress = {{"score", Json::array({i, 0, 100000 + i, 0})},
                         {"notes_played", Json::array({Json::array({400 + i % 50, 30, 4, 1, 2})})},
                         {"full_combo", Json::array({i % 3 == 0, false, false, false, false})}};
        // Six songs (7, 507, up to 2507) get a title with quotes, accents and a stray byte, so
        // escaping and replacing also happen inside slices.
        if (i % 500 == 7) progress["title"] = "Canción nº " + std::to_string(i) + " \"live\"\xff";
        songs["song " + std::to_string(i)] = std::move(progress);
    }
    Json& list = record["a_long_list"];
    // Every seventh entry is a real, whole or not: 0 gives 0.0, 7 gives 3.5, 14 gives 7.0. The
    // rest are strings of digits.
    for (int i = 0; i < 2500; ++i) list.push_back(i % 7 == 0 ? Json(i * 0.5) : Json(std::to_string(i)));
    // The i + 1 bound stops one entry short of kLargeEntries, so this member stays inline, while
    // the next loop reaches the limit exactly and gets slices.
    for (std::size_t i = 0; i + 1 < JsonTextPieces::kLargeEntries; ++i) record["just_under"].push_back(int(i));
    for (std::size_t i = 0; i < JsonTextPieces::kLargeEntries; ++i)
        record["exactly_large"]["k" + std::to_string(i)] = int(i);
    record["empty_after"] = Json::object();
    return record;
}

std::string read_in_order(JsonTextPieces& text)
{
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) out += text.piece(i);
    return out;
}

struct ThreadsCase {
    unsigned max_threads;
    friend void PrintTo(const ThreadsCase& c, std::ostream* os) { *os << c.max_threads << " threads"; }
};

class JsonTextSlices : public ::testing::TestWithParam<ThreadsCase> {};

TEST_P(JsonTextSlices, ALargeRecordWrittenInSlicesHasTheLibrarysBytes)
{
    // Declared before the pieces here and in the tests below, so the record is destroyed after
    // them and outlives any worker still reading it.
    const Json record = large_record();
    JsonTextPieces text(GetParam().max_threads);
    text.add_text("{\"player\":");
    text.add_value(record);
    text.add_text(",\"version_game\":");
    text.add_value(Json::array({1, 0, 0}));
    text.add_text("}");
    // The three large members went to slices of their own, each followed by a piece for what comes after.
    const std::size_t slices = (3000 + 127) / 128 + (2500 + 127) / 128 + (JsonTextPieces::kLargeEntries + 127) / 128;
    // The 1 is the piece before the first large member. Rounding up to slices of 128 entries gives
    // 24 for the 3000 songs and 20 for the list of 2500. The texts and the small value added
    // around the record join the first and last pieces and add none.
    EXPECT_EQ(text.size(), 1 + 3 + slices);
    EXPECT_TRUE(read_in_order(text) == "{\"player\":" + library_text(record) + ",\"version_game\":[1,0,0]}");
}

TEST_P(JsonTextSlices, PiecesCanBeReadFromTheEndAndLeftUnread)
{
    const Json record = large_record();
    {
        JsonTextPieces text(GetParam().max_threads);
        text.add_value(record);
        const std::string last(text.piece(text.size() - 1));
        // Members are written in key order, so exactly_large is the last large one and highest
        // follows it. The closing brace of a large member belongs to the piece after its slices.
        EXPECT_TRUE(last.starts_with("},\"highest\":")) << last.substr(0, 40);
        EXPECT_TRUE(text.joined() == library_text(record));
    }
    // Given up after the first piece, as a save whose disk is full: the workers stop and join.
    JsonTextPieces abandoned(GetParam().max_threads);
    abandoned.add_value(record);
    EXPECT_FALSE(abandoned.piece(0).empty());
}

TEST_P(JsonTextSlices, PieceDigestsTellEqualTextsFromEveryChange)
{
    const Json record = large_record();
    std::vector<engine::Sha256Digest> digests;
    {
        JsonTextPieces text(GetParam().max_threads, true);
        text.add_value(record);
        auto got = text.piece_digests();
        ASSERT_TRUE(got.has_value());
        ASSERT_EQ(got->size(), text.size());
        // A digest covers exactly the bytes of its own piece, at the same index; the size check
        // above keeps both lookups in range.
        for (std::size_t i = 0; i < text.size(); ++i) EXPECT_EQ((*got)[i], engine::sha256_of(text.piece(i)));
        digests = std::move(*got);
    }
    struct Case {
        const char* what;
        std::function<void(Json&)> change;
        bool same;
    };
    const std::vector<Case> cases = {
        {"nothing", [](Json&) {}, true},
        {"the first entry of a slice", [](Json& r) { r["custom_songs_db"]["song 0"]["score"][0] = 1; }, false},
        {"the last entry of the last slice", [](Json& r) { r["exactly_large"].rbegin().value() = -1; }, false},
        {"a value outside the large members", [](Json& r) { r["empty_after"]["x"] = 1; }, false},
        {"one more slice", [](Json& r) { r["a_long_list"].push_back(1); }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case changes a fresh copy, so the digests are always compared with those of the
        // unchanged record.
        Json changed = record;
        c.change(changed);
        JsonTextPieces text(GetParam().max_threads, true);
        text.add_value(changed);
        EXPECT_EQ(text.same_digests(digests), c.same);
        // Told whatever was compared before, the text is still whole.
        EXPECT_TRUE(text.joined() == library_text(changed));
    }
    JsonTextPieces without(GetParam().max_threads);
    without.add_value(record);
    // Without the constructor's second argument there are no digests to compare, so even an
    // identical record is reported as different.
    EXPECT_FALSE(without.same_digests(digests));
    EXPECT_FALSE(without.piece_digests().has_value());
}

INSTANTIATE_TEST_SUITE_P(Threads, JsonTextSlices, ::testing::Values(ThreadsCase{0}, ThreadsCase{1}, ThreadsCase{8}),
                         test_support::CaseName());

TEST(JsonText, ValuesWithoutLargeMembersStayInOnePiece)
{
    // The last value has many members, but none reaches the large size, so it too must stay whole.
    for (const Json& value : {Json(nullptr), Json("text"), Json(12), Json::array(), values_of_every_kind()}) {
        JsonTextPieces text;
        text.add_value(value);
        EXPECT_EQ(text.size(), 1u);
        EXPECT_EQ(text.joined(), library_text(value));
    }
}

}  // namespace
