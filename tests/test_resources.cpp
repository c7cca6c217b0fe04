/*
 * Checks a resource tree made of a packaged folder with ZIP packs mounted over it, using real
 * files in a temporary folder. The ZIP helpers write archives byte by byte, so a test chooses each
 * entry's name, content and claimed size. The fixture builds the folder and opens the tree; tests
 * then mount packs and look at reads, listings, origins and error texts. The tree must be
 * initialised before a pack can be mounted, and shut down before its folder is deleted. The last
 * tests add threads: errors are kept per thread, and a mount waits for sound reads already under
 * way.
 */
#include "engine/Console.hpp"
#include "engine/Error.hpp"
#include "engine/Random.hpp"
#include "engine/Resources.hpp"
#include "engine/audio/Mixer.hpp"
#include "scripts/Audio.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

using engine::Resources;
namespace fs = std::filesystem;

namespace {

// The reflected CRC-32 that ZIP uses, worked out bit by bit without a table: the register starts
// at all ones and is inverted at the end. Empty data therefore gives 0.
std::uint32_t crc32(const std::string& data)
{
    std::uint32_t crc = 0xFFFFFFFFu;
    // Bytes are taken as unsigned: a plain char may be signed, and one of 0x80 or more would then
    // be sign-extended and disturb the upper 24 bits of the register.
    for (unsigned char c : data) {
        crc ^= c;
        // Subtracting the low bit from 0 gives a mask of all ones when that bit is 1 and of zeros
        // when it is 0, so the polynomial is mixed in only when a 1 is shifted out, without a
        // branch.
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// Appends the low 16 bits with the low byte first, as ZIP fields need whatever the byte order of
// the machine. Higher bits are dropped without notice, so names and entry counts must stay under
// 65536.
void put16(std::string& out, std::uint32_t v)
{
    out += static_cast<char>(v & 0xFF);
    out += static_cast<char>((v >> 8) & 0xFF);
}
// Writes the low half and then the high half, which keeps the whole value little-endian:
// 0x04034b50 comes out as the bytes 50 4b 03 04, the "PK" mark of a local header.
void put32(std::string& out, std::uint32_t v)
{
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}

// A ZIP archive with stored (uncompressed) entries, as small as the format allows.
std::string make_zip(const std::vector<std::pair<std::string, std::string>>& files)
{
    std::string out, central;
    for (const auto& [name, data] : files) {
        // The offset must be taken before this entry's header is appended, because the central
        // directory points at the header's first byte. With a 20-letter name and 10 bytes of data
        // in the first entry, the first offset is 0 and the second is 30 + 20 + 10 = 60.
        const std::uint32_t offset = static_cast<std::uint32_t>(out.size());
        const std::uint32_t crc = crc32(data), size = static_cast<std::uint32_t>(data.size());
        put32(out, 0x04034b50);
        put16(out, 10);    // version needed
        put16(out, 0);     // flags
        put16(out, 0);     // stored
        put16(out, 0);     // time
        put16(out, 0x21);  // date: 1980-01-01
        put32(out, crc);
        // The size is written twice, as compressed and uncompressed size. The two are equal
        // because the entry is stored.
        put32(out, size);
        put32(out, size);
        put16(out, static_cast<std::uint32_t>(name.size()));
        put16(out, 0);
        out += name;
        out += data;

        // The matching central directory record is collected in its own string in the same pass,
        // since the directory has to follow the last entry's data. It repeats the fields of the
        // local header, and a reader finds the entry through it.
        put32(central, 0x02014b50);
        put16(central, 20);  // made by
        put16(central, 10);
        put16(central, 0);
        put16(central, 0);
        put16(central, 0);
        put16(central, 0x21);
        put32(central, crc);
        put32(central, size);
        put32(central, size);
        put16(central, static_cast<std::uint32_t>(name.size()));
        put16(central, 0);  // extra
        put16(central, 0);  // comment
        put16(central, 0);  // disk
        put16(central, 0);  // internal attributes
        put32(central, 0);  // external attributes
        put32(central, offset);
        central += name;
    }
    const std::uint32_t central_offset = static_cast<std::uint32_t>(out.size());
    out += central;
    // The end record closes the archive and leads a reader back to the directory. The entry count
    // appears twice, for this disk and for the whole archive, and the final zero is the length of
    // the archive comment.
    put32(out, 0x06054b50);
    put16(out, 0);
    put16(out, 0);
    put16(out, static_cast<std::uint32_t>(files.size()));
    put16(out, static_cast<std::uint32_t>(files.size()));
    put32(out, static_cast<std::uint32_t>(central.size()));
    put32(out, central_offset);
    put16(out, 0);
    return out;
}

// A ZIP archive of one stored entry of `size` zero bytes, written with a hole where the bytes
// are, so a large entry takes almost nothing on disk. The CRC is left at 0 (it is not checked).
void write_sparse_zip(const std::string& path, const std::string& name, std::uint32_t size)
{
    std::string local;
    put32(local, 0x04034b50);
    put16(local, 10);
    put16(local, 0);
    put16(local, 0);
    put16(local, 0);
    put16(local, 0x21);
    put32(local, 0);
    put32(local, size);
    put32(local, size);
    put16(local, static_cast<std::uint32_t>(name.size()));
    put16(local, 0);
    local += name;
    std::string central;
    put32(central, 0x02014b50);
    put16(central, 20);
    put16(central, 10);
    put16(central, 0);
    put16(central, 0);
    put16(central, 0);
    put16(central, 0x21);
    put32(central, 0);
    put32(central, size);
    put32(central, size);
    put16(central, static_cast<std::uint32_t>(name.size()));
    for (int i = 0; i < 4; ++i) put16(central, 0);
    put32(central, 0);
    put32(central, 0);
    central += name;
    // The directory is placed where it would be if the data had been written: header and name,
    // then `size` bytes. The sum is held in 32 bits, so `size` must leave room for the header
    // below 4 GB.
    const std::uint32_t central_offset = static_cast<std::uint32_t>(local.size()) + size;
    put32(central, 0x06054b50);
    put16(central, 0);
    put16(central, 0);
    put16(central, 1);
    put16(central, 1);
    // By now `central` also holds the start of the end record, a 4-byte mark and four 2-byte
    // fields. Those 12 bytes are taken off to leave the size of the directory alone.
    put32(central, static_cast<std::uint32_t>(central.size() - 4 - 2 * 4));
    put32(central, central_offset);
    put16(central, 0);
    std::ofstream out(path, std::ios::binary);
    out << local;
    // Seeking past the end and writing there leaves a gap that reads back as zeros. File systems
    // with sparse files give the gap no blocks.
    out.seekp(central_offset);
    out << central;
}

std::string text_of(const std::optional<std::vector<std::uint8_t>>& bytes)
{
    return bytes ? std::string(bytes->begin(), bytes->end()) : std::string("<none>");
}

// Gives each test its own folder with a small packaged tree under "res" and an initialised `m_res`
// over it. "outside.txt" lies beside "res", so the tests of escaping paths aim at a file that
// really exists. Helpers take names relative to the temporary root, not to the tree.
class ResourceTree : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp writes the final name over the X letters, so this has to be a writable array and
        // not a pointer to a literal.
        char tmpl[] = "/tmp/encore_res_XXXXXX";
        ASSERT_NE(::mkdtemp(tmpl), nullptr);
        m_root = tmpl;
        write("res/assets/sfx/alert.wav", "packaged alert");
        write("res/assets/only_packaged.txt", "packaged only");
        // The songs are written in the order b, a, C so that a listing in creation order would not
        // pass the sorting check.
        write("res/live_songs/b_song/song.ini", "[song]\nname=B\n");
        write("res/live_songs/a_song/song.ini", "[song]\nname=A\n");
        write("res/live_songs/C_song/song.ini", "[song]\nname=C\n");
        write("outside.txt", "must stay out of reach");
        ASSERT_TRUE(m_res.init(nullptr, path("res"))) << m_res.last_error();
    }
    void TearDown() override
    {
        m_res.shutdown();
        fs::remove_all(m_root);
    }

    std::string path(const std::string& name) const { return (m_root / name).string(); }
    void write(const std::string& name, const std::string& data) const
    {
        fs::create_directories((m_root / name).parent_path());
        std::ofstream(path(name), std::ios::binary) << data;
    }

    fs::path m_root;
    Resources m_res;
};

TEST_F(ResourceTree, ReadsThePackagedFolder)
{
    EXPECT_EQ(text_of(m_res.read("assets/sfx/alert.wav")), "packaged alert");
    EXPECT_EQ(m_res.read_text("live_songs/a_song/song.ini"), "[song]\nname=A\n");
    EXPECT_TRUE(m_res.exists("assets/sfx"));
    EXPECT_TRUE(m_res.is_directory("assets/sfx"));
    EXPECT_FALSE(m_res.is_directory("assets/sfx/alert.wav"));
    EXPECT_TRUE(m_res.is_directory(""));
    // Names sort by byte value, so the capital C (0x43) comes before the small a (0x61).
    EXPECT_EQ(m_res.list("live_songs"), (std::vector<std::string>{"C_song", "a_song", "b_song"}));
    EXPECT_EQ(m_res.list(""), (std::vector<std::string>{"assets", "live_songs"}));
    EXPECT_EQ(m_res.real_path_hint("assets/sfx/alert.wav"), path("res") + "/assets/sfx/alert.wav");
}

// A pack lies over the packaged folder file by file: a name in both is read from the pack, a name
// in one stays readable, and listings merge the two without duplicates. Unmounting uncovers the
// packaged file again, and a second unmount of the same pack returns false.
TEST_F(ResourceTree, PackFilesWinAndPackagedFilesStayVisible)
{
    write("data.zip",
          make_zip({{"assets/sfx/alert.wav", "pack alert"},
                    {"assets/only_pack.txt", "pack only"},
                    {"live_songs/d_song/song.ini", "[song]\nname=D\n"}}));
    ASSERT_EQ(m_res.mount_pack(path("data.zip")), engine::OK) << m_res.last_error();

    EXPECT_EQ(text_of(m_res.read("assets/sfx/alert.wav")), "pack alert");
    EXPECT_EQ(text_of(m_res.read("assets/only_packaged.txt")), "packaged only");
    EXPECT_EQ(text_of(m_res.read("assets/only_pack.txt")), "pack only");
    EXPECT_EQ(m_res.list("assets"), (std::vector<std::string>{"only_pack.txt", "only_packaged.txt", "sfx"}));
    EXPECT_EQ(m_res.list("live_songs"), (std::vector<std::string>{"C_song", "a_song", "b_song", "d_song"}));
    EXPECT_EQ(m_res.real_path_hint("assets/sfx/alert.wav"), path("data.zip") + "/assets/sfx/alert.wav");
    EXPECT_EQ(m_res.real_path_hint("assets/only_packaged.txt"), path("res") + "/assets/only_packaged.txt");

    ASSERT_TRUE(m_res.unmount(path("data.zip")));
    EXPECT_EQ(text_of(m_res.read("assets/sfx/alert.wav")), "packaged alert");
    EXPECT_FALSE(m_res.exists("assets/only_pack.txt"));
    EXPECT_FALSE(m_res.unmount(path("data.zip")));
}

TEST_F(ResourceTree, TheLatestMountedPackWins)
{
    write("one.zip", make_zip({{"assets/sfx/alert.wav", "one"}}));
    write("two.zip", make_zip({{"assets/sfx/alert.wav", "two"}}));
    ASSERT_EQ(m_res.mount_pack(path("one.zip")), engine::OK);
    ASSERT_EQ(m_res.mount_pack(path("two.zip")), engine::OK);
    EXPECT_EQ(text_of(m_res.read("assets/sfx/alert.wav")), "two");
    // A pack mounted again (downloaded anew) goes back on top.
    ASSERT_EQ(m_res.mount_pack(path("one.zip")), engine::OK);
    EXPECT_EQ(text_of(m_res.read("assets/sfx/alert.wav")), "one");
    // Relative and absolute spellings name the same mount.
    fs::path here = fs::current_path();
    // The working directory belongs to the whole process, so it is changed just for the relative
    // unmount and put back before further checks.
    fs::current_path(m_root);
    EXPECT_TRUE(m_res.unmount("one.zip"));
    fs::current_path(here);
    EXPECT_EQ(text_of(m_res.read("assets/sfx/alert.wav")), "two");
}

TEST_F(ResourceTree, PacksThatCannotBeMountedLeaveTheTreeAsItWas)
{
    write("garbage.zip", std::string(300, '\x5A'));
    // An entry header takes 30 bytes and this name 20, so a cut at 40 bytes ends inside the name:
    // the file starts like a ZIP but has no directory or end record.
    write("truncated.zip", make_zip({{"assets/sfx/alert.wav", "pack alert"}}).substr(0, 40));
    const std::pair<const char*, int> cases[] = {
        {"missing.zip", engine::ERR_FILE_NOT_FOUND},
        {"garbage.zip", engine::ERR_FILE_UNRECOGNIZED},
        {"truncated.zip", engine::ERR_FILE_UNRECOGNIZED},
    };
    for (auto [name, code] : cases) {
        EXPECT_EQ(m_res.mount_pack(path(name)), code) << name;
        EXPECT_NE(m_res.last_error().find(name), std::string::npos) << m_res.last_error();
        EXPECT_EQ(text_of(m_res.read("assets/sfx/alert.wav")), "packaged alert");
    }
}

TEST_F(ResourceTree, PathsAreNormalizedAndNeverLeaveTheTree)
{
    const std::pair<const char*, std::optional<std::string>> cases[] = {
        {"assets/sfx/alert.wav", "assets/sfx/alert.wav"},
        {"res://assets/sfx/alert.wav", "assets/sfx/alert.wav"},
        {"/assets/sfx/alert.wav", "assets/sfx/alert.wav"},
        {"res:///assets//sfx/./alert.wav", "assets/sfx/alert.wav"},
        {"assets/sfx/", "assets/sfx"},
        {"res://", ""},
        {"", ""},
        {"../outside.txt", std::nullopt},
        {"res://../outside.txt", std::nullopt},
        {"/../outside.txt", std::nullopt},
        {"assets/../../outside.txt", std::nullopt},
        {"assets/../assets/sfx/alert.wav", std::nullopt},
        {"assets/sfx/..", std::nullopt},
        {"assets\\sfx\\alert.wav", std::nullopt},
        {"C:/outside.txt", std::nullopt},
        {"assets/\n.wav", std::nullopt},
    };
    for (const auto& [input, want] : cases) EXPECT_EQ(Resources::normalize(input), want) << input;

    for (const char* escape : {"../outside.txt", "res://../outside.txt", "assets/../../outside.txt"}) {
        EXPECT_FALSE(m_res.read(escape)) << escape;
        EXPECT_FALSE(m_res.exists(escape)) << escape;
        EXPECT_NE(m_res.last_error().find(escape), std::string::npos) << m_res.last_error();
        EXPECT_TRUE(m_res.list(escape).empty());
    }
    EXPECT_EQ(text_of(m_res.read("res://assets/sfx/alert.wav")), "packaged alert");
    EXPECT_EQ(text_of(m_res.read("/assets//sfx/./alert.wav")), "packaged alert");
}

TEST_F(ResourceTree, MissingFilesFoldersAndLimits)
{
    EXPECT_FALSE(m_res.read("assets/sfx/none.wav"));
    EXPECT_NE(m_res.last_error().find("assets/sfx/none.wav"), std::string::npos) << m_res.last_error();
    EXPECT_FALSE(m_res.exists("assets/sfx/none.wav"));
    EXPECT_FALSE(m_res.is_directory("nowhere"));
    EXPECT_TRUE(m_res.list("nowhere").empty());
    EXPECT_TRUE(m_res.list("assets/sfx/alert.wav").empty());
    EXPECT_EQ(m_res.real_path_hint("assets/sfx/none.wav"), "res://assets/sfx/none.wav (not found)");

    EXPECT_FALSE(m_res.read("assets/sfx")) << "a folder is not a file";
    // "packaged alert" is 14 bytes long: a limit of 13 refuses the whole read instead of cutting
    // it short, and a limit of 14 lets it through, so the limit is inclusive.
    EXPECT_FALSE(m_res.read("assets/sfx/alert.wav", 13));
    EXPECT_NE(m_res.last_error().find("13"), std::string::npos) << m_res.last_error();
    EXPECT_EQ(text_of(m_res.read("assets/sfx/alert.wav", 14)), "packaged alert");

    write("res/empty.txt", "");
    // An empty file is a success with zero bytes. The optional is asserted first because the next
    // check dereferences it.
    auto empty = m_res.read("empty.txt");
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->empty());
}

