/*
 * Answers questions about the system from environment variables, the password database, SDL and
 * the C library. Each lookup tries its sources in a fixed order and falls back to the next when
 * one is empty or malformed; failures come back as an empty string or an error code. The overrides
 * for name, locale and clock are consulted first. Folder paths pass through
 * without_trailing_slashes(), so later code can append "/" and a name.
 */
#include "engine/Os.hpp"

#include "engine/Console.hpp"
#include "engine/Error.hpp"
#include "engine/Http.hpp"
#include "engine/TextCase.hpp"

#include <SDL.h>

#include <array>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

#ifndef _WIN32
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace engine {

namespace {

// user-dirs.dirs is a few hundred bytes; anything past this is not a real one.
constexpr std::size_t kMaxUserDirsBytes = 64 * 1024;

// An unset variable and an empty one look the same to callers, and they treat both as missing.
std::string env(const char* name)
{
    const char* v = std::getenv(name);
    return v ? std::string(v) : std::string();
}

// A lone "/" is kept, since stripping it would leave an empty path; "/home/u//" becomes "/home/u".
std::string without_trailing_slashes(std::string path)
{
    while (path.size() > 1 && (path.back() == '/' || path.back() == '\\')) path.pop_back();
    return path;
}

std::string home_dir()
{
#ifdef _WIN32
    return env("USERPROFILE");
#else
    // HOME comes first, so a user can redirect it; the password database is asked only when it is
    // unset or empty.
    std::string home = env("HOME");
    if (!home.empty()) return home;
    std::array<char, 4096> buf{};
    passwd pw{};
    passwd* found = nullptr;
    // getpwuid_r returns 0 even when there is no entry, so `found` must be checked as well. pw_dir
    // points into buf and is copied into the returned string before buf goes away.
    if (getpwuid_r(getuid(), &pw, buf.data(), buf.size(), &found) == 0 && found && found->pw_dir) return found->pw_dir;
    return {};
#endif
}

// Returns at most kMaxUserDirsBytes and drops the rest silently. A file that cannot be opened
// gives the same empty text as an empty one.
std::string read_bounded(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) return {};
    std::string text(kMaxUserDirsBytes, '\0');
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    // A short file ends the read with the stream in a failed state, but gcount() still tells how
    // many bytes arrived; the rest of the buffer is only zero filling.
    text.resize(static_cast<std::size_t>(in.gcount()));
    return text;
}

// Android is tested before Linux because its compilers define __linux__ too.
std::string platform_name()
{
#if defined(__ANDROID__)
    return "Android";
#elif defined(_WIN32)
    return "Windows";
#elif defined(__APPLE__)
    return "macOS";
#elif defined(__linux__)
    return "Linux";
#elif defined(__FreeBSD__)
    return "FreeBSD";
#else
    return "Unknown";
#endif
}

}  // namespace

Os::Os(std::string org, std::string app) : m_org(std::move(org)), m_app(std::move(app)) {}

// Works on text alone, without touching the disk or the environment. With home "/home/u", the line
// XDG_DOCUMENTS_DIR="$HOME/Docs" gives "/home/u/Docs". A malformed line is skipped, and when
// several are valid the last one wins, as it would in a shell.
std::string Os::documents_from_user_dirs(std::string_view text, const std::string& home)
{
    std::string found;
    while (!text.empty()) {
        const std::size_t eol = text.find('\n');
        std::string_view line = text.substr(0, eol);
        // The rest is cut off before the line is examined, so every `continue` below moves on to
        // the next line.
        text = eol == std::string_view::npos ? std::string_view() : text.substr(eol + 1);

        while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
        // The "=" is part of the key, so a longer variable name that starts the same does not
        // match.
        constexpr std::string_view key = "XDG_DOCUMENTS_DIR=";
        if (line.substr(0, key.size()) != key) continue;
        line.remove_prefix(key.size());
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t'))
            line.remove_suffix(1);

        std::string value;
        if (!line.empty() && line.front() == '"') {
            // Shell-style double quotes with backslash escapes.
            bool closed = false;
            for (std::size_t i = 1; i < line.size(); ++i) {
                // The character after a backslash is taken as it is, so an escaped quote does not
                // end the value.
                if (line[i] == '\\' && i + 1 < line.size()) {
                    value += line[++i];
                } else if (line[i] == '"') {
                    closed = true;
                    break;
                } else {
                    value += line[i];
                }
            }
            // A value without its closing quote is dropped whole rather than used half read.
            if (!closed) continue;
        } else {
            value = std::string(line);
        }

        constexpr std::string_view home_var = "$HOME";
        // $HOME must be the whole value or be followed by "/", so "$HOMEWORK/x" is not expanded;
        // it then fails the absolute path test below.
        if (value.compare(0, home_var.size(), home_var) == 0 &&
            (value.size() == home_var.size() || value[home_var.size()] == '/')) {
            if (home.empty()) continue;
            value = home + value.substr(home_var.size());
        } else if (value.empty() || value.front() != '/') {
            continue;  // only absolute paths or paths under $HOME are valid here
        }
        found = without_trailing_slashes(std::move(value));
    }
    return found;
}

