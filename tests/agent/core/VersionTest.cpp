// Version texts: parsing, printing, copying and ordering.
#include "agent/core/Version.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>

namespace {

TEST(Version, Parsing)
{
    struct Case {
        const char* text;
        bool valid;
        std::deque<int> parts;
        int partCount;
        const char* printed;
    };
    const Case cases[] = {
        {"3.2.0.2", true, {3, 2, 0, 2}, 4, "3.2.0.2"},
        {"3.2.0.2.7", true, {3, 2, 0, 2}, 4, "3.2.0.2"},
        {" 3 . 2 . 0 . 2 ", true, {3, 2, 0, 2}, 4, "3.2.0.2"},
        {"3.2", false, {3, 2}, 2, "3.2"},
        {"3,2,0,2", false, {3}, 1, "3"},
        {"v3.2.0.2", false, {}, 0, ""},
        {"-3.2.0.2", false, {}, 0, ""},
        {"3.-2.0.2", false, {3}, 1, "3"},
        {"", false, {}, 0, ""},
        {"3.10.0.0", true, {3, 10, 0, 0}, 4, "3.10.0.0"},
        {"03.002.0.1", true, {3, 2, 0, 1}, 4, "3.2.0.1"},
    };
    for (const auto& c : cases) {
        // The 4 is the number of parts a version needs to be valid. The table shows how it is
        // read: spaces around parts are skipped, leading zeros dropped, parts past four ignored,
        // and reading stops at the first part that is not a non-negative number, keeping the parts
        // read before it.
        const CVersion version(c.text, 4);
        EXPECT_EQ(version.IsValid(), c.valid) << c.text;
        EXPECT_EQ(version.Parts(), c.parts) << c.text;
        EXPECT_EQ(version.PartCount(), c.partCount) << c.text;
        EXPECT_EQ(version.ToString(), c.printed) << c.text;
    }
}

TEST(Version, CopyOfAShortVersionIsValidWithItsParts)
{
    // "3.2" gives two parts against the four required, so it is invalid.
    const CVersion shortVersion("3.2", 4);
    ASSERT_FALSE(shortVersion.IsValid());
    CVersion copy("9.9.9.9", 4);
    // Assignment and copy construction both give an object that reports valid and keeps the two
    // parts the source read.
    copy = shortVersion;
    EXPECT_TRUE(copy.IsValid());
    EXPECT_EQ(copy.PartCount(), 2);
    EXPECT_EQ(copy.ToString(), "3.2");
    const CVersion constructed(shortVersion);
    EXPECT_TRUE(constructed.IsValid());
    EXPECT_EQ(constructed.ToString(), "3.2");
}

TEST(Version, Ordering)
{
    struct Case {
        const char* a;
        int aParts;
        const char* b;
        bool less;
    };
    const Case cases[] = {
        {"3.0.9.9", 4, "3.1.0.0", true},
        {"3.1.0.0", 4, "3.1.0.0", false},
        {"3.2.0.2", 4, "3.1.0.0", false},
        {"3.9.9.9", 4, "3.10.0.0", true},
        {"3.10.0.0", 4, "3.9.9.9", false},
        {"2.1.4.0", 4, "3.1.0.0", true},
        // Only the parts both versions count are compared: 3.1 read with two
        // parts equals 3.1.0.5 both ways.
        {"3.1", 2, "3.1.0.5", false},
        {"3.1.0.5", 4, "3.1", false},
        // An invalid version keeps the parts it read.
        {"3.2", 4, "3.10.0.0", true},
        {"x", 4, "1.0.0.0", false},
        {"1.0.0.0", 4, "x", false},
    };
    for (const auto& c : cases) {
        const CVersion a(c.a, c.aParts);
        // Only the text "3.1" is read with two expected parts; every other b is read with four.
        const CVersion b(c.b, c.b == std::string("3.1") ? 2 : 4);
        EXPECT_EQ(a.IsLessThan(b), c.less) << c.a << " < " << c.b;
    }
}

TEST(Version, ServerVersionTable)
{
    ASSERT_EQ(std::size(kServerVersions), 12u);
    EXPECT_STREQ(kEngineServerVersions[0], "2.0.0.0");
    EXPECT_STREQ(kEngineServerVersions[kEngineServerVersionCount - 1], "3.2.0.2");
    for (size_t i = 1; i < std::size(kServerVersions); ++i)
        EXPECT_TRUE(CVersion(kServerVersions[i - 1], 4).IsLessThan(CVersion(kServerVersions[i], 4))) << i;
}

} // namespace
