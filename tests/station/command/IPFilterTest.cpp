/*
 * Checks CIPFilter's allow and deny verdicts and how it stores its settings. The table test builds
 * a fresh filter for each row, loads an IPFilterSettings made of the two mode flags and a list of
 * ranges, and asks about one address. The second test shows that a later SetAddressRanges replaces
 * both the flags and the ranges.
 */
#include <gtest/gtest.h>

#include "station/command/IPFilter.h"

TEST(CIPFilter, VerdictsFollowAllowThenDenyPrecedence)
{
    // The third field is the entry's kind: any non-zero value makes an allow range and 0 makes a
    // deny range. Both bounds are inclusive, as the first-bound and last-bound rows show.
    const IPAddressRange allow1to9{MakeIPv4(10, 0, 0, 1), MakeIPv4(10, 0, 0, 9), 1};
    const IPAddressRange deny5{MakeIPv4(10, 0, 0, 5), MakeIPv4(10, 0, 0, 5), 0};
    struct Case {
        const char* name;
        IPFilterSettings settings;
        uint32_t address;
        bool allowed;
    };
    // With allow mode on, an address must fall in an allow range. With deny mode on, it must fall
    // in no deny range. With both off, every address passes. Any non-zero mode value counts as on.
    const Case cases[] = {
        {"both modes off", {0, 0, {}}, MakeIPv4(192, 168, 1, 1), true},
        {"both modes off ignore ranges", {0, 0, {deny5}}, MakeIPv4(10, 0, 0, 5), true},
        {"allow mode without ranges refuses all", {1, 0, {}}, MakeIPv4(10, 0, 0, 4), false},
        {"allow mode, inside", {1, 0, {allow1to9}}, MakeIPv4(10, 0, 0, 4), true},
        {"allow mode, first bound", {1, 0, {allow1to9}}, MakeIPv4(10, 0, 0, 1), true},
        {"allow mode, last bound", {1, 0, {allow1to9}}, MakeIPv4(10, 0, 0, 9), true},
        {"allow mode, just outside", {1, 0, {allow1to9}}, MakeIPv4(10, 0, 0, 10), false},
        {"allow mode, deny entry alone is no allow", {1, 0, {deny5}}, MakeIPv4(10, 0, 0, 5), false},
        {"deny mode off: deny entry inert", {1, 0, {allow1to9, deny5}}, MakeIPv4(10, 0, 0, 5), true},
        {"both on: served", {1, 1, {allow1to9, deny5}}, MakeIPv4(10, 0, 0, 4), true},
        {"both on: deny wins", {1, 1, {allow1to9, deny5}}, MakeIPv4(10, 0, 0, 5), false},
        {"both on: deny wins in any order", {1, 1, {deny5, allow1to9}}, MakeIPv4(10, 0, 0, 5), false},
        {"both on: outside allow", {1, 1, {allow1to9, deny5}}, MakeIPv4(10, 0, 0, 10), false},
        {"deny alone: served", {0, 1, {deny5}}, MakeIPv4(10, 0, 0, 4), true},
        {"deny alone: refused", {0, 1, {deny5}}, MakeIPv4(10, 0, 0, 5), false},
        {"deny alone: allow entry inert", {0, 1, {allow1to9}}, MakeIPv4(10, 0, 0, 5), true},
        {"modes are flags, not 1", {-3, 7, {allow1to9, deny5}}, MakeIPv4(10, 0, 0, 5), false},
        {"unsigned compare above 127.x", {1, 0, {{MakeIPv4(200, 0, 0, 0), MakeIPv4(255, 255, 255, 255), 1}}},
         MakeIPv4(250, 1, 2, 3), true},
        {"allow flag is any non-zero", {1, 0, {{MakeIPv4(1, 2, 3, 4), MakeIPv4(1, 2, 3, 4), 42}}},
         MakeIPv4(1, 2, 3, 4), true},
    };
    for (const auto& c : cases) {
        CIPFilter filter;
        filter.SetAddressRanges(c.settings);
        EXPECT_EQ(filter.IsAddressAllowed(c.address), c.allowed) << c.name;
    }
}

TEST(CIPFilter, NewSettingsReplaceTheOldOnes)
{
    CIPFilter filter;
    // Plain integers serve as addresses here: an allow range 1..5 and a deny range 3..3, then an
    // allow range 7..7 alone.
    filter.SetAddressRanges({1, 1, {{1, 5, 1}, {3, 3, 0}}});
    filter.SetAddressRanges({1, 0, {{7, 7, 1}}});
    const IPFilterSettings now = filter.GetAddressRanges();
    EXPECT_EQ(now.allowListMode, 1);
    EXPECT_EQ(now.denyListMode, 0);
    ASSERT_EQ(now.ranges.size(), 1u);
    EXPECT_EQ(now.ranges[0].first, 7u);
    // 2 was inside the replaced allow range 1..5, so refusing it shows the old ranges are gone.
    EXPECT_FALSE(filter.IsAddressAllowed(2));
    EXPECT_TRUE(filter.IsAddressAllowed(7));
}
