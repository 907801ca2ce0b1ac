// The stand-ins' call journal, read back by Python as a test would read it.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "outside/standin/StandInJournal.h"
#include "tests/support/Python.h"
#include "tests/support/TempDir.h"

namespace {

// int32 plus int16 plus char[4] is 10 bytes, padded to 12 by the usual 4-byte alignment. The
// reader unpacks exactly those 12 bytes with '<ih4s2x', so Record writes the whole object, padding
// included.
struct Sample {
    std::int32_t number;
    std::int16_t small;
    char name[4];
};

// Prints each line's operation, target and every field decoded by struct.
const char* const kReader = R"(
import struct, sys
for line in open(sys.argv[1], encoding='ascii').read().split('\n')[:-1]:
    fields = line.split('\t')
    out = [fields[0], fields[1]]
    for hex_field in fields[2:]:
        data = bytes.fromhex(hex_field)
        if len(data) == 12:
            number, small, name = struct.unpack('<ih4s2x', data)
            out.append('%d/%d/%s' % (number, small, name.rstrip(b'\0').decode()))
        else:
            out.append('len%d' % len(data))
    print('|'.join(out))
)";

TEST(StandInJournal, LinesReadBackFieldByField)
{
    xatest::TempDir dir;
    const std::string journal = dir.File("journal.txt");
    xatest::ScopedEnv env("XA_STANDIN_JOURNAL", journal);

    const Sample sample{-4, 513, {'a', 'b', '\0', '\0'}};
    // A numeric target is written as its digits, and an entry without a target reads back as "-".
    EXPECT_TRUE(xastandin::CJournalEntry("ptzMove", 5).Record(sample).Write());
    EXPECT_TRUE(xastandin::CJournalEntry("getList").Write());
    // A tab and a newline inside the operation become spaces, which keeps the entry on one line
    // with intact tab-separated fields. Record(nullptr, 0) adds an empty field, which reads back
    // as len0.
    EXPECT_TRUE(xastandin::CJournalEntry("two\tparts\nhere", "ch 3").Record(nullptr, 0).Record(sample).Write());

    std::string output;
    ASSERT_EQ(xatest::RunPython(kReader, {journal}, output), 0);
    EXPECT_EQ(output, "ptzMove|5|-4/513/ab\n"
                      "getList|-\n"
                      "two parts here|ch 3|len0|-4/513/ab\n");
}

TEST(StandInJournal, NothingWithoutTheVariableAndNoInterleaving)
{
    xatest::TempDir dir;
    {
        xatest::ScopedEnv env("XA_STANDIN_JOURNAL", "");
        // With the variable empty, Write still reports success.
        EXPECT_TRUE(xastandin::CJournalEntry("quiet").Write());
    }
    const std::string journal = dir.File("journal.txt");
    xatest::ScopedEnv env("XA_STANDIN_JOURNAL", journal);
    const std::vector<unsigned char> big(3000, 0xab);
    std::vector<std::thread> threads;
    // Four threads each write 50 entries of 3000 bytes, so 200 lines are expected. A torn or
    // interleaved line would break its hex, which makes the reader fail, or change its decoded
    // length.
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&big, t] {
            for (int i = 0; i < 50; ++i)
                xastandin::CJournalEntry("op", t).Record(big.data(), big.size()).Write();
        });
    for (std::thread& thread : threads)
        thread.join();

    std::string output;
    ASSERT_EQ(xatest::RunPython(kReader, {journal}, output), 0);
    const std::string expected = "|len3000\n";
    size_t lines = 0;
    // Each output line must be longer than "|len3000\n" and end with it, and the count must come
    // to 4*50.
    for (size_t start = 0; start < output.size(); ++lines) {
        const size_t end = output.find('\n', start);
        ASSERT_NE(end, std::string::npos);
        const std::string line = output.substr(start, end + 1 - start);
        EXPECT_TRUE(line.size() > expected.size() && line.compare(line.size() - expected.size(), expected.size(), expected) == 0) << line;
        start = end + 1;
    }
    EXPECT_EQ(lines, 200u);
}

} // namespace