std::string Os::documents_dir() const
{
    const std::string home = home_dir();
    std::string dir;
#ifndef _WIN32
    std::string config = env("XDG_CONFIG_HOME");
    // A relative XDG_CONFIG_HOME counts as unset. Without a home either, config stays empty and
    // the file is not looked for.
    if (config.empty() || config.front() != '/') config = home.empty() ? std::string() : home + "/.config";
    if (!config.empty()) dir = documents_from_user_dirs(read_bounded(config + "/user-dirs.dirs"), home);
#endif
    if (dir.empty()) {
        if (home.empty()) return {};
        const std::string base = without_trailing_slashes(home);
        // A home of "/" is turned into an empty prefix, giving "/Documents" and not "//Documents".
        dir = (base == "/" ? std::string() : base) + "/Documents";
    }
    // A home without its documents folder is made whole, as the desktop would have it; a folder
    // outside the home is the system's to make.
    const std::string base = without_trailing_slashes(home);
    // The slash is part of the comparison, so with home "/home/u" the folder "/home/u2/Docs" does
    // not count as inside it.
    const bool in_home = !home.empty() && base != "/" && dir.compare(0, base.size() + 1, base + "/") == 0;
    std::error_code ec;
    if (in_home && !std::filesystem::exists(dir, ec)) {
        std::filesystem::create_directories(dir, ec);
        // Failing to make the folder is only reported; the path is still returned, so a caller
        // cannot take a non-empty result as proof that it exists.
        if (ec) print_error("Os: the documents folder " + dir + " is missing and cannot be made: " + ec.message());
    }
    return dir;
}

std::string Os::user_data_dir() const
{
#if defined(_WIN32) || defined(__APPLE__) || defined(__ANDROID__)
    // SDL makes the folder itself and returns a string the caller owns, which must go back through
    // SDL_free once it is copied.
    char* path = SDL_GetPrefPath(m_org.empty() ? nullptr : m_org.c_str(), m_app.c_str());
    if (!path) {
        print_error(std::string("Os: no per-user data folder: ") + SDL_GetError());
        return {};
    }
    std::string dir = without_trailing_slashes(path);
    SDL_free(path);
    return dir;
#else
    // The XDG rule: $XDG_DATA_HOME when it is an absolute path (empty or relative counts as
    // unset), else ~/.local/share.
    std::string base = env("XDG_DATA_HOME");
    if (base.empty() || base.front() != '/') {
        const std::string home = home_dir();
        if (home.empty() || home.front() != '/') {
            print_error("Os: no per-user data folder: neither XDG_DATA_HOME nor HOME names a folder (it would be "
                        "$XDG_DATA_HOME/" +
                        m_app + " or ~/.local/share/" + m_app + ")");
            return {};
        }
        base = without_trailing_slashes(home);
        // Avoids a double slash when the home is the root folder.
        if (base == "/") base.clear();
        base += "/.local/share";
    }
    std::string dir = without_trailing_slashes(base);
    if (dir == "/") dir.clear();
    if (!m_org.empty()) dir += "/" + m_org;
    dir += "/" + m_app;
    // Made one level at a time, readable by the user alone, as other programs make theirs.
    for (std::size_t slash = dir.find('/', 1);; slash = dir.find('/', slash + 1)) {
        // On the last pass slash is npos and substr() takes the whole path, so the final folder is
        // made too. For "/a/b" the passes make "/a" and then "/a/b"; the search starts at 1 to
        // step over the leading slash.
        const std::string part = dir.substr(0, slash);
        // An existing level is fine and keeps its permissions; 0700 applies only to folders made
        // here.
        if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) {
            print_error("Os: cannot make the per-user data folder " + part + ": " + std::strerror(errno));
            return {};
        }
        if (slash == std::string::npos) break;
    }
    std::error_code ec;
    // mkdir also reports EEXIST when a plain file has the name, so the end result is checked
    // separately.
    if (!std::filesystem::is_directory(dir, ec)) {
        print_error("Os: the per-user data folder " + dir + " is not a folder");
        return {};
    }
    return dir;
