// Durable replacement of files: what is written where, through links and leftovers of a crash, with
// which permissions, one file at a time and many at once.
#include "engine/AtomicFile.hpp"
#include "engine/Console.hpp"
#include "engine/Error.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>

#include <sys/stat.h>

namespace fs = std::filesystem;
using engine::kReplaceTempSuffix;

namespace {

// Gives each test its own temporary tree with two sibling folders: replacements happen in folder,
// while outside holds files that must stay untouched. The tree is made once per test, not per loop
// round, so tests that run both the single and the batch replacement clear or reuse the folder
// themselves.
class AtomicFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The random number keeps test processes running at the same time out of each other's
        // tree.
        root = fs::temp_directory_path() / ("encore-atomic-" + std::to_string(std::random_device{}()));
        folder = root / "folder";
        outside = root / "outside";
        fs::create_directories(folder);
        fs::create_directories(outside);
    }
    void TearDown() override
    {
        std::error_code ec;
        // The error_code overload reports a failed removal through ec, so cleaning up does not
        // throw out of the teardown.
        fs::remove_all(root, ec);
    }
    // The stream is a temporary, closed at the end of the statement, so the text is in the file
    // before the next line of a test looks at it.
    static void write(const fs::path& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; }
    static std::string read(const fs::path& p)
    {
        std::ifstream in(p, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    // Uses lstat, so a link would report its own mode and not its target's. The mask drops the
    // file type and keeps the permission bits; a missing file gives 0, which matches none of the
    // modes expected below.
    static unsigned mode_of(const fs::path& p)
    {
        struct stat st {};
        return ::lstat(p.c_str(), &st) == 0 ? unsigned(st.st_mode & 07777) : 0u;
    }
    // Writes one file with the single or the batch replacement.
    static int replace(bool batch, const fs::path& p, const std::string& text)
    {
        if (!batch) return engine::replace_file_durably(p.string(), std::string_view(text));
        // The batch call returns one code per entry in the order given, so entry 0 is the code of
        // this file.
        return engine::replace_files_atomically({{p.string(), text}}).at(0);
    }

    fs::path root, folder, outside;
};

TEST_F(AtomicFile, ALinkIsFollowedOnlyToAFileInItsOwnFolder)
{
    for (bool batch : {false, true}) {
        SCOPED_TRACE(batch ? "many at once" : "one file");
        // The first round leaves links behind, and create_symlink throws if the name is taken, so
        // the second round needs an empty folder.
        fs::remove_all(folder);
        fs::create_directories(folder);
        write(folder / "real.cfg", "old");
        write(outside / "elsewhere.cfg", "outside");
        fs::create_symlink(folder / "real.cfg", folder / "near.cfg");
        fs::create_symlink(outside / "elsewhere.cfg", folder / "far.cfg");

        ASSERT_EQ(replace(batch, folder / "near.cfg", "near"), engine::OK);
        // The link itself must survive while the text lands in real.cfg; a plain rename over
        // near.cfg would have turned it into a file.
        EXPECT_TRUE(fs::is_symlink(folder / "near.cfg"));
        EXPECT_EQ(read(folder / "real.cfg"), "near");

        // The link out of the folder is replaced by the file itself; nothing outside is written.
        ASSERT_EQ(replace(batch, folder / "far.cfg", "far"), engine::OK);
        EXPECT_FALSE(fs::is_symlink(folder / "far.cfg"));
        EXPECT_EQ(read(folder / "far.cfg"), "far");
        EXPECT_EQ(read(outside / "elsewhere.cfg"), "outside");
        // One entry means that elsewhere.cfg is alone: no temporary file was left beside the
        // link's target either.
        EXPECT_EQ(std::distance(fs::directory_iterator(outside), fs::directory_iterator()), 1);
        // The temporary file could have been named after the link or after the file it leads to,
        // so both names are checked.
        EXPECT_FALSE(fs::exists(folder / ("near.cfg" + std::string(kReplaceTempSuffix))));
        EXPECT_FALSE(fs::exists(folder / ("real.cfg" + std::string(kReplaceTempSuffix))));
    }
}

TEST_F(AtomicFile, NeitherADeviceNorAPipeIsEverReplacedOrWrittenThrough)
{
    for (bool batch : {false, true}) {
        SCOPED_TRACE(batch ? "many at once" : "one file");
        fs::remove_all(folder);
        fs::create_directories(folder);
        ASSERT_EQ(::mkfifo((folder / "pipe").c_str(), 0600), 0);
        // A relative target is resolved from the folder of the link, so this leads to the pipe
        // just made.
        fs::create_symlink("pipe", folder / "to_pipe.cfg");
        fs::create_symlink("/dev/null", folder / "to_null.cfg");

        // A pipe in the file's place stays a pipe.
        EXPECT_EQ(replace(batch, folder / "pipe", "x"), engine::ERR_FILE_CANT_WRITE);
        EXPECT_TRUE(fs::is_fifo(fs::symlink_status(folder / "pipe")));
        // A link to a pipe or a device beside is not followed: the link itself is replaced.
        for (const char* name : {"to_pipe.cfg", "to_null.cfg"}) {
            SCOPED_TRACE(name);
            ASSERT_EQ(replace(batch, folder / name, "mine"), engine::OK);
            // symlink_status looks at the entry itself, so a link still in place would fail here
            // whatever it leads to.
            EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(folder / name)));
            EXPECT_EQ(read(folder / name), "mine");
        }
        EXPECT_TRUE(fs::is_fifo(fs::symlink_status(folder / "pipe")));
        EXPECT_TRUE(fs::is_character_file(fs::symlink_status("/dev/null")));
        // The three entries are the pipe and the two former links; a forgotten temporary file
        // would make a fourth.
        EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 3);
    }
}

