// The REST management server's client over the streaming engine's command
// holder, against rest_peer.py: the four resources, the JSON keys read, the
// transfer forms of a reply, and the faults of a server.
#include "agent/core/RestCommandClient.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "agent/core/DynamicLibrary.h"
#include "tests/peers/rest/RestPeer.h"

namespace {

// The installation the peer serves has two accounts and the keys the authentication resource
// returns. Its services include types that differ only in case. Its second device has a
// non-numeric id and null components, and its profiles are keyed by "device/component".
const char* const kInstallation = R"({
  "accounts": {"admin": "secret", "b": "a"},
  "keys": {"session_key": "S-1", "secret_key": "K-1"},
  "services": {"data": [{"type": "management", "id": "42"}, {"type": "other", "id": "99"},
                        {"type": "recording", "id": "43"}, {"type": "Recording", "id": "44"}]},
  "devices": {"data": [
      {"id": "7", "name": "Lobby", "type": "nvr",
       "components": [{"id": "1", "name": "Cam 1", "type": "camera", "stream_profiles": ["main", "sub"]},
                      {"id": "2", "name": "Door", "type": "io"}]},
      {"id": "x9", "name": "Odd", "components": null}]},
  "profiles": {
      "7/1": {"rtsp_setting": {"ips": ["10.0.0.5", "192.168.1.5"], "port": 8554},
              "data": [{"id": "Record1", "rtsp_url": "LV/ch3/rec", "bitrates": "4096", "quality": "high",
                        "fps": "25", "resolution": "1920x1080", "format": "H264"},
                       {"id": "main", "rtsp_url": "LV/ch3/main", "bitrates": "2048", "quality": "normal",
                        "fps": "15", "resolution": "1280x720", "format": "H265"}]},
      "-5/-6": {"data": []}}
})";

// One line per device: "id name type [component ids/names/profile names]".
std::string Describe(const std::list<SRestDevice>& devices)
{
    // Each profile name is followed by a comma and each component by a semicolon, so the trailing
    // separators belong to the expected text.
    std::string out;
    for (const SRestDevice& device : devices) {
        out += std::to_string(device.id) + " " + device.name + " " + device.type + " [";
        for (const SRestComponent& component : device.components) {
            out += std::to_string(component.id) + ":" + component.name + ":" + component.type + ":";
            for (const std::string& name : component.streamProfileNames)
                out += name + ",";
            out += ";";
        }
        out += "]\n";
    }
    return out;
}

// Device "x9" comes out with id 0, an empty type (hence two spaces) and no components. "Door" has
// no stream_profiles and so gets an empty name list.
const char* const kDevices = "7 Lobby nvr [1:Cam 1:camera:main,sub,;2:Door:io:;]\n0 Odd  []\n";

TEST(RestCommandClient, ReadsTheFourResourcesWithBasicCredentials)
{
    xatest::RestPeer peer(kInstallation);
    ASSERT_NE(peer.Port(), 0);
    // One client makes all five requests in a row.
    CRestCommandClient client;

    SRestAuthenticationKeys keys;
    EXPECT_EQ(client.PostAuthenticationKeys("127.0.0.1", peer.Port(), "admin", "secret", keys), 200);
    EXPECT_EQ(keys.sessionKey, "S-1");
    EXPECT_EQ(keys.secretKey, "K-1");

    std::list<SRestDevice> devices;
    EXPECT_EQ(client.GetAllDevices("127.0.0.1", peer.Port(), "admin", "secret", devices), 200);
    EXPECT_EQ(Describe(devices), kDevices);

    // The start values differ from the served ids so the test sees both being written. Only the
    // service typed exactly "recording" counts: 43, not "Recording" with 44, even though a later
    // duplicate would otherwise win.
    uint64_t management = 1;
    uint64_t recording = 2;
    EXPECT_EQ(client.GetServices("127.0.0.1", peer.Port(), "admin", "secret", &management, &recording), 200);
    EXPECT_EQ(management, 42u);
    EXPECT_EQ(recording, 43u);

    SRestStreamSetting setting;
    EXPECT_EQ(client.GetStreamProfiles("127.0.0.1", peer.Port(), 7, 1, "admin", "secret", setting), 200);
    EXPECT_EQ(setting.ips, (std::list<std::string>{"10.0.0.5", "192.168.1.5"}));
    EXPECT_EQ(setting.port, 8554);
    ASSERT_EQ(setting.profiles.size(), 2u);
    // Profiles keep the server's order, so back() is "main". Concatenating the seven fields checks
    // them all in one comparison.
    const SRestStreamProfile& main = setting.profiles.back();
    EXPECT_EQ(main.id + main.rtspUrl + main.bitrates + main.quality + main.fps + main.resolution + main.format,
              "mainLV/ch3/main2048normal151280x720H265");

    // Negative ids go into the path as signed numbers. A profile set without rtsp_setting leaves
    // port at 0.
    SRestStreamSetting negative;
    EXPECT_EQ(client.GetStreamProfiles("127.0.0.1", peer.Port(), -5, -6, "b", "a", negative), 200);
    EXPECT_TRUE(negative.profiles.empty());
    EXPECT_EQ(negative.port, 0);

    // The peer records every request in order, and each must have this exact method and path,
    // including the embed query for components.
    const std::vector<xatest::RestRequest> requests = peer.Requests();
    ASSERT_EQ(requests.size(), 5u);
    const char* const expected[][2] = {
        {"POST", "/api/authentication_keys"},
        {"GET", "/api/services/all/devices?embed=components"},
        {"GET", "/api/services"},
        {"GET", "/api/services/recording/devices/7/components/1/stream_profiles"},
        {"GET", "/api/services/recording/devices/-5/components/-6/stream_profiles"},
    };
    for (size_t i = 0; i < requests.size(); ++i) {
        EXPECT_EQ(requests[i].method, expected[i][0]);
        EXPECT_EQ(requests[i].path, expected[i][1]);
    }
    EXPECT_EQ(requests[0].authorization, "Basic YWRtaW46c2VjcmV0"); // admin:secret
    // Credentials go with each call: the last request carries the second account's pair.
    EXPECT_EQ(requests[4].authorization, "Basic Yjph"); // b:a
}

