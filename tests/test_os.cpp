/*
 * Exercises how Os finds the user's folders, system name, language and local time, and which web
 * addresses it agrees to open. The folder tests run in a throwaway home folder, with HOME and the
 * XDG variables pointed at it and put back afterwards. The environment is changed between calls on
 * one Os object, so the answers must follow its current state and not a copy kept from an earlier
 * call. Rules that need no system, such as parsing user-dirs.dirs or cleaning a locale name, are
 * checked through static functions with tables of cases. Settings that can be overridden are also
 * checked with an empty override, which must bring back the system's own answer.
 */
#include "engine/Console.hpp"
#include "engine/Error.hpp"
#include "engine/Os.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <stdlib.h>
#include <time.h>
#include <unistd.h>

using engine::Os;
namespace fs = std::filesystem;

namespace {

// Sets environment variables for one test and puts the old values back afterwards.
class EnvGuard {
public:
    ~EnvGuard()
    {
        for (const auto& [name, old] : m_saved) {
            if (old) setenv(name.c_str(), old->c_str(), 1);
            else unsetenv(name.c_str());
        }
        // The C library keeps the zone it last read, so it is told to read TZ again after the old
        // value is back. Otherwise the last test zone could stay in use.
        tzset();
    }
    void set(const std::string& name, const std::string& value)
    {
        save(name);
        setenv(name.c_str(), value.c_str(), 1);
    }
    void unset(const std::string& name)
    {
        save(name);
        unsetenv(name.c_str());
    }

private:
    void save(const std::string& name)
    {
        // Only the first change of a variable records its value. A second set() of HOME in the
        // same test would otherwise save the test's own value as the old one.
        if (m_saved.count(name)) return;
        const char* v = std::getenv(name.c_str());
        // A variable that did not exist is kept as nullopt, apart from one that was empty, so the
        // destructor can remove it instead of setting it to "".
        m_saved[name] = v ? std::optional<std::string>(v) : std::nullopt;
    }
    std::map<std::string, std::optional<std::string>> m_saved;
};

// Owns a new folder for as long as the object lives and deletes it with all its contents at the
// end.
class TempHome {
public:
    TempHome()
    {
        // mkdtemp() replaces the X signs in place, so it needs a string it can write to.
        std::string pattern = (fs::temp_directory_path() / "encore-os-XXXXXX").string();
        path = mkdtemp(pattern.data());
    }
    ~TempHome()
    {
        // The form with an error code does not throw on a failed removal; an exception leaving a
        // destructor would end the program.
        std::error_code ec;
        fs::remove_all(path, ec);
    }
    void write(const std::string& rel, const std::string& text) const
    {
        fs::create_directories(fs::path(path + "/" + rel).parent_path());
        // The stream is a temporary, closed at the end of the statement, so the text is on disk
        // before Os reads it.
        std::ofstream(path + "/" + rel, std::ios::binary) << text;
    }
    std::string path;
};

// Members are destroyed in reverse order, so env goes last: the folder is removed first, then the
// variables get their old values.
class OsFolders : public ::testing::Test {
protected:
    void SetUp() override
    {
        env.set("HOME", home.path);
        env.unset("XDG_CONFIG_HOME");
        env.set("XDG_DATA_HOME", home.path + "/.local/share");
    }
    EnvGuard env;
    TempHome home;
    Os os{"encore-test-org", "encore-test-app"};
};

TEST_F(OsFolders, DocumentsFallBackToHomeDocumentsWithoutUserDirs)
{
    EXPECT_EQ(os.documents_dir(), home.path + "/Documents");
    // A slash at the end of HOME must not lead to a double slash in the path.
    env.set("HOME", home.path + "/");
    EXPECT_EQ(os.documents_dir(), home.path + "/Documents");
}

TEST_F(OsFolders, DocumentsComeFromUserDirsWithHomeExpanded)
{
    home.write(".config/user-dirs.dirs",
               "# written by xdg-user-dirs-update\n"
               "XDG_DESKTOP_DIR=\"$HOME/Desktop\"\n"
               "XDG_DOCUMENTS_DIR=\"$HOME/Mis documentos\"\n");
    EXPECT_EQ(os.documents_dir(), home.path + "/Mis documentos");
}

TEST_F(OsFolders, DocumentsFollowXdgConfigHome)
{
    // Both files exist with different contents, so the answer tells which one was read. The slash
    // after /srv/docs is dropped from the result.
    home.write(".config/user-dirs.dirs", "XDG_DOCUMENTS_DIR=\"$HOME/FromDotConfig\"\n");
    home.write("elsewhere/user-dirs.dirs", "XDG_DOCUMENTS_DIR=\"/srv/docs/\"\n");
    env.set("XDG_CONFIG_HOME", home.path + "/elsewhere");
    EXPECT_EQ(os.documents_dir(), "/srv/docs");
    // A relative XDG_CONFIG_HOME is invalid and ignored.
    env.set("XDG_CONFIG_HOME", "elsewhere");
    EXPECT_EQ(os.documents_dir(), home.path + "/FromDotConfig");
}

TEST_F(OsFolders, UnusableUserDirsFallBackToHomeDocuments)
{
    // In turn: a relative path, a line that is commented out, a missing closing quote, an empty
    // value, binary bytes and one very long line. The binary text starts with a zero byte, so its
    // length of 14 is given; without it the string would end up empty.
    const std::vector<std::string> files = {
        "XDG_DOCUMENTS_DIR=\"relative/docs\"\n",        "#XDG_DOCUMENTS_DIR=\"$HOME/Commented\"\n",
        "XDG_DOCUMENTS_DIR=\"$HOME/unclosed\n",         "XDG_DOCUMENTS_DIR=\"\"\n",
        std::string("\0\xff\xfe garbage \x01\x02", 14), std::string(200000, 'x'),
    };
    for (const auto& text : files) {
        home.write(".config/user-dirs.dirs", text);
        EXPECT_EQ(os.documents_dir(), home.path + "/Documents") << text.substr(0, 40);
    }
}

TEST(OsUserDirs, ParsingRules)
{
    struct Case {
        const char* text;
        const char* expected;
    };
    // The last matching line wins, the key must match in full, and $HOME counts only when it ends
    // the value or a slash follows. Escaped quotes are unescaped, and blanks before the key and a
    // carriage return after the value do no harm.
    const std::vector<Case> cases = {
        {"XDG_DOCUMENTS_DIR=\"$HOME/Docs\"", "/home/ana/Docs"},
        {"  XDG_DOCUMENTS_DIR=\"$HOME/Docs\"\r\n", "/home/ana/Docs"},
        {"XDG_DOCUMENTS_DIR=\"$HOME\"", "/home/ana"},
        {"XDG_DOCUMENTS_DIR=\"/data/My \\\"Docs\\\"/\"", "/data/My \"Docs\""},
        {"XDG_DOCUMENTS_DIR=\"$HOMEWORK/x\"", ""},  // not $HOME followed by a slash
        {"XDG_DOCUMENTS_DIR=\"$HOME/First\"\nXDG_DOCUMENTS_DIR=\"$HOME/Second\"", "/home/ana/Second"},
        {"XDG_DOCUMENTS_DIRX=\"/nope\"", ""},
        {"XDG_MUSIC_DIR=\"$HOME/Music\"", ""},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(Os::documents_from_user_dirs(c.text, "/home/ana"), c.expected) << c.text;
    // With no home folder known, $HOME cannot be expanded, and the result is empty instead of
    // "/Docs".
    EXPECT_EQ(Os::documents_from_user_dirs("XDG_DOCUMENTS_DIR=\"$HOME/Docs\"", ""), "");
}

TEST_F(OsFolders, UserDataFolderIsCreatedUnderXdgDataHome)
{
    // Asking for the folder also makes it, with its missing parents: .local does not exist in the
    // new home.
    const std::string dir = os.user_data_dir();
    EXPECT_EQ(dir, home.path + "/.local/share/encore-test-org/encore-test-app");
    EXPECT_TRUE(fs::is_directory(dir));
}

TEST(OsName, OverrideNormalisesKnownNames)
{
    Os os("org", "app");
    const std::string native = os.name();
#ifdef __linux__
    EXPECT_EQ(native, "Linux");
    EXPECT_FALSE(os.is_android());
#endif
    // Known names are matched without regard to case and given one spelling, and "osx" becomes
    // "macOS". An unknown name passes through unchanged. The native name is read beforehand so
    // that clearing the override can be compared with it.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"android", "Android"}, {"ANDROID", "Android"}, {"windows", "Windows"},
        {"macos", "macOS"},     {"osx", "macOS"},       {"Plan9", "Plan9"},
    };
    for (const auto& [given, expected] : cases) {
        os.set_name_override(given);
        EXPECT_EQ(os.name(), expected) << given;
        EXPECT_EQ(os.is_android(), expected == "Android") << given;
    }
    os.set_name_override("");
    EXPECT_EQ(os.name(), native);
}

TEST(OsLocale, NamesLoseEncodingAndModifier)
{
    // The encoding after the dot and the modifier after the at sign are cut off. "C" and "POSIX"
    // name no language and give an empty text, as do a name with a blank and one of 40 letters.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"es_AR.UTF-8", "es_AR"},
        {"en_GB.utf8@euro", "en_GB"},
        {"fr_FR", "fr_FR"},
        {"es-MX", "es-MX"},
        {"de_DE@euro", "de_DE"},
        {"C", ""},
        {"C.UTF-8", ""},
        {"POSIX", ""},
        {"", ""},
        {"../../etc", ""},
        {"es AR", ""},
        {std::string(40, 'a'), ""},
    };
    for (const auto& [raw, expected] : cases) EXPECT_EQ(Os::clean_locale_name(raw), expected) << raw;
}