TEST_F(AtomicFile, KeepingLinksRefusesEveryLinkButOneToARegularFileBeside)
{
    write(outside / "elsewhere.cfg", "outside");
    // Each case builds its link at the path it is given, after the folder has been emptied, and
    // may put a helper entry beside it.
    struct Case {
        const char* name;
        std::function<void(const fs::path&)> make;
    };
    const Case refused[] = {
        {"out of the folder", [&](const fs::path& p) { fs::create_symlink(outside / "elsewhere.cfg", p); }},
        {"to a device", [](const fs::path& p) { fs::create_symlink("/dev/null", p); }},
        {"to a folder beside",
         [&](const fs::path& p) {
             fs::create_directory(folder / "sub");
             fs::create_symlink("sub", p);
         }},
        {"dangling", [&](const fs::path& p) { fs::create_symlink(folder / "gone.cfg", p); }},
        {"loop",
         [&](const fs::path& p) {
             // settings.cfg leads to b.cfg and b.cfg back to settings.cfg, so following the links
             // never reaches a file.
             fs::create_symlink(folder / "b.cfg", p);
             fs::create_symlink(p, folder / "b.cfg");
         }},
    };
    std::vector<std::string> console;
    engine::set_console_sink([&](std::string_view l) { console.emplace_back(l); });
    engine::ReplaceOptions keep;
    // Without this option the link out of the folder is replaced by a file, as the first test
    // shows; with it the same link is an error and stays.
    keep.keep_links = true;
    for (const Case& c : refused) {
        SCOPED_TRACE(c.name);
        fs::remove_all(folder);
        fs::create_directories(folder);
        const fs::path link = folder / "settings.cfg";
        c.make(link);
        // read_symlink returns the stored target without following it, so it also works for the
        // dangling link and the loop.
        const fs::path pointed = fs::read_symlink(link);
        // The count depends on the case: 1 for a lone link, 2 where a folder or a second link
        // stands beside it. Comparing before with after shows that a refusal leaves no temporary
        // file.
        const auto before = std::distance(fs::directory_iterator(folder), fs::directory_iterator());
        console.clear();
        EXPECT_EQ(engine::replace_file_durably(link.string(), std::string_view("new"), keep),
                  engine::ERR_FILE_CANT_WRITE);
        ASSERT_TRUE(fs::is_symlink(link));
        EXPECT_EQ(fs::read_symlink(link), pointed);
        EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), before);
        // A refusal says exactly one line, and that line names the link the caller asked for.
        ASSERT_EQ(console.size(), 1u);
        EXPECT_NE(console[0].find(link.string()), std::string::npos) << console[0];
    }
    engine::set_console_sink({});
    EXPECT_EQ(read(outside / "elsewhere.cfg"), "outside");

    // A link to a regular file beside, even through another link, is written where it ends.
    write(folder / "real.cfg", "old");
    fs::create_symlink("real.cfg", folder / "step.cfg");
    // The chain is near.cfg to step.cfg to real.cfg, with one absolute and one relative target,
    // and both steps stay inside the folder.
    fs::create_symlink(folder / "step.cfg", folder / "near.cfg");
    ASSERT_EQ(engine::replace_file_durably((folder / "near.cfg").string(), std::string_view("near"), keep), engine::OK);
    EXPECT_TRUE(fs::is_symlink(folder / "near.cfg"));
    EXPECT_EQ(read(folder / "real.cfg"), "near");
}

