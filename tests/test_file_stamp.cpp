/*
 * Tests SHA-256 digests against known values, and file identities against one file that is
 * created, rewritten with the same bytes and then given its own permissions again. Each step
 * compares the new identity with the one taken before it, so the order of the steps matters.
 */
#include "engine/FileStamp.hpp"
#include "support/SongFolderBuilder.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

namespace fs = std::filesystem;
using test_support::TempDir;
using test_support::write_file;

namespace {

std::string hex(const engine::Sha256Digest& d)
{
    static const char* digits = "0123456789abcdef";
    std::string out;
    for (auto b : d) {
        // The high half of the byte comes first, so 0xba adds 'b' (11) and then 'a' (10).
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    return out;
}

}  // namespace

TEST(FileStamp, Sha256OfKnownTexts)
{
    EXPECT_EQ(hex(engine::sha256_of("abc").value()),
              "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    EXPECT_EQ(hex(engine::sha256_of("").value()), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
}

TEST(FileStamp, IdentityChangesWithEveryChangeOfTheFileAndOnlyThen)
{
    TempDir tmp{"stamp"};
    const fs::path file = tmp.path() / "f";
    EXPECT_FALSE(engine::file_identity(file.string()).has_value());
    EXPECT_FALSE(engine::file_identity(tmp.path().string()).has_value());  // a folder
    write_file(file, std::string("same"));
    const auto first = engine::file_identity(file.string());
    ASSERT_TRUE(first.has_value());
    EXPECT_EQ(engine::file_identity(file.string()), first);
    EXPECT_EQ(first->size, 4);

    // The kernel's file times move in clock ticks: wait past one before each change.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // The same four bytes again: size and content stay equal, so the times have to show the
    // rewrite.
    write_file(file, std::string("same"));
    const auto rewritten = engine::file_identity(file.string());
    ASSERT_TRUE(rewritten.has_value());
    EXPECT_EQ(rewritten->inode, first->inode);
    EXPECT_NE(rewritten, first);

    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // Setting the mode the file already has touches no data, but the system still moves the status
    // change time.
    fs::permissions(file, fs::status(file).permissions());
    const auto chmodded = engine::file_identity(file.string());
    EXPECT_EQ(chmodded->modified_ns, rewritten->modified_ns);
    EXPECT_NE(chmodded->changed_ns, rewritten->changed_ns);
}
