// How QVT_Matrix takes its command line and its port: a monitor number
// beyond the monitors, a port another program holds, instance names that
// could leave the data folder or break its file names, and a start without
// an X display.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "tests/e2e/StationRig.h"
#include "tests/support/LoopbackPeer.h"

namespace {

namespace fs = std::filesystem;
using xatest::StationProcess;

class StationStart : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (std::getenv("DISPLAY") == nullptr)
            GTEST_SKIP() << "no X display";
    }
    StationProcess station;
};

// "-monitor 5" on a one-monitor machine still names its instance and keeps
// 5 as the monitor switch, but the station stays on monitor 0; the settings
// store gets the language it ran in.
TEST_F(StationStart, MonitorBeyondTheMonitorsKeepsItsInstanceOnMonitorZero)
{
    const std::string instance = "[ClientDurovUzevud5]";
    ASSERT_TRUE(station.WriteConfiguration(xatest::FreePort(), instance));
    ASSERT_TRUE(station.Start({"-monitor", "5"}));
    ASSERT_TRUE(station.WaitForLog("matrix server listening on port " + std::to_string(station.Port()), 20000))
        << station.Log();
    EXPECT_NE(station.Log().find("instance \"" + instance + "\" on monitor 0 of 1"), std::string::npos)
        << station.Log();
    const xatest::ScreenWindow wall = xatest::FindWindow("DurovUzevud");
    ASSERT_TRUE(wall.found);
    EXPECT_EQ(wall.x, 0);
    EXPECT_EQ(wall.y, 0);
    EXPECT_EQ(wall.width, 1920);
    EXPECT_EQ(wall.height, 1080);
    EXPECT_EQ(station.Stop(), 0) << station.Log();
    EXPECT_TRUE(fs::exists(station.DataFolder() + "/MatrixConfig_" + instance + ".cfg"));
    EXPECT_NE(xatest::ReadFile(station.SettingsFolder() + "/registry.ini").find("\"LangID\"=dword:"),
              std::string::npos);
}

// A port held by another program: the error box names the port and the
// station stays up (its windows too) until it is ended.
TEST_F(StationStart, BusyPortShowsTheMessageAndTheStationStaysUp)
{
    const xatest::LoopbackServer holder([](xatest::LoopbackConnection&) {}, "0.0.0.0");
    ASSERT_TRUE(holder.IsListening());
    const int port = holder.Port();
    ASSERT_TRUE(station.WriteConfiguration(port));

    ASSERT_TRUE(station.Start());
    const std::string message = "[MessageBox] Error: Can't start video matrix server. Please check if other "
                                "application occupied port " +
                                std::to_string(port) + ".";
    ASSERT_TRUE(station.WaitForLog(message, 20000)) << station.Log();
    EXPECT_TRUE(xatest::WaitUntil([] { return xatest::FindWindow("Error").found; }, 5000, xatest::kScreenPollMs));
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_TRUE(station.Running());
    EXPECT_TRUE(xatest::FindWindow("DurovUzevud").found);
    EXPECT_EQ(station.Stop(), 0) << station.Log();
}

// Names that would leave the data folder or break the store's file name are
// refused before anything starts.
TEST_F(StationStart, UnsafeInstanceNamesAreRefused)
{
    for (const std::string name : {"../escape", "a/b", "a\\b", "..", "say \"hi\"", "it's", "tab\there"}) {
        StationProcess process;
        ASSERT_TRUE(process.Start({"-instance", name}));
        EXPECT_EQ(process.Wait(20000), 2) << name << "\n" << process.Log();
        EXPECT_NE(process.Log().find("is refused"), std::string::npos) << name;
        EXPECT_TRUE(fs::is_empty(process.DataFolder())) << name;
    }
}

// Without its X display the station says which display it tried and ends
// with status 1: no crash, so no dump and no copy started again, also in a
// copy that a crash restart started. Needs no X server of its own.
TEST(StationWithoutDisplay, EndsWithStatusOneAndStartsNothing)
{
    // A display number no X server here uses.
    int number = 4242;
    while (fs::exists("/tmp/.X11-unix/X" + std::to_string(number)) ||
           fs::exists("/tmp/.X" + std::to_string(number) + "-lock"))
        ++number;
    const std::string missing = ":" + std::to_string(number);
    struct Case {
        const char* name;
        std::vector<std::string> switches;
        std::vector<std::string> environment;
        std::string message;
    };
    const std::string notSet =
        "QVT_Matrix: cannot open the X display: DISPLAY is not set (it must name a running X server)";
    const Case cases[] = {
        {"DISPLAY unset, platform not chosen", {}, {"DISPLAY", "QT_QPA_PLATFORM"}, notSet},
        {"DISPLAY naming no server", {"-monitor", "0"}, {"DISPLAY=" + missing, "QT_QPA_PLATFORM=xcb"},
         "QVT_Matrix: cannot open the X display \"" + missing + "\" (DISPLAY must name a running X server)"},
        {"copy restarted after a crash", {"--Restart", "--RsDump", "-instance", "Lobby"}, {"DISPLAY"}, notSet},
        {"crash message copy", {"--CrashMessage", "Tilewall", "text"}, {"DISPLAY"}, notSet},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StationProcess station;
        ASSERT_TRUE(station.Start(c.switches, c.environment));
        // Generous: the point is that it ends by itself.
        EXPECT_EQ(station.Wait(60000), 1) << station.Log();
        EXPECT_FALSE(station.GroupRunning()) << "a copy of the station is left";
        EXPECT_NE(station.Log().find(c.message), std::string::npos) << station.Log();
        EXPECT_EQ(station.Log().find("System encountered a problem"), std::string::npos) << station.Log();
        EXPECT_FALSE(fs::exists(station.DataFolder() + "/dump")) << station.Log();
    }
}

// The offscreen platform needs no X display: the station starts without one.
TEST(StationWithoutDisplay, OffscreenPlatformStillStarts)
{
    StationProcess station;
    ASSERT_TRUE(station.WriteConfiguration(xatest::FreePort()));
    ASSERT_TRUE(station.Start({}, {"DISPLAY", "QT_QPA_PLATFORM=offscreen"}));
    EXPECT_TRUE(station.WaitForLog("matrix server listening on port " + std::to_string(station.Port()), 20000))
        << station.Log();
    EXPECT_EQ(station.Stop(), 0) << station.Log();
}

} // namespace
