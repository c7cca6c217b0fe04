/*
 * Checks the settings file from both ends: what the game writes to it and what it makes of one it
 * finds. A test may first put a settings.cfg under the fixture's folder; it then calls boot() and
 * compares the file, the values Config returns and their effect on the mixer or the window. Such a
 * file has to be there before boot(), since missing keys are added and volumes applied during the
 * start. One test builds Config alone, without a game, to try a path in the root folder.
 */
#include "engine/Error.hpp"
#include "engine/Ini.hpp"
#include "scripts/Config.hpp"
#include "support/CaseNames.hpp"
#include "support/GameFixture.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

#include <sys/stat.h>

using test_support::GameFixture;

namespace {
std::string cfg_path(const std::filesystem::path& dir) { return (dir / "config" / "settings.cfg").string(); }
// Which file sits at the path: every write of the settings replaces the file by a new one.
ino_t inode_of(const std::string& path)
{
    // A failed stat gives 0, so 0 must be ruled out before two results are compared: two missing
    // files would look like the same one.
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}
void write_file(const std::string& path, const std::string& text)
{
    // An output stream does not create folders, so the config folder is made first. The stream is
    // a temporary, so the text is flushed and the file closed when the statement ends.
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << text;
}
}  // namespace

class ConfigTest : public GameFixture {};

TEST_F(ConfigTest, FirstStartWritesEveryKeyInTableOrderWithDefaults)
{
    boot();
    engine::IniFile f;
    ASSERT_EQ(f.load(cfg_path(dir)).error, engine::OK);
    // A list of pairs, not a map, so that the comparison covers the order of sections and keys as
    // well.
    std::vector<std::pair<std::string, std::string>> keys;
    for (const auto& s : f.sections())
        for (const auto& k : f.keys(s)) keys.emplace_back(s, k);
    std::vector<std::pair<std::string, std::string>> expected;
    for (const auto& d : Config::defaults()) expected.emplace_back(d.section, d.key);
    EXPECT_EQ(keys, expected);
    // Comparing with defaults() alone would still pass if a key vanished from the table; the fixed
    // count catches that.
    EXPECT_EQ(keys.size(), 23u);
    EXPECT_DOUBLE_EQ(f.get_real("audio", "effects_ui"), 0.7);
    EXPECT_EQ(f.get_string("live", "area_pad_mode"), "curve");
    EXPECT_TRUE(f.get_bool("video", "fullscreen"));
    EXPECT_EQ(f.get_string("controls", "mapping", "x"), "");
    EXPECT_EQ(f.get_string("misc", "lang"), "en");
}

struct LocaleCase {
    const char* system;
    const char* stored;
};
void PrintTo(const LocaleCase& c, std::ostream* os) { *os << c.system << " stores " << c.stored; }
class ConfigLocale : public GameFixture, public ::testing::WithParamInterface<LocaleCase> {};

TEST_P(ConfigLocale, LanguageComesFromTheSystemCode)
{
    boot([](GameOptions& o) { o.locale_override = GetParam().system; });
    EXPECT_EQ(*engine::as_string(*game->config->get_conf_value("misc", "lang")), GetParam().stored);
    // The stored code and the language of the texts can differ: fr_FR is stored whole, while the
    // texts fall back to en.
    std::string expected_texts = std::string(GetParam().stored) == "es" ? "es" : "en";
    EXPECT_EQ(game->translation.language(), expected_texts);
}

INSTANTIATE_TEST_SUITE_P(Codes, ConfigLocale,
                         ::testing::Values(LocaleCase{"es-MX", "es"}, LocaleCase{"es_AR", "es"}, LocaleCase{"es", "es"},
                                           LocaleCase{"en_GB", "en"}, LocaleCase{"fr_FR", "fr_FR"}),
                         test_support::CaseName());

TEST_F(ConfigTest, FileWithOnlyOneVolumeKeepsItAndGainsTheRest)
{
    write_file(cfg_path(dir), "[audio]\nmusic_ui=0.5\n");
    boot();
    engine::IniFile f;
    f.load(cfg_path(dir));
    EXPECT_DOUBLE_EQ(f.get_real("audio", "music_ui"), 0.5);
    int count = 0;
    for (const auto& s : f.sections()) count += int(f.keys(s).size());
    EXPECT_EQ(count, 23);
    EXPECT_NEAR(game->mixer.bus_volume_db("Music"), 20 * std::log10(0.5), 1e-4);
}

TEST_F(ConfigTest, VolumesAreAppliedInDecibels)
{
    // A linear volume v becomes 20 * log10(v) decibels: 1.0 gives 0, 0.7 gives about -3.098 and
    // 0.0 gives minus infinity, which is silence.
    write_file(cfg_path(dir), "[audio]\nmusic_ui=0.0\neffects_ui=1.0\nmusic_live=0.7\n");
    boot();
    EXPECT_TRUE(std::isinf(game->mixer.bus_volume_db("Music")) && game->mixer.bus_volume_db("Music") < 0);
    EXPECT_NEAR(game->mixer.bus_volume_db("Effects"), 0.0, 1e-6);
    EXPECT_NEAR(game->mixer.bus_volume_db("Music_live"), -3.098, 0.01);
    // The file sets nothing for this bus, so its level comes from the default 0.9, about -0.915
    // dB.
    EXPECT_NEAR(game->mixer.bus_volume_db("Skills_live"), 20 * std::log10(0.9), 1e-4);
}

