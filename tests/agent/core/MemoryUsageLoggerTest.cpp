// The memory-usage logger and its figures: smaps_rollup read as Python's own
// reading of the same file gives, memory the process writes showing up and
// file pages it reads not, whatever other processes share its pages, and the
// lines the logger writes, when it writes them and how it stops.
#include "agent/core/ProcSysInfoGetter.h"
#include "agent/core/SysInfoLogger.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "tests/agent/support/OracleScript.h"
#include "tests/support/ChildProcess.h"
#include "tests/agent/support/ProgressCapture.h"
#include "tests/support/TempDir.h"
#include "tests/support/WaitUntil.h"

#if defined(__SANITIZE_ADDRESS__)
#define XA_TEST_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define XA_TEST_ADDRESS_SANITIZER 1
#endif
#endif
#ifdef XA_TEST_ADDRESS_SANITIZER
#include <sanitizer/asan_interface.h>
#endif

namespace {

using namespace std::chrono_literals;

constexpr uint64_t kMiB = 1024 * 1024;

uint64_t PythonPrivateBytes(const std::string& rollupPath)
{
    const auto lines = xatest::RunAgentOracle(XA_AGENT_ORACLES, "smaps_anonymous.py", {rollupPath});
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

// The address sanitizer checks every access against its shadow, a byte for
// every eight of the range, and the first check of a fresh range brings that
// shadow in: anonymous memory of this process, rightly counted, and on some
// kernels (this project's machines among them) even a read of a fresh
// anonymous page gives the process a page of its own. Checking the range
// once before the first reading keeps the shadow out of what a test
// measures. Without the sanitizer there is nothing to do.
void BringInSanitizerShadow([[maybe_unused]] const void* begin, [[maybe_unused]] size_t size)
{
#ifdef XA_TEST_ADDRESS_SANITIZER
    (void)__asan_region_is_poisoned(const_cast<void*>(begin), size);
#endif
}

// Reads one byte of a page only to map it. In a sanitizer build that byte
// may lie in the red zone between two globals, which is no object of the
// program, so this one load goes unchecked.
__attribute__((no_sanitize("address"), noinline)) void TouchPage(uintptr_t page)
{
    (void)*reinterpret_cast<const volatile char*>(page);
}

// Started with kSiblingFlag, this test program is a sibling that maps what
// the test process maps: it touches every page of its file mappings (the
// program, its libraries), says "ready" and lives until its standard input
// closes. It never reaches the tests.
constexpr const char* kSiblingFlag = "--memory-figure-sibling";

[[noreturn]] void RunAsSibling()
{
    const long pageSize = ::sysconf(_SC_PAGESIZE);
    std::ifstream maps("/proc/self/maps");
    std::string line;
    while (std::getline(maps, line)) {
        uintptr_t start = 0;
        uintptr_t end = 0;
        char permissions[5] = {};
        unsigned long long offset = 0;
        int pathAt = 0;
        if (std::sscanf(line.c_str(), "%lx-%lx %4s %llx %*s %*s %n", &start, &end, permissions, &offset, &pathAt) < 4 ||
            permissions[0] != 'r' || pathAt <= 0 || line[static_cast<size_t>(pathAt)] != '/')
            continue;
        struct stat file {};
        if (::stat(line.c_str() + pathAt, &file) != 0 || !S_ISREG(file.st_mode))
            continue;
        // Pages past the file's end would fault.
        const uint64_t mappedFileBytes =
            static_cast<uint64_t>(file.st_size) > offset ? static_cast<uint64_t>(file.st_size) - offset : 0;
        const uintptr_t last = start + std::min<uint64_t>(end - start, mappedFileBytes);
        for (uintptr_t page = start; page < last; page += static_cast<uintptr_t>(pageSize))
            TouchPage(page);
    }
    if (::write(STDOUT_FILENO, "ready\n", 6) != 6)
        ::_exit(1);
    char byte = 0;
    while (::read(STDIN_FILENO, &byte, 1) > 0) {
    }
    ::_exit(0);
}

[[maybe_unused]] const bool g_isSibling = [] {
    std::ifstream commandLine("/proc/self/cmdline", std::ios::binary);
    std::string program;
    std::string first;
    if (std::getline(commandLine, program, '\0') && std::getline(commandLine, first, '\0') && first == kSiblingFlag)
        RunAsSibling();
    return false;
}();

// Other processes that share this process's pages while they live: siblings
// (this program started again, see above) and a forked copy of this process.
// While they live the kernel counts the pages they share as shared, not as
// this process's alone; their coming and going must not move the figure.
class PageSharers {
public:
    PageSharers() = default;
    PageSharers(const PageSharers&) = delete;
    PageSharers& operator=(const PageSharers&) = delete;
    ~PageSharers() { End(); }

    bool Start(int siblings)
    {
        char self[4096] = {};
        const ssize_t length = ::readlink("/proc/self/exe", self, sizeof self - 1);
        if (length <= 0)
            return false;
        for (int i = 0; i < siblings; ++i) {
            auto& sibling = m_siblings.emplace_back(std::make_unique<xatest::ChildProcess>());
            std::string ready;
            if (!sibling->Start({std::string(self, static_cast<size_t>(length)), kSiblingFlag}) ||
                !sibling->ReadLine(ready, 60000) || ready != "ready")
                return false;
        }
        int lifeline[2];
        if (::pipe2(lifeline, O_CLOEXEC) != 0)
            return false;
        const pid_t copy = ::fork();
        if (copy == 0) {
            ::close(lifeline[1]);
            char byte = 0;
            while (::read(lifeline[0], &byte, 1) > 0) {
            }
            ::_exit(0);
        }
        ::close(lifeline[0]);
        if (copy < 0) {
            ::close(lifeline[1]);
            return false;
        }
        m_copy = copy;
        m_copyLifeline = lifeline[1];
        return true;
    }

    // Ends them all and waits until they are gone: the copy first, since it
    // holds the siblings' inputs open too.
    void End()
    {
        if (m_copy > 0) {
            ::close(m_copyLifeline);
            int status = 0;
            while (::waitpid(m_copy, &status, 0) < 0 && errno == EINTR) {
            }
            m_copy = -1;
        }
        for (auto& sibling : m_siblings)
            EXPECT_EQ(sibling->Finish(60000), 0);
        m_siblings.clear();
    }

private:
    std::vector<std::unique_ptr<xatest::ChildProcess>> m_siblings;
    pid_t m_copy = -1;
    int m_copyLifeline = -1;
};

// The figure before, while and after `act` runs, with sharers that live
// around it: started before the first reading, ended before the third, and
// new ones started before the fourth.
struct Readings {
    uint64_t before = 0;
    uint64_t during = 0;
    uint64_t afterSharersLeft = 0;
    uint64_t withNewSharers = 0;

    std::string Text() const
    {
        return std::to_string(before) + " -> " + std::to_string(during) + ", " + std::to_string(afterSharersLeft) +
               " when the sharers left, " + std::to_string(withNewSharers) + " with new ones";
    }
};

Readings ReadAroundSharers(const std::function<void()>& act)
{
    CProcSysInfoGetter getter;
    Readings readings;
    PageSharers sharers;
    EXPECT_TRUE(sharers.Start(2));
    readings.before = getter.GetPrivateUsage();
    act();
    readings.during = getter.GetPrivateUsage();
    sharers.End();
    readings.afterSharersLeft = getter.GetPrivateUsage();
    PageSharers newSharers;
    EXPECT_TRUE(newSharers.Start(2));
    readings.withNewSharers = getter.GetPrivateUsage();
    newSharers.End();
    return readings;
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

TEST(ProcSysInfoGetter, SumsAnonymousAndSwapOnly)
{
    const std::string others =
        "55d0c0000000-7ffd00000000 ---p 00000000 00:00 0                          [rollup]\n"
        "Rss:                1760 kB\nPss:                 230 kB\nPss_Anon:            112 kB\n"
        "Shared_Clean:       1608 kB\nShared_Dirty:          7 kB\nPrivate_Clean:        36 kB\n"
        "Private_Dirty:       116 kB\nAnonHugePages:       512 kB\nPrivate_Hugetlb:     512 kB\nSwapPss:              9 kB\n";
    struct Case {
        const char* name;
        std::string text;
        bool ok;
        uint64_t bytes;
    } cases[] = {
        {"kernel layout", others + "Anonymous:           112 kB\nSwap:                 4 kB\n", true, (112 + 4) * 1024},
        {"any order, no final line end", "Swap: 1 kB\nAnonymous: 2 kB", true, 3 * 1024},
        {"all zero", "Anonymous: 0 kB\nSwap: 0 kB\n", true, 0},
        {"tabs and CR", "Anonymous:\t1 kB\r\nSwap:\t1 kB\r\n", true, 2 * 1024},
        {"largest sum", "Anonymous: 18014398509481983 kB\nSwap: 0 kB\n", true, 18014398509481983ull * 1024},
        {"Swap missing", "Anonymous: 1 kB\n", false, 0},
        {"only look-alikes", others + "SwapPss: 1 kB\nAnonymousish: 1 kB\nPss_Anon: 1 kB\n", false, 0},
        {"empty", "", false, 0},
        {"other unit", "Anonymous: 1 MB\nSwap: 1 kB\n", false, 0},
        {"no unit", "Anonymous: 1\nSwap: 1 kB\n", false, 0},
        {"negative", "Anonymous: -1 kB\nSwap: 1 kB\n", false, 0},
        {"not a number", "Anonymous: 1x kB\nSwap: 1 kB\n", false, 0},
        {"repeated field", "Anonymous: 1 kB\nAnonymous: 1 kB\nSwap: 1 kB\n", false, 0},
        {"field overflows in bytes", "Anonymous: 18014398509481984 kB\nSwap: 0 kB\n", false, 0},
        {"sum overflows", "Anonymous: 18014398509481983 kB\nSwap: 1 kB\n", false, 0},
        {"count overflows", "Anonymous: 99999999999999999999 kB\nSwap: 0 kB\n", false, 0},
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
    // ours: within what a few allocations between the reads can change.
    const uint64_t before = CProcSysInfoGetter().GetPrivateUsage();
    const uint64_t python = PythonPrivateBytes("/proc/" + std::to_string(getpid()) + "/smaps_rollup");
    const uint64_t after = CProcSysInfoGetter().GetPrivateUsage();
    EXPECT_GT(python + 8 * kMiB, std::min(before, after)) << before << " / " << python << " / " << after;
    EXPECT_LT(python, std::max(before, after) + 8 * kMiB) << before << " / " << python << " / " << after;

    // A file that cannot be read, or is not a rollup, is 0.
    EXPECT_EQ(CProcSysInfoGetter(dir.File("missing")).GetPrivateUsage(), 0u);
    xatest::WriteFile(dir.File("status"), xatest::ReadFile("/proc/self/status"));
    EXPECT_EQ(CProcSysInfoGetter(dir.File("status")).GetPrivateUsage(), 0u);
}

TEST(ProcSysInfoGetter, CountsHeapTheProcessWritesWhateverSharesItsPages)
{
    // Taken before the first reading and written between the readings: a
    // block this large comes straight from mmap, so none of its pages is
    // there before the write.
    constexpr size_t kWritten = 64 * kMiB;
    const auto block = std::make_unique_for_overwrite<char[]>(kWritten);
    BringInSanitizerShadow(block.get(), kWritten);
    const Readings readings = ReadAroundSharers([&] { std::memset(block.get(), 0x5a, kWritten); });
    for (const uint64_t reading : {readings.during, readings.afterSharersLeft, readings.withNewSharers})
        EXPECT_LT(Distance(reading, readings.before + kWritten), 4 * kMiB) << readings.Text();
}

TEST(ProcSysInfoGetter, DoesNotCountAFileMappedPrivatelyAndRead)
{
    // Read-only pages of a file belong to the file, however privately the
    // process maps them. Mapped before the first reading, read between the
    // readings.
    constexpr size_t kFileBytes = 64 * kMiB;
    const xatest::TempDir dir;
    const std::string path = dir.File("pages");
    xatest::WriteFile(path, std::string(kFileBytes, 'f'));
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    void* mapped = ::mmap(nullptr, kFileBytes, PROT_READ, MAP_PRIVATE, fd, 0);
    ::close(fd);
    ASSERT_NE(mapped, MAP_FAILED);
    BringInSanitizerShadow(mapped, kFileBytes);
    const Readings readings = ReadAroundSharers(
        [&] {
            uint64_t sum = 0;
            for (size_t at = 0; at < kFileBytes; at += 4096)
                sum += static_cast<const volatile unsigned char*>(mapped)[at];
            EXPECT_EQ(sum, uint64_t{'f'} * (kFileBytes / 4096));
        });
    ::munmap(mapped, kFileBytes);
    for (const uint64_t reading : {readings.during, readings.afterSharersLeft, readings.withNewSharers})
        EXPECT_LT(Distance(reading, readings.before), 4 * kMiB) << readings.Text();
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