TEST_F(ResourceTree, OneResourceReadStopsAtTheCapWithAConsoleLine)
{
    // A pack entry of 300 MB (a song's audio is a few MB): refused before anything is read.
    constexpr std::uint32_t kHuge = 300u * 1024u * 1024u;
    static_assert(kHuge > Resources::kDefaultMaxBytes);
    write_sparse_zip(path("data.zip"), "assets/huge.ogg", kHuge);
    ASSERT_EQ(m_res.mount_pack(path("data.zip")), engine::OK) << m_res.last_error();
    std::vector<std::string> console;
    engine::set_console_sink([&](std::string_view l) { console.emplace_back(l); });
    auto bytes = m_res.read("assets/huge.ogg");
    // The sink holds a reference to the local `console`, so it is removed before the first ASSERT,
    // which could leave the function early.
    engine::set_console_sink({});
    EXPECT_FALSE(bytes) << "read " << (bytes ? bytes->size() : 0) << " bytes";
    ASSERT_EQ(console.size(), 1u);
    EXPECT_NE(console[0].find("res://assets/huge.ogg"), std::string::npos) << console[0];
    EXPECT_NE(console[0].find(std::to_string(kHuge) + " bytes, over the limit of 268435456 bytes"), std::string::npos)
        << console[0];
    EXPECT_EQ(m_res.last_error(), console[0].substr(console[0].find("res://")));

    // Anything at or under the cap reads whole.
    constexpr std::uint32_t kLarge = 3u * 1024u * 1024u;
    write_sparse_zip(path("other.zip"), "assets/large.ogg", kLarge);
    ASSERT_EQ(m_res.mount_pack(path("other.zip")), engine::OK) << m_res.last_error();
    auto large = m_res.read("assets/large.ogg");
    ASSERT_TRUE(large) << m_res.last_error();
    EXPECT_EQ(large->size(), kLarge);
}

