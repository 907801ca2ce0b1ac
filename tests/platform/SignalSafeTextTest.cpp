/*
 * Checks platform::SignalSafeText, a fixed-capacity text buffer. Its plain decimal, zero-padded
 * decimal, hexadecimal and signed appends must print exactly as snprintf does, for values from 0
 * up to UINT64_MAX and down to INT64_MIN. Text that does not fit is cut, and Truncated() then
 * stays set until Clear().
 */
#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdio>
#include <string>

#include "platform/SignalSafeText.h"

namespace {

std::string Printf(const char* format, uint64_t value)
{
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, format, value);
    return buffer;
}

TEST(SignalSafeText, NumbersMatchPrintf)
{
    const uint64_t values[] = {0, 1, 9, 10, 45, 999, 2024, 65535, 4294967295ULL, UINT64_MAX};
    for (const uint64_t value : values) {
        platform::SignalSafeText<64> text;
        text.AppendDecimal(value);
        EXPECT_EQ(text.c_str(), Printf("%" PRIu64, value));
        text.Clear();
        // The second argument is a minimum digit count: 4 pads 45 to 0045 like %04. AppendHex
        // alone pads to 16 digits, while 1 gives no padding.
        text.AppendDecimal(value, 4);
        EXPECT_EQ(text.c_str(), Printf("%04" PRIu64, value));
        text.Clear();
        text.AppendHex(value);
        EXPECT_EQ(text.c_str(), Printf("0x%016" PRIx64, value));
        text.Clear();
        text.AppendHex(value, 1);
        EXPECT_EQ(text.c_str(), Printf("0x%" PRIx64, value));
    }
    platform::SignalSafeText<64> negative;
    // INT64_MIN has no positive int64 counterpart, so this checks that its magnitude is produced
    // without overflow.
    negative.AppendSigned(INT64_MIN).AppendChar(' ').AppendSigned(-7).AppendChar(' ').AppendSigned(12);
    EXPECT_STREQ(negative.c_str(), "-9223372036854775808 -7 12");
}

TEST(SignalSafeText, CutsWhatDoesNotFitAndSaysSo)
{
    platform::SignalSafeText<8> text;
    // A null string appends nothing and does not count as truncation.
    text.Append("abc").Append(nullptr).AppendDecimal(1234);
    EXPECT_STREQ(text.c_str(), "abc1234");
    EXPECT_FALSE(text.Truncated());
    text.Append("xyz");
    EXPECT_STREQ(text.c_str(), "abc1234");
    EXPECT_EQ(text.size(), 7u);
    // With capacity 8 and 7 characters held, none of "xyz" is added.
    EXPECT_TRUE(text.Truncated());
    text.Clear();
    EXPECT_TRUE(text.empty());
    EXPECT_FALSE(text.Truncated());
    // The length form copies the embedded NUL too, so size counts 3 bytes.
    text.Append("a\0b", 3);
    EXPECT_EQ(text.size(), 3u);
}

} // namespace
