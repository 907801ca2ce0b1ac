// The crash path of the real station: with EnableDumpTest set, the
// operator opens the settings through the control strip and presses "Let Me
// Dump"; the station writes its dump and a successor starts with
// "--Restart --RsDump" and the same instance switch. This test process is a
// child subreaper, so the successor (started through an intermediate
// process) becomes its child and is ended here.
#include <gtest/gtest.h>

#include <dirent.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/e2e/StationRig.h"

namespace {

namespace fs = std::filesystem;

// The arguments of a process, from /proc.
std::vector<std::string> CommandLine(pid_t pid)
{
    std::vector<std::string> arguments;
    std::ifstream in("/proc/" + std::to_string(pid) + "/cmdline", std::ios::binary);
    std::string argument;
    while (std::getline(in, argument, '\0'))
        arguments.push_back(argument);
    return arguments;
}

// Children of this process that run the station program.
std::vector<pid_t> StationChildren()
{
    std::vector<pid_t> found;
    DIR* proc = ::opendir("/proc");
    if (proc == nullptr)
        return found;
    while (dirent* entry = ::readdir(proc)) {
        const pid_t pid = static_cast<pid_t>(std::atoi(entry->d_name));
        if (pid <= 0)
            continue;
        std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
        std::string line;
        std::getline(stat, line);
        const size_t close = line.rfind(')');
        if (close == std::string::npos)
            continue;
        std::istringstream rest(line.substr(close + 2));
        std::string state;
        pid_t parent = 0;
        rest >> state >> parent;
        const std::vector<std::string> arguments = CommandLine(pid);
        if (parent == ::getpid() && !arguments.empty() &&
            arguments[0].find("QVT_Matrix") != std::string::npos)
            found.push_back(pid);
    }
    ::closedir(proc);
    return found;
}

std::vector<std::string> DumpFiles(const std::string& folder)
{
    std::vector<std::string> dumps;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(folder + "/dump", error))
        if (entry.path().extension() == ".dmp")
            dumps.push_back(entry.path().string());
    return dumps;
}

TEST(StationCrash, LetMeDumpWritesTheDumpAndStartsTheSameInstanceAgain)
{
    if (std::getenv("DISPLAY") == nullptr)
        GTEST_SKIP() << "no X display";
    ::prctl(PR_SET_CHILD_SUBREAPER, 1);
    xatest::StationProcess station;
    ASSERT_TRUE(station.WriteConfiguration(xatest::FreePort(), "Lobby"));
    ASSERT_TRUE(station.SetRegistryValue("EnableDumpTest", 1));
    ASSERT_TRUE(station.Start({"-instance", "Lobby"}));
    ASSERT_TRUE(station.WaitForLog("matrix server listening on port", 20000)) << station.Log();

    // The pointer at the monitor's bottom edge brings the strip into view;
    // its settings button (the skin's BUTTON_CONFIG, 46 x 46 at 157, 13).
    xatest::ScreenWindow strip;
    ASSERT_TRUE(xatest::WaitUntil(
        [&] {
            xatest::XdoTool("mousemove 960 1079");
            strip = xatest::FindWindow("QVT Zadaza");
            return strip.found && strip.y > 0;
        },
        10000, xatest::kScreenPollMs));
    xatest::XdoTool("mousemove " + std::to_string(strip.x + 157 + 23) + " " + std::to_string(strip.y + 13 + 23) +
                    " click 1");

    // No station password: the prompt takes an empty entry.
    xatest::ScreenWindow prompt;
    ASSERT_TRUE(xatest::WaitUntil([&] { return (prompt = xatest::FindWindow("Password Confrim")).found; }, 10000,
                                  xatest::kScreenPollMs))
        << station.Log();
    // Until the prompt takes it (it may not have the keyboard yet); a key
    // once the settings dialog is up would press its OK.
    xatest::ScreenWindow settings;
    ASSERT_TRUE(xatest::WaitUntil(
        [&] {
            settings = xatest::FindWindow("Zadaza Configuration (Version 3.1.0.12)");
            if (!settings.found && xatest::FindWindow("Password Confrim").found) {
                xatest::XdoTool("search --onlyvisible --name '^Password Confrim$' windowfocus --sync");
                xatest::XdoTool("key Return");
            }
            return settings.found;
        },
        10000, 300))
        << station.Log();

    // "Let Me Dump" is the settings dialog's bottom-left button.
    xatest::XdoTool("mousemove " + std::to_string(settings.x + 20) + " " +
                    std::to_string(settings.y + settings.height - 20) + " click 1");

    EXPECT_EQ(station.Wait(30000), 128 + SIGSEGV) << station.Log();
    const std::vector<std::string> dumps = DumpFiles(station.DataFolder());
    ASSERT_EQ(dumps.size(), 1u) << station.Log();
    const std::string report = xatest::ReadFile(dumps[0]);
    EXPECT_NE(report.find("SIGSEGV"), std::string::npos);
    EXPECT_NE(fs::path(dumps[0]).filename().string().find("Tilewall_3.1.0.12_"), std::string::npos);

    std::vector<pid_t> successors;
    ASSERT_TRUE(
        xatest::WaitUntil([&] { return !(successors = StationChildren()).empty(); }, 20000, xatest::kScreenPollMs));
    const std::vector<std::string> arguments = CommandLine(successors[0]);
    EXPECT_EQ(std::vector<std::string>(arguments.begin() + 1, arguments.end()),
              (std::vector<std::string>{"--Restart", "--RsDump", "-instance", "Lobby"}));
    // It shows the restart countdown first.
    EXPECT_TRUE(
        xatest::WaitUntil([] { return xatest::FindWindow("Restart QVT Zadaza").found; }, 20000, xatest::kScreenPollMs));
    for (pid_t successor : successors) {
        ::kill(successor, SIGKILL);
        ::waitpid(successor, nullptr, 0);
    }
}

} // namespace