TEST_F(AtomicFile, WhateverACrashLeftInTheTemporaryPlaceIsNeverWrittenThrough)
{
    for (bool batch : {false, true}) {
        SCOPED_TRACE(batch ? "many at once" : "one file");
        const fs::path target = folder / "save.dat";
        // The temporary file has a fixed name beside its target, so whatever an earlier run left
        // there is met again by the next replacement.
        const fs::path tmp = target.string() + kReplaceTempSuffix;
        write(outside / "victim", "keep me");

        // A link planted where the temporary file goes.
        fs::remove(tmp);
        fs::create_symlink(outside / "victim", tmp);
        // Opening the temporary name for writing would follow the link and put "new 1" into
        // victim.
        ASSERT_EQ(replace(batch, target, "new 1"), engine::OK);
        EXPECT_EQ(read(target), "new 1");
        EXPECT_EQ(read(outside / "victim"), "keep me");

        // A hard link to another file, as a stale temporary file could be.
        fs::create_hard_link(outside / "victim", tmp);
        // Refusing to follow links does not help here: a hard link is the same file as victim, so
        // truncating it would empty both. The old name has to go and a new file be made.
        ASSERT_EQ(replace(batch, target, "new 2"), engine::OK);
        EXPECT_EQ(read(target), "new 2");
        EXPECT_EQ(read(outside / "victim"), "keep me");
        EXPECT_FALSE(fs::exists(tmp));
        fs::remove(outside / "victim");
    }
}

TEST_F(AtomicFile, PermissionsAreKeptOrGivenAndAStopAfterTheTemporaryWriteKeepsTheOldFile)
{
    const fs::path shared = folder / "settings.cfg";
    write(shared, "a");
    ::chmod(shared.c_str(), 0640);
    // 0640 differs from the 0644 that a new file gets below, so a mode that was kept cannot be
    // mistaken for the default.
    ASSERT_EQ(engine::replace_file_durably(shared.string(), std::string_view("b")), engine::OK);
    EXPECT_EQ(mode_of(shared), 0640u);
    ASSERT_EQ(engine::replace_files_atomically({{shared.string(), "c"}}).at(0), engine::OK);
    EXPECT_EQ(mode_of(shared), 0640u);
    ASSERT_EQ(engine::replace_file_durably((folder / "new.cfg").string(), std::string_view("n")), engine::OK);
    EXPECT_EQ(mode_of(folder / "new.cfg"), 0644u);

    // A private file stays private whatever the file it replaces allowed.
    const fs::path secret = folder / "save.dat";
    write(secret, "old");
    ::chmod(secret.c_str(), 0644);
    engine::ReplaceOptions options;
    // A mode given in the options wins over the one the old file has, here 0600 over 0644.
    options.mode = 0600;
    ASSERT_EQ(engine::replace_file_durably(secret.string(), std::string_view("new"), options), engine::OK);
    EXPECT_EQ(mode_of(secret), 0600u);

    int stops = 0;
    // The hook is told the stage reached, and returning false stops the replacement there, which
    // stands in for a crash between writing the temporary file and renaming it.
    options.hook = [&](engine::ReplaceStage stage) {
        EXPECT_EQ(stage, engine::ReplaceStage::TempWritten);
        ++stops;
        return false;
    };
    EXPECT_EQ(engine::replace_file_durably(secret.string(), std::string_view("newer"), options), engine::FAILED);
    EXPECT_EQ(stops, 1);
    EXPECT_EQ(read(secret), "new");
    // Unlike a replacement that fails, one stopped by the hook leaves its complete temporary file
    // behind, as a crash would.
    EXPECT_EQ(read(secret.string() + kReplaceTempSuffix), "newer");
}

