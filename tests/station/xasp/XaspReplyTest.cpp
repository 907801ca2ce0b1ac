/*
 * Tests the helpers that read XASP reply heads and bodies: the status after a version token, key
 * lookup at the start of a line, and the integer, float and count forms with their rules for a
 * missing key or a key without a number. Each test runs a table of texts through one helper and
 * checks both the return value and the target left behind.
 */
#include <gtest/gtest.h>

#include <string>

#include "common/HeaderReaders.h"
#include "tests/support/DebugCapture.h"
#include "xasp/XaspReply.h"

using namespace std::string_literals;

TEST(XaspReply, StatusIsTheNumberAfterTheExpectedToken)
{
    struct Case {
        std::string head;
        const char* token;
        bool found;
        int status;
    };
    // A number that does not fit in an int, such as 9999999999, counts as no status.
    const Case cases[] = {
        {"XASP/1.0 200 OK\r\nCSeq: 0\r\n\r\n", kXaspVersion1, true, 200},
        {"XASP/2.0 454 Session Not Found\r\n\r\n", kXaspVersion2, true, 454},
        {"XASP/1.0    200 OK\r\n\r\n", kXaspVersion1, true, 200},
        // The token may stand anywhere; its first occurrence counts.
        {"junk XASP/1.0 401 x\r\nVia: XASP/1.0 200\r\n\r\n", kXaspVersion1, true, 401},
        // Another token, or no number after it, is no status at all.
        {"XASP/2.0 200 OK\r\n\r\n", kXaspVersion1, false, 0},
        {"HTTP/1.1 200 OK\r\n\r\n", kXaspVersion1, false, 0},
        {"XASP/1.0 OK\r\n\r\n", kXaspVersion1, false, 0},
        {"XASP/1.0\r\n200\r\n\r\n", kXaspVersion1, false, 0},
        {"XASP/1.0 9999999999\r\n\r\n", kXaspVersion1, false, 0},
        // The head ends at its first NUL.
        {"\0XASP/1.0 200 OK\r\n\r\n"s, kXaspVersion1, false, 0},
    };
    for (const auto& c : cases) {
        // -1 is a marker: any write to status on a failed lookup would show.
        int status = -1;
        EXPECT_EQ(GetXaspStatus(c.head, c.token, status), c.found) << c.head;
        if (c.found)
            EXPECT_EQ(status, c.status) << c.head;
        else
            EXPECT_EQ(status, -1) << "a missing status leaves the target: " << c.head;
    }
}

TEST(XaspReply, KeysAreReadAtTheStartOfALineWhereTheAnywhereRuleReadsALongerKey)
{
    // "Name:" also ends the keys TagFilterName and SourceName, so only a lookup that matches at
    // the start of a line reaches "Till 1".
    const std::string body = "PosId: 4\r\nTagFilterName: Tag\r\nName: Till 1\r\nSourceName: POS\r\nPort: 9\r\n";
    std::string anywhere;
    ASSERT_TRUE(GetHeaderValue(body, "Name:", anywhere));
    EXPECT_EQ(anywhere, "Tag") << "the XAMX rule finds the tail of the longer key first";

    std::string name;
    ASSERT_TRUE(GetXaspLine(body, "Name:", name));
    EXPECT_EQ(name, "Till 1");
    std::string word;
    ASSERT_TRUE(GetXaspWord(body, "Name:", word));
    // The word form stops at the first space of "Till 1".
    EXPECT_EQ(word, "Till");
    uint32_t id = 0;
    ASSERT_TRUE(GetXaspUInt(body, "PosId:", id));
    EXPECT_EQ(id, 4u);
    int port = 0;
    ASSERT_TRUE(GetXaspInt(body, "Port:", port));
    EXPECT_EQ(port, 9);

    std::string missing = "kept";
    // The only "Name:" here is the tail of a longer key, so the line rule does not find it and
    // leaves the target unchanged.
    EXPECT_FALSE(GetXaspLine("TagFilterName: x\r\n", "Name:", missing));
    EXPECT_EQ(missing, "kept");
}

