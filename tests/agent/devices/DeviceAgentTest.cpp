// The identity every agent carries and the connect record made of it.
#include <gtest/gtest.h>

#include <array>
#include <memory>

#include "agent/devices/DeviceAgent.h"
#include "tests/agent/support/ProgressCapture.h"

namespace {

// Connect kind starts at 1, not 0, while every id, port, session value and text starts zero or
// empty, with no children.
TEST(DeviceAgent, NewAgentHasStartValues)
{
    const CDeviceAgent agent;
    EXPECT_EQ(agent.GetConnectKind(), 1);
    EXPECT_EQ(agent.GetPort(), 0);
    EXPECT_EQ(agent.GetOriginalServerId(), 0u);
    EXPECT_EQ(agent.GetTargetServerId(), 0u);
    EXPECT_EQ(agent.GetDeviceId(), 0u);
    EXPECT_EQ(agent.GetParentId(), 0u);
    EXPECT_EQ(agent.GetDeviceKind(), 0);
    EXPECT_EQ(agent.GetSessionId(), 0);
    EXPECT_TRUE(agent.GetHostAddress().empty());
    EXPECT_TRUE(agent.GetDisplayName().isEmpty());
    EXPECT_TRUE(agent.GetSessionTextA().empty());
    EXPECT_TRUE(agent.GetSessionTextB().empty());
    EXPECT_FALSE(agent.HasChildren());
}

// The second SetConnection replaces all four values of the first: host, port and both server ids
// come from the later call.
TEST(DeviceAgent, SettersOverwriteAndGettersReadBack)
{
    CDeviceAgent agent;
    agent.SetConnection("10.0.0.5", 8080, 11, 12);
    agent.SetConnection("10.0.0.6", 9090, 21, 22);
    agent.SetDeviceId(33);
    agent.SetParentId(44);
    agent.SetCredentials("admin", "secret");
    agent.SetDisplayName("Kamera \xc3\xa4");
    agent.SetDeviceKind(4);
    EXPECT_EQ(agent.GetDeviceKind(), 4);
    EXPECT_EQ(agent.GetHostAddress(), "10.0.0.6");
    EXPECT_EQ(agent.GetPort(), 9090);
    EXPECT_EQ(agent.GetOriginalServerId(), 21u);
    EXPECT_EQ(agent.GetTargetServerId(), 22u);
    EXPECT_EQ(agent.GetDeviceId(), 33u);
    EXPECT_EQ(agent.GetParentId(), 44u);
    EXPECT_EQ(agent.GetUserName(), "admin");
    EXPECT_EQ(agent.GetPassword(), "secret");
    EXPECT_EQ(agent.GetDisplayName(), QString::fromUtf8("Kamera \xc3\xa4"));
}

// Children form a set ordered by key. A repeated add keeps one entry, and removing an absent key
// changes nothing. Keys compare from their first member, so {0,9,9} sorts before {1,2,3}, and
// {1,2,4} sorts last.
TEST(DeviceAgent, ChildSetKeepsOneEntryPerKey)
{
    CDeviceAgent agent;
    const SDeviceChildKey a{1, 2, 3};
    const SDeviceChildKey b{1, 2, 4};
    agent.UpdateChildEntry(a, true);
    agent.UpdateChildEntry(a, true);
    EXPECT_TRUE(agent.HasChildren());
    EXPECT_EQ(agent.GetRuntimeInfo()->children.size(), 1u);
    agent.UpdateChildEntry(b, false);  // absent: nothing changes
    EXPECT_EQ(agent.GetRuntimeInfo()->children.size(), 1u);
    agent.UpdateChildEntry(b, true);
    agent.UpdateChildEntry(SDeviceChildKey{0, 9, 9}, true);
    const auto& children = agent.GetRuntimeInfo()->children;
    ASSERT_EQ(children.size(), 3u);
    EXPECT_EQ(*children.begin(), (SDeviceChildKey{0, 9, 9}));  // first value orders first
    EXPECT_EQ(*children.rbegin(), b);
    agent.UpdateChildEntry(a, false);
    agent.UpdateChildEntry(b, false);
    agent.UpdateChildEntry(SDeviceChildKey{0, 9, 9}, false);
    EXPECT_FALSE(agent.HasChildren());
}

// Session texts longer than the record's field are cut there once, with a
// line that names the lengths but not the text.
TEST(DeviceAgent, SessionTextsAreCutToTheRecordWithALogLine)
{
    struct Case {
        size_t length;
        bool cut;
    };
    // Each text keeps at most 63 bytes. Lengths 0 and 63 pass unchanged with no log. Lengths 64
    // and 300 keep their first 63 bytes and log one line for A, then one for B, each giving the
    // original length.
    for (const Case c : {Case{0, false}, Case{63, false}, Case{64, true}, Case{300, true}}) {
        SCOPED_TRACE(c.length);
        const xatest::ProgressCapture progress;
        CDeviceAgent agent;
        agent.SetDeviceId(7);
        const std::string text(c.length, 'q');
        agent.SetSessionTextA(text);
        agent.SetSessionTextB(text);
        const std::string expected = text.substr(0, 63);
        EXPECT_EQ(agent.GetSessionTextA(), expected);
        EXPECT_EQ(agent.GetSessionTextB(), expected);
        if (c.cut) {
            const std::string lines = "device 7: session text A of " + std::to_string(c.length) +
                                      " bytes cut to 63\ndevice 7: session text B of " + std::to_string(c.length) +
                                      " bytes cut to 63\n";
            EXPECT_EQ(progress.Text(), lines);
        } else {
            EXPECT_EQ(progress.Text(), "");
        }
    }
}

// The server ids have the top bit set, and the expected record values are exactly these 64-bit
// numbers. The login block holds 0xA0 + i at position i, so a shifted or reordered copy shows up.
CDeviceAgent& Configure(CDeviceAgent& agent)
{
    agent.SetConnection("192.168.1.20", 5544, 0x8000000000000001ull, 0x8000000000000002ull);
    agent.SetDeviceId(77);
    agent.SetCredentials("viewer", "pa55");
    agent.SetSessionId(-5);
    agent.SetSessionTextA("text-a");
    agent.SetSessionTextB("text-b");
    agent.SetHostServerId(0x9000000000000003ull);
    std::array<uint8_t, 16> block{};
    for (size_t i = 0; i < block.size(); ++i)
        block[i] = static_cast<uint8_t>(0xA0 + i);
    agent.SetLoginSessionBlock(block);
    return agent;
}

TEST(DeviceAgent, FillConnectSessionWritesTheIdentityOverAClearedRecord)
{
    struct Case {
        int connectKind;
        uint64_t original;
        uint64_t target;
    };
    // Only kind 3 writes the host server id into both the original and target fields. Every other
    // kind copies the ids given to SetConnection.
    const Case cases[] = {
        {0, 0x8000000000000001ull, 0x8000000000000002ull},
        {1, 0x8000000000000001ull, 0x8000000000000002ull},
        {3, 0x9000000000000003ull, 0x9000000000000003ull},  // JQD: through the host server
        {5, 0x8000000000000001ull, 0x8000000000000002ull},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.connectKind);
        CDeviceAgent agent;
        Configure(agent).SetConnectKind(c.connectKind);
        // The record starts filled with leftovers in the path, event setting and profile. The
        // checks at the end show the fill clears them rather than writing over only the identity
        // fields.
        auto record = std::make_unique<SConnectSessionInfo>();
        record->SetStreamPath("left over");
        record->eventSessionSetting = 7;
        record->streamProfile = 9;
        agent.FillConnectSession(*record, 2);
        EXPECT_EQ(record->originalServerId, c.original);
        EXPECT_EQ(record->targetServerId, c.target);
        EXPECT_EQ(record->deviceId, 77u);
        EXPECT_EQ(record->HostAddress(), "192.168.1.20");
        EXPECT_EQ(record->port, 5544);
        EXPECT_EQ(record->UserName(), "viewer");
        EXPECT_EQ(record->Password(), "pa55");
        EXPECT_EQ(record->sessionId, -5);
        EXPECT_EQ(SConnectSessionInfo::TextOf(record->sessionTextA, 64), "text-a");
        EXPECT_EQ(SConnectSessionInfo::TextOf(record->sessionTextB, 64), "text-b");
        EXPECT_EQ(record->connectKind, c.connectKind);
        for (size_t i = 0; i < 16; ++i)
            EXPECT_EQ(record->loginBlock[i], 0xA0 + i);
        // Everything else is cleared, not left at its initial value.
        EXPECT_EQ(record->StreamPath(), "");
        EXPECT_EQ(record->eventSessionSetting, 0);
        EXPECT_EQ(record->streamProfile, 0);
    }
}

// The record reads the identity through the interfaces: an agent that
// answers differently changes the record.
TEST(DeviceAgent, FillConnectSessionUsesOverriddenGetters)
{
    // The fill takes host, port and user name from these overrides rather than from what
    // SetConnection and SetCredentials stored.
    class Other : public CDeviceAgent {
    public:
        std::string GetHostAddress() const override { return "other.example"; }
        int GetPort() const override { return 1234; }
        std::string GetUserName() const override { return std::string(400, 'u'); }
    };
    Other agent;
    Configure(agent);
    SConnectSessionInfo record;
    agent.FillConnectSession(record, 0);
    EXPECT_EQ(record.HostAddress(), "other.example");
    EXPECT_EQ(record.port, 1234);
    // The 400-byte user name is cut to its first 259 bytes.
    EXPECT_EQ(record.UserName(), std::string(259, 'u'));
}

} // namespace
