// Loads any bytes as a message table (as a data pack can replace it): the part before the first
// NUL byte first, then the rest over it, as a second table adds to the first. Every known key
// must then read as UTF-8 text that is not empty, in every language and in the locales the game
// meets, and filling its placeholders must stay in bounds.
#include "engine/Console.hpp"
#include "engine/Translation.hpp"
#include "engine/ui/Utf8.hpp"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace {

[[noreturn]] void fail(const char* what, std::string_view key, const std::string& locale)
{
    std::fprintf(stderr, "%s: key \"%.*s\" in locale %s\n", what, int(key.size()), key.data(), locale.c_str());
    std::abort();
}

// The first cell of each line, as the keys a screen would ask for.
std::vector<std::string_view> first_cells(std::string_view text)
{
    std::vector<std::string_view> keys;
    std::size_t pos = 0;
    while (pos < text.size() && keys.size() < 256) {
        std::size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(pos, end - pos);
        std::string_view key = line.substr(0, line.find('\t'));
        while (!key.empty() && (key.front() == ' ')) key.remove_prefix(1);
        while (!key.empty() && (key.back() == ' ' || key.back() == '\r')) key.remove_suffix(1);
        keys.push_back(key);
        pos = end + 1;
    }
    return keys;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const bool quiet = (engine::set_console_sink([](std::string_view) {}), true);
    (void)quiet;
    const std::string_view all(reinterpret_cast<const char*>(data), size);
    const std::size_t nul = all.find('\0');
    const std::string_view first = all.substr(0, nul);
    const std::string_view second = nul == std::string_view::npos ? std::string_view() : all.substr(nul + 1);

    engine::Translation t;
    t.load_tsv(first);
    if (!second.empty()) t.load_tsv(second);
    if (t.has("")) fail("a line without a key was kept", "", t.locale());

    std::vector<std::string> locales = t.languages();
    for (const char* code : {"en", "es_AR.UTF-8", "pt-BR", "C", ""}) locales.emplace_back(code);
    std::vector<std::string_view> keys = first_cells(first);
    for (std::string_view k : first_cells(second)) keys.push_back(k);

    for (const std::string& locale : locales) {
        t.set_locale(locale);
        const std::vector<std::string> languages = t.languages();
        const std::string language = t.language();
        bool listed = language == "en";
        for (const std::string& l : languages) listed = listed || l == language;
        if (!listed) fail("the language in use is not a column of the table", "", locale);
        for (std::string_view key : keys) {
            if (!t.has(key)) continue;
            const std::string text = t.tr(key);
            if (text.empty()) fail("a known key reads as nothing", key, locale);
            if (!engine::utf8_valid(text)) fail("a known key reads as broken UTF-8", key, locale);
            (void)t.tr_format(key, {"12", "%s", "%d"});
        }
    }
    return 0;
}
