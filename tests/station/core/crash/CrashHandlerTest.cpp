/*
 * Checks the crash handler's pure helpers: how version strings and the time become a dump file
 * name, which arguments a restarted station gets, and how restart settings come from a replaceable
 * settings reader. The name is built in two steps. DumpNamePrefix joins program and versions, then
 * FormatDumpName appends the local time to that prefix in a caller-given buffer and returns the
 * length written.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "station/core/CrashHandler.h"
#include "station/core/StationSettings.h"

namespace {

TEST(CrashHandler, DumpNameFollowsTheNameRule)
{
    // Comma-separated version parts become dot-separated, and spaces around them are dropped.
    EXPECT_EQ(DumpVersionText("2, 0, 0, 35"), "2.0.0.35");
    EXPECT_EQ(DumpVersionText(" 1 ,3,1, 0 "), "1.3.1.0");
    EXPECT_EQ(DumpVersionText(""), "");
    EXPECT_EQ(DumpNamePrefix("Tilewall", "2.0.0.35", "1.3.1.0"), "Tilewall_2.0.0.35_1.3.1.0_");
    // Without XaIPCamX two underscores follow the program version.
    EXPECT_EQ(DumpNamePrefix("Tilewall", "2.0.0.35", ""), "Tilewall_2.0.0.35__");

    struct Case {
        int year, month, day, hour, minute, second, millisecond;
    };
    // The year 10000 shows that %04d is only a minimum width: the name then carries five year
    // digits.
    const Case cases[] = {
        {2024, 3, 15, 9, 30, 12, 45},
        {1999, 12, 31, 23, 59, 59, 999},
        {2038, 1, 1, 0, 0, 0, 0},
        {10000, 1, 2, 3, 4, 5, 6},
    };
    for (const Case& c : cases) {
        DateTimeFields local;
        local.year = c.year;
        local.month = c.month;
        local.day = c.day;
        local.hour = c.hour;
        local.minute = c.minute;
        local.second = c.second;
        local.millisecond = c.millisecond;
        char expected[128];
        // The expected name is built separately with snprintf: the prefix, then
        // YYYYMMDDhhmmss.mmm.
        std::snprintf(expected, sizeof expected, "%s_%s_%s_%04d%02d%02d%02d%02d%02d.%03d", "Tilewall", "2.0.0.35",
                      "1.3.1.0", c.year, c.month, c.day, c.hour, c.minute, c.second, c.millisecond);
        char name[128];
        const size_t length = FormatDumpName(name, sizeof name, "Tilewall_2.0.0.35_1.3.1.0_", local);
        EXPECT_STREQ(name, expected);
        EXPECT_EQ(length, std::string(expected).size());
    }
    DateTimeFields local;
    char small[8];
    // With an 8-byte buffer the 9-character prefix is cut to 7 characters plus the terminator. The
    // return is the 7 written, not the length needed.
    EXPECT_EQ(FormatDumpName(small, sizeof small, "Tilewall_", local), 7u);
    EXPECT_STREQ(small, "Tilewal");
}

TEST(CrashHandler, RestartCommandLines)
{
    using Args = std::vector<std::string>;
    // The reason switches follow --Restart, then come the station's own switches unchanged.
    EXPECT_EQ(RestartArguments({"--RsDump"}, {"-monitor", "2"}), (Args{"--Restart", "--RsDump", "-monitor", "2"}));
    EXPECT_EQ(RestartArguments({"--RsDump"}, {"-instance", "Lobby"}),
              (Args{"--Restart", "--RsDump", "-instance", "Lobby"}));
    EXPECT_EQ(RestartArguments({"--RsVirtaulMemoryOverruns"}, {}), (Args{"--Restart", "--RsVirtaulMemoryOverruns"}));
}

TEST(CrashHandler, RestartSettingsComeThroughTheSettingsReader)
{
    struct Case {
        std::map<std::string, uint32_t> values;
        bool restart;
        bool dumpTest;
    };
    // A missing setting keeps its default: restart on, dump test off. Any nonzero value counts as
    // set, as 7 and 2 show.
    const Case cases[] = {
        {{}, true, false},
        {{{"DisableDumpRestart", 0}, {"EnableDumpTest", 0}}, true, false},
        {{{"DisableDumpRestart", 1}}, false, false},
        {{{"DisableDumpRestart", 7}, {"EnableDumpTest", 1}}, false, true},
        {{{"EnableDumpTest", 2}}, true, true},
    };
    for (const Case& c : cases) {
        // The reader answers false for names the case lacks, which ReadRestartSettings must treat
        // as not set.
        SetStationSettingsReader([&c](const std::string& name, uint32_t& value) {
            const auto found = c.values.find(name);
            if (found == c.values.end())
                return false;
            value = found->second;
            return true;
        });
        ReadRestartSettings();
        EXPECT_EQ(IsDumpRestartEnabled(), c.restart);
        EXPECT_EQ(IsDumpTestEnabled(), c.dumpTest);
    }
    // With no reader at all, reading the settings again must give the defaults.
    SetStationSettingsReader(nullptr);
    ReadRestartSettings();
    EXPECT_TRUE(IsDumpRestartEnabled());
    EXPECT_FALSE(IsDumpTestEnabled());
}

} // namespace
