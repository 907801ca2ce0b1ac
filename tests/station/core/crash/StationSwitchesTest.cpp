/*
 * Tests how the command line is parsed into StationSwitches and how a successor copy's switches
 * are built again. ParseStationSwitches takes either a string vector or argc/argv, program name
 * first. It sets the restart flags, the crash-message caption and text, and the monitor or
 * instance choice. In every case, ShowsRestartCountdown equals restart && restartAfterDump.
 * InstanceSwitchArguments turns a monitor number or an instance name back into arguments, from
 * explicit values or from parsed switches.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "station/core/StationSwitches.h"

namespace {

using Args = std::vector<std::string>;

TEST(StationSwitches, ReadsTheSwitchesAsStartUpDoes)
{
    // monitorGiven records that the switch appeared at all, and hasMonitor records that a number
    // was read after it.
    struct Case {
        Args arguments;
        bool restart, dump, memory;
        bool monitorGiven, hasMonitor;
        int monitor;
        bool hasInstance;
        std::string instance;
    };
    const Case cases[] = {
        {{}, false, false, false, false, false, 0, false, ""},
        {{"-monitor", "2"}, false, false, false, true, true, 2, false, ""},
        {{"-monitor", " 7x"}, false, false, false, true, true, 7, false, ""},
        {{"-monitor"}, false, false, false, true, false, 0, false, ""},
        {{"-monitor", "two"}, false, false, false, true, false, 0, false, ""},
        {{"-monitor", "99999999999"}, false, false, false, true, false, 0, false, ""},
        {{"-instance", "Lobby Hall"}, false, false, false, false, false, 0, true, "Lobby Hall"},
        {{"-instance", ""}, false, false, false, false, false, 0, true, ""},
        {{"-instance"}, false, false, false, false, false, 0, false, ""},
        // "-monitor" decides whenever it is there, even without a number.
        {{"-instance", "Lobby", "-monitor", "1"}, false, false, false, true, true, 1, false, ""},
        {{"-monitor", "-instance", "Lobby"}, false, false, false, true, false, 0, false, ""},
        {{"--Restart", "--RsDump", "-monitor", "2"}, true, true, false, true, true, 2, false, ""},
        {{"--Restart", "--RsVirtaulMemoryOverruns"}, true, false, true, false, false, 0, false, ""},
        {{"--RsDump"}, false, true, false, false, false, 0, false, ""},
    };
    for (const Case& c : cases) {
        // The program name goes first, in argv[0]'s place, ahead of the case's arguments.
        Args arguments{"QVT_Matrix"};
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        const StationSwitches s = ParseStationSwitches(arguments);
        const std::string label = ::testing::PrintToString(c.arguments);
        EXPECT_EQ(s.restart, c.restart) << label;
        EXPECT_EQ(s.restartAfterDump, c.dump) << label;
        EXPECT_EQ(s.restartAfterMemoryOverrun, c.memory) << label;
        EXPECT_EQ(s.ShowsRestartCountdown(), c.restart && c.dump) << label;
        EXPECT_EQ(s.monitorGiven, c.monitorGiven) << label;
        EXPECT_EQ(s.hasMonitor, c.hasMonitor) << label;
        // The monitor value means something only when a number was read, so it is checked only
        // then.
        if (c.hasMonitor) {
            EXPECT_EQ(s.monitor, c.monitor) << label;
        }
        EXPECT_EQ(s.hasInstance, c.hasInstance) << label;
        EXPECT_EQ(s.instance, c.instance) << label;
    }
}

TEST(StationSwitches, CrashMessageTakesCaptionAndText)
{
    const char* argv[] = {"QVT_Matrix", "--CrashMessage", "Tilewall", "line one\n\nline two", nullptr};
    // argc is 4 and does not count the trailing null.
    const StationSwitches s = ParseStationSwitches(4, argv);
    EXPECT_TRUE(s.crashMessage);
    EXPECT_EQ(s.crashCaption, "Tilewall");
    EXPECT_EQ(s.crashText, "line one\n\nline two");
    // Without the text argument, the crash message switch is not set at all.
    EXPECT_FALSE(ParseStationSwitches(Args{"QVT_Matrix", "--CrashMessage", "Tilewall"}).crashMessage);
}

TEST(StationSwitches, SuccessorKeepsTheInstanceButNeverAnEmptyName)
{
    struct Case {
        int monitorSwitch;
        std::string instance;
        Args expected;
    };
    // A monitor number wins over the instance name, and 0 is still a number. With -1 there is no
    // monitor: a non-empty instance name gives -instance, and an empty one gives no arguments.
    const Case cases[] = {
        {2, "[ClientDurovUzevud2]", {"-monitor", "2"}},
        {0, "", {"-monitor", "0"}},
        {-1, "Lobby Hall", {"-instance", "Lobby Hall"}},
        {-1, "", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(InstanceSwitchArguments(c.monitorSwitch, c.instance), c.expected) << c.monitorSwitch << c.instance;

    EXPECT_EQ(InstanceSwitchArguments(ParseStationSwitches(Args{"x", "-monitor", "3"})), (Args{"-monitor", "3"}));
    EXPECT_EQ(InstanceSwitchArguments(ParseStationSwitches(Args{"x", "-instance", "Lobby"})),
              (Args{"-instance", "Lobby"}));
    EXPECT_EQ(InstanceSwitchArguments(ParseStationSwitches(Args{"x", "-instance", ""})), Args{});
    // A -monitor switch with no number gives no arguments, even though an instance name follows
    // it.
    EXPECT_EQ(InstanceSwitchArguments(ParseStationSwitches(Args{"x", "-monitor", "-instance", "Lobby"})), Args{});
}

} // namespace
