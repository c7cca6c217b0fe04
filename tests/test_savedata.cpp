/*
 * Checks the player's save from end to end, on real files in a temporary folder. A record in Vars
 * goes through SaveData to JSON text, SecureFile seals that text and a replacement puts it on
 * disk; the tests then load it back into a fresh Vars or open the sealed file directly. Most of
 * them call check_data first, because saving does not make the game folder, and its not-found
 * result there only means that no save exists yet. The later tests compare the file's identity and
 * bytes to tell a save that was skipped from one that was written. The fixture also collects
 * console lines, so messages and their absence are checked too.
 */
#include "engine/Console.hpp"
#include "engine/Error.hpp"
#include "engine/Os.hpp"
#include "engine/Resources.hpp"
#include "engine/SecureFile.hpp"
#include "scripts/SaveData.hpp"
#include "scripts/SongDB.hpp"
#include "scripts/Vars.hpp"
#include "support/SongFolderBuilder.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;
using test_support::read_file;
using test_support::TempDir;
using test_support::write_file;

namespace {

// Equal values of equal types: a real 1.0 never passes for an integer 1, nor 0 for false.
// Signed and unsigned integers count as one type, as both read back as integers.
::testing::AssertionResult same_values_and_types(const Json& a, const Json& b, const std::string& where = "$")
{
    // The JSON library parses a non-negative integer as unsigned, while an int put in by code is
    // signed. Without this mapping a 5 set here and the 5 read back from the file would count as
    // different kinds.
    auto kind = [](const Json& j) { return j.is_number_unsigned() ? Json::value_t::number_integer : j.type(); };
    // Kinds are compared before values because the library's own equality converts between number
    // types: 1 == 1.0 holds for it, so the comparison at the end would let a real that came back
    // as an integer pass.
    if (kind(a) != kind(b))
        return ::testing::AssertionFailure()
            << where << ": " << a.type_name() << " " << a.dump() << " vs " << b.type_name() << " " << b.dump();
    if (a.is_object()) {
        // Equal sizes together with every key of a being found in b mean that the key sets are the
        // same, so a second pass over b is not needed.
        if (a.size() != b.size()) return ::testing::AssertionFailure() << where << ": key counts differ";
        for (auto it = a.begin(); it != a.end(); ++it) {
            if (!b.contains(it.key())) return ::testing::AssertionFailure() << where << ": no key " << it.key();
            // The path grows with each level, so a mismatch deep in a record is reported by its
            // place, such as $.bands[2][1].
            auto r = same_values_and_types(*it, b.at(it.key()), where + "." + it.key());
            if (!r) return r;
        }
        return ::testing::AssertionSuccess();
    }
    if (a.is_array()) {
        if (a.size() != b.size()) return ::testing::AssertionFailure() << where << ": lengths differ";
        for (std::size_t i = 0; i < a.size(); ++i) {
            auto r = same_values_and_types(a[i], b[i], where + "[" + std::to_string(i) + "]");
            if (!r) return r;
        }
        return ::testing::AssertionSuccess();
    }
    if (a != b) return ::testing::AssertionFailure() << where << ": " << a.dump() << " vs " << b.dump();
    return ::testing::AssertionSuccess();
}

// A player record using every kind of value the game stores.
Json full_player_record()
{
    Json p = Vars::default_player_record();
    p["name"] = "Zoë Ñandú";
    // Larger than 32 bits can hold (4294967295 at most), so a narrowing anywhere on the way to the
    // file or back would show.
    p["star_coins"] = 123456789012LL;
    p["gacha_stickers"] = -3;
    // Six slots with gaps: the nulls have to keep their positions, or the member at index 2 would
    // move to another slot.
    p["bands"][2] = Json::array({"reded_schoolday", nullptr, "dud_schoolday", nullptr, nullptr, nullptr});
    p["story_chapters_readed"] = Json::array({"1_1", "1_2"});
    p["event_points"] = Json::array({1, 1520});
    p["tutos"]["howplay"] = true;
    Json record = Vars::new_progress_record();
    record["score"] = Json::array({1000, 0, 987654, 0});
    record["full_combo"][2] = true;
    p["custom_songs_db"]["0cc175b9c0f1b6a831c399e269772661"] = record;
    p["ratio"] = 1.0;    // a real that happens to be whole
    p["speed"] = 0.1;    // a real without an exact binary form
    p["tiny"] = 5e-324;  // the smallest positive double
    p["empty_list"] = Json::array();
    p["empty_map"] = Json::object();
    // A brace list made of pairs that begin with a string becomes an object, the explicit array
    // calls stay arrays. The value is [[[1,2.5,false,null]],{"k":{"deeper":"v"}}].
    p["nested"] = Json::array({Json::array({Json::array({1, 2.5, false, nullptr})}), {{"k", {{"deeper", "v"}}}}});
    return p;
}

// Each test gets its own temporary folder and its own Vars. The root is only named in SetUp, not
// created, so a test starts as a player without a game folder until it calls check_data or makes
// the folder itself.
struct SaveDataTest : ::testing::Test {
    TempDir tmp{"save"};
    Vars vars;
    std::vector<std::string> console;

    void SetUp() override
    {
        vars.user_path_root = (tmp.path() / "Encore").string();
        engine::set_console_sink([this](std::string_view l) { console.emplace_back(l); });
    }
    // The sink holds a pointer to this fixture, so it has to be taken out before the fixture is
    // destroyed; a later console line would otherwise be written to a vector that is gone.
    void TearDown() override { engine::set_console_sink({}); }

