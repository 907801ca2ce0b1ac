// The memory-usage logger and its figures: smaps_rollup read as Python's own
// reading of the same file gives, memory the process touches showing up, and
// the lines the logger writes, when it writes them and how it stops.
#include "agent/core/ProcSysInfoGetter.h"
#include "agent/core/SysInfoLogger.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "tests/agent/support/OracleScript.h"
#include "tests/agent/support/ProgressCapture.h"
#include "tests/support/TempDir.h"
#include "tests/support/WaitUntil.h"

namespace {

using namespace std::chrono_literals;

constexpr uint64_t kMiB = 1024 * 1024;

uint64_t PythonPrivateBytes(const std::string& rollupPath)
{
    const auto lines = xatest::RunAgentOracle(XA_AGENT_ORACLES, "smaps_private.py", {rollupPath});
    EXPECT_EQ(lines.size(), 1u);
    if (lines.size() != 1 || lines[0] == "none") {
        ADD_FAILURE() << "the oracle found no figures in " << rollupPath;
        return 0;
    }
    return std::stoull(lines[0]);
}

uint64_t Distance(uint64_t a, uint64_t b)
{
    return a > b ? a - b : b - a;
}

struct MemoryLine {
    uint64_t kilobytes = 0;
    uint64_t bytes = 0;
};

// Every "Memory usage: K KB (B bytes)." of a captured text, which must hold
// nothing else.
std::vector<MemoryLine> MemoryLines(const std::string& text)
{
    static const std::regex line(R"(Memory usage: (\d+) KB \((\d+) bytes\)\.)");
    std::vector<MemoryLine> lines;
    size_t covered = 0;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), line); it != std::sregex_iterator(); ++it) {
        EXPECT_EQ(static_cast<size_t>(it->position()), covered) << text;
        covered = static_cast<size_t>(it->position() + it->length());
        lines.push_back({std::stoull((*it)[1]), std::stoull((*it)[2])});
    }
    EXPECT_EQ(covered, text.size()) << text;
    return lines;
}

class FakeGetter : public CSysInfoGetter {
public:
    FakeGetter(std::function<uint64_t()> answer, std::atomic<int>* alive)
        : m_answer(std::move(answer)), m_alive(alive)
    {
        ++*m_alive;
    }
    ~FakeGetter() override { --*m_alive; }
    uint64_t GetPrivateUsage() override { return m_answer(); }

private:
    std::function<uint64_t()> m_answer;
    std::atomic<int>* m_alive;
};

TEST(ProcSysInfoGetter, SumsPrivateCleanPrivateDirtyAndSwapOnly)
{
    const std::string others =
        "55d0c0000000-7ffd00000000 ---p 00000000 00:00 0                          [rollup]\n"
        "Rss:                1760 kB\nPss:                 230 kB\nShared_Clean:       1608 kB\n"
        "Shared_Dirty:          7 kB\nPrivate_Hugetlb:     512 kB\nSwapPss:              9 kB\n";
    struct Case {
        const char* name;
        std::string text;
        bool ok;
        uint64_t bytes;
    } cases[] = {
        {"kernel layout", others + "Private_Clean:        36 kB\nPrivate_Dirty:       116 kB\nSwap:                 4 kB\n",
         true, (36 + 116 + 4) * 1024},
        {"any order, no final line end", "Swap: 1 kB\nPrivate_Dirty: 2 kB\nPrivate_Clean: 3 kB", true, 6 * 1024},
        {"all zero", "Private_Clean: 0 kB\nPrivate_Dirty: 0 kB\nSwap: 0 kB\n", true, 0},
        {"tabs and CR", "Private_Clean:\t1 kB\r\nPrivate_Dirty:\t1 kB\r\nSwap:\t1 kB\r\n", true, 3 * 1024},
        {"largest sum", "Private_Clean: 18014398509481983 kB\nPrivate_Dirty: 0 kB\nSwap: 0 kB\n", true,
         18014398509481983ull * 1024},
        {"Swap missing", "Private_Clean: 1 kB\nPrivate_Dirty: 1 kB\n", false, 0},
        {"only look-alikes", others + "SwapPss: 1 kB\nPrivate_Cleanish: 1 kB\n", false, 0},
        {"empty", "", false, 0},
        {"other unit", "Private_Clean: 1 MB\nPrivate_Dirty: 1 kB\nSwap: 1 kB\n", false, 0},
        {"no unit", "Private_Clean: 1\nPrivate_Dirty: 1 kB\nSwap: 1 kB\n", false, 0},
        {"negative", "Private_Clean: -1 kB\nPrivate_Dirty: 1 kB\nSwap: 1 kB\n", false, 0},
        {"not a number", "Private_Clean: 1x kB\nPrivate_Dirty: 1 kB\nSwap: 1 kB\n", false, 0},
        {"repeated field", "Private_Clean: 1 kB\nPrivate_Clean: 1 kB\nPrivate_Dirty: 1 kB\nSwap: 1 kB\n", false, 0},
        {"field overflows in bytes", "Private_Clean: 18014398509481984 kB\nPrivate_Dirty: 0 kB\nSwap: 0 kB\n", false, 0},
        {"sum overflows", "Private_Clean: 18014398509481983 kB\nPrivate_Dirty: 1 kB\nSwap: 0 kB\n", false, 0},
        {"count overflows", "Private_Clean: 99999999999999999999 kB\nPrivate_Dirty: 1 kB\nSwap: 0 kB\n", false, 0},
    };
    for (const auto& c : cases) {
        uint64_t bytes = 12345;
        EXPECT_EQ(CProcSysInfoGetter::ParsePrivateUsage(c.text, bytes), c.ok) << c.name;
        EXPECT_EQ(bytes, c.ok ? c.bytes : 12345u) << c.name;
    }
}