TEST(RestCommandClient, EveryTransferFormOfAReplyReadsTheSame)
{
    xatest::RestPeer peer(kInstallation);
    ASSERT_NE(peer.Port(), 0);
    // The peer sends the same reply body in each of the three named forms, and the devices must
    // read identically every time.
    for (const char* form : {"chunked", "close", "comments"}) {
        SCOPED_TRACE(form);
        // Each form starts from a cleared peer so the previous form's fault does not carry over.
        ASSERT_TRUE(peer.Clear());
        ASSERT_TRUE(peer.Fault(form));
        CRestCommandClient client;
        std::list<SRestDevice> devices;
        EXPECT_EQ(client.GetAllDevices("127.0.0.1", peer.Port(), "admin", "secret", devices), 200);
        EXPECT_EQ(Describe(devices), kDevices);
    }
}

TEST(RestCommandClient, FaultsLeaveTheOutputAsItWas)
{
    struct Case {
        const char* fault;
        const char* password;
        int status;
        const char* devices; // after the read, the list started with one "1 seed" device
        uint64_t management;  // started at 5
        int port;             // started at 3
    };
    // A wrong password gets the server's 401, forced 401 and 500 statuses pass through, and a
    // non-JSON body gives kNotJson. In each of these the seed device, management 5 and port 3 stay
    // as they were.
    const Case cases[] = {
        {nullptr, "wrong", 401, "1 seed  []\n", 5, 3},
        {"401", "secret", 401, "1 seed  []\n", 5, 3},
        {"500", "secret", 500, "1 seed  []\n", 5, 3},
        {"text", "secret", CRestCommandClient::kNotJson, "1 seed  []\n", 5, 3},
        // A reply over 16 MiB is refused by the holder: no status.
        {"oversize", "secret", 0, "1 seed  []\n", 5, 3},
        // Ids that are not strings and ports that are not integers are
        // skipped; the rest of the reply is read.
        {"types", "secret", 200, "1 seed  []\n0 Lobby nvr [0:Cam 1:camera:main,sub,;0:Door:io:;]\n0 Odd  []\n", 5, 3},
    };
    xatest::RestPeer peer(kInstallation);
    ASSERT_NE(peer.Port(), 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fault != nullptr ? c.fault : c.password);
        ASSERT_TRUE(peer.Clear());
        if (c.fault != nullptr) {
            ASSERT_TRUE(peer.Fault(c.fault));
        }
        CRestCommandClient client;
        // Starting with one device lets the test tell whether a read clears the list, replaces it
        // or appends to it.
        std::list<SRestDevice> devices{SRestDevice{1, "seed", "", {}}};
        EXPECT_EQ(client.GetAllDevices("127.0.0.1", peer.Port(), "admin", c.password, devices), c.status);
        EXPECT_EQ(Describe(devices), c.devices);
        uint64_t management = 5;
        uint64_t recording = 6;
        // Only the outputs of these two calls are checked, not their statuses. Recording stays 6
        // in every case.
        client.GetServices("127.0.0.1", peer.Port(), "admin", c.password, &management, &recording);
        EXPECT_EQ(management, c.management);
        EXPECT_EQ(recording, 6u);
        SRestStreamSetting setting;
        setting.port = 3;
        client.GetStreamProfiles("127.0.0.1", peer.Port(), 7, 1, "admin", c.password, setting);
        EXPECT_EQ(setting.port, c.port);
    }
}