    fs::path root() const { return vars.user_path_root; }
    fs::path save_path() const { return vars.savedata_path(); }

    // A registry of another run, sharing the game folder.
    Vars other_run(const std::string& key = "") const
    {
        // The new Vars starts with its own default player, so what a load puts in it can only have
        // come from the file. An empty key argument keeps the pass phrase Vars starts with; any
        // other value replaces it.
        Vars v;
        v.user_path_root = vars.user_path_root;
        if (!key.empty()) v.savedata_key = key;
        return v;
    }
    bool console_has(const std::string& line) const
    {
        // The whole line has to match, so a result code such as 20 at its end is compared exactly
        // and not as part of a longer number.
        return std::find(console.begin(), console.end(), line) != console.end();
    }
};

}  // namespace

TEST_F(SaveDataTest, NoGameFolderMakesFolderMarkerAndSongsButNoSave)
{
    engine::Resources res;
    ASSERT_TRUE(res.init(nullptr, ENCORE_SOURCE_DIR "/res")) << res.last_error();
    SaveData save(vars, &res);

    EXPECT_EQ(save.check_data(), engine::ERR_FILE_NOT_FOUND);
    EXPECT_TRUE(fs::is_directory(root()));
    EXPECT_TRUE(fs::is_regular_file(root() / ".nomedia"));
    EXPECT_TRUE(fs::is_directory(root() / "songs"));
    EXPECT_FALSE(fs::exists(save_path()));
    EXPECT_EQ(read_file(root() / ".nomedia"), read_file(ENCORE_SOURCE_DIR "/res/.nomedia"));
    // This one has to stop the test on failure, since the next two lines index the vector.
    ASSERT_EQ(console.size(), 2u);
    EXPECT_EQ(console[0], "El directorio principal no existe, se creará uno.");
    EXPECT_EQ(console[1], "Resultado al crear directorio: 0");
}

TEST_F(SaveDataTest, WithFolderAndSaveTheMarkerIsCopiedAgain)
{
    SaveData save(vars, nullptr);
    ASSERT_EQ(save.check_data(), engine::ERR_FILE_NOT_FOUND);
    ASSERT_EQ(save.make_savedata(), engine::OK);
    write_file(root() / ".nomedia", std::string("a media scanner would read this"));
    // fs::remove takes away a folder only when it is empty, which holds here because no song has
    // been added since check_data made it.
    fs::remove(root() / "songs");
    console.clear();

    EXPECT_EQ(save.check_data(), engine::OK);
    EXPECT_EQ(read_file(root() / ".nomedia"), "");
    EXPECT_TRUE(fs::is_directory(root() / "songs"));
    // The message after the check is evaluated only when the check fails, that is when there is at
    // least one line, so front() is not called on an empty vector.
    EXPECT_TRUE(console.empty()) << console.front();
}

