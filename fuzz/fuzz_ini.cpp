// Reads any bytes as an INI file, writes what was read, reads that again: the second reading must
// be complete and hold the same sections, keys, values and types, and writing it must give the
// same text.
#include "engine/Ini.hpp"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace {

[[noreturn]] void fail(const char* what, const std::string& text)
{
    std::fprintf(stderr, "%s\n--- written text ---\n%s\n", what, text.c_str());
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    engine::IniFile first;
    first.parse(std::string_view(reinterpret_cast<const char*>(data), size));
    const std::string text = first.to_string();

    engine::IniFile second;
    engine::IniLoad r = second.parse(text);
    if (!r.complete || r.error != 0) fail("written text did not read back completely", text);
    if (second.sections() != first.sections()) fail("sections differ", text);
    for (const std::string& section : first.sections()) {
        if (second.keys(section) != first.keys(section)) fail("keys differ", text);
        for (const std::string& key : first.keys(section)) {
            auto a = first.get(section, key);
            auto b = second.get(section, key);
            if (!a || !b || a->index() != b->index() || *a != *b) fail("value differs", text);
        }
    }
    if (second.to_string() != text) fail("second writing differs", text);
    return 0;
}
