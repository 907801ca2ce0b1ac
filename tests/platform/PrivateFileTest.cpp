/*
 * Checks OpenPrivateFile and OpenPrivateFd. A file opened for writing ends with exactly owner read
 * and write permissions, whether it is new or an existing file first made wider. The stdio mode
 * still decides between truncating ("w") and appending ("a", "a+"). A read-only mode and a path
 * inside a missing folder both return null.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/PrivateFile.h"
#include "tests/support/TempDir.h"

namespace {

namespace fs = std::filesystem;

// Owner read plus owner write, that is 0600: the permissions every file opened here must end with.
constexpr fs::perms kPrivate = fs::perms::owner_read | fs::perms::owner_write;

std::string Content(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(PrivateFile, CreatesOrNarrowsToOwnerOnlyAndKeepsTheStdioMode)
{
    struct Case {
        const char* mode;
        bool existing;
        const char* after;
    };
    const Case cases[] = {
        {"w", false, "new"},
        {"w", true, "new"},
        {"a", false, "new"},
        {"a", true, "oldnew"},
        {"a+", true, "oldnew"},
    };
    xatest::TempDir dir;
    for (const Case& c : cases) {
        const std::string path = dir.File(std::string("file-") + c.mode + (c.existing ? "-old" : "-new"));
        if (c.existing) {
            std::ofstream(path) << "old";
            // Giving the old file wider rights shows that opening narrows an existing file's
            // permissions, not only those of a newly created one.
            fs::permissions(path, fs::perms::owner_all | fs::perms::group_read | fs::perms::others_read);
        }
        std::FILE* file = platform::OpenPrivateFile(path, c.mode);
        ASSERT_NE(file, nullptr) << c.mode;
        std::fputs("new", file);
        std::fclose(file);
        EXPECT_EQ(Content(path), c.after) << c.mode;
        EXPECT_EQ(fs::status(path).permissions(), kPrivate) << c.mode << " " << c.existing;
    }
    EXPECT_EQ(platform::OpenPrivateFile(dir.File("x"), "r"), nullptr) << "only modes that write";
    EXPECT_EQ(platform::OpenPrivateFile(dir.File("missing/x"), "w"), nullptr);
}

TEST(PrivateFile, DescriptorFormCreatesOwnerOnly)
{
    xatest::TempDir dir;
    const std::string path = dir.File("dump");
    // The file does not exist and O_CREAT is not passed, so a valid descriptor here means
    // OpenPrivateFd creates the file itself, again owner-only.
    const int fd = platform::OpenPrivateFd(path.c_str(), O_WRONLY | O_TRUNC);
    ASSERT_GE(fd, 0);
    ::close(fd);
    EXPECT_EQ(fs::status(path).permissions(), kPrivate);
}

} // namespace