TEST_F(SaveDataTest, FoldersThatCannotBeMadeOrWrittenFail)
{
    struct Case {
        const char* what;
        std::function<void(const fs::path& tmp, Vars&)> arrange;
        int expected;
        const char* creation_line;  // null: the folder existed
    };
    const Case cases[] = {
        {"the documents folder is missing (only one level is made)",
         [](const fs::path& t, Vars& v) { v.user_path_root = (t / "NoDocuments" / "Encore").string(); }, engine::FAILED,
         "Resultado al crear directorio: 20"},
        {"a file stands where the documents folder should be",
         [](const fs::path& t, Vars& v) {
             write_file(t / "Documents", std::string("x"));
             v.user_path_root = (t / "Documents" / "Encore").string();
         },
         engine::FAILED, "Resultado al crear directorio: 20"},
        {"the marker cannot be opened for writing",
         [](const fs::path& t, Vars& v) {
             // Making the marker's path as a folder also makes Encore above it. The game folder
             // therefore exists already, no creation line is expected, and the failure comes from
             // the marker alone.
             fs::create_directories(t / "Encore" / ".nomedia");
             v.user_path_root = (t / "Encore").string();
         },
         engine::FAILED, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A folder and a Vars for each case, so the file or folder one case puts in the way is not
        // there for the next.
        TempDir dir("save-case");
        Vars v;
        c.arrange(dir.path(), v);
        console.clear();
        EXPECT_EQ(SaveData(v, nullptr).check_data(), c.expected);
        if (c.creation_line) {
            EXPECT_TRUE(console_has(c.creation_line));
        }
        // The songs folder comes after the steps that fail here, so its absence shows that
        // check_data stopped at the failure instead of going on.
        EXPECT_FALSE(fs::exists(fs::path(v.user_path_root) / "songs"));
    }
}

TEST_F(SaveDataTest, RoundTripGivesBackValuesAndTypes)
{
    SaveData save(vars, nullptr);
    ASSERT_EQ(save.check_data(), engine::ERR_FILE_NOT_FOUND);
    vars.player = full_player_record();
    ASSERT_EQ(save.save_savedata(), engine::OK);
    EXPECT_EQ(save.check_data(), engine::OK);

    Vars next = other_run();
    ASSERT_EQ(SaveData(next, nullptr).load_savedata(), engine::OK);
    EXPECT_TRUE(same_values_and_types(full_player_record(), next.player));
    EXPECT_TRUE(next.player["bands"][2][1].is_null());
    EXPECT_TRUE(next.player["ratio"].is_number_float());
    EXPECT_TRUE(next.player["gacha_stickers"].is_number_integer());
    // Exact equality is meant: the text holds enough digits to give back the same double, not just
    // a near one.
    EXPECT_EQ(next.player["speed"].get<double>(), 0.1);

    // The file holds the player record and the game version, nothing else.
    std::vector<std::uint8_t> plain;
    // Reads below load_savedata, which repairs what it loads. Decoding the opened bytes directly
    // shows what is really stored, so an extra or missing top-level key cannot be hidden by a
    // repair.
    ASSERT_EQ(engine::SecureFile::read(save_path(), vars.savedata_key, plain), engine::OK);
    Json stored;
    ASSERT_TRUE(SaveData::decode_record(plain, stored));
    EXPECT_EQ(stored.size(), 2u);
    EXPECT_EQ(stored["version_game"], Json::array({1, 0, 0}));
    EXPECT_TRUE(same_values_and_types(stored, save.serialize_persistent_variables()));
}

namespace {

// A save sealed by the game's first writer, with the pass phrase "fixture pass!!".
std::vector<std::uint8_t> first_writer_save()
{
    // The bytes are fixed and not made by the current writer. A format change made to writer and
    // reader together would still pass the round trip tests, but it would fail to open these.
    const std::string hex =
        "454e435345414c3101010000400d03007c26b207b22e751590c1a40f46408949419a50166ea340a2f7dc4519b3bdeb62"
        "10fcc3b4844f613eba78becd219e8987ad13f99366c59bd941a756203f07d0f085f850349f258078eaa56fe172b14b21"
        "bef3e49d0d42fc5146ee0f0a11f1498d869c2106275564acf2736e9ee30cf40b04430d706fc46ff1973329507d7f48e1"
        "3c45e0e34c569639e204ac21a1894ee5e30a4f739d9b93545b9ceea737e40fd55a630e1201dd35cea27e92ba531e5cb4"
        "1f88ae6001d5205e6ea62534bc16efa0e2432f820f8e447afe780717f353a735c927b986d50afec01cd979a2ee28a0f5"
        "4088eff6d8c98b281b3b5c5279bac17ddea08ac79e07c66dae5b2f72fc46dcb3c16b7b8fd2d3e4ac4ae5b37268fffae9"
        "5e80702746272a624e789b449b";
    std::vector<std::uint8_t> bytes;
    // Two hex digits make one byte, at most 255, so the narrowing loses nothing. The i + 1 in the
    // condition keeps the last pair inside the string.
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes.push_back(std::uint8_t(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return bytes;
}

}  // namespace

TEST_F(SaveDataTest, ASaveOfTheFirstWriterLoadsAndIsWrittenAgainByteForByte)
{
    // Called only for the folder it makes, since the save is written into it on the next line; its
    // result is checked in other tests.
    SaveData(vars, nullptr).check_data();
    write_file(save_path(), first_writer_save());
    Vars next = other_run("fixture pass!!");
    ASSERT_EQ(SaveData(next, nullptr).load_savedata(), engine::OK);
    EXPECT_EQ(next.player["name"], "Zoë");
    EXPECT_EQ(next.player["star_coins"], 1520);
    EXPECT_EQ(next.player["custom_songs_db"]["0cc175b9c0f1b6a831c399e269772661"]["score"],
              Json::array({1000, 0, 987654, 0}));

    std::vector<std::uint8_t> plain;
    ASSERT_EQ(engine::SecureFile::open(first_writer_save(), "fixture pass!!", plain), engine::OK);
    Json stored;
    ASSERT_TRUE(SaveData::decode_record(plain, stored));
    // The comparison is on the opened text, not on the sealed file: each write takes a new nonce,
    // so sealed bytes differ even for the same record. Equal text means that key order, number
    // format and escaping have stayed as the first writer had them.
    EXPECT_EQ(SaveData::encode_record(stored["player"], stored["version_game"]),
              std::string(plain.begin(), plain.end()));
}

TEST_F(SaveDataTest, ALargeRecordIsStoredAsTheJsonLibraryWritesItAndLoadsBack)
{
    SaveData save(vars, nullptr);
    save.check_data();
    vars.player = full_player_record();
    for (int i = 0; i < 3000; ++i) {
        Json record = Vars::new_progress_record();
        // The slot and the flag vary so that the records are not all alike: i = 5 puts 1005 in
        // slot 1 and leaves full_combo[1] false, i = 6 puts 1006 in slot 2 and sets it true.
        record["score"][i % 4] = 1000 + i;
        record["full_combo"][1] = i % 3 == 0;
        vars.player["custom_songs_db"]["song " + std::to_string(i)] = std::move(record);
        vars.player["live_db"]["live " + std::to_string(i)] = Vars::new_progress_record();
    }
    ASSERT_EQ(save.save_savedata(), engine::OK);

    std::vector<std::uint8_t> plain;
    ASSERT_EQ(engine::SecureFile::read(save_path(), vars.savedata_key, plain), engine::OK);
    const std::string library = "{\"player\":" + vars.player.dump(-1, ' ', false, Json::error_handler_t::replace) +
        ",\"version_game\":[1,0,0]}";
    EXPECT_EQ(std::string(plain.begin(), plain.end()), library);
    Vars next = other_run();
    ASSERT_EQ(SaveData(next, nullptr).load_savedata(), engine::OK);
    EXPECT_TRUE(same_values_and_types(vars.player, next.player));
}

TEST_F(SaveDataTest, SealedPiecesOpenAsTheirTextJoined)
{
    SaveData(vars, nullptr).check_data();
    // Pieces of many sizes, together over the sizes at which writing gathers and flushes.
    std::vector<std::string> pieces;
    std::string joined;
    // The sizes climb by 7919: i = 0 gives an empty piece and i = 36 one of 285084 bytes, which
    // brings the total to 5274054, past the limit of 5242880, and ends the loop. Neighbouring
    // pieces use different letters, so pieces joined in the wrong order would show.
    for (std::size_t i = 0; joined.size() < (5u << 20); ++i) {
        pieces.emplace_back((i * 7919) % 300000, char('a' + i % 26));
        joined += pieces.back();
    }
    // An empty piece at the end as well, after the last byte of text; joined does not change. The
    // second round of the loop below then writes no pieces at all over the file of the first.
    pieces.emplace_back();
    for (const auto& texts : {pieces, std::vector<std::string>{}}) {
        ASSERT_EQ(engine::SecureFile::write_pieces(
                      save_path(), texts.size(), [&](std::size_t i) { return std::string_view(texts[i]); },
                      vars.savedata_key),
                  engine::OK);
        std::vector<std::uint8_t> plain;
        ASSERT_EQ(engine::SecureFile::read(save_path(), vars.savedata_key, plain), engine::OK);
        EXPECT_EQ(std::string(plain.begin(), plain.end()), texts.empty() ? std::string() : joined);
    }
}

TEST_F(SaveDataTest, ANameThatIsNotUtf8StillSaves)
{
    SaveData save(vars, nullptr);
    save.check_data();
    // The bytes FF and FE never occur in valid UTF-8. Each is stored as the replacement character
    // U+FFFD, whose UTF-8 form is EF BF BD, so two bad bytes come back as six bytes. Without the
    // replacement, writing the JSON text would throw and the player could not save.
    vars.player["name"] = std::string("Bad \xFF\xFE name");
    ASSERT_EQ(save.save_savedata(), engine::OK);
    Vars next = other_run();
    ASSERT_EQ(SaveData(next, nullptr).load_savedata(), engine::OK);
    EXPECT_EQ(next.player["name"], "Bad \xEF\xBF\xBD\xEF\xBF\xBD name");
}

TEST_F(SaveDataTest, LoadKeepsTheStoredValuesAndFillsOnlyWhatIsMissing)
{
    SaveData save(vars, nullptr);
    save.check_data();
    // Three kinds of entry at once: known keys with good values, selected_diff with a string where
    // the game keeps another type, and future, a key the default record does not have. The first
    // and the last have to survive, the middle one goes back to its default.
    vars.player = Json{{"name", "Old"}, {"star_coins", 5}, {"selected_diff", "hard"}, {"future", {{"x", 1.5}}}};
    ASSERT_EQ(save.save_savedata(), engine::OK);

    Vars next = other_run();
    next.player["name"] = "Running";
    ASSERT_EQ(SaveData(next, nullptr).load_savedata(), engine::OK);
    // Nothing comes from the record that was in use: the stored one, repaired, replaces it.
    Json expected = Vars::default_player_record();
    // A holding that the stored record lacks comes back as 0, whatever the default record gives
    // for it, so a repair does not hand out items to an existing player.
    for (const char* holding : {"gacha_stickers", "gacha_ticket_4", "gacha_ticket_3", "energy_drink", "live_pass"})
        expected[holding] = 0;
    expected["name"] = "Old";
    expected["star_coins"] = 5;
    expected["future"] = {{"x", 1.5}};
    EXPECT_TRUE(same_values_and_types(next.player, expected));
    // Seventeen keys missing and the difficulty of another kind.
    EXPECT_TRUE(console_has("Partida reparada: 18 valores sustituidos"));

    // A whole record loads without a word.
    console.clear();
    // The load above left the repaired record in next. Saving it makes the file whole, so the
    // second load has nothing to replace and prints nothing.
    ASSERT_EQ(SaveData(next, nullptr).save_savedata(), engine::OK);
    ASSERT_EQ(SaveData(next, nullptr).load_savedata(), engine::OK);
    EXPECT_TRUE(console.empty());
}

TEST_F(SaveDataTest, AnotherPassPhraseFailsAndLeavesFileAndRecordAsTheyWere)
{
    SaveData save(vars, nullptr);
    save.check_data();
    vars.player["name"] = "Alice";
    ASSERT_EQ(save.save_savedata(), engine::OK);
    const std::string before = read_file(save_path());

    Vars stranger = other_run("another-key-14");
    ASSERT_EQ(stranger.savedata_key.size(), 14u);
    const int error = SaveData(stranger, nullptr).load_savedata();
    // A wrong pass phrase gives the same code as damaged content, since in both cases the header
    // is readable and only the check of the sealed bytes fails.
    EXPECT_EQ(error, engine::ERR_FILE_CORRUPT);
    EXPECT_EQ(stranger.player, Vars::default_player_record());
    EXPECT_EQ(read_file(save_path()), before);

    // The right pass phrase still opens the file, so the refused attempt did it no harm.
    Vars owner = other_run();
    ASSERT_EQ(SaveData(owner, nullptr).load_savedata(), engine::OK);
    EXPECT_EQ(owner.player["name"], "Alice");
}

TEST_F(SaveDataTest, DamagedFilesFailToOpenAndAreLeftAlone)
{
    SaveData save(vars, nullptr);
    save.check_data();
    vars.player["name"] = "Alice";
    ASSERT_EQ(save.save_savedata(), engine::OK);
    const std::string good = read_file(save_path());
    const std::size_t header = engine::SecureFile::kHeaderBytes;

    struct Case {
        const char* what;
        std::function<std::string(std::string)> damage;
        int expected;
    };
    // Gives back a function that changes one bit of the byte at the given offset. The offset is
    // captured by value because the function is called long after flip has returned.
    auto flip = [](std::size_t at) {
        return [at](std::string s) {
            s[at] = static_cast<char>(s[at] ^ 0x01);
            return s;
        };
    };
    // The expected codes follow the order of the checks. A file too short for the header, or with
    // a wrong fixed header byte, is not recognised as a save; one whose header reads well but
    // whose salt, nonce, cipher bytes, tag or length were changed is corrupt.
    const Case cases[] = {
        {"empty file", [](std::string) { return std::string(); }, engine::ERR_FILE_UNRECOGNIZED},
        {"cut inside the header", [](std::string s) { return s.substr(0, 20); }, engine::ERR_FILE_UNRECOGNIZED},
        {"cut by one byte", [](std::string s) { return s.substr(0, s.size() - 1); }, engine::ERR_FILE_CORRUPT},
        {"one byte more", [](std::string s) { return s + "x"; }, engine::ERR_FILE_CORRUPT},
        {"magic changed", flip(0), engine::ERR_FILE_UNRECOGNIZED},
        {"reserved header byte changed", flip(10), engine::ERR_FILE_UNRECOGNIZED},
        {"salt changed", flip(20), engine::ERR_FILE_CORRUPT},
        {"nonce changed", flip(35), engine::ERR_FILE_CORRUPT},
        {"first cipher byte changed", flip(header), engine::ERR_FILE_CORRUPT},
        {"tag changed",
         [](std::string s) {
             s.back() = static_cast<char>(s.back() ^ 0x80);
             return s;
         },
         engine::ERR_FILE_CORRUPT},
        {"plain JSON text", [](std::string) { return std::string(R"({"player":{"name":"Mallory"}})"); },
         engine::ERR_FILE_UNRECOGNIZED},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string damaged = c.damage(good);
        write_file(save_path(), damaged);
        // A fresh Vars for each case, so the comparison with the default record proves that the
        // failed load put nothing in it.
        Vars next = other_run();
        EXPECT_EQ(SaveData(next, nullptr).load_savedata(), c.expected);
        EXPECT_EQ(next.player, Vars::default_player_record());
        EXPECT_EQ(read_file(save_path()), damaged);
    }
}

TEST_F(SaveDataTest, SaveInterruptedAfterTheTemporaryWriteLeavesTheOldSave)
{
    SaveData save(vars, nullptr);
    save.check_data();
    vars.player["name"] = "Alice";
    ASSERT_EQ(save.save_savedata(), engine::OK);
    const std::string before = read_file(save_path());

    int stops = 0;
    // The hook runs between the writing of the temporary file and the rename over the save.
    // Returning false ends the replacement there and leaves both files on disk, as a crash at that
    // moment would.
    save.set_replace_hook([&](engine::ReplaceStage stage) {
        EXPECT_EQ(stage, engine::ReplaceStage::TempWritten);
        ++stops;
        return false;  // the game dies here
    });
    vars.player["name"] = "Bob";
    EXPECT_NE(save.save_savedata(), engine::OK);
    EXPECT_EQ(stops, 1);
    EXPECT_EQ(read_file(save_path()), before);
    EXPECT_TRUE(fs::exists(save_path().string() + engine::kReplaceTempSuffix));

    Vars next = other_run();
    ASSERT_EQ(SaveData(next, nullptr).load_savedata(), engine::OK);
    EXPECT_EQ(next.player["name"], "Alice");

    // The next save of a new run finishes and clears the leftover.
    SaveData again(vars, nullptr);
    ASSERT_EQ(again.save_savedata(), engine::OK);
    EXPECT_FALSE(fs::exists(save_path().string() + engine::kReplaceTempSuffix));
    ASSERT_EQ(SaveData(next, nullptr).load_savedata(), engine::OK);
    EXPECT_EQ(next.player["name"], "Bob");
}

TEST_F(SaveDataTest, MakeSavedataStoresTheNameOrPlayer)
{
    SaveData save(vars, nullptr);
    save.check_data();
    vars.player["name"] = "Someone else";
    ASSERT_EQ(save.make_savedata(), engine::OK);
    // The name given to make_savedata goes into the running record as well as the file, replacing
    // the one that was there.
    EXPECT_EQ(vars.player["name"], "Player");
    Vars next = other_run();
    ASSERT_EQ(SaveData(next, nullptr).load_savedata(), engine::OK);
    EXPECT_EQ(next.player["name"], "Player");

    ASSERT_EQ(save.make_savedata("Ñoño"), engine::OK);
    ASSERT_EQ(SaveData(next, nullptr).load_savedata(), engine::OK);
    EXPECT_EQ(next.player["name"], "Ñoño");
}

TEST_F(SaveDataTest, WritesThatCannotHappenChangeNothing)
{
    // No game folder yet: the file cannot be opened for writing.
    SaveData save(vars, nullptr);
    vars.player["name"] = "Before";
    EXPECT_EQ(save.make_savedata("After"), engine::ERR_FILE_CANT_OPEN);
    // The name in memory must not run ahead of the file: when the write fails, the record still
    // holds the name it had before the call.
    EXPECT_EQ(vars.player["name"], "Before");
    EXPECT_EQ(save.save_savedata(), engine::ERR_FILE_CANT_OPEN);
    EXPECT_FALSE(fs::exists(root()));

    // A folder in the save file's place: the replacement fails and the folder stays.
    save.check_data();
    // A folder with something in it cannot be replaced by renaming a file over it. Unlike the
    // interrupted save, this failure is seen by the running game, so the temporary file is removed
    // again.
    fs::create_directories(save_path() / "inside");
    EXPECT_EQ(save.save_savedata(), engine::ERR_FILE_CANT_WRITE);
    EXPECT_TRUE(fs::is_directory(save_path() / "inside"));
    EXPECT_FALSE(fs::exists(save_path().string() + engine::kReplaceTempSuffix));
}

TEST_F(SaveDataTest, LoadWithoutSaveIsNotFound)
{
    SaveData save(vars, nullptr);
    // The same code comes back without the game folder and, after check_data, with the folder but
    // no file in it.
    EXPECT_EQ(save.load_savedata(), engine::ERR_FILE_NOT_FOUND);
    save.check_data();
    EXPECT_EQ(save.load_savedata(), engine::ERR_FILE_NOT_FOUND);
    EXPECT_EQ(vars.player, Vars::default_player_record());
}

TEST_F(SaveDataTest, EveryWriteHasItsOwnNonceAndThePassPhraseIsNeverShown)
{
    SaveData save(vars, nullptr);
    save.check_data();
    ASSERT_EQ(save.save_savedata(), engine::OK);
    const std::string first = read_file(save_path());
    vars.player["name"] = "Playe2";  // a record of the same length, which is written again
    ASSERT_EQ(save.save_savedata(), engine::OK);
    const std::string second = read_file(save_path());
    ASSERT_EQ(first.size(), second.size());
    EXPECT_EQ(first.substr(0, 32), second.substr(0, 32));  // same run: same salt, one key derivation
    // Bytes 32 to 43 are the nonce and the cipher bytes start at 44. With the same salt, and so
    // the same key, a repeated nonce would break the secrecy of both saves; it has to be new on
    // each write.
    EXPECT_NE(first.substr(32, 12), second.substr(32, 12));
    EXPECT_NE(first.substr(44), second.substr(44));

    // Failing operations talk on the console; none of it names the pass phrase.
    Vars stranger = other_run("another-key-14");
    SaveData(stranger, nullptr).load_savedata();
    write_file(save_path(), std::string("garbage"));
    SaveData(vars, nullptr).load_savedata();
    SaveData(vars, nullptr).save_savedata();
    for (const auto& line : console) EXPECT_EQ(line.find(vars.savedata_key), std::string::npos) << line;
    EXPECT_EQ(read_file(save_path()).find(vars.savedata_key), std::string::npos);
}

TEST(SaveDataRecord, OnlyPlayerRecordsAreAccepted)
{
    struct Case {
        std::string text;
        bool accepted;
    };
    // Valid JSON with a player object, refused only for its depth: two objects and 200 arrays
    // inside each other. A reader without a limit would go on as deep as the file tells it to.
    std::string deep = R"({"player":{"x":)" + std::string(200, '[') + std::string(200, ']') + "}}";
    const Case cases[] = {
        {R"({"player":{"name":"A"},"version_game":[1,0,0]})", true},
        {R"({"player":{}})", true},
        {R"({})", false},
        {R"([])", false},
        {R"({"player":5})", false},
        {R"({"player":null})", false},
        {R"({"player":{"name":"A"})", false},
        {"not json at all", false},
        {"", false},
        {deep, false},
    };
    for (const Case& c : cases) {
        // Cut to 60 characters because the deep case is over 400 long and would fill the failure
        // message.
        SCOPED_TRACE(c.text.substr(0, 60));
        Json record;
        EXPECT_EQ(SaveData::decode_record(std::vector<std::uint8_t>(c.text.begin(), c.text.end()), record), c.accepted);
    }
}

TEST_F(SaveDataTest, SealedFileThatHoldsNoPlayerRecordIsDamage)
{
    SaveData save(vars, nullptr);
    save.check_data();
    const std::string text = R"({"version_game":[1,0,0]})";
    // Sealed with the right pass phrase, so opening succeeds and only the check of the content can
    // refuse it. The text has to stay alive during the call, since only its address and size are
    // passed.
    ASSERT_EQ(engine::SecureFile::write(save_path(), {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()},
                                        vars.savedata_key),
              engine::OK);
    EXPECT_EQ(save.load_savedata(), engine::ERR_FILE_CORRUPT);
    EXPECT_EQ(vars.player, Vars::default_player_record());
}

namespace {

// What tells that a file was written again: a replacement makes a new inode and new bytes (every
// write has its own nonce); an untouched file keeps its identity to the nanosecond.
struct OnDisk {
    engine::FileIdentity identity;
    std::string bytes;
    // Identity and bytes both have to match. The identity tells when the same bytes were written
    // again, and the bytes tell when the content differs.
    bool operator==(const OnDisk&) const = default;
};

OnDisk on_disk(const fs::path& path)
{
    auto identity = engine::file_identity(path.string());
    // EXPECT and not ASSERT, because an ASSERT can only be used in a function that returns void. A
    // missing file is reported here and the test goes on with a default identity.
    EXPECT_TRUE(identity.has_value()) << path;
    return {identity.value_or(engine::FileIdentity{}), read_file(path)};
}

// Timestamps of files move in steps of the kernel's clock tick: waiting longer than one makes
// sure a later change of the file shows in its times.
void wait_past_clock_tick() { std::this_thread::sleep_for(std::chrono::milliseconds(20)); }

}  // namespace

TEST_F(SaveDataTest, ASaveOfUnchangedTextLeavesTheFileUntouched)
{
    SaveData save(vars, nullptr);
    save.check_data();
    vars.player = full_player_record();
    ASSERT_EQ(save.save_savedata(), engine::OK);
    const OnDisk written = on_disk(save_path());
    wait_past_clock_tick();

    // Again through the same instance, through the instance of another screen, and through
    // make_savedata with the name already in the record.
    EXPECT_EQ(save.save_savedata(), engine::OK);
    EXPECT_EQ(on_disk(save_path()), written);
    // A second instance on the same Vars also skips the write, so the knowledge of what was last
    // written cannot live in one SaveData object alone.
    EXPECT_EQ(SaveData(vars, nullptr).save_savedata(), engine::OK);
    EXPECT_EQ(on_disk(save_path()), written);
    EXPECT_EQ(SaveData(vars, nullptr).make_savedata("Zoë Ñandú"), engine::OK);
    EXPECT_EQ(on_disk(save_path()), written);
    // An equal record built anew is the same text.
    vars.player = full_player_record();
    EXPECT_EQ(save.save_savedata(), engine::OK);
    EXPECT_EQ(on_disk(save_path()), written);

    Vars next = other_run();
    ASSERT_EQ(SaveData(next, nullptr).load_savedata(), engine::OK);
    EXPECT_TRUE(same_values_and_types(next.player, full_player_record()));
}

TEST_F(SaveDataTest, ALoadedSaveSavedUnchangedIsNotWrittenAgain)
{
    {
        // The first save is made through a Vars that ends with this block. The test's own vars has
        // then written nothing, and what it knows of the file comes from the load below.
        Vars last_run = other_run();
        last_run.player = full_player_record();
        SaveData save(last_run, nullptr);
        save.check_data();
        ASSERT_EQ(save.save_savedata(), engine::OK);
    }
    const OnDisk stored = on_disk(save_path());
    ASSERT_EQ(SaveData(vars, nullptr).load_savedata(), engine::OK);
    wait_past_clock_tick();
    EXPECT_EQ(SaveData(vars, nullptr).save_savedata(), engine::OK);
    EXPECT_EQ(on_disk(save_path()), stored);

    // A record the load had to repair is not the file's text, so it is written.
    Json partial = full_player_record();
    partial.erase("energy_drink");
    const std::string text = SaveData::encode_record(partial, vars.version_game);
    // Written through SecureFile and not through a SaveData, so the file really lacks the key. The
    // load then adds energy_drink in memory, the text no longer equals the file's, and the
    // following save has to write it.
    ASSERT_EQ(engine::SecureFile::write(save_path().string(),
                                        {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()},
                                        vars.savedata_key),
              engine::OK);
    ASSERT_EQ(SaveData(vars, nullptr).load_savedata(), engine::OK);
    const OnDisk unrepaired = on_disk(save_path());
    EXPECT_EQ(SaveData(vars, nullptr).save_savedata(), engine::OK);
    EXPECT_NE(on_disk(save_path()), unrepaired);
    Vars next = other_run();
    ASSERT_EQ(SaveData(next, nullptr).load_savedata(), engine::OK);
    EXPECT_TRUE(next.player["energy_drink"].is_number_integer());
}

TEST_F(SaveDataTest, AnyChangeOfTheRecordIsWritten)
{
    struct Case {
        const char* what;
        std::function<void(Vars&)> change;
    };
    // Each case is a change that a coarse comparison would miss: ú and í both take two bytes, and
    // 0.10000000000000002 is the next double after 0.1. The pass phrase leaves the text as it is,
    // so comparing the text alone would keep a file sealed under the old one.
    const std::vector<Case> cases = {
        {"a name of the same length", [](Vars& v) { v.player["name"] = "Zoë Ñandí"; }},
        {"a score deep in a progress record",
         [](Vars& v) { v.player["custom_songs_db"]["0cc175b9c0f1b6a831c399e269772661"]["score"][2] = 987655; }},
        {"a real by its last digit", [](Vars& v) { v.player["speed"] = 0.10000000000000002; }},
        {"a flag", [](Vars& v) { v.player["tutos"]["howplay"] = false; }},
        {"a new progress record", [](Vars& v) { v.player["custom_songs_db"]["b"] = Vars::new_progress_record(); }},
        {"a removed key", [](Vars& v) { v.player.erase("tiny"); }},
        {"the game's version",
         [](Vars& v) {
             v.version_game = Json::array({1, 0, 1});
         }},
        {"the pass phrase", [](Vars& v) { v.savedata_key = "other-phrase14"; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Vars run = other_run();
        run.player = full_player_record();
        SaveData save(run, nullptr);
        save.check_data();
        ASSERT_EQ(save.save_savedata(), engine::OK);
        const OnDisk before = on_disk(save_path());
        c.change(run);
        EXPECT_EQ(save.save_savedata(), engine::OK);
        // The new file is made while the old one still exists, so it cannot have been given the
        // same inode number; a different one proves a replacement.
        EXPECT_NE(on_disk(save_path()).identity.inode, before.identity.inode);

        Vars next = other_run(run.savedata_key);
        ASSERT_EQ(SaveData(next, nullptr).load_savedata(), engine::OK);
        EXPECT_TRUE(same_values_and_types(next.player, run.player));
        // Without a file the next case's first save has to write, whatever this case left behind.
        fs::remove(save_path());
    }
}

TEST_F(SaveDataTest, AFileChangedBehindTheGamesBackIsWrittenAgain)
{
    struct Case {
        const char* what;
        std::function<void(const fs::path&)> change;
    };
    const std::vector<Case> cases = {
        {"saved by another run",
         [this](const fs::path&) {
             Vars other = other_run();
             other.player["name"] = "Bob";
             ASSERT_EQ(SaveData(other, nullptr).save_savedata(), engine::OK);
         }},
        {"replaced by a copy of itself",
         [](const fs::path& p) {
             // Copying and renaming gives the same bytes under another inode, so comparing content
             // alone would see no change.
             const fs::path copy = p.string() + ".copy";
             fs::copy_file(p, copy);
             fs::rename(copy, p);
         }},
        {"its bytes written again in place", [](const fs::path& p) { write_file(p, read_file(p)); }},
        {"touched", [](const fs::path& p) { fs::last_write_time(p, fs::last_write_time(p) - std::chrono::hours(1)); }},
        {"its permissions set again", [](const fs::path& p) { fs::permissions(p, fs::status(p).permissions()); }},
        {"removed", [](const fs::path& p) { fs::remove(p); }},
    };
    SaveData save(vars, nullptr);
    save.check_data();
    vars.player["name"] = "Alice";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(save.save_savedata(), engine::OK);
        const OnDisk saved = on_disk(save_path());
        // Some of the changes keep the inode and show only in the file's times. Made within the
        // same clock tick as the save, they could leave the identity equal and fail the check
        // below.
        wait_past_clock_tick();
        c.change(save_path());
        const bool gone = !fs::exists(save_path());
        const OnDisk changed = gone ? OnDisk{} : on_disk(save_path());
        EXPECT_TRUE(gone || changed.identity != saved.identity);

        // The record has not changed since the last save, so its text alone would say there is
        // nothing to do. The file's identity decides here, and in the first case Alice has to
        // replace the Bob of the other run.
        EXPECT_EQ(save.save_savedata(), engine::OK);
        ASSERT_TRUE(fs::exists(save_path()));
        const OnDisk rewritten = on_disk(save_path());
        EXPECT_NE(rewritten.bytes, saved.bytes);
        EXPECT_NE(rewritten.identity.inode, changed.identity.inode);
        Vars next = other_run();
        ASSERT_EQ(SaveData(next, nullptr).load_savedata(), engine::OK);
        EXPECT_EQ(next.player["name"], "Alice");
    }
}

TEST_F(SaveDataTest, ASaveAfterAFailedWriteIsWritten)
{
    SaveData save(vars, nullptr);
    save.check_data();
    vars.player["name"] = "Alice";
    ASSERT_EQ(save.save_savedata(), engine::OK);

    // The write of Bob stops after its temporary file, and again with the file unchanged.
    bool stop = true;
    // The hook reads stop by reference, so the same instance fails while it is true and finishes
    // once it is set to false below.
    save.set_replace_hook([&](engine::ReplaceStage) { return !stop; });
    vars.player["name"] = "Bob";
    EXPECT_NE(save.save_savedata(), engine::OK);
    // The second attempt has to fail as well. If the first had noted Bob's text as written, this
    // call would skip the write and report success while the file still holds Alice.
    EXPECT_NE(save.save_savedata(), engine::OK);
    Vars next = other_run();
    ASSERT_EQ(SaveData(next, nullptr).load_savedata(), engine::OK);
    EXPECT_EQ(next.player["name"], "Alice");

    stop = false;
    EXPECT_EQ(save.save_savedata(), engine::OK);
    ASSERT_EQ(SaveData(next, nullptr).load_savedata(), engine::OK);
    EXPECT_EQ(next.player["name"], "Bob");
}

TEST_F(SaveDataTest, ARescanThatFindsNothingNewLeavesTheSaveAsItIs)
{
    SaveData save(vars, nullptr);
    save.check_data();
    ASSERT_EQ(save.make_savedata(), engine::OK);
    engine::Os os{"encore-tests", "encore"};
    test_support::SongFolderBuilder songs(root() / "songs");
    songs.song("a", test_support::song_ini("song_a", "A"));
    songs.song("b", test_support::song_ini("song_b", "B"));
    // Each scan uses a new SongDB on the same Vars, as opening the screen again would. No test
    // line saves after a scan, so any write of the file comes from read_songs itself.
    auto scan = [&] { return SongDB(vars, nullptr, &os).read_songs("custom_songs"); };
    ASSERT_EQ(scan(), (std::variant<int, std::string>(std::string("OK"))));
    const OnDisk first = on_disk(save_path());
    wait_past_clock_tick();

    // Opening song selection again scans again.
    ASSERT_EQ(scan(), (std::variant<int, std::string>(std::string("OK"))));
    EXPECT_EQ(on_disk(save_path()), first);

    // A new song brings a new record, which is written.
    songs.song("c", test_support::song_ini("song_c", "C"));
    ASSERT_EQ(scan(), (std::variant<int, std::string>(std::string("OK"))));
    // The third song adds a record to custom_songs_db, so the text differs from the file's and the
    // scan replaces it. The record is stored under song_c, the first argument of song_ini, and not
    // under the c given to song().
    EXPECT_NE(on_disk(save_path()).identity.inode, first.identity.inode);
    Vars next = other_run();
    ASSERT_EQ(SaveData(next, nullptr).load_savedata(), engine::OK);
    EXPECT_EQ(next.player["custom_songs_db"]["song_c"], Vars::new_progress_record());
}