TEST_F(AtomicFile, FilesThatCannotBeReplacedSayWhyAndLeaveNothingBehind)
{
    EXPECT_EQ(engine::replace_file_durably((folder / "missing" / "a.cfg").string(), std::string_view("x")),
              engine::ERR_FILE_CANT_OPEN);
    // The folder has something in it, so it can neither be renamed over nor removed as an empty
    // one.
    fs::create_directories(folder / "taken" / "inside");
    EXPECT_EQ(engine::replace_file_durably((folder / "taken").string(), std::string_view("x")),
              engine::ERR_FILE_CANT_WRITE);
    // Failures do not stop the batch: the third file is written although the first two fail, and
    // the codes keep the order of the entries.
    const std::vector<int> codes = engine::replace_files_atomically({{(folder / "missing" / "a.cfg").string(), "x"},
                                                                     {(folder / "taken").string(), "x"},
                                                                     {(folder / "fine.cfg").string(), "ok"}});
    EXPECT_EQ(codes, (std::vector<int>{engine::ERR_FILE_CANT_OPEN, engine::ERR_FILE_CANT_WRITE, engine::OK}));
    EXPECT_EQ(read(folder / "fine.cfg"), "ok");
    EXPECT_TRUE(fs::is_directory(folder / "taken" / "inside"));
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
    // A directory is listed in no particular order, so the names are sorted before they are
    // compared.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"fine.cfg", "taken"}));
}

}  // namespace

namespace {

TEST_F(AtomicFile, ContentsMadeWhileWritingReplaceTheFileOnlyWhenWhole)
{
    const fs::path p = folder / "made.dat";
    write(p, "old");
    // Parts of every size, over the size at which the file starts going to the disk early.
    std::string whole;
    // Hands over 0, 5 and 3145728 bytes, filled with 'a', 'f' and 'o', so a lost or swapped part
    // shows. Each call also appends to whole, so the comparison below holds only if the contents
    // are asked for once.
    auto three_parts = [&](const engine::ContentsSink& put) {
        for (const std::size_t size : {std::size_t(0), std::size_t(5), std::size_t(3u << 20)}) {
            const std::string part(size, char('a' + size % 26));
            whole += part;
            // The part lives only for this round, so the sink has to be done with the bytes when
            // it returns. A false from it means stop, and is passed on.
            if (!put({reinterpret_cast<const std::uint8_t*>(part.data()), part.size()})) return false;
        }
        return true;
    };
    ASSERT_EQ(engine::replace_file_durably_from(p.string(), three_parts), engine::OK);
    EXPECT_EQ(read(p), whole);

    // Contents given up half-way leave the old file and no temporary file.
    auto given_up = [](const engine::ContentsSink& put) {
        const std::uint8_t half[] = {'h', 'a', 'l', 'f'};
        put(half);
        // The false returned here is what gives the contents up, even though the bytes already put
        // were written.
        return false;
    };
    EXPECT_EQ(engine::replace_file_durably_from(p.string(), given_up), engine::ERR_FILE_CANT_WRITE);
    EXPECT_EQ(read(p), whole);
    EXPECT_FALSE(fs::exists(p.string() + kReplaceTempSuffix));
}

}  // namespace
