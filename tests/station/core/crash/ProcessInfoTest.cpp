/*
 * Tests reading memory sizes from a status text and the cached CXaProcessInfo query built on it.
 * ReadStatusSizeKb finds a named field line and parses its kB value. CXaProcessInfo reads a given
 * file using a resident or virtual measure and a millisecond clock, and turns kB into whole MB.
 * GetVirtualSizeMB reads the file again only once more than 5000 ms have passed. QueryVirtualSize
 * reads at once and keeps the previous size when the read fails or gives 0 kB.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include "station/core/ProcessInfo.h"
#include "tests/support/TempDir.h"

namespace {

// Builds a status text with the given VmRSS and VmSize values. The strings are inserted verbatim,
// so cases can vary the spacing.
std::string Status(const std::string& rss, const std::string& size)
{
    return "Name:\tQVT_Matrix\nVmPeak:\t 9999999 kB\nVmSize:\t" + size + " kB\nVmLck:\t       0 kB\nVmRSS:\t" + rss +
           " kB\nThreads:\t12\n";
}

TEST(ProcessInfo, ReadsSizeFieldsOfTheStatusText)
{
    struct Case {
        std::string text;
        std::string field;
        bool found;
        uint64_t kb;
    };
    // The field name must match in full, so VmRSSx is not VmRSS. A field without a number counts
    // as not found, and kb stays 0.
    const std::vector<Case> cases = {
        {Status("  123456", " 4194304"), "VmRSS", true, 123456},
        {Status("  123456", " 4194304"), "VmSize", true, 4194304},
        {Status("1", "2"), "VmLck", true, 0},
        {"VmRSS:\t  77 kB", "VmRSS", true, 77},  // no line end
        {"VmRSSx:\t 5 kB\n", "VmRSS", false, 0},
        {"VmRSS:\t kB\n", "VmRSS", false, 0},
        {"Name:\tx\n", "VmRSS", false, 0},
        {"", "VmRSS", false, 0},
    };
    for (const Case& c : cases) {
        uint64_t kb = 0;
        EXPECT_EQ(ReadStatusSizeKb(c.text, c.field, kb), c.found) << c.text;
        EXPECT_EQ(kb, c.kb) << c.text;
    }
}

TEST(ProcessInfo, QueriesAtMostOncePerFiveSecondsAndKeepsTheLastSize)
{
    xatest::TempDir dir;
    const std::string path = dir.File("status");
    // The clock starts 4096 ms before the 32-bit counter wraps, so the 5000 ms rule has to work on
    // unsigned differences.
    uint32_t now = 0xFFFFF000;  // across the 32-bit wrap
    CXaProcessInfo rss(path, MemoryMeasure::Resident, [&now] { return now; });
    CXaProcessInfo virt(path, MemoryMeasure::Virtual, [&now] { return now; });

    // 2097152 kB / 1024 = 2048 MB, and 8388608 kB / 1024 = 8192 MB.
    xatest::WriteFile(path, Status("2097152", "8388608"));  // 2048 MB resident, 8192 MB virtual
    EXPECT_EQ(rss.GetVirtualSizeMB(), 2048u);
    EXPECT_EQ(virt.GetVirtualSizeMB(), 8192u);

    // 3147775 kB is 3073 * 1024 + 1023, so the division truncates it to 3073 MB.
    xatest::WriteFile(path, Status("3147775", "8388608"));  // 3073.999 MB, truncated
    now += 5000;
    // Exactly 5000 ms is still inside the window. One more millisecond allows a fresh read.
    EXPECT_EQ(rss.GetVirtualSizeMB(), 2048u) << "read again within 5000 ms";
    now += 1;
    EXPECT_EQ(rss.GetVirtualSizeMB(), 3073u);

    ::unlink(path.c_str());
    EXPECT_EQ(rss.QueryVirtualSize(), 3073u) << "an unreadable file keeps the last size";
    xatest::WriteFile(path, Status("0", "0"));
    EXPECT_EQ(rss.QueryVirtualSize(), 3073u) << "a size of 0 keeps the last size";
    xatest::WriteFile(path, Status("1023", "0"));
    // The zero check applies to the kB value read, not the MB result. So 1023 kB is accepted and
    // truncates to 0 MB.
    EXPECT_EQ(rss.QueryVirtualSize(), 0u) << "below one MB";
}

TEST(ProcessInfo, MeasuresThisProcess)
{
    // Oracle: the resident pages of /proc/self/statm, read right after.
    const uint64_t measured = CXaProcessInfo().QueryVirtualSize();
    std::ifstream statm("/proc/self/statm");
    uint64_t pages = 0;
    uint64_t resident = 0;
    statm >> pages >> resident;
    // The second field of statm is the count of resident pages. Multiplied by the page size and
    // divided by 1 MiB, it gives MB to compare against.
    const uint64_t oracle = resident * static_cast<uint64_t>(::sysconf(_SC_PAGESIZE)) / (1024 * 1024);
    EXPECT_GT(measured, 0u);
    // The 8 MB tolerance allows for memory the process uses between the two reads.
    EXPECT_NEAR(static_cast<double>(measured), static_cast<double>(oracle), 8.0);
    EXPECT_EQ(&GetProcessInfo(), &GetProcessInfo());
}

} // namespace