TEST(OsLocale, SystemLanguageComesFromTheEnvironment)
{
    EnvGuard env;
    // These variables would take precedence over LANG, so a value from the machine running the
    // tests would hide the cases below. Where the cleaned name is empty, as for "C", locale()
    // answers "en".
    for (const char* var : {"LANGUAGE", "LC_ALL", "LC_MESSAGES"}) env.unset(var);
    Os os("org", "app");
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"es_AR.UTF-8", "es_AR"}, {"en_GB.UTF-8", "en_GB"}, {"fr_FR", "fr_FR"}, {"C", "en"}, {"C.UTF-8", "en"},
    };
    for (const auto& [lang, expected] : cases) {
        env.set("LANG", lang);
        EXPECT_EQ(os.locale(), expected) << lang;
    }
    env.unset("LANG");
    env.set("LC_MESSAGES", "es_MX.UTF-8");
    EXPECT_EQ(os.locale(), "es_MX");
}

TEST(OsLocale, OverrideWinsUntilCleared)
{
    EnvGuard env;
    for (const char* var : {"LANGUAGE", "LC_ALL", "LC_MESSAGES"}) env.unset(var);
    env.set("LANG", "en_US.UTF-8");
    Os os("org", "app");
    // The override is returned as given, dash included, and not in the es_MX form. An empty
    // override hands the choice back to the environment.
    os.set_locale_override("es-MX");
    EXPECT_EQ(os.locale(), "es-MX");
    os.set_locale_override("");
    EXPECT_EQ(os.locale(), "en_US");
}