TEST_F(ConfigTest, SettingAVolumeAppliesAtOnceOtherKeysOnlyWhenRead)
{
    boot();
    EXPECT_EQ(game->config->set_conf_value("audio", "effects_ui", 0.25), engine::OK);
    EXPECT_NEAR(game->mixer.bus_volume_db("Effects"), 20 * std::log10(0.25), 1e-4);
    game->config->set_conf_value("live", "notes_velocity", 1.5);
    EXPECT_DOUBLE_EQ(game->config->get_real("live", "notes_velocity"), 1.5);
}

TEST_F(ConfigTest, DamagedFileKeepsWhatCanBeReadAndNeverCrashes)
{
    std::string garbage = "[audio]\nmusic_ui=0.3\n\x01\x02\xff\xfe garbage \0\0 "
                          "line\n[video]\nfullscreen=\"maybe\"\n[live]\nnotes_velocity=fast\n";
    // The length is passed because this text begins with a zero byte, which would otherwise end it
    // at once.
    garbage.append(std::string("\0\xc3\x28 [broken", 11));
    write_file(cfg_path(dir), garbage);
    boot();
    EXPECT_DOUBLE_EQ(game->config->get_real("audio", "music_ui"), 0.3);
    // Values of another type are replaced by their defaults.
    EXPECT_TRUE(game->config->get_bool("video", "fullscreen"));
    EXPECT_DOUBLE_EQ(game->config->get_real("live", "notes_velocity"), 0.9);
    EXPECT_EQ(game->config->get_string("controls", "layout"), "key");
}

TEST_F(ConfigTest, UnreadableFileGivesNoneAndTheConsoleLine)
{
    boot();
    std::filesystem::remove(cfg_path(dir));
    std::filesystem::create_directories(cfg_path(dir));  // a folder where the file was: cannot be read
    // Captured only after boot(), so that just the lines of the two failing calls are counted.
    capture_console();
    EXPECT_FALSE(game->config->get_conf_value("audio", "music_ui").has_value());
    // An empty result, not an error code, marks a call that could not load the file.
    EXPECT_FALSE(game->config->set_conf_value("audio", "music_ui", 0.1).has_value());
    ASSERT_EQ(console.size(), 2u);
    // rfind() with position 0 matches at the start only, so this tests the prefix and leaves the
    // rest of the line open.
    EXPECT_EQ(console[0].rfind("error cargando configfile para obtener valor: ", 0), 0u);
    EXPECT_EQ(console[1].rfind("error cargando configfile para nuevo valor: ", 0), 0u);
}

TEST_F(ConfigTest, HandWrittenSwitchesAreReadAndKeptAsWritten)
{
    struct Case {
        const char* written;
        bool meaning;
    };
    const Case cases[] = {{"0", false},  {"1", true},   {"no", false},    {"yes", true},
                          {"No", false}, {"YES", true}, {"false", false}, {"True", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.written);
        const std::string text =
            std::string("[live]\ndinamic_camera=") + c.written + "\n[video]\nfullscreen=" + c.written + "\n";
        // Parsed apart from Config to get a reference value. The boot adds the missing keys and
        // writes the file again, and both switches must still equal this afterwards.
        engine::IniFile as_written;
        as_written.parse(text);
        write_file(cfg_path(dir), text);
        console.clear();
        capture_console();
        boot();
        for (const auto& line : console) EXPECT_EQ(line.find("valor invalido"), std::string::npos) << line;
        EXPECT_EQ(game->config->get_bool("video", "fullscreen"), c.meaning);
        EXPECT_EQ(game->config->get_bool("live", "dinamic_camera"), c.meaning);
        EXPECT_EQ(app->fullscreen(), c.meaning);
        engine::IniFile saved;
        ASSERT_EQ(saved.load(cfg_path(dir)).error, engine::OK);
        EXPECT_EQ(saved.get("video", "fullscreen"), as_written.get("video", "fullscreen"));
        EXPECT_EQ(saved.get("live", "dinamic_camera"), as_written.get("live", "dinamic_camera"));
        // Each spelling needs a start of its own, so the game and the app are dropped before the
        // next round.
        game.reset();
        app.reset();
    }
    // An unknown word and the number 2 give no answer instead of false, so a caller can tell them
    // from a real "no".
    EXPECT_EQ(Config::bool_of(std::string("maybe")), std::nullopt);
    EXPECT_EQ(Config::bool_of(std::int64_t(2)), std::nullopt);
}