TEST(XaspReply, ValueFormsSetTheirTargetsAsTheRequestProcedureSays)
{
    // "Empty:" has no value and is followed by "Next: 7", which a reader that ran past the line
    // end would pick up.
    const std::string head = "XASP/1.0 200 OK\r\nCount: -3\r\nEmpty:\r\nNext: 7\r\nRatio:  0.25\r\nBig: 4294967295\r\n";
    struct IntCase {
        const char* key;
        bool read;
        int value;
    };
    for (const auto& c : {IntCase{"Count:", true, -3}, IntCase{"Empty:", false, 0}, IntCase{"None:", false, 55}}) {
        int value = 55;
        EXPECT_EQ(GetXaspInt(head, c.key, value), c.read) << c.key;
        EXPECT_EQ(value, c.value) << "a found key without a number gives 0, a missing one keeps: " << c.key;
    }
    uint32_t kept = 77;
    EXPECT_FALSE(GetXaspUIntKeep(head, "Empty:", kept));
    EXPECT_EQ(kept, 77u) << "the keep form changes nothing without a number (and never reads the next line)";
    // 4294967295 is the largest uint32_t value and is read in full.
    EXPECT_TRUE(GetXaspUIntKeep(head, "Big:", kept));
    EXPECT_EQ(kept, 4294967295u);
    uint32_t cleared = 77;
    // Unlike the keep form, the plain uint form sets its target to 0 when the key is found without
    // a number.
    EXPECT_FALSE(GetXaspUInt(head, "Empty:", cleared));
    EXPECT_EQ(cleared, 0u);
    float ratio = 0;
    EXPECT_TRUE(GetXaspFloat(head, "Ratio:", ratio));
    EXPECT_FLOAT_EQ(ratio, 0.25f);

    // 64-bit ids, read as uint is: found without a number clears the target.
    const std::string ids = "Wide: 18446744073709551615\r\nEmpty:\r\n";
    uint64_t wide = 5;
    EXPECT_TRUE(GetXaspUInt64(ids, "Wide:", wide));
    EXPECT_EQ(wide, 18446744073709551615ull);
    EXPECT_FALSE(GetXaspUInt64(ids, "Empty:", wide));
    EXPECT_EQ(wide, 0u);
    wide = 5;
    EXPECT_FALSE(GetXaspUInt64(ids, "None:", wide));
    EXPECT_EQ(wide, 5u);
}

TEST(XaspReply, ContentLengthIsCappedAndNeverNegative)
{
    struct Case {
        std::string head;
        XaspBodyLength result;
        int length;
    };
    // The limit is 67108864 (64 × 1024 × 1024): that value is valid, one more is invalid, and so
    // are negatives and numbers too long to parse; text that is no number counts as missing.
    const Case cases[] = {
        {"XASP/1.0 200 OK\r\n\r\n", XaspBodyLength::Missing, -1},
        {"XASP/1.0 200 OK\r\nContent-Length: x\r\n\r\n", XaspBodyLength::Missing, -1},
        {"XASP/1.0 200 OK\r\nContent-Length: 0\r\n\r\n", XaspBodyLength::Valid, 0},
        {"XASP/1.0 200 OK\r\nContent-Length: 36\r\n\r\n", XaspBodyLength::Valid, 36},
        {"XASP/1.0 200 OK\r\nContent-Length:-1\r\n\r\n", XaspBodyLength::Invalid, -1},
        {"XASP/1.0 200 OK\r\nContent-Length: 67108865\r\n\r\n", XaspBodyLength::Invalid, -1},
        {"XASP/1.0 200 OK\r\nContent-Length: 67108864\r\n\r\n", XaspBodyLength::Valid, 67108864},
        {"XASP/1.0 200 OK\r\nContent-Length: 99999999999999999999999\r\n\r\n", XaspBodyLength::Invalid, -1},
        // A key that only ends in "Content-Length:" is not the body length.
        {"XASP/1.0 200 OK\r\nX-Content-Length: 5\r\n\r\n", XaspBodyLength::Missing, -1},
    };
    for (const auto& c : cases) {
        int length = -1;
        EXPECT_EQ(GetXaspContentLength(c.head, length), c.result) << c.head;
        EXPECT_EQ(length, c.length) << c.head;
    }
}

TEST(XaspReply, CountsAreKeptWithinZeroAndTheLimit)
{
    struct Case {
        std::string text;
        int limit;
        bool read;
        int count;
        bool logged;
    };
    // Missing key: false, target kept at 7. No number: false and 0. Above the limit: clamped to
    // the limit and logged. Negative: raised to 0 without a log.
    const Case cases[] = {
        {"Other: 3\r\n", 10, false, 7, false},
        {"Count: x\r\n", 10, false, 0, false},
        {"Count: 4\r\n", 10, true, 4, false},
        {"Count: 10\r\n", 10, true, 10, false},
        {"Count: 11\r\n", 10, true, 10, true},
        {"Count: -3\r\n", 10, true, 0, false},
        {"Count: 20000\r\n", kXaspMaxIndexedCount, true, kXaspMaxIndexedCount, true},
    };
    for (const auto& c : cases) {
        // A new capture for each case, so the log check sees only this call's output.
        xatest::DebugCapture capture;
        int count = 7;
        EXPECT_EQ(GetXaspCount(c.text, "Count:", count, c.limit), c.read) << c.text;
        EXPECT_EQ(count, c.count) << c.text;
        EXPECT_EQ(capture.Contains("entries for Count:; the first " + std::to_string(c.limit) + " are read"), c.logged)
            << c.text;
    }
}