TEST(RestCommandClient, ServiceIdsComeOnlyFromServicesThatNameThem)
{
    struct Case {
        const char* services;
        uint64_t management;
        uint64_t recording;
    };
    // The id text is read as a leading number, so "12abc" gives 12 and "abc" leaves recording
    // alone. When a type repeats, the later id wins. Entries lacking type or id, and entries that
    // are not objects, are skipped. A body with no data array leaves both outputs unchanged, yet
    // the status is still 200.
    const Case cases[] = {
        {R"({"data": [{"type": "recording", "id": "43"}]})", 5, 43},
        {R"({"data": [{"type": "management", "id": "12abc"}, {"type": "recording", "id": "abc"}]})", 12, 6},
        {R"({"data": [{"type": "management", "id": "1"}, {"type": "management", "id": "2"}]})", 2, 6},
        {R"({"data": [{"type": "management"}, {"id": "9"}, 17, null]})", 5, 6},
        {R"({"nodata": true})", 5, 6},
        {R"([1, 2])", 5, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.services);
        // Each case gets its own peer whose services resource is exactly the case's text.
        xatest::RestPeer peer(std::string(R"({"accounts": {"admin": "secret"}, "services": )") + c.services + "}");
        ASSERT_NE(peer.Port(), 0);
        CRestCommandClient client;
        uint64_t management = 5;
        uint64_t recording = 6;
        EXPECT_EQ(client.GetServices("127.0.0.1", peer.Port(), "admin", "secret", &management, &recording), 200);
        EXPECT_EQ(management, c.management);
        EXPECT_EQ(recording, c.recording);
    }
}

TEST(RestCommandClient, WithoutAServerOrHolderNothingIsFilled)
{
    // A request to port 1 on loopback fails and reports status 0, leaving keys as "a" and "b".
    CRestCommandClient client;
    SRestAuthenticationKeys keys{"a", "b"};
    // Nothing listens on port 1 of this host.
    EXPECT_EQ(client.PostAuthenticationKeys("127.0.0.1", 1, "admin", "secret", keys), 0);
    // Release is called twice to show that a second call is harmless. Afterwards the client
    // reports kNoHolder, and keys are still untouched.
    client.Release();
    client.Release();
    EXPECT_EQ(client.PostAuthenticationKeys("127.0.0.1", 1, "admin", "secret", keys), CRestCommandClient::kNoHolder);
    EXPECT_EQ(keys.sessionKey + keys.secretKey, "ab");
}

TEST(CommandHolder, RefusesRequestLinesThatCouldCarryAnotherRequest)
{
    xatest::RestPeer peer(kInstallation);
    ASSERT_NE(peer.Port(), 0);
    // The holder is made straight from the engine library through its two exports, so its own
    // checks on request lines are tested without the client.
    CDynamicLibrary engine("xaclientengine");
    const auto create = engine.Entry<CreateCommandHolderFunction>(kCreateCommandHolderExport);
    const auto release = engine.Entry<ReleaseCommandHolderFunction>(kReleaseCommandHolderExport);
    ASSERT_NE(create, nullptr);
    ASSERT_NE(release, nullptr);
    ICommandHolder* holder = create();
    ASSERT_NE(holder, nullptr);
    struct Case {
        int kind;
        const char* host;
        const char* method;
        const char* path;
    };
    // Refused cases: kind 3 where accepted requests use 4; CR LF in host, method or path that
    // would add a header or a second request; a path without a leading '/'; and an empty host.
    const Case refused[] = {
        {3, "127.0.0.1", "GET", "/api/services"},
        {4, "127.0.0.1\r\nX-Injected: 1", "GET", "/api/services"},
        {4, "127.0.0.1", "GET /api/services HTTP/1.1\r\n\r\nGET", "/api/services"},
        {4, "127.0.0.1", "GET", "/api/services HTTP/1.1\r\nX-Injected: 1"},
        {4, "127.0.0.1", "GET", "api/services"},
        {4, "", "GET", "/api/services"},
    };
    for (const Case& c : refused) {
        EXPECT_EQ(holder->Request(c.kind, c.host, peer.Port(), c.method, c.path, "admin", "secret"), 0);
        int status = -1;
        int length = -1;
        // With a null buffer only status and length are read back; after a refusal both are 0.
        holder->GetReply(&status, nullptr, &length);
        EXPECT_EQ(status, 0);
        EXPECT_EQ(length, 0);
    }
    // The peer saw no request at all, so every refusal happens before anything is sent.
    EXPECT_TRUE(peer.Requests().empty());

    // A buffer smaller than the body gets only what fits.
    ASSERT_EQ(holder->Request(4, "127.0.0.1", peer.Port(), "POST", "/api/authentication_keys", "admin", "secret"), 200);
    // Length 4 goes in with a five-byte buffer pre-filled with '-'. Four bytes are written and the
    // fifth stays '-', and length comes back as the full body size.
    char small[5] = {'-', '-', '-', '-', '-'};
    int status = 0;
    int length = 4;
    holder->GetReply(&status, small, &length);
    EXPECT_EQ(std::string(small, 5), "{\"se-");
    EXPECT_EQ(length, int(std::string(R"({"session_key": "S-1", "secret_key": "K-1"})").size()));
    // release takes the pointer's address and sets it to null.
    release(&holder);
    EXPECT_EQ(holder, nullptr);
}

} // namespace
