/*
 * Checks platform::RegistryStore, which keeps registry.ini in a given folder as .reg-style [key]
 * sections with "name"=dword:hex lines. Key and value names match regardless of case. Only
 * well-formed dwords of the asked key are read, and the output is left untouched otherwise. Writes
 * create missing folders, replace or add one line and keep the rest of the file. They fail without
 * change when the folder is really a file, and lose nothing when four processes write at once.
 * SettingsFolder comes from XA_SETTINGS_DIR, else XDG_CONFIG_HOME plus QVT_Matrix.
 */
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "platform/RegistryStore.h"
#include "tests/support/TempDir.h"

namespace {

constexpr const char* kKey = "HKEY_LOCAL_MACHINE\\SOFTWARE\\ZEDAZU";

// Names such as P3V24 are unique per process and value, so a write lost by one writer shows up as
// one missing name.
std::string ValueName(int process, int value)
{
    char name[32];
    std::snprintf(name, sizeof name, "P%dV%d", process, value);
    return name;
}

// Values as an administrator or an older tool may have written them: only a
// DWORD of the asked key reads; strings, binary data and broken numbers count
// as missing, like a typed registry read of the wrong type.
TEST(RegistryStore, ReadsDwordsOfItsKeyOnly)
{
    xatest::TempDir dir;
    xatest::WriteFile(dir.File("registry.ini"),
                      "; written by hand\r\n"
                      "[HKEY_LOCAL_MACHINE\\SOFTWARE\\OTHER]\r\n"
                      "\"LangID\"=dword:00000011\r\n"
                      "\r\n"
                      "[hkey_local_machine\\software\\zedazu]\r\n"
                      "\"LangID\"=dword:0000001e\r\n"
                      "\"UseOpenGL\"=\"1\"\r\n"
                      "\"DrawOpenGLMark\"=hex:01,00,00,00\r\n"
                      "\"DisableDumpRestart\"=dword:123456789\r\n"
                      "\"EnableDumpTest\"=dword:0000000g\r\n"
                      "DontDecodeVideo = DWORD:FFFFFFFF\r\n");
    const platform::RegistryStore store(dir.Path().string(), kKey);
    // Traces: LangID reads 0x1e = 30 from the lower-case section, not 0x11 from OTHER. 123456789
    // has nine hex digits and does not fit 32 bits. 0000000g is not hex. The unquoted name with
    // spaces around "=" and upper-case DWORD still reads as 0xFFFFFFFF.
    struct Case {
        const char* name;
        bool found;
        uint32_t value;
    } cases[] = {
        {"LangID", true, 30},       {"langid", true, 30},           {"UseOpenGL", false, 0},
        {"DrawOpenGLMark", false, 0}, {"DisableDumpRestart", false, 0}, {"EnableDumpTest", false, 0},
        {"DontDecodeVideo", true, 0xFFFFFFFFu}, {"Missing", false, 0},
    };
    for (const Case& c : cases) {
        // 77 marks "untouched": a failed read must leave the caller's value as it was.
        uint32_t value = 77;
        EXPECT_EQ(store.ReadDword(c.name, value), c.found) << c.name;
        EXPECT_EQ(value, c.found ? c.value : 77u) << c.name;
    }
}

TEST(RegistryStore, MissingFileOrFolderReadsNothing)
{
    xatest::TempDir dir;
    // The folder itself does not exist, so there is no file to open, and the read must simply
    // report nothing found.
    const platform::RegistryStore store(dir.File("not-there"), kKey);
    uint32_t value = 0;
    EXPECT_FALSE(store.ReadDword("LangID", value));
}

// A write changes the one line (or adds it to its key, or adds the key) and
// keeps everything else of the file, comments and other keys included.
TEST(RegistryStore, WriteKeepsTheRestOfTheFile)
{
    xatest::TempDir dir;
    // A nested folder that does not exist yet: the first write has to create the whole path.
    const std::string folder = dir.File("settings/nested");
    platform::RegistryStore store(folder, kKey);
    ASSERT_TRUE(store.WriteDword("LangID", 9));
    ASSERT_TRUE(store.WriteDword("UseOpenGL", 1));
    ASSERT_TRUE(store.WriteDword("LangID", 0x407));
    // The second LangID write replaced its line in place, keeping it ahead of UseOpenGL. Values
    // are printed as eight hex digits, 0x407 as 00000407, and lines end in LF only.
    EXPECT_EQ(xatest::ReadFile(folder + "/registry.ini"),
              "[HKEY_LOCAL_MACHINE\\SOFTWARE\\ZEDAZU]\n\"LangID\"=dword:00000407\n\"UseOpenGL\"=dword:00000001\n");

    // Replacing the file behind the store's back shows that each write reads the current file
    // rather than a copy held from before.
    xatest::WriteFile(folder + "/registry.ini", "; keep me\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\OTHER]\n\"A\"=\"text\"\n");
    ASSERT_TRUE(store.WriteDword("LangID", 9));
    // A key that is missing gets appended after one blank line, spelled as given to the store.
    EXPECT_EQ(xatest::ReadFile(folder + "/registry.ini"),
              "; keep me\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\OTHER]\n\"A\"=\"text\"\n\n"
              "[HKEY_LOCAL_MACHINE\\SOFTWARE\\ZEDAZU]\n\"LangID\"=dword:00000009\n");
    uint32_t value = 0;
    ASSERT_TRUE(store.ReadDword("LangID", value));
    EXPECT_EQ(value, 9u);
}

TEST(RegistryStore, UnwritableFolderFailsWithoutChange)
{
    xatest::TempDir dir;
    xatest::WriteFile(dir.File("file"), "x");
    platform::RegistryStore store(dir.File("file"), kKey); // a file where the folder should be
    EXPECT_FALSE(store.WriteDword("LangID", 9));
    EXPECT_EQ(xatest::ReadFile(dir.File("file")), "x");
}

// Station processes of several monitors start together and each writes its
// language back: no write may lose another's.
TEST(RegistryStore, ConcurrentWritersOfSeveralProcessesLoseNothing)
{
    xatest::TempDir dir;
    constexpr int kProcesses = 4;
    constexpr int kValues = 25;
    pid_t children[kProcesses];
    for (int p = 0; p < kProcesses; ++p) {
        // Each child writes its 25 values with its own store and leaves through _exit, which skips
        // exit handlers and the parent's gtest teardown; exit status 1 reports a failed write.
        children[p] = ::fork();
        ASSERT_GE(children[p], 0);
        if (children[p] == 0) {
            platform::RegistryStore store(dir.Path().string(), kKey);
            bool ok = true;
            for (int v = 0; v < kValues; ++v)
                ok = store.WriteDword(ValueName(p, v), uint32_t(p * 100 + v)) && ok;
            ::_exit(ok ? 0 : 1);
        }
    }
    for (pid_t child : children) {
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    // A fresh store reads after every child has exited: all 100 values must be there, for example
    // P2V7 holding 2 * 100 + 7 = 207.
    const platform::RegistryStore store(dir.Path().string(), kKey);
    for (int p = 0; p < kProcesses; ++p)
        for (int v = 0; v < kValues; ++v) {
            uint32_t value = 0;
            EXPECT_TRUE(store.ReadDword(ValueName(p, v), value));
            EXPECT_EQ(value, uint32_t(p * 100 + v));
        }
}

TEST(RegistryStore, SettingsFolderFollowsTheVariables)
{
    {
        // Repeated trailing slashes are all dropped from the variable's value.
        xatest::ScopedEnv over("XA_SETTINGS_DIR", "/tmp/over//");
        EXPECT_EQ(platform::SettingsFolder(), "/tmp/over");
    }
    // An empty XA_SETTINGS_DIR counts as unset, so XDG_CONFIG_HOME decides the folder.
    xatest::ScopedEnv none("XA_SETTINGS_DIR", "");
    xatest::ScopedEnv config("XDG_CONFIG_HOME", "/tmp/config");
    EXPECT_EQ(platform::SettingsFolder(), "/tmp/config/QVT_Matrix");
}

} // namespace
