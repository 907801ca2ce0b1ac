/*
 * Tests the memory watchdog's soft and hard limits against a fake size and clock, and how those
 * limits are chosen. Rig builds a CMemoryWatchdog with limits of 1800 and 1900 MB, with callbacks
 * that read sizeMB and nowTicks and count warnings, restart attempts and quits. Each
 * CheckMemoryUsage call reads the size and the time and may call back. Warnings are spaced by the
 * time of the last one and never stacked. A quit follows only a restart that reports success. The
 * last test covers the machine-based defaults and the overrides read through
 * SetStationSettingsReader.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "station/core/MemoryWatchdog.h"
#include "station/core/StationSettings.h"

namespace {

// A watchdog over a size and a clock the test sets, counting what it does.
struct Rig {
    // Size in MB handed to the watchdog. The limits are compared strictly, so 1800 does not warn
    // and 1900 does not restart.
    uint64_t sizeMB = 0;
    // Only differences between clock values matter to the watchdog, so any fixed start works.
    int64_t nowTicks = 133'000'000'000'000'000;  // some day in 2022
    int warnings = 0;
    int restarts = 0;
    int quits = 0;
    // Value the restart callback reports. False means the new copy could not be started, and the
    // watchdog must then stay up.
    bool restartWorks = true;
    // Runs inside the warning callback. It stands in for the modal loop of a warning box, during
    // which the timer keeps calling the watchdog.
    std::function<void()> duringWarning;
    // The callbacks, in order, are: size, current time, warning, restart returning success, and
    // quit.
    CMemoryWatchdog watchdog{MemoryLimits{1800, 1900}, {
        [this] { return sizeMB; },
        [this] { return CFileDateTime(nowTicks); },
        [this] {
            ++warnings;
            if (duringWarning)
                duringWarning();
        },
        [this] {
            ++restarts;
            return restartWorks;
        },
        [this] { ++quits; },
    }};

    // Moves the clock forward by kTicksPerSecond per second, so the tests can state their
    // intervals in seconds.
    void AdvanceSeconds(int64_t seconds) { nowTicks += seconds * kTicksPerSecond; }
};

TEST(MemoryWatchdog, WarnsAboveTheSoftLimitAtMostOnceEveryTenMinutes)
{
    Rig rig;
    rig.sizeMB = 1800;
    rig.watchdog.CheckMemoryUsage();
    EXPECT_EQ(rig.warnings, 0) << "at the limit is not above it";

    rig.sizeMB = 1850;
    rig.watchdog.CheckMemoryUsage();
    EXPECT_EQ(rig.warnings, 1);
    const int64_t firstWarning = rig.nowTicks;
    EXPECT_EQ(rig.watchdog.LastWarning().GetTicks(), firstWarning);

    // 60 + 480 + 59 = 599 seconds, one short of ten minutes, so no second warning is due.
    for (const int64_t seconds : {60, 8 * 60, 59}) {  // up to 9:59 after the warning
        rig.AdvanceSeconds(seconds);
        rig.watchdog.CheckMemoryUsage();
    }
    EXPECT_EQ(rig.warnings, 1);
    // This makes exactly 600 seconds, and the spacing rule lets a warning through at equality.
    rig.AdvanceSeconds(1);
    rig.watchdog.CheckMemoryUsage();
    EXPECT_EQ(rig.warnings, 2) << "ten whole minutes after the first";

    rig.sizeMB = 100;  // the memory went down in between: the ten minutes still hold
    rig.AdvanceSeconds(60);
    rig.watchdog.CheckMemoryUsage();
    // 1899 MB is above the soft limit but not above the hard one. Only 120 seconds have passed
    // since the second warning, so nothing happens.
    rig.sizeMB = 1899;
    rig.AdvanceSeconds(60);
    rig.watchdog.CheckMemoryUsage();
    EXPECT_EQ(rig.warnings, 2);
    EXPECT_EQ(rig.restarts, 0);
    EXPECT_EQ(rig.quits, 0);
}

TEST(MemoryWatchdog, RestartsAboveTheHardLimitAndQuitsOnlyWhenTheCopyRuns)
{
    Rig rig;
    rig.sizeMB = 1901;
    rig.restartWorks = false;
    rig.watchdog.CheckMemoryUsage();
    EXPECT_EQ(rig.restarts, 1);
    EXPECT_EQ(rig.quits, 0) << "keeps running when the copy could not be started";
    rig.restartWorks = true;
    rig.watchdog.CheckMemoryUsage();
    EXPECT_EQ(rig.restarts, 2);
    EXPECT_EQ(rig.quits, 1);
    EXPECT_EQ(rig.warnings, 0) << "no warning above the hard limit";
}

TEST(MemoryWatchdog, AnOpenWarningIsNotStackedButTheHardLimitStillActs)
{
    Rig rig;
    rig.sizeMB = 1850;
    int nestedTicks = 0;
    // The box's modal loop keeps the timer ticking: the operator is away for
    // an hour, and then the memory passes the hard limit.
    rig.duringWarning = [&] {
        // Sixty nested checks one minute apart cover an hour. The warning count staying at 1 shows
        // that an open warning blocks new ones even after ten minutes.
        for (; nestedTicks < 60; ++nestedTicks) {
            rig.AdvanceSeconds(60);
            rig.watchdog.CheckMemoryUsage();
        }
        // Above the hard limit, the nested check still restarts and quits while the warning is
        // open.
        rig.sizeMB = 1901;
        rig.watchdog.CheckMemoryUsage();
    };
    // The warning time is stored before the callback runs, so the hour of nested ticks does not
    // move it.
    const int64_t shown = rig.nowTicks;
    rig.watchdog.CheckMemoryUsage();
    EXPECT_EQ(rig.warnings, 1);
    EXPECT_EQ(rig.restarts, 1);
    EXPECT_EQ(rig.quits, 1);
    EXPECT_EQ(rig.watchdog.LastWarning().GetTicks(), shown) << "the time taken before the box was shown";
}

TEST(MemoryWatchdog, LimitsFollowTheMachineAndTheSettings)
{
    struct Case {
        std::string machine;
        uint64_t soft, hard;
    };
    // The 32-bit machine names give 1800/1900 MB, and the 64-bit ones give 3800/3900 MB.
    const Case cases[] = {{"i686", 1800, 1900}, {"i386", 1800, 1900}, {"x86_64", 3800, 3900}, {"aarch64", 3800, 3900}};
    for (const Case& c : cases) {
        const MemoryLimits limits = DefaultMemoryLimits(c.machine);
        EXPECT_EQ(limits.softMB, c.soft) << c.machine;
        EXPECT_EQ(limits.hardMB, c.hard) << c.machine;
    }

    // Limits read with no settings reader, kept as the baseline the zero hard limit must fall back
    // to.
    const MemoryLimits native = StationMemoryLimits();
    std::map<std::string, uint32_t> values{{"MemorySoftLimitMB", 64}, {"MemoryHardLimitMB", 0}};
    // Returning false for an unknown name leaves that limit at its default.
    SetStationSettingsReader([&values](const std::string& name, uint32_t& value) {
        const auto found = values.find(name);
        if (found == values.end())
            return false;
        value = found->second;
        return true;
    });
    MemoryLimits limits = StationMemoryLimits();
    EXPECT_EQ(limits.softMB, 64u);
    EXPECT_EQ(limits.hardMB, native.hardMB) << "0 counts as missing";
    values["MemoryHardLimitMB"] = 96;
    limits = StationMemoryLimits();
    EXPECT_EQ(limits.hardMB, 96u);
    // Clears the reader so that later tests see the defaults again.
    SetStationSettingsReader(nullptr);
}

} // namespace
