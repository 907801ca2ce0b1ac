/*
 * Tests the autostart desktop entries the station writes by launching each one through GLib's `gio
 * launch` and recording what actually started. The Exec line of every entry names a Python script
 * that writes its own arguments to a file. The fixture points XDG_CONFIG_HOME at a temporary
 * folder and writes that script there in SetUp. LaunchedArguments clears the old record, launches
 * the entry, waits for the script's marker file and splits the record back into arguments. The
 * tests cover quoting, file naming, the choice of folder, and how instances and restart switches
 * become started arguments.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/AutostartEntry.h"
#include "station/core/StartWithSystem.h"
#include "tests/support/TempDir.h"
#include "tests/support/WaitUntil.h"

namespace {

// The arguments GLib's desktop-entry launcher (`gio launch`) starts for an
// entry: its Exec line runs a Python script that writes its arguments out.
std::vector<std::string> LaunchedArguments(const std::string& entry, const std::string& output)
{
    // Both the output and its marker are removed first, so a launch that writes nothing can't be
    // read as the previous case's arguments.
    std::filesystem::remove(output);
    std::filesystem::remove(output + ".done");
    // A failed launch returns a one-element vector holding that message, which no case expects, so
    // the comparison fails and prints it.
    if (xatest::RunCommand("gio launch '" + entry + "' >/dev/null 2>&1") != 0)
        return {"gio launch failed"};
    // The launch returns before the script has finished, so this waits, with a limit of 20000, for
    // the `.done` file, which the script creates only after the output is complete.
    xatest::WaitUntil([&] { return std::filesystem::exists(output + ".done"); }, 20000);
    std::vector<std::string> arguments;
    const std::string bytes = xatest::ReadFile(output);
    // Every argument is followed by a NUL, so cutting at each NUL gives them back, empty ones
    // included: "a\0\0" gives start 0, end 1, "a", then start 2, end 2, "", then start 3, which is
    // the size, so the loop stops.
    size_t start = 0;
    while (start < bytes.size()) {
        const size_t end = bytes.find('\0', start);
        arguments.push_back(bytes.substr(start, end - start));
        start = end + 1;
    }
    return arguments;
}

class Autostart : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The script's first argument is the output path; every later argument is written as its
        // raw bytes (os.fsencode) followed by a NUL, and only then is the marker file created.
        xatest::WriteFile(m_dir.File("args.py"),
                          "import sys, os\n"
                          "out = sys.argv[1]\n"
                          "open(out, 'wb').write(b''.join(os.fsencode(a) + b'\\0' for a in sys.argv[2:]))\n"
                          "open(out + '.done', 'w').close()\n");
    }

    // A command line whose program writes the arguments after it to a file.
    std::vector<std::string> Recorder(std::vector<std::string> arguments) const
    {
        // The interpreter, the script and the output path go in front, so the script's argv[2:]
        // are exactly the arguments under test.
        arguments.insert(arguments.begin(), {"/usr/bin/python3", m_dir.File("args.py"), Output()});
        return arguments;
    }
    std::string Output() const { return m_dir.File("out"); }
    std::string Folder() const { return m_dir.File("config") + "/autostart"; }

    xatest::TempDir m_dir;
    // m_dir is declared first, so it is constructed before this member asks it for a path.
    xatest::ScopedEnv m_config{"XDG_CONFIG_HOME", m_dir.File("config")};
};

TEST_F(Autostart, EntriesStartExactlyTheirArguments)
{
    // Each case must arrive unchanged through the desktop-entry quoting and field-code rules:
    // quotes, backslashes, `$`, backticks, `%` and a literal "%f", shell metacharacters, an empty
    // argument and UTF-8 text.
    const std::vector<std::vector<std::string>> cases = {
        {"-monitor", "1"},
        {"-instance", "Lobby"},
        {"with space", "quote\"inside", "back\\slash", "dollar$HOME", "back`tick", "100%", "%f", ""},
        {"semi;colon", "pipe|amp&", "star*?", "hash#", "(paren)", "tilde~", "single'quote", "<>", "=x"},
        {"caf\xC3\xA9", "\\\\server\\share"},
    };
    for (const auto& arguments : cases) {
        ASSERT_TRUE(platform::WriteAutostartEntry("QVT Zadaza - test", Recorder(arguments)));
        // On a mismatch the entry file is printed, so the quoting it used can be seen.
        EXPECT_EQ(LaunchedArguments(platform::AutostartEntryPath("QVT Zadaza - test"), Output()), arguments)
            << xatest::ReadFile(platform::AutostartEntryPath("QVT Zadaza - test"));
    }
}

TEST_F(Autostart, EntriesLiveInTheXdgFolderUnderPlainFileNames)
{
    EXPECT_EQ(platform::AutostartFolder(), Folder());
    struct Case {
        std::string valueName;
        std::string file;
    };
    // Spaces, '-', brackets, '/' and '_' become '_' plus two hex digits, while letters, digits and
    // '.' stay. As a result, "../../x" can't leave the folder, and a literal "a_b" can't clash
    // with an escaped name.
    const Case cases[] = {
        {"QVT Zadaza", "QVT_20Zadaza.desktop"},
        {"QVT Zadaza - Lobby", "QVT_20Zadaza_20_2D_20Lobby.desktop"},
        {"QVT Zadaza - [ClientDurovUzevud1]", "QVT_20Zadaza_20_2D_20_5BClientDurovUzevud1_5D.desktop"},
        {"QVT Zadaza - ../../x", "QVT_20Zadaza_20_2D_20.._2F.._2Fx.desktop"},
        {"a_b", "a_5Fb.desktop"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(platform::AutostartEntryPath(c.valueName), Folder() + "/" + c.file) << c.valueName;

    {
        // With XDG_CONFIG_HOME empty, the folder falls back to $HOME/.config/autostart.
        xatest::ScopedEnv noConfig("XDG_CONFIG_HOME", "");
        xatest::ScopedEnv home("HOME", "/home/operator");
        EXPECT_EQ(platform::AutostartFolder(), "/home/operator/.config/autostart");
    }

    std::string exec;
    // A newline in an argument and an empty command line can't be written as an Exec line. A tab
    // makes WriteAutostartEntry fail, and the check after it shows that no file was left behind.
    EXPECT_FALSE(platform::MakeDesktopExec({"/bin/prog", "line\nbreak"}, exec));
    EXPECT_FALSE(platform::MakeDesktopExec({}, exec));
    EXPECT_FALSE(platform::WriteAutostartEntry("QVT Zadaza", {"/bin/prog", "tab\there"}));
    EXPECT_FALSE(std::filesystem::exists(Folder() + "/QVT_20Zadaza.desktop"));
    EXPECT_TRUE(platform::RemoveAutostartEntry("QVT Zadaza"));  // a missing entry is no error
}

TEST_F(Autostart, InstancesStartWithTheirOwnName)
{
    // These Recorder lines stand for the station's own command line, which SetStartWithWindows
    // turns into the started arguments.
    const std::vector<std::string> line = Recorder({"-monitor", "1"});
    const std::vector<std::string> plain = Recorder({});
    struct Case {
        const char* what;
        std::string instance;
        std::vector<std::string> commandLine;
        std::string valueName;
        std::vector<std::string> started;
    };
    // An instance name adds "-instance" and the name, and the value name gains " - " and the name.
    // Other switches are kept, an "-instance" already on the line is not repeated, and the restart
    // switches are dropped.
    const Case cases[] = {
        {"plain start", "", plain, "QVT Zadaza", {}},
        {"chosen instance", "Lobby", plain, "QVT Zadaza - Lobby", {"-instance", "Lobby"}},
        {"per-monitor instance", "[ClientDurovUzevud1]", line, "QVT Zadaza - [ClientDurovUzevud1]",
         {"-monitor", "1", "-instance", "[ClientDurovUzevud1]"}},
        {"named on the command line", "Hall", Recorder({"-instance", "Hall"}), "QVT Zadaza - Hall",
         {"-instance", "Hall"}},
        // A station the crash handler or the memory watchdog started again
        // keeps its own switches, never the recovery ones: the next login
        // would show the crash countdown.
        {"after a crash restart", "", Recorder({"--Restart", "--RsDump"}), "QVT Zadaza", {}},
        {"after a memory restart", "[ClientDurovUzevud1]",
         Recorder({"--Restart", "--RsVirtaulMemoryOverruns", "-monitor", "1"}),
         "QVT Zadaza - [ClientDurovUzevud1]", {"-monitor", "1", "-instance", "[ClientDurovUzevud1]"}},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(SetStartWithWindows(c.instance, true, c.commandLine)) << c.what;
        EXPECT_EQ(LaunchedArguments(platform::AutostartEntryPath(c.valueName), Output()), c.started) << c.what;
        // Turning the option off must delete the entry file of the same value name.
        ASSERT_TRUE(SetStartWithWindows(c.instance, false, c.commandLine));
        EXPECT_FALSE(std::filesystem::exists(platform::AutostartEntryPath(c.valueName))) << c.what;
    }

    // The instance dialogs' entries: nothing for an empty name.
    EXPECT_TRUE(SetInstanceStartWithWindows("", true, plain));
    // For an empty name the call reports success but writes no entry.
    EXPECT_FALSE(std::filesystem::exists(platform::AutostartEntryPath("QVT Zadaza")));
    ASSERT_TRUE(SetInstanceStartWithWindows("Lobby", true, plain));
    EXPECT_EQ(LaunchedArguments(platform::AutostartEntryPath("QVT Zadaza - Lobby"), Output()),
              (std::vector<std::string>{"-instance", "Lobby"}));

    // The first element is an absolute program path, so the entry written from it doesn't depend
    // on the working directory at login.
    const std::vector<std::string> current = CurrentCommandLine();
    ASSERT_FALSE(current.empty());
    EXPECT_TRUE(std::filesystem::path(current.front()).is_absolute());
}

} // namespace
