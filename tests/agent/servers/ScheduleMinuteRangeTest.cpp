// Schedule period texts: the documented cases in one table, the short and
// odd texts, and every small text against a hex stream read the same way.
#include "agent/servers/ScheduleMinuteRange.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>

namespace {

TEST(ScheduleMinuteRange, PeriodTexts)
{
    struct Case {
        std::string text;
        ScheduleMinuteRange range;
    };
    const Case cases[] = {
        {"0015A0", {0, 1440}},      // the whole day
        {"03C078", {59, 61}},       // minutes 60 to 120
        {"000000", {0, 1}},         // both clamped up to 1
        {"FFFFFF", {1439, 1}},      // 4095 clamped down to 1440
        {"5A0001", {1439, -1438}},  // last before first: passed on, callers see an empty range
        {"05a05A", {89, 1}},        // digits of either case
        {"05A05A", {89, 1}},
        {"03C", {59, -58}},         // empty second part: 1
        {"1G0078", {0, 1}},         // the second read starts at the G
        {"0015A0FF", {0, 1440}},    // after the sixth character: ignored
        {"", {0, 1}},               // no number in either part
        {"3", {2, -1}},             // shorter than three: second part empty
        {"3C", {59, -58}},
        {" 3C078", {59, 61}},       // blanks before digits are skipped
        {"03C 78", {59, 61}},       // second part " 78": 0x78 = 120
        {"  1  2", {0, 2}},
        {"1 2345", {0, 1440}},      // the second read takes "2" of the first part too
        {"   03C", {0, 60}},        // blank first part counts as 0
        {std::string("0\0" "1005", 6), {0, 1}}, // a NUL stops a read like any other character
        {"\xff\xfe\x80" "078", {0, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("text \"" + c.text + "\"");
        const auto range = ParseScheduleMinuteRange(c.text);
        EXPECT_EQ(range.start, c.range.start);
        EXPECT_EQ(range.length, c.range.length);
    }
}

// The two parts through one stream in hexadecimal mode, the second appended
// after the first read: the form the period texts were designed around.
ScheduleMinuteRange StreamRead(const std::string& text)
{
    const std::string first = text.substr(0, 3);
    const std::string second = text.size() > 3 ? text.substr(3, 3) : std::string();
    std::stringstream stream;
    stream << first;
    int a = 0;
    int b = 0;
    stream >> std::hex >> a;
    stream.clear();
    stream << second;
    stream >> std::hex >> b;
    a = std::clamp(a, 1, 1440);
    b = std::clamp(b, 1, 1440);
    return {a - 1, b - a + 1};
}

TEST(ScheduleMinuteRange, EverySmallTextReadsAsThroughAHexStream)
{
    // Digits, a digit letter of each case, a letter that is no digit and a
    // blank, at every place of texts up to seven characters long. Signs and
    // "x" stay out: a period text holds digits only, and this reader takes
    // no sign or "0x" prefix.
    const std::string alphabet = "05aFG ";
    std::string text;
    long checked = 0;
    const auto visit = [&](auto&& self, size_t length) -> void {
        if (text.size() == length) {
            const auto expected = StreamRead(text);
            const auto range = ParseScheduleMinuteRange(text);
            if (range != expected)
                ADD_FAILURE() << "text \"" << text << "\": " << range.start << "/" << range.length << ", stream "
                              << expected.start << "/" << expected.length;
            ++checked;
            return;
        }
        for (char c : alphabet) {
            text.push_back(c);
            self(self, length);
            text.pop_back();
        }
    };
    for (size_t length = 0; length <= 7; ++length)
        visit(visit, length);
    EXPECT_GT(checked, 300000);
}

TEST(ScheduleMinuteRange, AnyTextGivesAClampedRange)
{
    // Texts of every length up to 64 bytes, all byte values: the range
    // stays inside the day and nothing past the text is read (the view
    // below ends inside a larger buffer of digits).
    const std::string buffer(128, 'F');
    for (size_t length = 0; length <= 64; ++length) {
        for (int fill = 0; fill < 256; fill += 5) {
            std::string bytes(length, static_cast<char>(fill));
            std::string storage = bytes + buffer;
            const auto range = ParseScheduleMinuteRange(std::string_view(storage.data(), length));
            EXPECT_GE(range.start, 0);
            EXPECT_LE(range.start, 1439);
            EXPECT_GE(range.length, -1438);
            EXPECT_LE(range.length, 1440);
            // Up to three bytes there is no second part: its value is 1.
            if (length <= 3) {
                EXPECT_EQ(range.start + range.length, 1) << "length " << length << " byte " << fill;
            }
        }
    }
}

} // namespace