TEST(OsTime, LocalTimeUsesTheClockAndTheTimeZone)
{
    EnvGuard env;
    Os os("org", "app");
    os.set_clock_override([] { return std::time_t{1700000000}; });  // 2023-11-14 22:13:20 UTC

    struct Case {
        const char* tz;
        engine::LocalTime expected;
    };
    // POSIX zone texts count hours west of UTC as positive, so "<-03>3" is three hours behind:
    // 22:13 becomes 19:13. "<+09>-9" is nine hours ahead, and 22 + 9 = 31 gives 07:13 on the next
    // day.
    const std::vector<Case> cases = {
        {"UTC0", {2023, 11, 14, 22, 13, 20}},
        {"<-03>3", {2023, 11, 14, 19, 13, 20}},  // Buenos Aires
        {"<+09>-9", {2023, 11, 15, 7, 13, 20}},  // Tokyo: already the next day
    };
    for (const auto& c : cases) {
        env.set("TZ", c.tz);
        const engine::LocalTime t = os.local_time();
        EXPECT_EQ((std::vector<int>{t.year, t.month, t.day, t.hour, t.minute, t.second}),
                  (std::vector<int>{c.expected.year, c.expected.month, c.expected.day, c.expected.hour,
                                    c.expected.minute, c.expected.second}))
            << c.tz;
    }
}

