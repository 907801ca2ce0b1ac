// Device groups: their XML form against ElementTree both ways, the members
// the reader drops, and the index rules of the list operations.
#include <gtest/gtest.h>

#include "XmlOracle.h"
#include "agent/wrappers/DeviceGroupsWrapper.h"

namespace {

using Members = std::vector<std::pair<uint64_t, uint64_t>>;

// Reads the members through the interface in index order, as (server, device) pairs, so read and
// written groups compare as plain vectors.
Members MembersOf(const IDeviceGroupWrapper& group)
{
    Members members;
    for (unsigned i = 0; i < group.GetDeviceCount(); ++i) {
        uint64_t server = 0;
        uint64_t device = 0;
        group.GetDevice(i, &server, &device);
        members.emplace_back(server, device);
    }
    return members;
}

// Builds a heap group; every caller passes it straight to AddGroup.
CDeviceGroupWrapper* Group(uint64_t id, const std::string& name, bool expanded, const Members& members)
{
    auto* group = new CDeviceGroupWrapper;
    group->SetId(id);
    group->SetName(name);
    group->SetExpanded(expanded);
    for (const auto& [server, device] : members)
        group->AddDevice(server, device);
    return group;
}

TEST(DeviceGroupsWrapper, RoundTripThroughElementTree)
{
    CDeviceGroupsWrapper groups;
    // The first name carries &, < and > to be escaped. The second group has an id of 2^63, to test
    // the top bit, and no members.
    groups.AddGroup(Group(1, "Entrance & <Hall>", true, {{10, 20}, {10, 21}}));
    groups.AddGroup(Group(9223372036854775808ull, "Ärzte 北", false, {}));
    std::string text;
    groups.WriteXml(text);
    // Each group is an item under data with groupId, name, expanded (as the text true or false)
    // and deviceList. Each member is an item whose id element holds server and device. A group
    // without members still writes an empty deviceList.
    const std::vector<std::string> expected{
        "0\tdata\t",         "1\titem\t",        "2\tgroupId\t1",       "2\tname\tEntrance & <Hall>",
        "2\texpanded\ttrue", "2\tdeviceList\t",  "3\titem\t",           "4\tid\t",
        "5\tserver\t10",     "5\tdevice\t20",    "3\titem\t",           "4\tid\t",
        "5\tserver\t10",     "5\tdevice\t21",    "1\titem\t",           "2\tgroupId\t9223372036854775808",
        "2\tname\tÄrzte 北", "2\texpanded\tfalse", "2\tdeviceList\t",
    };
    EXPECT_EQ(xatest::PythonDump(text), expected);

    CDeviceGroupsWrapper read;
    // Reading the text into a fresh wrapper must give back every group field and every member in
    // order.
    ASSERT_TRUE(read.ReadXml(text));
    ASSERT_EQ(read.GetGroupCount(), 2);
    for (unsigned i = 0; i < 2; ++i) {
        EXPECT_EQ(read.GetGroup(i)->GetId(), groups.GetGroup(i)->GetId());
        EXPECT_EQ(read.GetGroup(i)->GetName(), groups.GetGroup(i)->GetName());
        EXPECT_EQ(read.GetGroup(i)->IsExpanded(), groups.GetGroup(i)->IsExpanded());
        EXPECT_EQ(MembersOf(*read.GetGroup(i)), MembersOf(*groups.GetGroup(i)));
    }
}

TEST(DeviceGroupsWrapper, ReaderRules)
{
    struct Case {
        const char* name;
        std::vector<std::string> elements; // built by ElementTree
        std::string raw;                   // used when there are no elements
        bool ok;
        Members members;
    };
    // In the first case, (0, 4) is dropped for its zero server and (5, 0) for its missing device,
    // while (7, 6) is kept even though device comes before server. With the indented text, the
    // group and its name and flag are read but no member is. The truncated text returns false yet
    // keeps the group it had begun (id 3), with no member.
    const std::vector<Case> cases{
        {"server or device 0 is dropped",
         {"0\tdata", "1\titem", "2\tgroupId\t3", "2\tdeviceList", "3\titem", "4\tid", "5\tserver\t0",
          "5\tdevice\t4", "3\titem", "4\tid", "5\tserver\t5", "3\titem", "4\tid", "5\tdevice\t6", "5\tserver\t7"},
         "",
         true,
         {{7, 6}}},
        {"indented text keeps the group but no members", {},
         "<data>\n <item>\n  <groupId>3</groupId>\n  <name>Nord</name>\n  <expanded>true</expanded>\n"
         "  <deviceList>\n   <item>\n    <id><server>1</server>"
         "<device>2</device></id>\n   </item>\n  </deviceList>\n </item>\n</data>",
         true,
         {}},
        {"truncated text", {}, "<data><item><groupId>3</groupId><deviceList><item><id><server>1</server>", false, {}},
    };
    for (const Case& c : cases) {
        // Cases with element lines go through ElementTree; the others use their raw text as
        // written.
        const std::string text = c.elements.empty() ? c.raw : xatest::PythonBuild(c.elements);
        CDeviceGroupsWrapper groups;
        EXPECT_EQ(groups.ReadXml(text), c.ok) << c.name;
        // Every case, the failing one included, must leave exactly one group with id 3.
        ASSERT_EQ(groups.GetGroupCount(), 1) << c.name;
        EXPECT_EQ(groups.GetGroup(0)->GetId(), 3u) << c.name;
        EXPECT_EQ(MembersOf(*groups.GetGroup(0)), c.members) << c.name;
        // Only the indented case has a name and expanded flag to check; it is picked out by its
        // raw text.
        if (c.raw.find("<name>Nord</name>") != std::string::npos) {
            EXPECT_EQ(groups.GetGroup(0)->GetName(), "Nord") << c.name;
            EXPECT_TRUE(groups.GetGroup(0)->IsExpanded()) << c.name;
        }
    }
}

TEST(DeviceGroupsWrapper, ReadingAppendsAndEmptyTextChangesNothing)
{
    CDeviceGroupsWrapper groups;
    groups.AddGroup(Group(1, "held", false, {}));
    // Empty text returns true and leaves the held group as it is.
    EXPECT_TRUE(groups.ReadXml(""));
    EXPECT_EQ(groups.GetGroupCount(), 1);
    // A second read appends after the held group. 4294967296 is 2^32, just past 32 bits.
    ASSERT_TRUE(groups.ReadXml("<data><item><groupId>4294967296</groupId><name>new</name></item></data>"));
    ASSERT_EQ(groups.GetGroupCount(), 2);
    EXPECT_EQ(groups.GetGroup(0)->GetName(), "held");
    EXPECT_EQ(groups.GetGroup(1)->GetId(), 4294967296u);
    EXPECT_EQ(groups.GetGroup(1)->GetName(), "new");
    // A truncated text returns false.
    EXPECT_FALSE(groups.ReadXml("<data><item>"));
}

TEST(DeviceGroupsWrapper, IndexRulesOfRemoveAndSwap)
{
    CDeviceGroupWrapper group;
    // The members are (1, 10), (2, 20) and (3, 30), then a duplicate (1, 10), which the group
    // keeps.
    for (uint64_t i = 1; i <= 3; ++i)
        group.AddDevice(i, i * 10);
    group.AddDevice(1, 10); // duplicates are kept
    // Swapping 0 and 2 turns [(1,10),(2,20),(3,30),(1,10)] into [(3,30),(2,20),(1,10),(1,10)].
    group.SwapDevices(0, 2);
    EXPECT_EQ(MembersOf(group), (Members{{3, 30}, {2, 20}, {1, 10}, {1, 10}}));
    // With four members, index 4 and the wrapped -1 are out of range, so these swap and remove
    // calls change nothing and the count stays 4.
    group.SwapDevices(0, 4);
    group.RemoveDevice(4);
    group.RemoveDevice(static_cast<unsigned>(-1));
    EXPECT_EQ(group.GetDeviceCount(), 4u);
    // Removing index 1 drops (2, 20) and shifts the later members down.
    group.RemoveDevice(1);
    EXPECT_EQ(MembersOf(group), (Members{{3, 30}, {1, 10}, {1, 10}}));
    uint64_t server = 99;
    uint64_t device = 99;
    // Index 3 is now past the end, so GetDevice leaves both outputs at 99.
    group.GetDevice(3, &server, &device);
    EXPECT_EQ(server, 99u);
    EXPECT_EQ(device, 99u);

    CDeviceGroupsWrapper groups;
    groups.AddGroup(Group(1, "a", false, {}));
    groups.AddGroup(Group(2, "b", false, {}));
    groups.AddGroup(Group(3, "c", false, {}));
    // [1,2,3] becomes [3,2,1]. Swapping with index 3 and removing index 3 are ignored as out of
    // range.
    groups.SwapGroups(0, 2);
    groups.SwapGroups(1, 3);
    groups.RemoveGroup(3);
    ASSERT_EQ(groups.GetGroupCount(), 3);
    EXPECT_EQ(groups.GetGroup(0)->GetId(), 3u);
    EXPECT_EQ(groups.GetGroup(2)->GetId(), 1u);
    // Removing index 0 leaves [2,1], and GetGroup past the end returns nullptr.
    groups.RemoveGroup(0);
    ASSERT_EQ(groups.GetGroupCount(), 2);
    EXPECT_EQ(groups.GetGroup(0)->GetId(), 2u);
    EXPECT_EQ(groups.GetGroup(2), nullptr);
}

} // namespace
