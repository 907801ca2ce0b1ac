/*
 * Checks the platform path and output helpers. ProgramFilePath names this test binary, and
 * ModuleFilePathOf maps one of the binary's functions back to it. FolderOf drops the last
 * component. DataFolder is the program folder unless kDataFolderVariable is set, with its trailing
 * slash dropped. The debug output calls deliver whole lines to a captured sink. A failing
 * WriteFileReplacing leaves the old file and no temporary.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/DataFolder.h"
#include "platform/DebugOutput.h"
#include "platform/ModulePath.h"
#include "platform/UserFolders.h"
#include "tests/support/DebugCapture.h"
#include "tests/support/TempDir.h"

TEST(ModulePath, ProgramPathIsThisTestProgram)
{
    const std::string path = platform::ProgramFilePath();
    EXPECT_NE(path.find("platform_tests"), std::string::npos) << path;
    EXPECT_EQ(platform::ModuleFilePathOf(reinterpret_cast<const void*>(&platform::ProgramFilePath)), path);
}

TEST(ModulePath, FolderOf)
{
    EXPECT_EQ(platform::FolderOf("/a/b/c"), "/a/b");
    // A path directly under the root keeps "/" instead of becoming empty, while a bare name has no
    // folder at all.
    EXPECT_EQ(platform::FolderOf("/c"), "/");
    EXPECT_EQ(platform::FolderOf("c"), "");
}

TEST(DataFolder, ProgramFolderUnlessOverridden)
{
    {
        // An empty value counts as unset here, so the folder of the running program is used.
        xatest::ScopedEnv unset(platform::kDataFolderVariable, "");
        EXPECT_EQ(platform::DataFolder(), platform::FolderOf(platform::ProgramFilePath()));
    }
    xatest::ScopedEnv over(platform::kDataFolderVariable, "/tmp/somewhere/");
    EXPECT_EQ(platform::DataFolder(), "/tmp/somewhere");
}

TEST(DebugOutput, SinkReceivesWholeLines)
{
    xatest::DebugCapture capture;
    platform::DebugOutput("one");
    // The 600-character argument checks that a long formatted line reaches the sink whole and
    // uncut.
    platform::DebugOutputF("two %d %s", 2, std::string(600, 'x').c_str());
    const auto lines = capture.Lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "one");
    EXPECT_EQ(lines[1], "two 2 " + std::string(600, 'x'));
}

// A write that fails part way (here the disk is full: the temporary file's
// name leads to /dev/full) leaves the old file as it was and nothing of the
// failed write beside it.
TEST(WriteFileReplacing, AFailedWriteKeepsTheOldFileAndLeavesNothingBehind)
{
    xatest::TempDir dir;
    const std::string path = dir.File("settings.ini");
    xatest::WriteFile(path, "old");
    // The temporary name is path plus ".tmp"; making it a symlink to /dev/full forces the write to
    // fail.
    std::filesystem::create_symlink("/dev/full", path + ".tmp");

    EXPECT_FALSE(platform::WriteFileReplacing(path, std::string(1 << 16, 'x')));
    EXPECT_EQ(xatest::ReadFile(path), "old");
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir.Path()))
        names.push_back(entry.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{"settings.ini"});
}
