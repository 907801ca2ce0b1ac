// The live metadata clients of the analytics and metadata device agents over
// the engine stand-in's canned-data file: every block arrives as a FrameGot
// of 0x0 carrying the block's bytes, in order, until the last receiver
// leaves; a session the engine refuses stays closed and reports nothing.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "agent/api/ILiveMetadataStreamClient.h"
#include "agent/devices/IVSAgent.h"
#include "agent/devices/MetadataAgent.h"
#include "agent/streams/LiveStreamClient.h"
#include "tests/agent/streams/StreamReceiver.h"
#include "tests/agent/support/ProgressCapture.h"
#include "tests/support/TempDir.h"
#include "tools/streampack/AccessUnitReader.h"

using namespace xatest;

namespace {

std::string Md5Of(const std::string& bytes)
{
    return xastream::Md5Hex(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

// The agent's one client, asked for twice.
template <typename Agent>
ILiveMetadataStreamClient* ClientOf(Agent& agent)
{
    ILiveMetadataStreamClient* client = agent.GetLiveMetadataStreamClient();
    EXPECT_EQ(agent.GetLiveMetadataStreamClient(), client) << "one client per agent";
    return client;
}

} // namespace

TEST(LiveMetadataStreamClient, CannedBlocksArriveAsFramesWithoutASize)
{
    TempDir folder;
    const std::string script = folder.File("script.json");
    WriteFile(script, R"({"sessions": [
        {"kind": "metadata", "host": "127.0.0.1", "port": 5150, "device": 12,
         "blocks": [{"at": 0, "text": "<event id=\"1\"/>"}, {"at": 20, "base64": "AAEC/w=="},
                    {"at": 40, "text": "third"}]}
    ]})");
    ScopedEnv env("XA_ENGINE_SCRIPT", script);
    const std::vector<std::string> blocks = {"<event id=\"1\"/>", std::string("\x00\x01\x02\xff", 4), "third"};

    CMetadataAgent metadata;
    CIVSAgent analytics;
    struct Case {
        const char* what;
        CDeviceAgent* agent;
        ILiveMetadataStreamClient* client;
    };
    const Case cases[] = {{"metadata agent", &metadata, ClientOf(metadata)},
                          {"analytics agent", &analytics, ClientOf(analytics)}};
    for (const auto& c : cases) {
        c.agent->SetConnection("127.0.0.1", 5150, 88, 88);
        c.agent->SetDeviceId(12);
        ASSERT_NE(c.client, nullptr) << c.what;
        ProgressCapture progress;
        StreamReceiver receiver;
        // The station's metadata receiver has no audio slot.
        c.client->RegisterReceiver(&receiver, StreamReceiver::kFrameSlot, nullptr, StreamReceiver::kErrorSlot);
        ASSERT_TRUE(receiver.WaitForFrames(blocks.size())) << c.what;
        const auto frames = receiver.Frames();
        ASSERT_EQ(frames.size(), blocks.size()) << c.what;
        for (size_t i = 0; i < blocks.size(); ++i) {
            EXPECT_EQ(frames[i].md5, Md5Of(blocks[i])) << c.what << " block " << i;
            EXPECT_EQ(frames[i].width, 0);
            EXPECT_EQ(frames[i].height, 0);
            EXPECT_EQ(frames[i].value, -1) << "a default frame record";
            EXPECT_EQ(frames[i].client, c.client);
        }
        EXPECT_EQ(c.client->GetStreamProfileNumber(), 0);
        EXPECT_EQ(c.client->GetOriginalServerId(), 88u);
        EXPECT_EQ(c.client->GetDeviceId(), 12u);
        EXPECT_EQ(CLiveStreamClient::GetOpenCount(), 1);
        c.client->UnregisterReceiver(&receiver, true);
        EXPECT_EQ(CLiveStreamClient::GetOpenCount(), 0) << c.what;
        EXPECT_EQ(CLiveStreamClient::GetLivePlayer(), nullptr);
        EXPECT_NE(progress.Text().find("deviceID : 12 connect_session_type : 3"), std::string::npos) << c.what;
    }

    // A device the file does not serve: the engine refuses, the client stays
    // closed and tells nothing, and the player goes again.
    CMetadataAgent unknown;
    unknown.SetConnection("127.0.0.1", 5150, 88, 88);
    unknown.SetDeviceId(13);
    StreamReceiver receiver;
    ILiveMetadataStreamClient* client = ClientOf(unknown);
    client->RegisterReceiver(&receiver, StreamReceiver::kFrameSlot, nullptr, StreamReceiver::kErrorSlot);
    EXPECT_TRUE(client->HasReceivers());
    EXPECT_EQ(CLiveStreamClient::GetOpenCount(), 0);
    EXPECT_EQ(CLiveStreamClient::GetLivePlayer(), nullptr);
    EXPECT_EQ(client->GetBitrate(), 0.0);
    EXPECT_FALSE(client->IsAudioEnabled());
    client->UnregisterReceiver(&receiver, true);
    EXPECT_TRUE(receiver.Events().empty());
}
