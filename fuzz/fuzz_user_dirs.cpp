// Reads any bytes as the player's user-dirs.dirs, both as text and as the file the game finds under
// ~/.config: the documents folder named must be an absolute path without a trailing slash, with
// or without a home folder known, and the same from the file as from its text.
#include "engine/Os.hpp"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <unistd.h>

namespace {

// The reader takes the first 64 KiB of the file; a longer text is cut there.
constexpr std::size_t kFileBytes = 64 * 1024;

struct Home {
    std::string home;
    std::string dirs_path;

    Home()
    {
        char dir[] = "/dev/shm/encore-fuzz-home-XXXXXX";
        if (!mkdtemp(dir)) std::abort();
        home = dir;
        std::filesystem::create_directories(home + "/.config");
        dirs_path = home + "/.config/user-dirs.dirs";
        setenv("HOME", home.c_str(), 1);
        unsetenv("XDG_CONFIG_HOME");
    }
    ~Home()
    {
        std::error_code ec;
        std::filesystem::remove_all(home, ec);
    }
};

void check_path(const std::string& dir, std::string_view text, const char* source)
{
    if (dir.empty()) return;
    if (dir.front() != '/' || (dir.size() > 1 && dir.back() == '/')) {
        std::fprintf(stderr, "%s names \"%s\", not a clean absolute path, for:\n%.*s\n", source, dir.c_str(),
                     int(text.size()), text.data());
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static Home home;
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    const std::string with_home = engine::Os::documents_from_user_dirs(text, home.home);
    check_path(with_home, text, "the text");
    const std::string without_home = engine::Os::documents_from_user_dirs(text, "");
    check_path(without_home, text, "the text read with no home");

    {
        std::ofstream out(home.dirs_path, std::ios::binary | std::ios::trunc);
        out.write(text.data(), std::streamsize(size));
    }
    const engine::Os os("", "encore-fuzz");
    const std::string from_file = os.documents_dir();
    const std::string from_text = engine::Os::documents_from_user_dirs(text.substr(0, kFileBytes), home.home);
    const std::string expected = from_text.empty() ? home.home + "/Documents" : from_text;
    if (from_file != expected) {
        std::fprintf(stderr, "the file names \"%s\" where its text names \"%s\"\n", from_file.c_str(),
                     expected.c_str());
        std::abort();
    }
    return 0;
}