TEST(OsOpenUrl, OnlyPlainWebAddressesAreOpenable)
{
    const std::vector<std::string> good = {
        "https://encore-game.example/store",
        "http://127.0.0.1:8080/a?b=c#d",
        "HTTPS://Encore-Game.Example/%20page",
    };
    for (const auto& u : good) EXPECT_TRUE(Os::is_openable_url(u)) << u;

    // These fail on the scheme, a missing host, blanks or control signs, letters outside ASCII, or
    // sheer length. The entry with a zero byte gives its length of 21, or the string would stop
    // before that byte.
    const std::vector<std::string> bad = {
        "",
        "file:///etc/passwd",
        "javascript:alert(1)",
        "mailto:someone@example.com",
        "ftp://example.com/",
        "https://",
        "https:///path",
        "-https://example.com",
        " https://example.com",
        "https://example.com/a b",
        "https://example.com/\tx",
        "https://example.com/\nx",
        "https://example.com/;$(reboot)\x01",
        "https://ex\xc3\xa1mple.com/",
        std::string("https://example.com/\0", 21),
        "https://example.com/" + std::string(9000, 'a'),
    };
    Os os("org", "app");
    std::vector<std::string> lines;
    engine::set_console_sink([&](std::string_view line) { lines.emplace_back(line); });
    // Only refused addresses are handed to open_url(), so the test starts no browser. Each refusal
    // must print one console line, which the count at the end checks.
    for (const auto& u : bad) {
        EXPECT_FALSE(Os::is_openable_url(u)) << u;
        EXPECT_EQ(os.open_url(u), engine::ERR_INVALID_PARAMETER) << u;
    }
    // The sink holds a reference to the local list, so it has to be removed before the test
    // returns.
    engine::set_console_sink({});
    EXPECT_EQ(lines.size(), bad.size());
}

}  // namespace

TEST_F(OsFolders, EmptyOrRelativeXdgDataHomeCountsAsUnset)
{
    // An empty value joined to the path as it is would give a folder under "/", and a relative one
    // would depend on the working folder. All three must lead to the default under the home.
    for (const char* value : {"", "relative/share", "."}) {
        SCOPED_TRACE(std::string("XDG_DATA_HOME=\"") + value + "\"");
        env.set("XDG_DATA_HOME", value);
        const std::string dir = os.user_data_dir();
        EXPECT_EQ(dir, home.path + "/.local/share/encore-test-org/encore-test-app");
        EXPECT_TRUE(fs::is_directory(dir));
    }
    EXPECT_FALSE(fs::exists("/encore-test-org")) << "nothing is made in the root folder";
    // Without an organisation the folder is the application's name alone.
    Os plain{"", "encore-test-app"};
    env.unset("XDG_DATA_HOME");
    EXPECT_EQ(plain.user_data_dir(), home.path + "/.local/share/encore-test-app");
}

TEST_F(OsFolders, UserDataFolderIsPrivateToTheUser)
{
    const std::string dir = os.user_data_dir();
    ASSERT_TRUE(fs::is_directory(dir));
    // The organisation's folder is checked as well as the application's inside it, since both are
    // made by the one call.
    for (const std::string& made : {dir, home.path + "/.local/share/encore-test-org"}) {
        const auto perms = fs::status(made).permissions();
        EXPECT_EQ(perms & (fs::perms::group_all | fs::perms::others_all), fs::perms::none) << made;
    }
}

TEST_F(OsFolders, AMissingDocumentsFolderInTheHomeIsMade)
{
    ASSERT_FALSE(fs::exists(home.path + "/Documents"));
    EXPECT_EQ(os.documents_dir(), home.path + "/Documents");
    EXPECT_TRUE(fs::is_directory(home.path + "/Documents"));

    // Neither level of this path exists yet, so both have to be made.
    home.write(".config/user-dirs.dirs", "XDG_DOCUMENTS_DIR=\"$HOME/Mis documentos/juegos\"\n");
    EXPECT_EQ(os.documents_dir(), home.path + "/Mis documentos/juegos");
    EXPECT_TRUE(fs::is_directory(home.path + "/Mis documentos/juegos"));

    // A folder outside the home belongs to the system: it is named, not made.
    TempHome elsewhere;
    home.write(".config/user-dirs.dirs", "XDG_DOCUMENTS_DIR=\"" + elsewhere.path + "/docs\"\n");
    EXPECT_EQ(os.documents_dir(), elsewhere.path + "/docs");
    EXPECT_FALSE(fs::exists(elsewhere.path + "/docs"));
}