TEST(ProcSysInfoGetter, AgreesWithPythonOnTheSameFileAndOnTheLiveProcess)
{
    // A snapshot both read: the figures must match to the byte.
    const xatest::TempDir dir;
    const std::string snapshot = dir.File("smaps_rollup");
    xatest::WriteFile(snapshot, xatest::ReadFile("/proc/self/smaps_rollup"));
    const uint64_t fromSnapshot = CProcSysInfoGetter(snapshot).GetPrivateUsage();
    EXPECT_GT(fromSnapshot, 0u);
    EXPECT_EQ(fromSnapshot, PythonPrivateBytes(snapshot));

    // The live process, read by Python from outside between two reads of
    // ours: within what a few allocations between the reads can change. The
    // kernel may also drop clean pages of the program's own mappings at any
    // moment (under memory pressure, or a reclaim daemon), which moves the
    // figure by megabytes; a few tries keep that from failing the test.
    std::string seen;
    bool agreed = false;
    for (int attempt = 0; attempt < 5 && !agreed; ++attempt) {
        const uint64_t before = CProcSysInfoGetter().GetPrivateUsage();
        const uint64_t python = PythonPrivateBytes("/proc/" + std::to_string(getpid()) + "/smaps_rollup");
        const uint64_t after = CProcSysInfoGetter().GetPrivateUsage();
        agreed = python + 8 * kMiB > std::min(before, after) && python < std::max(before, after) + 8 * kMiB;
        seen += std::to_string(before) + " / " + std::to_string(python) + " / " + std::to_string(after) + "; ";
    }
    EXPECT_TRUE(agreed) << "ours before / Python / ours after: " << seen;

    // A file that cannot be read, or is not a rollup, is 0.
    EXPECT_EQ(CProcSysInfoGetter(dir.File("missing")).GetPrivateUsage(), 0u);
    xatest::WriteFile(dir.File("status"), xatest::ReadFile("/proc/self/status"));
    EXPECT_EQ(CProcSysInfoGetter(dir.File("status")).GetPrivateUsage(), 0u);
}

TEST(ProcSysInfoGetter, CountsMemoryTheProcessWrites)
{
    CProcSysInfoGetter getter;
    const uint64_t before = getter.GetPrivateUsage();
    constexpr size_t kTouched = 64 * kMiB;
    const auto block = std::make_unique<char[]>(kTouched);
    std::memset(block.get(), 0x5a, kTouched);
    const uint64_t after = getter.GetPrivateUsage();
    volatile char keep = block[kTouched / 2];
    (void)keep;
    EXPECT_GE(after, before + kTouched - 8 * kMiB) << before << " -> " << after;
    EXPECT_LT(after, before + kTouched + 16 * kMiB) << before << " -> " << after;
}

