// IVS and POS settings requests of CXASPClient, against the fake server and,
// for the multi-part POS transfers, against a peer written apart in Python.
#include <gtest/gtest.h>

#include <functional>
#include <future>
#include <string>

#include "tests/peers/xasp/XaspFakeServer.h"
#include "tests/peers/xasp/XaspSettingsService.h"
#include "tests/station/xasp/XaspSettingsRig.h"
#include "tests/station/xasp/XaspTestClient.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/DebugCapture.h"
#include "tests/support/TempDir.h"
#include "tests/support/WaitUntil.h"
#include "xasp/POSSourceSetting.h"
#include "xasp/XASPClient.h"
#include "xasp/XaspIVSServer.h"

namespace xasp_client_settings_test {
using namespace xatest;

namespace {

constexpr uint32_t kSession = 4242;

// Builds "name_0001_0002: " by adding each index as an underscore and four digits. For example,
// Key("IVSZoneID", {1, 0, 1}) gives "IVSZoneID_0001_0000_0001: ". The 8-byte buffer holds the
// underscore, four digits and the terminator; snprintf cuts anything longer.
std::string Key(const char* name, std::initializer_list<int> indexes)
{
    std::string key = name;
    for (int index : indexes) {
        char digits[8];
        std::snprintf(digits, sizeof(digits), "_%04d", index);
        key += digits;
    }
    return key + ": ";
}

// A tree of 2 servers x 2 devices x 2 zones x 2 events whose values tell
// every entry apart.
std::string IvsText()
{
    // Each value embeds its place. The device id is s * 10 + d, a zone id appends the zone digit,
    // and an event id appends the event digit. For server 1, device 0, zone 1, event 0, that gives
    // "10", "101" and "1010", so that event's ID line reads 71010.
    std::string text = "IVSServerCount: 2\r\n";
    for (int s = 0; s < 2; ++s) {
        const std::string sn = std::to_string(s);
        // The password carries "ivs-secret-" so the test can check that it never appears in the
        // log.
        text += Key("IVSServerName", {s}) + "Analytics " + sn + "\r\n" + Key("IVSServerIP", {s}) + "10.0.0." + sn
              + "\r\n" + Key("IVSServerPort", {s}) + "80" + sn + "\r\n" + Key("IVSServerPassword", {s})
              + "ivs-secret-" + sn + "\r\n" + Key("IVSServerDeviceCount", {s}) + "2\r\n";
        for (int d = 0; d < 2; ++d) {
            const std::string id = std::to_string(s * 10 + d);
            text += Key("IVSDeviceName", {s, d}) + "Device " + id + "\r\n" + Key("IVSDeviceID", {s, d})
                  + "900000000000" + id + "\r\n" + Key("IVSDeviceAssociatedCameraID", {s, d}) + "1" + id + "\r\n"
                  + Key("IVSDeviceEngineID", {s, d}) + "2" + id + "\r\n" + Key("IVSDeviceLogMinTimer", {s, d}) + "3"
                  + id + "\r\n" + Key("IVSDeviceResetHourTimer", {s, d}) + "4" + id + "\r\n"
                  + Key("IVSDeviceEnableTamperEvent", {s, d}) + "1\r\n" + Key("IVSDeviceTamperEventID", {s, d}) + "5"
                  + id + "\r\n" + Key("IVSDeviceTamperEventRuleName", {s, d}) + "Tamper " + id + "\r\n"
                  + Key("IVSDeviceTamperEventRuleType", {s, d}) + "-" + id + "\r\n"
                  + Key("IVSDeviceTamperEventOccurrTime", {s, d}) + "1700000000000" + id + "\r\n"
                  + Key("IVSDeviceZoneCount", {s, d}) + "2\r\n";
            for (int z = 0; z < 2; ++z) {
                const std::string zid = id + std::to_string(z);
                text += Key("IVSZoneID", {s, d, z}) + "6" + zid + "\r\n" + Key("IVSZoneName", {s, d, z}) + "Zone "
                      + zid + "\r\n" + Key("IVSZoneEventCount", {s, d, z}) + "2\r\n";
                for (int e = 0; e < 2; ++e) {
                    const std::string eid = zid + std::to_string(e);
                    text += Key("IVSZoneEventID", {s, d, z, e}) + "7" + eid + "\r\n"
                          + Key("IVSZoneEventRuleName", {s, d, z, e}) + "Rule " + eid + "\r\n"
                          + Key("IVSZoneEventRuleType", {s, d, z, e}) + "8" + eid + "\r\n"
                          + Key("IVSZoneEventOccurTime", {s, d, z, e}) + "1800000000000" + eid + "\r\n";
                }
            }
        }
    }
    return text;
}

// A POS source with two cameras, and the parts SETPOSSETTING sends for it.
CPOSSourceSetting TillSource()
{
    // Fields not set here keep what Reset gives them; kTillPart expects these to print as Port
    // 4000, Status OK and so on.
    CPOSSourceSetting source;
    source.Reset();
    source.PosId = 5;
    source.Name = "Till 1";
    source.IP = "10.0.0.9";
    // The part texts show that the four numbers after bUseDefault are Left, Top, Right and Bottom:
    // camera 3 prints Left 50, Top 100, Right 950 and Bottom 900.
    source.cameras = {{3, 0, 50, 100, 950, 900}, {4, 1, 0, 0, 0, 0}};
    return source;
}

// The source part ends with Association-Count: 2, so two camera parts follow it.
const std::string kTillPart = "PosId: 5\r\nStatus: OK\r\nName: Till 1\r\nIP: 10.0.0.9\r\nPort: 4000\r\nbActive: 0\r\n"
                              "bShowOSD: 1\r\nDisplayTimeout: 10\r\nbDisplayTimeout: 0\r\nbRecord: 1\r\n"
                              "ScrollDelayTime: 1\r\nTagFilterName: Default\r\nSerialBoxType: TRQ-M48\r\n"
                              "Baudrate: 9600\r\nDataBits: 8\r\nParity: None\r\nStopBits: 1\r\n"
                              "DataSourceType: SerialBox\r\nFlowControl: None\r\nFIFOStatus: Enable\r\n"
                              "Association-Count: 2\r\n";
const std::string kCamera3Part = "CameraId: 3\r\nbUseDefault: 0\r\nTop: 100\r\nBottom: 900\r\nLeft: 50\r\nRight: 950\r\n";
const std::string kCamera4Part = "CameraId: 4\r\nbUseDefault: 1\r\nTop: 0\r\nBottom: 0\r\nLeft: 0\r\nRight: 0\r\n";
// Each part's Content-Length gives the size of the next part, not its own. 96 is the length of
// kCamera3Part plus its own length line and blank line (74 + 22). 88 is that of kCamera4Part (67 +
// 21). The last part says 0. The first part's size goes in the request head.
const std::vector<std::string> kTillParts = {kTillPart + "Content-Length: 96\r\n\r\n",
                                             kCamera3Part + "Content-Length: 88\r\n\r\n",
                                             kCamera4Part + "Content-Length: 0\r\n\r\n"};

using Rig = XaspSettingsRig;

// A QUERYPOSSETTING answer of raw bytes behind the head; the client's
// acknowledgement arrives in `ack`.
XaspFakeServer::Handler RawPosReply(std::string headers, std::string bytes, std::promise<std::string>& ack)
{
    // Sends a 200 head that echoes the request's CSeq, then the given header lines, a blank line
    // and the raw bytes. It then waits up to 5000 ms for the client's acknowledgement head and
    // hands it to the promise. The promise is held by reference, so it must outlive the handler's
    // run.
    return [headers, bytes, &ack](const XaspRecordedRequest& request, LoopbackConnection& connection) {
        connection.Send("XASP/2.0 200 OK\r\nCSeq: " + std::to_string(request.cseq) + "\r\n" + headers + "\r\n"
                        + bytes);
        ack.set_value(connection.ReadUntil("\r\n\r\n", 5000).bytes);
    };
}

} // namespace

TEST(XASPClientSettings, RequestsEqualTheirGoldenTexts)
{
    // SETPOSSETTING sends only the first part as the request body; the head's Content-Length is
    // that part's size.
    const std::string firstPart = kTillParts[0];
    const std::vector<XaspGoldenRequest> cases = {
        {"QUERYIVSSETTINGTEXTSESSION",
         [](CXASPClient& c, const std::string& url, const TempDir&) { return c.QueryIVSSettingTextSession(url, kSession); },
         "QUERYIVSSETTINGTEXTSESSION xasp://127.0.0.1 XASP/2.0\r\nCSeq: 0\r\nUser-Session-No: 4242\r\n\r\n", ""},
        {"QUERYIVSSETTING",
         [](CXASPClient& c, const std::string& url, const TempDir&) {
             std::vector<XaspIVSServer> servers;
             return c.QueryIVSSettings(url, kSession, servers);
         },
         "QUERYIVSSETTING xasp://127.0.0.1 XASP/2.0\r\nCSeq: 0\r\nUser-Session-No: 4242\r\n\r\n", ""},
        {"QUERYPOSSETTING with deleted sources",
         [](CXASPClient& c, const std::string& url, const TempDir&) {
             std::vector<CPOSSourceSetting> sources;
             uint32_t next = 0;
             return c.QueryPOSSettings(url, kSession, sources, true, next);
         },
         "QUERYPOSSETTING xasp://127.0.0.1 XASP/2.0\r\nCSeq: 0\r\nUser-Session-No: 4242\r\nWant-DeletedPos: 1\r\n\r\n",
         ""},
        {"QUERYPOSSETTING without",
         [](CXASPClient& c, const std::string& url, const TempDir&) {
             std::vector<CPOSSourceSetting> sources;
             uint32_t next = 0;
             return c.QueryPOSSettings(url, kSession, sources, false, next);
         },
         "QUERYPOSSETTING xasp://127.0.0.1 XASP/2.0\r\nCSeq: 0\r\nUser-Session-No: 4242\r\nWant-DeletedPos: 0\r\n\r\n",
         ""},
        {"SETPOSSETTING: no blank after Content-Length:",
         [](CXASPClient& c, const std::string& url, const TempDir&) { return c.SetPOSSettings(url, kSession, {TillSource()}); },
         "SETPOSSETTING xasp://127.0.0.1 XASP/2.0\r\nCSeq: 0\r\nUser-Session-No: 4242\r\nPos-Count: 1\r\n"
         "Content-Length:" + std::to_string(firstPart.size()) + "\r\n\r\n",
         firstPart},
    };
    ExpectGoldenRequests(cases);
}

TEST(XASPClientSettings, TheIVSTreeIsFilledWithBothOccurrenceTimeSpellings)
{
    XaspSettingsOptions options;
    options.ivsSettings = IvsText();
    Rig rig(options);
    DebugCapture log;
    // The list starts with 5 entries to show that it is replaced by the 2 servers the reply names.
    std::vector<XaspIVSServer> servers(5);
    ASSERT_TRUE(rig.client.QueryIVSSettings(rig.server.Url(), kSession, servers));
    ASSERT_EQ(servers.size(), 2u);
    for (int s = 0; s < 2; ++s) {
        const XaspIVSServer& server = servers[s];
        EXPECT_EQ(server.name, "Analytics " + std::to_string(s));
        EXPECT_EQ(server.ipAddress, "10.0.0." + std::to_string(s));
        EXPECT_EQ(server.port, 800u + s);
        EXPECT_EQ(server.password, "ivs-secret-" + std::to_string(s));
        ASSERT_EQ(server.devices.size(), 2u);
        for (int d = 0; d < 2; ++d) {
            const CIVSServerEntry& device = server.devices[d];
            const int id = s * 10 + d;
            const std::string ids = std::to_string(id);
            EXPECT_EQ(device.name, "Device " + ids);
            // Device ids such as 90000000000010 need 64 bits.
            EXPECT_EQ(device.deviceId, std::stoull("900000000000" + ids));
            EXPECT_EQ(device.associatedCameraId, std::stoull("1" + ids));
            EXPECT_EQ(device.engineId, std::stoul("2" + ids));
            EXPECT_EQ(device.logMinimumTimer, std::stoul("3" + ids));
            EXPECT_EQ(device.resetHourTimer, std::stoul("4" + ids));
            EXPECT_EQ(device.tamperEventEnabled, 1u);
            EXPECT_EQ(device.tamperEventId, std::stoul("5" + ids));
            EXPECT_EQ(device.tamperEventRuleName, "Tamper " + ids);
            EXPECT_EQ(device.tamperEventRuleType, -id);
            EXPECT_EQ(device.tamperEventOccurrenceTime, std::stoull("1700000000000" + ids));
            ASSERT_EQ(device.zones.size(), 2u);
            for (int z = 0; z < 2; ++z) {
                const std::string zid = ids + std::to_string(z);
                EXPECT_EQ(device.zones[z].zoneId, std::stoul("6" + zid));
                EXPECT_EQ(device.zones[z].name, "Zone " + zid);
                ASSERT_EQ(device.zones[z].events.size(), 2u);
                for (int e = 0; e < 2; ++e) {
                    const XaspIVSZoneEvent& event = device.zones[z].events[e];
                    const std::string eid = zid + std::to_string(e);
                    EXPECT_EQ(event.eventId, std::stoul("7" + eid));
                    EXPECT_EQ(event.ruleName, "Rule " + eid);
                    EXPECT_EQ(event.ruleType, std::stoi("8" + eid));
                    EXPECT_EQ(event.occurrenceTime, std::stoull("1800000000000" + eid));
                }
            }
        }
    }
    // No captured debug line may hold an IVS server password.
    for (const std::string& line : log.Lines())
        EXPECT_EQ(line.find("ivs-secret"), std::string::npos) << line;
}

TEST(XASPClientSettings, IVSRepliesWithoutATree)
{
    struct Case {
        const char* what;
        XaspCannedReply reply;
        std::string contentLength;
        bool result;
        size_t servers;
    };
    // Each case starts from a list of 3 entries and gives the expected result and final size. A
    // reply without a body leaves the list alone, a failed reply also leaves it, and a body
    // resizes the list to the server count it names. IVSServerCount 99999 is cut to 10000 servers.
    const Case cases[] = {
        {"Content-Length 0 keeps the caller's list", {200, "", {}, ""}, "0", true, 3},
        {"no Content-Length keeps it too", {200, "", {}, ""}, "", true, 3},
        {"a negative Content-Length fails", {200, "", {}, ""}, "-1", false, 3},
        {"a body without servers empties it", {200, "", {}, "IVSServerCount: 0\r\n"}, "", true, 0},
        {"a missing device count gives a server without devices", {200, "", {}, "IVSServerCount: 1\r\n"}, "", true,
         1},
        {"status 500", {500, "", {}, ""}, "", false, 3},
        {"a count past four digits is cut", {200, "", {}, "IVSServerCount: 99999\r\n"}, "", true, 10000},
    };
    for (const Case& c : cases) {
        XaspFakeServer server;
        server.SetReply("QUERYIVSSETTING", c.reply);
        XaspMethodFault fault;
        fault.contentLength = c.contentLength;
        server.SetFault("QUERYIVSSETTING", fault);
        CXASPClient client;
        AimXaspClient(client, server.Port(), 500);
        std::vector<XaspIVSServer> servers(3);
        EXPECT_EQ(client.QueryIVSSettings(server.Url(), kSession, servers), c.result) << c.what;
        EXPECT_EQ(servers.size(), c.servers) << c.what;
    }
}

TEST(XASPClientSettings, POSQueryReadsSourcesAndAssociationsAndAcknowledges)
{
    XaspSettingsOptions options;
    // The service's Next-PosID comes back in next.
    options.nextPosId = 12;
    // The first source adds meta-source keys after the till fields and has two camera parts. The
    // second has no associations and lacks most keys.
    options.posSources = {{kTillPart + "MetaSourceID: 7\r\nMetaChannelID: 2\r\nSourceName: front\r\n"
                                       "MetaSourceType: Meta\r\n",
                           {kCamera3Part, kCamera4Part}},
                          {"PosId: 6\r\nName: Till 2 east\r\nTagFilterName: Tags\r\nAssociation-Count: 0\r\n", {}}};
    Rig rig(options);
    // Starts with 4 entries; the reply's 2 sources replace them.
    std::vector<CPOSSourceSetting> sources(4);
    uint32_t next = 0;
    ASSERT_TRUE(rig.client.QueryPOSSettings(rig.server.Url(), kSession, sources, false, next));
    EXPECT_EQ(next, 12u);
    ASSERT_EQ(sources.size(), 2u);
    const CPOSSourceSetting& till = sources[0];
    EXPECT_EQ(till.PosId, 5u);
    EXPECT_EQ(till.Name, "Till 1");
    EXPECT_EQ(till.IP, "10.0.0.9");
    EXPECT_EQ(till.TagFilterName, "Default");
    EXPECT_EQ(till.MetaSourceID, 7u);
    EXPECT_EQ(till.MetaChannelID, 2u);
    EXPECT_EQ(till.SourceName, "front");
    EXPECT_EQ(till.MetaSourceType, "Meta");
    ASSERT_EQ(till.cameras.size(), 2u);
    EXPECT_EQ(till.cameras[0].CameraId, 3u);
    EXPECT_EQ(till.cameras[0].bUseDefault, 0);
    EXPECT_EQ(till.cameras[0].Left, 50u);
    EXPECT_EQ(till.cameras[0].Top, 100u);
    EXPECT_EQ(till.cameras[0].Right, 950u);
    EXPECT_EQ(till.cameras[0].Bottom, 900u);
    EXPECT_EQ(till.cameras[1].CameraId, 4u);
    EXPECT_EQ(till.cameras[1].bUseDefault, 1);
    // "Name:" is its own line, not the tail of "TagFilterName:".
    EXPECT_EQ(sources[1].Name, "Till 2 east");
    EXPECT_EQ(sources[1].TagFilterName, "Tags");
    EXPECT_EQ(sources[1].Status, "OK") << "a key the part lacks keeps the new source's value";
    // Without a MetaSourceID key, the second source keeps 140000, the value a new source holds, as
    // it does for Status.
    EXPECT_EQ(sources[1].MetaSourceID, 140000u);
    EXPECT_TRUE(sources[1].cameras.empty());

    // The acknowledgement is sent after the reply is read and is recorded on the service's thread,
    // so the test polls for it. It carries CSeq 1, one past the query's 0.
    ASSERT_TRUE(WaitUntil([&] { return rig.service.PosAcknowledgements().size() == 1; }));
    EXPECT_EQ(rig.service.PosAcknowledgements()[0], "XASP/2.0 200 OK\r\nCSeq: 1\r\n\r\n");
}

TEST(XASPClientSettings, POSQueryEdgeCases)
{
    // Two parts of the same length. With no Association-Count in the first part, the client reads
    // the next part with the first part's length, which works here only because both parts are the
    // same size.
    const std::string sameLength = "PosId: 1\r\nName: A\r\n";
    const std::string sameLength2 = "PosId: 2\r\nName: B\r\n";
    struct Case {
        const char* what;
        std::string headers;
        std::string bytes;
        bool result;
        std::vector<uint32_t> posIds;
        std::vector<uint32_t> metaSourceIds;
    };
    const Case cases[] = {
        {"Pos-Count 2 with Content-Length 0", "Pos-Count: 2\r\nContent-Length: 0\r\n", "", true, {}, {}},
        {"no Association-Count: the next part is as long",
         "Pos-Count: 2\r\nContent-Length: " + std::to_string(sameLength.size()) + "\r\n", sameLength + sameLength2,
         true, {1, 2}, {140000, 140000}},
        {"MetaSourceID not a number", "Pos-Count: 1\r\nContent-Length: 34\r\n",
         "PosId: 3\r\nMetaSourceID: none\r\nXX\r\n", true, {3}, {140000}},
        {"a negative Content-Length fails", "Pos-Count: 1\r\nContent-Length: -5\r\n", "", false, {}, {}},
        {"a part above the body cap fails", "Pos-Count: 1\r\nContent-Length: 67108865\r\n", "", false, {}, {}},
        {"a negative part length fails, keeping nothing of the source",
         "Pos-Count: 2\r\nContent-Length: 52\r\n",
         "PosId: 4\r\nAssociation-Count: 1\r\nContent-Length: -2\r\n", false, {}, {}},
    };
    for (const Case& c : cases) {
        // Before the server: its handler thread may still set it while the
        // server stops.
        std::promise<std::string> ack;
        XaspFakeServer server;
        server.SetHandler("QUERYPOSSETTING", RawPosReply(c.headers, c.bytes, ack));
        CXASPClient client;
        AimXaspClient(client, server.Port(), 500);
        // Starts with one entry, so the failing cases show the list is emptied and the passing
        // cases show it is replaced; next starts at 99.
        std::vector<CPOSSourceSetting> sources(1);
        uint32_t next = 99;
        EXPECT_EQ(client.QueryPOSSettings(server.Url(), kSession, sources, false, next), c.result) << c.what;
        std::vector<uint32_t> ids;
        std::vector<uint32_t> metaIds;
        for (const auto& source : sources) {
            ids.push_back(source.PosId);
            metaIds.push_back(source.MetaSourceID);
        }
        if (c.result) {
            EXPECT_EQ(ids, c.posIds) << c.what;
            EXPECT_EQ(metaIds, c.metaSourceIds) << c.what;
            // Only the passing cases wait for the acknowledgement, which must carry CSeq 1.
            EXPECT_EQ(ack.get_future().get(), "XASP/2.0 200 OK\r\nCSeq: 1\r\n\r\n") << c.what;
        } else {
            EXPECT_TRUE(sources.empty()) << c.what;
        }
    }
}

// Seven requests use CSeq 0 to 6, so the query goes out with CSeq 7 and its acknowledgement
// carries 8. The next request still uses 8, so the acknowledgement does not advance the counter.
TEST(XASPClientSettings, ThePOSAcknowledgementCarriesTheNextCSeqWithoutTakingIt)
{
    Rig rig;
    for (int i = 0; i < 7; ++i)
        ASSERT_TRUE(rig.client.QueryIVSSettingTextSession(rig.server.Url(), kSession));
    std::vector<CPOSSourceSetting> sources;
    uint32_t next = 0;
    ASSERT_TRUE(rig.client.QueryPOSSettings(rig.server.Url(), kSession, sources, false, next));
    EXPECT_EQ(rig.server.Requests("QUERYPOSSETTING").at(0).cseq, 7);
    ASSERT_TRUE(WaitUntil([&] { return rig.service.PosAcknowledgements().size() == 1; }));
    EXPECT_EQ(rig.service.PosAcknowledgements()[0], "XASP/2.0 200 OK\r\nCSeq: 8\r\n\r\n");
    ASSERT_TRUE(rig.client.QueryIVSSettingTextSession(rig.server.Url(), kSession));
    EXPECT_EQ(rig.server.Requests().back().cseq, 8);
}

TEST(XASPClientSettings, POSSetSendsChainedPartsInOrderWithPauses)
{
    Rig rig;
    ASSERT_TRUE(rig.client.SetPOSSettings(rig.server.Url(), kSession, {TillSource()}));
    const auto sets = rig.service.PosSets();
    ASSERT_EQ(sets.size(), 1u);
    EXPECT_EQ(sets[0].posCount, 1);
    // The service records the parts in arrival order, each with its chained Content-Length; they
    // must equal kTillParts exactly.
    EXPECT_EQ(sets[0].parts, kTillParts);
    // One 100 ms pause per part: three for a source with two cameras.
    EXPECT_EQ(rig.pauses, (std::vector<int>{100, 100, 100}));

    // What was set is what the next query reads.
    std::vector<CPOSSourceSetting> sources;
    uint32_t next = 0;
    ASSERT_TRUE(rig.client.QueryPOSSettings(rig.server.Url(), kSession, sources, false, next));
    ASSERT_EQ(sources.size(), 1u);
    EXPECT_EQ(sources[0].Name, "Till 1");
    ASSERT_EQ(sources[0].cameras.size(), 2u);
    EXPECT_EQ(sources[0].cameras[0].Right, 950u);
}

// An empty list fails. A line break in any of the three checked text fields fails the whole call,
// even though the first source in the list is fine. Nothing is sent, and the counter stays 0.
TEST(XASPClientSettings, POSSetRefusesWhatItCannotSend)
{
    Rig rig;
    EXPECT_FALSE(rig.client.SetPOSSettings(rig.server.Url(), kSession, {})) << "an empty list";
    DebugCapture log;
    // Pointers to members let one loop spoil each field in turn, on a fresh copy of the source
    // each time.
    for (std::string CPOSSourceSetting::*field :
         {&CPOSSourceSetting::Name, &CPOSSourceSetting::Status, &CPOSSourceSetting::FIFOStatus}) {
        CPOSSourceSetting source = TillSource();
        source.*field = "x\r\nPos-Count: 9";
        EXPECT_FALSE(rig.client.SetPOSSettings(rig.server.Url(), kSession, {TillSource(), source}));
    }
    // Each refusal is logged with the words "holds a line break".
    EXPECT_TRUE(log.Contains("holds a line break"));
    EXPECT_TRUE(rig.server.Requests().empty());
    EXPECT_EQ(rig.client.RequestCounter(), 0);
}

namespace {

// The Python peer, with the sources its QUERYPOSSETTING answers.
class PythonPosPeer {
public:
    // Writes the sources to a temporary file, then starts python3 with the script named by
    // XA_POS_SETTINGS_PEER and that file. It reads the peer's first output line within 10 s. Only
    // a line starting with "port " sets the port, so any failure leaves 0, which the test checks.
    explicit PythonPosPeer(const std::string& sources)
    {
        WriteFile(m_dir.File("sources.txt"), sources);
        std::string line;
        if (m_process.Start({"/usr/bin/python3", XA_POS_SETTINGS_PEER, m_dir.File("sources.txt")})
            && m_process.ReadLine(line, 10000) && line.rfind("port ", 0) == 0)
            m_port = std::stoi(line.substr(5));
    }
    int Port() const { return m_port; }
    // Returns the peer's next report line, or an empty string if none arrives within 10 s.
    std::string NextReport()
    {
        std::string line;
        return m_process.ReadLine(line, 10000) ? line : std::string();
    }

private:
    // Declared before m_process, so the directory is destroyed after the child process object.
    TempDir m_dir;
    ChildProcess m_process;
    int m_port = 0;
};

// Lowercase hex of each byte, high nibble first; "\r\n", for example, gives "0d0a". The expected
// reports compare against this form.
std::string Hex(const std::string& bytes)
{
    static const char* digits = "0123456789abcdef";
    std::string hex;
    for (unsigned char c : bytes) {
        hex += digits[c >> 4];
        hex += digits[c & 15];
    }
    return hex;
}

// Cuts a part just before its last "Content-Length:". If there is none, rfind gives npos and
// substr keeps the whole part.
std::string WithoutLength(const std::string& part)
{
    return part.substr(0, part.rfind("Content-Length:"));
}

} // namespace

TEST(XASPClientSettings, POSTransfersAgainstThePythonPeer)
{
    // Next-PosID comes first, then each source line followed by as many assoc lines as its
    // Association-Count.
    PythonPosPeer peer("Next-PosID: 31\n"
                       "source PosId=5|Name=Till 1|IP=10.0.0.9|Association-Count=2|MetaSourceID=140001\n"
                       "assoc CameraId=3|bUseDefault=0|Top=100|Bottom=900|Left=50|Right=950\n"
                       "assoc CameraId=4\n"
                       "source PosId=6|Name=Till 2|Association-Count=0\n"
                       "source PosId=7|Name=Till 3|Association-Count=1\n"
                       "assoc CameraId=8|Top=1\n");
    ASSERT_NE(peer.Port(), 0) << "the Python peer did not start";
    CXASPClient client;
    AimXaspClient(client, peer.Port());

    std::vector<CPOSSourceSetting> sources;
    uint32_t next = 0;
    // The URL names only the host; the port came from AimXaspClient.
    ASSERT_TRUE(client.QueryPOSSettings("xasp://127.0.0.1", kSession, sources, true, next));
    EXPECT_EQ(next, 31u);
    ASSERT_EQ(sources.size(), 3u);
    EXPECT_EQ(sources[0].Name, "Till 1");
    EXPECT_EQ(sources[0].MetaSourceID, 140001u);
    ASSERT_EQ(sources[0].cameras.size(), 2u);
    EXPECT_EQ(sources[0].cameras[0].Bottom, 900u);
    EXPECT_EQ(sources[0].cameras[1].CameraId, 4u);
    EXPECT_EQ(sources[0].cameras[1].bUseDefault, 1);
    EXPECT_EQ(sources[1].Name, "Till 2");
    EXPECT_TRUE(sources[1].cameras.empty());
    EXPECT_EQ(sources[1].MetaSourceID, 140000u);
    ASSERT_EQ(sources[2].cameras.size(), 1u);
    EXPECT_EQ(sources[2].cameras[0].CameraId, 8u);
    EXPECT_EQ(sources[2].cameras[0].Top, 1u);
    // The peer reports the request's CSeq 0, the Want-DeletedPos value 1 and the client's
    // acknowledgement bytes in hex.
    EXPECT_EQ(peer.NextReport(), "QUERYPOSSETTING cseq=0 want=1 ack=" + Hex("XASP/2.0 200 OK\r\nCSeq: 1\r\n\r\n"));

    // With the real 100 ms pauses.
    ASSERT_TRUE(client.SetPOSSettings("xasp://127.0.0.1", kSession, {TillSource()}));
    // The expected report lists each part without its Content-Length line, in hex and joined by
    // commas. The request carries CSeq 1, after the query's 0.
    std::string parts;
    for (const std::string& part : kTillParts)
        parts += (parts.empty() ? "" : ",") + Hex(WithoutLength(part));
    EXPECT_EQ(peer.NextReport(), "SETPOSSETTING cseq=1 poscount=1 status=ok parts=" + parts);
}
}  // namespace xasp_client_settings_test
