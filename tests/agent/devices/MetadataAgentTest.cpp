// The analytics and metadata device agents: event names, display settings
// and their one live metadata client.
#include <gtest/gtest.h>

#include "agent/api/ILiveMetadataStreamClient.h"
#include "agent/devices/IVSAgent.h"
#include "agent/devices/MetadataAgent.h"

namespace {

// Runs the same checks on any agent type with these methods, so both agent kinds must follow one
// event name rule.
template <typename Agent>
void ExpectEventNameRule()
{
    Agent agent;
    // The first name holds UTF-8 bytes; the expected value is built with fromUtf8 from the same
    // bytes, so the stored name must read them as UTF-8.
    agent.AssignEventNames({{0, "Motion \xc3\xa4"}, {8005, "Plate"}});
    struct Case {
        unsigned type;
        int result;
        QString name;
    };
    // A type with its own entry returns 0 and writes the name; 8001 to 8020 without one return
    // 8000 and leave the name as it was; 8000 itself, 8021, 1 and the largest unsigned value
    // return -1.
    const Case cases[] = {
        {0, 0, QString::fromUtf8("Motion \xc3\xa4")},
        {8005, 0, "Plate"},
        {8000, -1, "untouched"},
        {8001, 8000, "untouched"},
        {8010, 8000, "untouched"},
        {8020, 8000, "untouched"},
        {8021, -1, "untouched"},
        {1, -1, "untouched"},
        {0xFFFFFFFFu, -1, "untouched"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        QString name = "untouched";
        EXPECT_EQ(agent.FindEventName(c.type, name), c.result);
        EXPECT_EQ(name, c.name);
    }
    // Two names were assigned, so two are listed.
    EXPECT_EQ(agent.GetEventNames().size(), 2u);
    agent.SetDescriptionText("lane 2");
    EXPECT_EQ(agent.GetDescriptionText(), "lane 2");
}

TEST(MetadataDeviceAgents, FindEventNameFollowsThe8000Rule)
{
    ExpectEventNameRule<CIVSAgent>();
    ExpectEventNameRule<CMetadataAgent>();
}

TEST(MetadataDeviceAgents, NodeInfoStartsAtItsDefaultsAndIsReplacedWhole)
{
    CMetadataAgent agent;
    // A new agent starts at these fixed values; SetNodeInfo then replaces the record whole, and
    // the getter returns it equal to what was set.
    const SMetadataNodeOsdInfo info = agent.GetNodeInfo();
    EXPECT_EQ(info.fontName, "Tahoma");
    EXPECT_EQ(info.value1, 10);
    EXPECT_FALSE(info.flag1);
    EXPECT_EQ(info.value2, 255);
    EXPECT_EQ(info.value3, -1);
    EXPECT_EQ(info.value4, 2555776);
    EXPECT_TRUE(info.flag2);
    EXPECT_EQ(info.value5, 0);
    EXPECT_EQ(info.value6, 10);
    EXPECT_EQ(info.value7, 0);
    EXPECT_EQ(info.value8, 0);
    EXPECT_FLOAT_EQ(info.value9, 0.4f);
    EXPECT_FLOAT_EQ(info.value10, 0.4f);

    SMetadataNodeOsdInfo changed;
    changed.fontName = "Arial";
    changed.value10 = 0.9f;
    agent.SetNodeInfo(changed);
    EXPECT_EQ(agent.GetNodeInfo(), changed);
}

template <typename Agent>
void ExpectOneLiveClient()
{
    Agent agent;
    agent.SetDeviceId(31);
    ILiveMetadataStreamClient* client = agent.GetLiveMetadataStreamClient();
    ASSERT_NE(client, nullptr);
    // The same non-null pointer comes back on each call, reporting the id set beforehand, profile
    // 0 and no receivers.
    EXPECT_EQ(agent.GetLiveMetadataStreamClient(), client);
    EXPECT_EQ(client->GetDeviceId(), 31u);
    EXPECT_EQ(client->GetStreamProfileNumber(), 0);
    EXPECT_FALSE(client->HasReceivers());
    // Resetting the counters with no receivers must simply return.
    agent.ResetStreamCounters();
}

TEST(MetadataDeviceAgents, OneLiveMetadataClientEach)
{
    ExpectOneLiveClient<CIVSAgent>();
    ExpectOneLiveClient<CMetadataAgent>();
}

} // namespace
