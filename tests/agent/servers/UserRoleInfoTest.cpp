// User role records: comparison in its order, general and device bit
// lookups, deep copies.
#include "agent/servers/UserRoleInfo.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// Sets every field away from its default and adds two type-1 server entries, ids 900 and 901, the
// first with devices 12 and 13. Each case in the equality test can then change exactly one thing
// against it.
SUserRoleInfo SampleRole()
{
    SUserRoleInfo role;
    role.SetId(5);
    role.SetName("operators");
    role.SetInfo("night shift");
    role.SetDefaultDataType(2);
    role.SetAutoConnectMatrixServer(true);
    role.SetDefaultViewProfileId(77);
    role.SetPriorities(1, 2, 3, 4);
    role.SetApplyPlaybackTimeLimit(true);
    role.SetPlaybackTimeLimit(3600);
    role.SetGeneralItemAccessBitStream("1010");
    role.AddTypeBits({7, "0110"});
    role.AddServerBits({1, 900, "11", {{12, "001"}, {13, "1"}}});
    role.AddServerBits({1, 901, "0", {}});
    return role;
}

// Each case edits one field of a fresh sample, and Equals is checked in both directions. A
// comparison that looks only at one side's lists, or stops early in either direction, fails here.
TEST(UserRoleInfo, EqualityNoticesEveryField)
{
    using Change = std::function<void(SUserRoleInfo&)>;
    struct Case {
        const char* what;
        Change change;
    };
    // The zero-byte case builds a ten-character name whose last character is zero, so it must
    // differ from "operators". The type and server bit cases append an extra entry, so a longer
    // list must differ even though the shared prefix matches.
    const Case cases[] = {
        {"id", [](SUserRoleInfo& r) { r.SetId(6); }},
        {"name", [](SUserRoleInfo& r) { r.SetName("operator"); }},
        {"name with a trailing zero byte", [](SUserRoleInfo& r) { r.SetName(std::string("operators\0", 10)); }},
        {"info", [](SUserRoleInfo& r) { r.SetInfo(""); }},
        {"data type", [](SUserRoleInfo& r) { r.SetDefaultDataType(3); }},
        {"auto connect", [](SUserRoleInfo& r) { r.SetAutoConnectMatrixServer(false); }},
        {"view profile", [](SUserRoleInfo& r) { r.SetDefaultViewProfileId(78); }},
        {"priority matrix", [](SUserRoleInfo& r) { r.SetPriorities(1, 2, 3, 5); }},
        {"priority PTZ", [](SUserRoleInfo& r) { r.SetPriorities(0, 2, 3, 4); }},
        {"limit flag", [](SUserRoleInfo& r) { r.SetApplyPlaybackTimeLimit(false); }},
        {"limit", [](SUserRoleInfo& r) { r.SetPlaybackTimeLimit(1); }},
        {"general bits", [](SUserRoleInfo& r) { r.SetGeneralItemAccessBitStream("10100"); }},
        {"type bits", [](SUserRoleInfo& r) { r.AddTypeBits({8, "1"}); }},
        {"server bits", [](SUserRoleInfo& r) { r.AddServerBits({1, 902, "1", {}}); }},
    };
    const SUserRoleInfo base = SampleRole();
    EXPECT_TRUE(base.Equals(SampleRole()));
    EXPECT_TRUE(SUserRoleInfo().Equals(SUserRoleInfo()));
    for (const auto& c : cases) {
        SUserRoleInfo changed = SampleRole();
        c.change(changed);
        EXPECT_FALSE(base.Equals(changed)) << c.what;
        EXPECT_FALSE(changed.Equals(base)) << c.what;
    }
}

// Lists compare position by position. The same two server entries added in the opposite order
// differ, and so do device lists in another order or a different type in the first field.
TEST(UserRoleInfo, ServerEntriesInAnotherOrderDiffer)
{
    SUserRoleInfo a;
    a.AddServerBits({1, 900, "1", {}});
    a.AddServerBits({1, 901, "1", {}});
    SUserRoleInfo b;
    b.AddServerBits({1, 901, "1", {}});
    b.AddServerBits({1, 900, "1", {}});
    EXPECT_FALSE(a.Equals(b));

    const SRoleServerBits server{1, 900, "1", {{12, "1"}, {13, "0"}}};
    SRoleServerBits swapped{1, 900, "1", {{13, "0"}, {12, "1"}}};
    EXPECT_TRUE(server.Equals(SRoleServerBits{1, 900, "1", {{12, "1"}, {13, "0"}}}));
    EXPECT_FALSE(server.Equals(swapped));
    EXPECT_FALSE(server.Equals(SRoleServerBits{2, 900, "1", {{12, "1"}, {13, "0"}}}));
}