TEST_F(ConfigTest, TemporaryFilesOfAStoppedRunAreRemovedAtStart)
{
    const std::filesystem::path folder = dir / "config";
    write_file(cfg_path(dir), "[audio]\nmusic_ui=0.4\n");
    write_file((folder / "settings.cfg.encore-tmp").string(), "[audio]\nmusic_ui=0.1\n");
    // Six characters follow "tmp-" here and seven in the next name, which must survive the start,
    // so a match on the beginning of the name would be too wide.
    write_file((folder / ".settings.cfg.tmp-Ab3xQ9").string(), "[audio]\nmusic_ui=");
    write_file((folder / ".settings.cfg.tmp-longer1").string(), "not ours");
    write_file((folder / "data.zip.encore-tmp").string(), "a download's, not the settings'");
    boot();
    EXPECT_FALSE(std::filesystem::exists(folder / "settings.cfg.encore-tmp"));
    EXPECT_FALSE(std::filesystem::exists(folder / ".settings.cfg.tmp-Ab3xQ9"));
    EXPECT_TRUE(std::filesystem::exists(folder / ".settings.cfg.tmp-longer1"));
    EXPECT_TRUE(std::filesystem::exists(folder / "data.zip.encore-tmp"));
    // A leftover is deleted, not read back: the value is 0.4 from the real file, not 0.1 from the
    // temporary one.
    EXPECT_DOUBLE_EQ(game->config->get_real("audio", "music_ui"), 0.4);
}

TEST(ConfigWithoutDataFolder, NothingIsWrittenInTheRootFolder)
{
    const std::filesystem::path root_file = "/settings.cfg";
    std::error_code ec;
    // The test removes this file if Config writes it, so it must not run where one already exists.
    if (std::filesystem::exists(root_file, ec)) GTEST_SKIP() << "this machine has a /settings.cfg of its own";
    std::vector<std::string> console;
    engine::set_console_sink([&](std::string_view l) { console.emplace_back(l); });
    bool fullscreen = false;
    Config::Targets targets;
    targets.set_fullscreen = [&](bool on) { fullscreen = on; };
    Config cfg(root_file.string(), targets);
    cfg.check_configfile();
    // The result is kept and the file removed before the checks, so that a failing run leaves
    // nothing in the root folder.
    const bool written = std::filesystem::exists(root_file, ec);
    if (written) std::filesystem::remove(root_file, ec);
    EXPECT_FALSE(written);
    EXPECT_TRUE(cfg.in_memory());
    EXPECT_TRUE(fullscreen) << "the defaults still apply";
    ASSERT_FALSE(console.empty());
    EXPECT_NE(console[0].find("no per-user data folder"), std::string::npos) << console[0];
    EXPECT_NE(console[0].find("/settings.cfg is not written"), std::string::npos) << console[0];

    // The settings last for the run.
    EXPECT_EQ(cfg.set_conf_value("audio", "music_ui", 0.3), engine::OK);
    EXPECT_DOUBLE_EQ(cfg.get_real("audio", "music_ui"), 0.3);
    EXPECT_EQ(cfg.get_string("controls", "layout"), "key");
    EXPECT_FALSE(std::filesystem::exists(root_file, ec));
    // The sink refers to the local console list and has to be taken off before that list goes
    // away.
    engine::set_console_sink({});
}

TEST_F(ConfigTest, SettingsThatDidNotChangeAreNotWrittenAgainAndChangedOnesAre)
{
    boot();
    const std::string path = cfg_path(dir);
    const ino_t first = inode_of(path);
    ASSERT_NE(first, 0u);
    std::string text;
    {
        std::ifstream in(path, std::ios::binary);
        text.assign(std::istreambuf_iterator<char>(in), {});
    }
    // A second start finds every key in place: the file stays the one the first start wrote.
    game.reset();
    app.reset();
    boot();
    EXPECT_EQ(inode_of(path), first);
    // A setting set to the value it has leaves the file as it is.
    EXPECT_EQ(game->config->set_conf_value("live", "stage_alpha", 0.55), engine::OK);
    EXPECT_EQ(inode_of(path), first);
    // A changed setting is written, by replacing the file whole.
    EXPECT_EQ(game->config->set_conf_value("live", "stage_alpha", 0.25), engine::OK);
    EXPECT_NE(inode_of(path), first);
    EXPECT_DOUBLE_EQ(game->config->get_real("live", "stage_alpha"), 0.25);
    // A start that has a key to add writes the file again.
    write_file(path, text.substr(0, text.find("[video]")));
    // write_file() truncates the file in place, which keeps its inode, so the number is read anew
    // as the base for this step.
    const ino_t cut = inode_of(path);
    game.reset();
    app.reset();
    boot();
    EXPECT_NE(inode_of(path), cut);
    engine::IniFile f;
    ASSERT_EQ(f.load(path).error, engine::OK);
    EXPECT_TRUE(f.get_bool("video", "fullscreen"));
}