// While one initialised object lives, `init` on another fails; when the first goes out of scope
// its destructor gives up the tree and a new owner can start. Before a successful `init`, mounting
// returns ERR_UNCONFIGURED and reads give nothing.
TEST(Resources, OneOwnerOfTheTreeAtATime)
{
    char tmpl[] = "/tmp/encore_res_XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    const std::string dir = tmpl;
    {
        Resources none;
        EXPECT_FALSE(none.init(nullptr, dir + "/no_such_res"));
        EXPECT_NE(none.last_error().find("no_such_res"), std::string::npos) << none.last_error();
        EXPECT_EQ(none.mount_pack(dir + "/x.zip"), engine::ERR_UNCONFIGURED);
        EXPECT_FALSE(none.read("a.txt"));
    }
    {
        Resources first, second;
        ASSERT_TRUE(first.init(nullptr, dir));
        EXPECT_FALSE(second.init(nullptr, dir));
        EXPECT_TRUE(first.is_ready());
    }
    Resources again;
    EXPECT_TRUE(again.init(nullptr, dir)) << again.last_error();
    again.shutdown();
    fs::remove_all(dir);
}

}  // namespace

// The main thread fails first and the worker second, with different names. If the message were
// shared, the last check would find the worker's file name. The join comes before `worker_error`
// is read, so the string needs no lock.
TEST_F(ResourceTree, EachThreadIsToldWhyItsOwnLastCallFailed)
{
    EXPECT_FALSE(m_res.read("assets/sfx/none.wav"));
    std::string worker_error;
    std::thread([&] {
        EXPECT_FALSE(m_res.read("assets/other_missing.png"));
        worker_error = m_res.last_error();
    }).join();
    EXPECT_NE(worker_error.find("other_missing.png"), std::string::npos) << worker_error;
    EXPECT_NE(m_res.last_error().find("assets/sfx/none.wav"), std::string::npos) << m_res.last_error();
}