TEST(UserRoleInfo, GeneralBits)
{
    const SUserRoleInfo role = SampleRole();
    struct Case {
        int position;
        bool found;
        char bit;
    };
    // With general bits "1010", positions 0, 1 and 3 read '1', '0' and '0'. Position 4 is one past
    // the end and -1 is below it, so both miss.
    const Case cases[] = {{0, true, '1'}, {1, true, '0'}, {3, true, '0'}, {4, false, 0}, {-1, false, 0}};
    for (const auto& c : cases) {
        // Seeded with 'x' so the second check proves that a miss leaves the output untouched.
        char bit = 'x';
        EXPECT_EQ(role.GetGeneralBit(c.position, bit), c.found) << c.position;
        EXPECT_EQ(bit, c.found ? c.bit : 'x') << c.position;
    }
}

TEST(UserRoleInfo, DeviceBits)
{
    SUserRoleInfo role;
    // Server 900, type 1: its own bits "10", devices 12 ("011") and 13 ("1").
    role.AddServerBits({1, 900, "10", {{12, "011"}, {13, "1"}}});
    // A later entry of the same server answers what the first one cannot.
    role.AddServerBits({1, 900, "0001", {{13, "0000"}}});
    role.AddServerBits({2, 901, "1", {{12, "1"}}});
    role.AddTypeBits({5, "111111"});
    role.AddTypeBits({1, "000000"});
    struct Case {
        const char* what;
        int position;
        unsigned short type;
        uint64_t server;
        uint64_t device;
        bool found;
        char bit;
    };
    // When the device id equals the server id and the type matches the entry's, the server's own
    // bits are read. Otherwise the device lists of every entry for that server are searched,
    // whatever the entry's type; a position past one entry's bits moves on to the next entry, and
    // only then to the type's default bits. Example: type 5, server 900, device 12, position 5:
    // "011" is too short, the second entry has no device 12, so "111111"[5] gives '1'. Type 7 with
    // device 900 skips the own bits, finds no device 900 and has no default.
    const Case cases[] = {
        {"server itself", 0, 1, 900, 900, true, '1'},
        {"server itself, second entry past the first's bits", 3, 1, 900, 900, true, '1'},
        {"server itself never reads the device list", 2, 1, 900, 900, true, '0'},
        {"device", 1, 5, 900, 12, true, '1'},
        {"device past its bits in the first entry, second entry", 2, 5, 900, 13, true, '0'},
        {"device past all server entries: default of its type", 5, 5, 900, 12, true, '1'},
        {"unknown server: default of the type", 2, 1, 999, 12, true, '0'},
        {"other type of the server id asks the device list", 0, 7, 900, 900, false, 0},
        {"no default of that type", 0, 9, 999, 1, false, 0},
        {"past every list", 6, 5, 999, 1, false, 0},
        {"negative position", -1, 1, 900, 900, false, 0},
        {"server 901 device 12", 0, 3, 901, 12, true, '1'},
    };
    for (const auto& c : cases) {
        char bit = 'x';
        EXPECT_EQ(role.GetDeviceBit(bit, c.position, c.type, c.server, c.device), c.found) << c.what;
        EXPECT_EQ(bit, c.found ? c.bit : 'x') << c.what;
    }
    // Looks at server ids only: 901 has an entry, while 12 appears only as a device.
    EXPECT_TRUE(role.HasServerBits(901));
    EXPECT_FALSE(role.HasServerBits(12));
}

TEST(UserRoleInfo, AddingAnElementOfTheSameListAndCopyingAreDeep)
{
    SUserRoleInfo role = SampleRole();
    // Each call appends an element read from the list being grown. After twenty appends the last
    // entry still carries id 900 and both devices, so the value survives the list growing during
    // the append.
    for (int i = 0; i < 20; ++i)
        role.AddServerBits(role.GetServerBits()[0]);
    for (int i = 0; i < 20; ++i)
        role.AddTypeBits(role.GetTypeBits()[0]);
    EXPECT_EQ(role.GetServerBits().back().deviceList.size(), 2u);
    EXPECT_EQ(role.GetServerBits().back().Id, 900u);
    EXPECT_EQ(role.GetTypeBits().back().bits, "0110");

    // Adding to the copy leaves the original unequal to it, so the two do not share their lists.
    SUserRoleInfo copy = role;
    copy.AddServerBits({1, 5, "1", {}});
    EXPECT_FALSE(copy.Equals(role));
    role.SetName(role.GetName()); // its own string: unchanged
    EXPECT_EQ(role.GetName(), "operators");
}

} // namespace
