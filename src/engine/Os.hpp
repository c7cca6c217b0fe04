// Operating-system services: where the player's documents and the application's data live, which
// system this is, the local time, the system language, and opening a web page in the browser.
#pragma once

#include <cstdint>
#include <ctime>
#include <functional>
#include <string>
#include <string_view>

namespace engine {

struct LocalTime {
    int year = 0;
    int month = 0;  // 1-12
    int day = 0;    // 1-31
    int hour = 0;
    int minute = 0;
    int second = 0;
};

class Os {
public:
    // `org` and `app` name the per-user data folder (org/app under the platform's data folder).
    Os(std::string org, std::string app);

    // The user's documents folder, without a trailing slash: XDG_DOCUMENTS_DIR from
    // user-dirs.dirs when set, else $HOME/Documents; made when it is missing and lies inside the
    // home folder. Empty only when no home folder is known.
    std::string documents_dir() const;
    // The per-user application data folder (created when missing), without a trailing slash:
    // on Linux $XDG_DATA_HOME/[org/]app, or ~/.local/share/[org/]app when XDG_DATA_HOME is unset,
    // empty or relative. Empty, with a console line saying where it would be, when there is none.
    std::string user_data_dir() const;

    // "Linux", "Windows", "macOS", "Android", ... or the override.
    std::string name() const;
    // Makes the program behave as on another system (the --os flag); the spelling of known names
    // is normalised ("android" gives "Android"). An empty text removes the override.
    void set_name_override(std::string name);
    bool is_android() const { return name() == "Android"; }

    // The system language code, such as "es_AR" or "en-GB", without encoding or modifier;
    // "en" when the system names none.
    std::string locale() const;
    void set_locale_override(std::string locale) { m_locale_override = std::move(locale); }

    LocalTime local_time() const;
    // Nanoseconds since the epoch by the same clock as local_time() (whole seconds when replaced).
    std::int64_t wall_clock_ns() const;
    // Replaces the system clock (seconds since the epoch) used by local_time(); empty restores it.
    void set_clock_override(std::function<std::time_t()> clock) { m_clock = std::move(clock); }

    // Asks for access to shared storage. Only Android asks; elsewhere access is already there.
    void request_storage_permissions() const {}

    // Opens an http:// or https:// page in the system browser, without a shell. Returns OK,
    // ERR_INVALID_PARAMETER for any other address, or FAILED when the browser cannot be started.
    int open_url(const std::string& url) const;
    static bool is_openable_url(std::string_view url);

    // "es_AR.UTF-8@euro" gives "es_AR"; "C", "POSIX" and empty values give "".
    static std::string clean_locale_name(std::string_view raw);
    // The documents folder named by the text of a user-dirs.dirs file, "" when it names none.
    static std::string documents_from_user_dirs(std::string_view text, const std::string& home);

private:
    std::string m_org;
    std::string m_app;
    std::string m_name_override;
    std::string m_locale_override;
    std::function<std::time_t()> m_clock;
};

}  // namespace engine
