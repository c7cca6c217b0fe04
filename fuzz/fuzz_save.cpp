// Two ways into the save loader. Any bytes opened as a sealed save file must fail cleanly (or
// open, should they ever be a real one); and any bytes sealed with the pass phrase and opened
// again must come back unchanged, and read as a stored record only when they are one, which then
// writes and reads back equal.
#include "engine/Error.hpp"
#include "engine/SecureFile.hpp"
#include "scripts/SaveData.hpp"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

constexpr const char* kPassphrase = "fuzz-pass-1234";

[[noreturn]] void fail(const char* what)
{
    std::fprintf(stderr, "%s\n", what);
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::vector<std::uint8_t> plain;
    const int opened = engine::SecureFile::open({data, size}, kPassphrase, plain);
    if (opened != engine::OK && opened != engine::ERR_FILE_UNRECOGNIZED && opened != engine::ERR_FILE_CORRUPT)
        fail("opening gave an unexpected code");
    if (opened == engine::OK) {
        nlohmann::json record;
        SaveData::decode_record(plain, record);
    }

    auto sealed = engine::SecureFile::seal({data, size}, kPassphrase);
    if (!sealed) fail("sealing failed");
    std::vector<std::uint8_t> back;
    if (engine::SecureFile::open(*sealed, kPassphrase, back) != engine::OK) fail("a sealed buffer did not open");
    if (back != std::vector<std::uint8_t>(data, data + size)) fail("a sealed buffer came back changed");

    nlohmann::json record;
    if (SaveData::decode_record(back, record)) {
        const nlohmann::json version = record.contains("version_game") ? record["version_game"] : nlohmann::json();
        const std::string text = SaveData::encode_record(record["player"], version);
        nlohmann::json again;
        if (!SaveData::decode_record(std::vector<std::uint8_t>(text.begin(), text.end()), again))
            fail("a written record did not read back");
        if (again["player"] != record["player"]) fail("a written record read back changed");
    }
    return 0;
}
