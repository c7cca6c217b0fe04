// Durable replacement of files: what is written where, through links and leftovers of a crash, with
// which permissions, one file at a time and many at once.
#include "engine/AtomicFile.hpp"
#include "engine/Error.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include <sys/stat.h>

namespace fs = std::filesystem;
using engine::kReplaceTempSuffix;

namespace {

class AtomicFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        root = fs::temp_directory_path() / ("encore-atomic-" + std::to_string(std::random_device{}()));
        folder = root / "folder";
        outside = root / "outside";
        fs::create_directories(folder);
        fs::create_directories(outside);
    }
    void TearDown() override
    {
        std::error_code ec;
        fs::remove_all(root, ec);
    }
    static void write(const fs::path& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; }
    static std::string read(const fs::path& p)
    {
        std::ifstream in(p, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    static unsigned mode_of(const fs::path& p)
    {
        struct stat st {};
        return ::lstat(p.c_str(), &st) == 0 ? unsigned(st.st_mode & 07777) : 0u;
    }
    // Writes one file with the single or the batch replacement.
    static int replace(bool batch, const fs::path& p, const std::string& text)
    {
        if (!batch) return engine::replace_file_durably(p.string(), std::string_view(text));
        return engine::replace_files_atomically({{p.string(), text}}).at(0);
    }

    fs::path root, folder, outside;
};

TEST_F(AtomicFile, ALinkIsFollowedOnlyToAFileInItsOwnFolder)
{
    for (bool batch : {false, true}) {
        SCOPED_TRACE(batch ? "many at once" : "one file");
        fs::remove_all(folder);
        fs::create_directories(folder);
        write(folder / "real.cfg", "old");
        write(outside / "elsewhere.cfg", "outside");
        fs::create_symlink(folder / "real.cfg", folder / "near.cfg");
        fs::create_symlink(outside / "elsewhere.cfg", folder / "far.cfg");

        ASSERT_EQ(replace(batch, folder / "near.cfg", "near"), engine::OK);
        EXPECT_TRUE(fs::is_symlink(folder / "near.cfg"));
        EXPECT_EQ(read(folder / "real.cfg"), "near");

        // The link out of the folder is replaced by the file itself; nothing outside is written.
        ASSERT_EQ(replace(batch, folder / "far.cfg", "far"), engine::OK);
        EXPECT_FALSE(fs::is_symlink(folder / "far.cfg"));
        EXPECT_EQ(read(folder / "far.cfg"), "far");
        EXPECT_EQ(read(outside / "elsewhere.cfg"), "outside");
        EXPECT_EQ(std::distance(fs::directory_iterator(outside), fs::directory_iterator()), 1);
        EXPECT_FALSE(fs::exists(folder / ("near.cfg" + std::string(kReplaceTempSuffix))));
        EXPECT_FALSE(fs::exists(folder / ("real.cfg" + std::string(kReplaceTempSuffix))));
    }
}

TEST_F(AtomicFile, WhateverACrashLeftInTheTemporaryPlaceIsNeverWrittenThrough)
{
    for (bool batch : {false, true}) {
        SCOPED_TRACE(batch ? "many at once" : "one file");
        const fs::path target = folder / "save.dat";
        const fs::path tmp = target.string() + kReplaceTempSuffix;
        write(outside / "victim", "keep me");

        // A link planted where the temporary file goes.
        fs::remove(tmp);
        fs::create_symlink(outside / "victim", tmp);
        ASSERT_EQ(replace(batch, target, "new 1"), engine::OK);
        EXPECT_EQ(read(target), "new 1");
        EXPECT_EQ(read(outside / "victim"), "keep me");

        // A hard link to another file, as a stale temporary file could be.
        fs::create_hard_link(outside / "victim", tmp);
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
    options.mode = 0600;
    ASSERT_EQ(engine::replace_file_durably(secret.string(), std::string_view("new"), options), engine::OK);
    EXPECT_EQ(mode_of(secret), 0600u);

    int stops = 0;
    options.hook = [&](engine::ReplaceStage stage) {
        EXPECT_EQ(stage, engine::ReplaceStage::TempWritten);
        ++stops;
        return false;
    };
    EXPECT_EQ(engine::replace_file_durably(secret.string(), std::string_view("newer"), options), engine::FAILED);
    EXPECT_EQ(stops, 1);
    EXPECT_EQ(read(secret), "new");
    EXPECT_EQ(read(secret.string() + kReplaceTempSuffix), "newer");
}

TEST_F(AtomicFile, FilesThatCannotBeReplacedSayWhyAndLeaveNothingBehind)
{
    EXPECT_EQ(engine::replace_file_durably((folder / "missing" / "a.cfg").string(), std::string_view("x")),
              engine::ERR_FILE_CANT_OPEN);
    fs::create_directories(folder / "taken" / "inside");
    EXPECT_EQ(engine::replace_file_durably((folder / "taken").string(), std::string_view("x")),
              engine::ERR_FILE_CANT_WRITE);
    const std::vector<int> codes = engine::replace_files_atomically({{(folder / "missing" / "a.cfg").string(), "x"},
                                                                     {(folder / "taken").string(), "x"},
                                                                     {(folder / "fine.cfg").string(), "ok"}});
    EXPECT_EQ(codes, (std::vector<int>{engine::ERR_FILE_CANT_OPEN, engine::ERR_FILE_CANT_WRITE, engine::OK}));
    EXPECT_EQ(read(folder / "fine.cfg"), "ok");
    EXPECT_TRUE(fs::is_directory(folder / "taken" / "inside"));
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"fine.cfg", "taken"}));
}

}  // namespace
