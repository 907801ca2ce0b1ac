/*
 * Checks BuildZipArchive, ReadZipEntry and ReplaceFileAtomically together. An archive is built in
 * memory and written in place of a file, then read back both by the unzip tool and by
 * ReadZipEntry. The status test maps each way a read can fail onto a ZipReadStatus, and requires
 * the output string to change only on success. The last test requires a failed replace to leave
 * the old file and no temporary file behind.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>

#include "station/core/ZipArchive.h"
#include "tests/support/TempDir.h"

namespace {

// 768 bytes: every value from 0 to 255 three times, so zero bytes and high bytes all pass through
// the archive.
std::string AllByteValues()
{
    std::string bytes;
    for (int round = 0; round < 3; ++round)
        for (int i = 0; i < 256; ++i)
            bytes.push_back(static_cast<char>(i));
    return bytes;
}

TEST(ZipArchive, BuiltArchivesOpenWithInfoZipAndComeBackByteForByte)
{
    xatest::TempDir dir;
    // The archive file and its entry carry different names; reads go by entry name.
    const std::string archive = dir.File("Main.jpg");
    const std::string bytes = AllByteValues();
    // The password holds a space and a single quote, which the shell command below must pass
    // inside double quotes.
    ASSERT_TRUE(ReplaceFileAtomically(archive, BuildZipArchive("Main.bmp", bytes, "pa ss'word")));
    struct stat info {};
    ASSERT_EQ(::stat(archive.c_str(), &info), 0);
    // Only the permission bits are compared: the file must be readable and writable by its owner
    // alone.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 1) << "no temporary file left";

    // unzip extracts Main.bmp into the same folder, where it is compared with the original bytes.
    ASSERT_EQ(xatest::RunCommand("cd '" + dir.Path().string() + "' && unzip -q -P \"pa ss'word\" Main.jpg"), 0);
    EXPECT_EQ(xatest::ReadFile(dir.File("Main.bmp")), bytes);

    std::string read;
    EXPECT_EQ(ReadZipEntry(archive, "Main.bmp", "pa ss'word", read), ZipReadStatus::Ok);
    EXPECT_EQ(read, bytes);
}

TEST(ZipArchive, ReadStatuses)
{
    xatest::TempDir dir;
    const std::string good = dir.File("good.zip");
    ASSERT_TRUE(ReplaceFileAtomically(good, BuildZipArchive("a.ini", "text", "pw")));
    // A short file that is no archive despite its opening bytes.
    xatest::WriteFile(dir.File("junk.zip"), "PK\x05\x06 not an archive");
    const std::string good_bytes = xatest::ReadFile(good);
    // The first half of a valid archive.
    xatest::WriteFile(dir.File("cut.zip"), good_bytes.substr(0, good_bytes.size() / 2));
    std::filesystem::create_directory(dir.File("folder.zip"));
    struct Case {
        const char* name;
        std::string path;
        const char* entry;
        const char* password;
        ZipReadStatus status;
    };
    // A missing path gives NoArchive, while a path that exists but holds no readable archive, a
    // folder included, gives Unreadable. Entry names are matched with case.
    const Case cases[] = {
        {"read", good, "a.ini", "pw", ZipReadStatus::Ok},
        {"missing file", dir.File("none.zip"), "a.ini", "pw", ZipReadStatus::NoArchive},
        {"not a zip", dir.File("junk.zip"), "a.ini", "pw", ZipReadStatus::Unreadable},
        {"cut short", dir.File("cut.zip"), "a.ini", "pw", ZipReadStatus::Unreadable},
        {"a folder", dir.File("folder.zip"), "a.ini", "pw", ZipReadStatus::Unreadable},
        {"other entry", good, "b.ini", "pw", ZipReadStatus::NoEntry},
        {"names are exact", good, "A.INI", "pw", ZipReadStatus::NoEntry},
        {"wrong password", good, "a.ini", "PW", ZipReadStatus::WrongPassword},
    };
    for (const auto& c : cases) {
        // Preset so each case shows whether a failed read wrote anything.
        std::string bytes = "untouched";
        EXPECT_EQ(ReadZipEntry(c.path, c.entry, c.password, bytes), c.status) << c.name;
        EXPECT_EQ(bytes, c.status == ZipReadStatus::Ok ? "text" : "untouched") << c.name;
    }
}

TEST(ZipArchive, AFailedReplaceLeavesTheOldFile)
{
    xatest::TempDir dir;
    // The parent folder does not exist, so nothing can be written.
    EXPECT_FALSE(ReplaceFileAtomically(dir.File("no-such-folder/file"), "x"));
    const std::string path = dir.File("file");
    xatest::WriteFile(path, "old");
    std::filesystem::create_directory(dir.File("blocker"));
    EXPECT_FALSE(ReplaceFileAtomically(dir.File("blocker"), "new")) << "a folder is not replaced by a file";
    EXPECT_TRUE(std::filesystem::is_directory(dir.File("blocker")));
    EXPECT_EQ(xatest::ReadFile(path), "old");
    // Only file and blocker remain.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 2) << "no temporary file left";
}

} // namespace