// The sound service reads its files on a worker thread; a pack mounted while it reads waits for
// the reads, so every sound comes from the files that were there at start-up.
TEST_F(ResourceTree, SoundsReadAtStartUpComeFromTheFilesPresentEvenWhenAPackIsMountedMeanwhile)
{
    write("data.zip", make_zip({{"assets/sfx/alert.wav", "pack alert"}, {"assets/sfx/text_bip.wav", "pack bip"}}));
    std::mutex m;
    std::vector<std::string> origins;
    bool first = true;
    auto loader = [&](const std::string& p) {
        {
            // The lock covers `first` and `origins`, which the loader changes on the worker while
            // the test reads them. It is also held through the sleep, but is released before the
            // file itself is read.
            std::lock_guard lock(m);
            // The first read is slow, so the mount below comes while the rest are still to be read.
            if (std::exchange(first, false)) std::this_thread::sleep_for(std::chrono::milliseconds(100));
            // The origin is noted when the file is asked for. A missing file gives a "not found"
            // text, which still counts as one request and does not contain "data.zip".
            origins.push_back(m_res.real_path_hint(p));
        }
        return m_res.read(p);
    };
    engine::Mixer mixer;
    mixer.open_virtual(48000);
    engine::Random random(1);
    engine::set_console_sink([](std::string_view) {});  // most cue files are missing here
    Audio audio(mixer, loader, random);
    // This hands the tree a wait to run before its next change, so it has to come before
    // `mount_pack`. Without it the mount could go ahead during the 100 ms sleep and later sounds
    // would come from the pack.
    m_res.before_next_change(audio.wait_for_files());
    ASSERT_EQ(m_res.mount_pack(path("data.zip")), engine::OK) << m_res.last_error();
    {
        std::lock_guard lock(m);
        // Every cue and track was asked for (as .wav, and as .ogg when there was no .wav) before the mount.
        EXPECT_GE(origins.size(), Audio::cue_names().size() + Audio::bgm_tracks().size());
        for (const auto& o : origins) EXPECT_EQ(o.find("data.zip"), std::string::npos) << o;
        EXPECT_NE(std::find(origins.begin(), origins.end(), path("res") + "/assets/sfx/alert.wav"), origins.end());
    }
    // The quiet sink is taken away only after the files are awaited, so console lines about
    // missing cues do not reach the normal output.
    audio.await_files();
    engine::set_console_sink({});
    // The pack itself is in place for everything read from now on.
    EXPECT_EQ(m_res.real_path_hint("assets/sfx/alert.wav"), path("data.zip") + "/assets/sfx/alert.wav");
}