#endif
}

// Known names compare without regard to case and return in the listed spelling, which is_android()
// depends on for its exact comparison. An unknown override comes back as typed.
std::string Os::name() const
{
    if (m_name_override.empty()) return platform_name();
    for (const char* known : {"Linux", "Windows", "macOS", "Android", "iOS", "FreeBSD"})
        if (equals_nocase(m_name_override, known)) return known;
    if (equals_nocase(m_name_override, "osx") || equals_nocase(m_name_override, "mac")) return "macOS";
    return m_name_override;
}

void Os::set_name_override(std::string name) { m_name_override = std::move(name); }

// Cuts at the first ".", "@" or ":", so of a list such as "es:en" only "es" remains. Names over 32
// characters, or with anything but letters, digits, "_" and "-", give an empty string.
std::string Os::clean_locale_name(std::string_view raw)
{
    const std::size_t cut = raw.find_first_of(".@:");
    std::string_view name = raw.substr(0, cut);
    if (name.empty() || name == "C" || name == "POSIX" || name.size() > 32) return {};
    // The cast matters because isalnum is undefined for negative values, which a plain char can
    // hold.
    for (char c : name)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-')) return {};
    return std::string(name);
}

std::string Os::locale() const
{
    // The override is returned as given, without passing through clean_locale_name().
    if (!m_locale_override.empty()) return m_locale_override;
    if (SDL_Locale* list = SDL_GetPreferredLocales()) {
        std::string found;
        // SDL ends the list with an entry whose language is null. The list is in order of
        // preference, so the first usable entry wins.
        for (const SDL_Locale* l = list; l->language && found.empty(); ++l) {
            std::string code = clean_locale_name(l->language);
            if (code.empty()) continue;
            if (l->country && *l->country) code += std::string("_") + l->country;
            // The joined code is checked again: "es" with "AR" gives "es_AR", while a country with
            // odd characters discards the entry and the loop goes on.
            found = clean_locale_name(code);
        }
        SDL_free(list);
        if (!found.empty()) return found;
    }
    // The order follows POSIX precedence. A value of "C" cleans to an empty string, so the next
    // variable gets its turn.
    for (const char* var : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        std::string code = clean_locale_name(env(var));
        if (!code.empty()) return code;
    }
    return "en";
}

LocalTime Os::local_time() const
{
    const std::time_t now = m_clock ? m_clock() : std::time(nullptr);
    std::tm tm{};
#ifdef _WIN32
    localtime_s(&tm, &now);
#else
    tzset();  // pick up a changed TZ; localtime_r alone may keep the old zone
    localtime_r(&now, &tm);
#endif
    // The C library counts years from 1900 and months from 0, so tm_mon 0 becomes month 1.
    return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
}

std::int64_t Os::wall_clock_ns() const
{
    // The widening comes before the multiplication, so the product is formed in 64 bits even where
    // time_t is narrower.
    if (m_clock) return std::int64_t(m_clock()) * 1'000'000'000;
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

bool Os::is_openable_url(std::string_view url) { return is_web_url(url); }

int Os::open_url(const std::string& url) const
{
    // Checked before SDL sees the address, because the system's opener would accept other schemes
    // as well. The message leaves the address out.
    if (!is_openable_url(url)) {
        print_error("Os: refused to open an address that is not a plain http(s) address");
        return ERR_INVALID_PARAMETER;
    }
    if (SDL_OpenURL(url.c_str()) != 0) {
        print_error(std::string("Os: could not open the browser: ") + SDL_GetError());
        return FAILED;
    }
    return OK;
}

}  // namespace engine
