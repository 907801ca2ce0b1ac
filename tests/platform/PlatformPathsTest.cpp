#include <gtest/gtest.h>

#include "platform/DataFolder.h"
#include "platform/DebugOutput.h"
#include "platform/ModulePath.h"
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
    EXPECT_EQ(platform::FolderOf("/c"), "/");
    EXPECT_EQ(platform::FolderOf("c"), "");
}

TEST(DataFolder, ProgramFolderUnlessOverridden)
{
    {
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
    platform::DebugOutputF("two %d %s", 2, std::string(600, 'x').c_str());
    const auto lines = capture.Lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "one");
    EXPECT_EQ(lines[1], "two 2 " + std::string(600, 'x'));
}