TEST(SysInfoLogger, WritesTheFiguresInOnePieceWithoutALineEnd)
{
    const xatest::TempDir dir;
    const std::string missing = dir.File("missing");
    std::atomic<int> alive{0};
    struct Case {
        const char* name;
        std::function<std::unique_ptr<CSysInfoGetter>()> makeGetter;
        const char* text;
    } cases[] = {
        {"just under a MiB",
         [&] { return std::make_unique<FakeGetter>([] { return uint64_t{1048575}; }, &alive); },
         "Memory usage: 1023 KB (1048575 bytes)."},
        {"failing query", [&] { return std::make_unique<CProcSysInfoGetter>(missing); },
         "Memory usage: 0 KB (0 bytes)."},
        {"no getter", [] { return std::unique_ptr<CSysInfoGetter>(); }, ""},
    };
    for (const auto& c : cases) {
        const xatest::ProgressCapture capture;
        {
            CSysInfoLogger::Options options;
            options.makeGetter = c.makeGetter;
            options.tick = 1h;
            const CSysInfoLogger logger(std::move(options));
            if (*c.text) {
                ASSERT_TRUE(xatest::WaitUntil([&] { return !capture.Text().empty(); })) << c.name;
            }
        }
        EXPECT_EQ(capture.Text(), c.text) << c.name;
    }
    EXPECT_EQ(alive, 0);
}

TEST(SysInfoLogger, WritesAtStartThenEveryPeriodAndDropsItsGetterWhenStopped)
{
    const xatest::ProgressCapture capture;
    std::atomic<int> alive{0};
    std::atomic<uint64_t> queries{0};
    {
        CSysInfoLogger::Options options;
        options.makeGetter = [&] { return std::make_unique<FakeGetter>([&] { return 2048 * ++queries; }, &alive); };
        options.tick = 1ms;
        options.ticksPerLine = 3;
        const CSysInfoLogger logger(std::move(options));
        ASSERT_TRUE(xatest::WaitUntil([&] { return queries >= 4; }));
        EXPECT_EQ(alive, 1);
    }
    EXPECT_EQ(alive, 0);
    const auto lines = MemoryLines(capture.Text());
    ASSERT_EQ(lines.size(), queries.load());
    for (size_t i = 0; i < lines.size(); ++i) {
        EXPECT_EQ(lines[i].bytes, 2048 * (i + 1));
        EXPECT_EQ(lines[i].kilobytes, 2 * (i + 1));
    }
}

TEST(SysInfoLogger, DefaultLoggerWritesThisProcessFiguresOnceAndStopsWithinItsTick)
{
    // Built as the library builds it: a second a tick, a line every 30, so
    // one line before it goes.
    // The figure is this process's own, as the getter (checked against
    // Python above) reads it when the line appears. A read later in the
    // test, from outside, once saw 10 MB more than the line: the process
    // had grown in between.
    const xatest::ProgressCapture capture;
    uint64_t atLine = 0;
    {
        const CSysInfoLogger logger;
        ASSERT_TRUE(xatest::WaitUntil([&] { return !capture.Text().empty(); }));
        atLine = CProcSysInfoGetter().GetPrivateUsage();
    }
    const auto lines = MemoryLines(capture.Text());
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].kilobytes, lines[0].bytes / 1024);
    EXPECT_LT(Distance(lines[0].bytes, atLine), 8 * kMiB) << lines[0].bytes << " vs " << atLine;
}

TEST(SysInfoLogger, StoppingEndsATickInProgress)
{
    // With a tick of an hour the test only ends when the stop wakes the
    // logger's sleep.
    const xatest::ProgressCapture capture;
    CSysInfoLogger::Options options;
    options.tick = 1h;
    auto logger = std::make_unique<CSysInfoLogger>(std::move(options));
    ASSERT_TRUE(xatest::WaitUntil([&] { return !capture.Text().empty(); }));
    logger.reset();
    EXPECT_EQ(MemoryLines(capture.Text()).size(), 1u);
}

} // namespace
