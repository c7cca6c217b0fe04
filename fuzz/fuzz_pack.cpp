// Mounts any bytes as the downloaded data pack over the packaged resources, the way the download
// screen does, then reads the tree as the game would: every folder listed, every file read twice
// (the same bytes both times), and the pack's translation table loaded. Unmounting the pack must
// give the packaged files back unchanged.
#include "engine/Console.hpp"
#include "engine/Error.hpp"
#include "engine/Resources.hpp"
#include "engine/Translation.hpp"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

constexpr const char* kPackagedTable = "key\ten\tes\nLOADING\tLoading...\tCargando...\n";
// A pack of a few kilobytes can still name many entries; the walk stops after this many.
constexpr int kMaxEntries = 512;

struct Tree {
    std::filesystem::path folder;
    std::string pack_path;
    engine::Resources resources;

    Tree()
    {
        engine::set_console_sink([](std::string_view) {});
        char dir[] = "/dev/shm/encore-fuzz-pack-XXXXXX";
        if (!mkdtemp(dir)) std::abort();
        folder = dir;
        std::filesystem::create_directories(folder / "res/translations");
        std::ofstream(folder / "res/translations/messages.tsv", std::ios::binary) << kPackagedTable;
        pack_path = (folder / "data.zip").string();
        if (!resources.init(nullptr, (folder / "res").string())) std::abort();
    }
    ~Tree()
    {
        resources.shutdown();
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }
};

void walk(const engine::Resources& resources, const std::string& path, int depth, int& entries)
{
    for (const std::string& name : resources.list(path)) {
        if (++entries > kMaxEntries) return;
        const std::string child = path.empty() ? name : path + "/" + name;
        (void)resources.real_path_hint(child);
        if (resources.is_directory(child)) {
            if (depth < 16) walk(resources, child, depth + 1, entries);
            continue;
        }
        auto first = resources.read(child);
        auto second = resources.read(child);
        if (first.has_value() != second.has_value() || (first && *first != *second)) {
            std::fprintf(stderr, "two reads of %s differ\n", child.c_str());
            std::abort();
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static Tree tree;
    {
        std::ofstream out(tree.pack_path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
    }
    if (tree.resources.mount_pack(tree.pack_path) != engine::OK) return 0;
    // A pack downloaded again is mounted again, over itself.
    if (tree.resources.mount_pack(tree.pack_path) != engine::OK) {
        std::fprintf(stderr, "a pack that mounted once did not mount again: %s\n", tree.resources.last_error().c_str());
        std::abort();
    }

    int entries = 0;
    walk(tree.resources, "", 0, entries);
    engine::Translation translation;
    translation.load_resource(tree.resources, "translations/messages.tsv");
    (void)translation.tr("LOADING");

    if (!tree.resources.unmount(tree.pack_path)) {
        std::fprintf(stderr, "the pack would not unmount: %s\n", tree.resources.last_error().c_str());
        std::abort();
    }
    auto table = tree.resources.read_text("translations/messages.tsv");
    if (!table || *table != kPackagedTable) {
        std::fprintf(stderr, "the packaged table did not come back after the pack was unmounted\n");
        std::abort();
    }
    return 0;
}
