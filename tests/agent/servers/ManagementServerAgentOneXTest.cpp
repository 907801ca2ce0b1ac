// The 1.x management agent against the 1.x protocol library's stand-in: the
// fixtures answer the data calls, the journal shows what the agent called
// (the writes' records as the JSON the stand-in made of them), and the fake
// device manager what was handed on.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "agent/core/EventActionPairItem.h"
#include "agent/core/ServerId.h"
#include "agent/api/IEmapAgent.h"
#include "agent/servers/ManagementServerAgentOneX.h"
#include "agent/wrappers/EMapWrapper.h"
#include "agent/wrappers/LayoutWrapper.h"
#include "agent/wrappers/PanoramaWrapper.h"
#include "agent/wrappers/ViewFolderWrapper.h"
#include "agent/wrappers/ViewTypeManager.h"
#include "tests/agent/support/AgentCtl.h"
#include "tests/agent/support/FakeDeviceManager.h"
#include "tests/agent/support/ProgressCapture.h"
#include "tests/support/TempDir.h"
#include "tests/support/WaitUntil.h"

namespace {

constexpr int kPort = 8090;
// Port that the listed server agents point at; its fixture file is separate, so calls the agent
// makes after switching its address there read a different answer file.
constexpr int kRecorderPort = 8091;

// Widens access only: the inherited constructor, the protected SetDeviceId and the panorama list,
// so tests can give the agent an identity and read back the panoramas it parsed.
class OneXTestAgent : public CManagementServerAgentOneX {
public:
    using CManagementServerAgentOneX::CManagementServerAgentOneX;
    using CDeviceAgent::SetDeviceId;
    using CManagementServerAgent::m_panoramas;
};

// A server agent the device manager lists.
class ListedServer : public CServerAgent {
public:
    // The same value serves as device id and as both connection ids, with a loopback address at
    // the given port and a fixed connect status; the agent compares these when it picks which
    // server to query or lists online servers.
    ListedServer(quint64 id, int port, int status)
    {
        SetDeviceId(id);
        SetConnection("127.0.0.1", port, id, id);
        SetConnectStatus(status);
    }
    // The agent thread is stopped here, while the derived object still exists, before the base
    // destructor runs.
    ~ListedServer() override { StopAgentThread(); }
    // Left empty so a listed server does no status refresh of its own while a test runs.
    void RefreshServerBasicStatus() override {}
};

// Parses twelve hex digits of MAC text into six bytes and builds a server id from them and a kind;
// the same MAC with kind 4 and with kind 1 gives the two distinct ids the tests expect for a
// server listed both as a management server and as a recorder.
quint64 IdOfMac(const std::string& mac, int kind)
{
    std::uint8_t bytes[6] = {};
    ParseMacText(mac, bytes, 6);
    return MakeServerIdFromBytes(kind, bytes, 6);
}

// A type-7 root (1.x server 1) holds two type-9 servers; server 2 holds unit 100 with channels 101
// (type 13) and 103 (type 19), server 3 holds channel 201 (type 13) and node 202 (type 17). The
// tests read these as a video device, a camera, a PTZ motor and an unknown kind. The text starts
// with its key and has no outer braces, so it only works as members inside a fixture object.
const char* const kTree = R"("deviceTree": [{"type": 7, "serverId": 1, "name": "Mgmt", "mac": "001122334401",
  "lanAddress": "10.0.0.1", "lanPort": 80, "serverVersion": "1.5", "timeZone": [480, 1],
  "children": [
    {"type": 9, "serverId": 2, "name": "Master", "info": "first", "mac": "001122334402",
     "role": "#####MasterManagementServer#####", "lanAddress": "10.0.0.2", "lanPort": 81,
     "wanAddress": "1.2.3.4", "wanPort": 8081,
     "children": [
       {"type": 10, "serverId": 2, "id": 100, "name": "Lobby", "mac": "0A0B0C0D0E0F", "address": "10.0.1.5",
        "port": 554, "loginName": "cam", "password": "campw",
        "children": [
          {"type": 13, "serverId": 2, "id": 101, "name": "Cam", "recording": true, "immervision": [3, 4],
           "profiles": [{"streamIndex": 1, "frameRate": "30", "bitrate": "4096", "resolution": "1920x1080",
                         "codec": "H264", "quality": "high", "profileName": "main"}],
           "digitalInputs": [[2, 102]], "ptzMotors": [[99, 103]]},
          {"type": 19, "serverId": 2, "id": 103, "name": "PTZ", "pan": true, "tilt": true, "preset": true,
           "areaZoom": true}]}]},
    {"type": 9, "serverId": 3, "name": "Second", "mac": "001122334403", "role": "archiver",
     "lanAddress": "10.0.0.3", "lanPort": 82,
     "children": [{"type": 13, "serverId": 3, "id": 201, "name": "Solo"}, {"type": 17, "id": 202}]}]}])";

// Operation and target are the first two tab-separated fields; each later field is one record,
// decoded from hex into raw bytes. For the write operations checked below the first record holds
// JSON.
struct JournalLine {
    std::string operation;
    std::string target;
    std::vector<QByteArray> records;
};

class OneXManagementTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::filesystem::create_directories(m_dir.Path() / "fixtures");
        m_fixtures = std::make_unique<xatest::ScopedEnv>("XA_VORUN1X_FIXTURES", (m_dir.Path() / "fixtures").string());
        m_journal = std::make_unique<xatest::ScopedEnv>("XA_STANDIN_JOURNAL", m_dir.File("journal.txt"));
    }

    // Every fixture carries the admin/secret account the agent logs in with; other members follow
    // after a comma only when given. For more = "x": 1 the file is {"accounts": [...], "x": 1}; an
    // empty string gives just the accounts. Writing again replaces the whole file, so later calls
    // see only the new members.
    void WriteFixture(const std::string& more, int port = kPort)
    {
        std::ofstream(m_dir.Path() / "fixtures" / ("127.0.0.1:" + std::to_string(port) + ".json"))
            << R"({"accounts": [{"user": "admin", "password": "secret"}])" << (more.empty() ? "" : ", ") << more
            << "}";
    }

    // Identity and connection both come from the management MAC with kind 4, and the account
    // matches the fixture. The clock lambda reads the member now at each call, so a test moves the
    // agent's time simply by assigning now.
    std::unique_ptr<OneXTestAgent> MakeAgent(const char* library = "Vorun1XRPCProtocol")
    {
        auto agent = std::make_unique<OneXTestAgent>(&manager, library);
        agent->SetDeviceId(IdOfMac("001122334401", 4));
        agent->SetConnection("127.0.0.1", kPort, IdOfMac("001122334401", 4), IdOfMac("001122334401", 4));
        agent->SetAccount("admin", "secret");
        agent->SetClock([this] { return now; });
        return agent;
    }

    // The journal's lines, taken.
    std::vector<JournalLine> Journal()
    {
        // Reads every line and then deletes the file, so each call returns only what was logged
        // since the previous call; tests call it and drop the result to start clean. With no file
        // the stream fails and the vector stays empty.
        std::vector<JournalLine> lines;
        std::ifstream in(m_dir.File("journal.txt"));
        std::string text;
        while (std::getline(in, text)) {
            std::istringstream fields(text);
            JournalLine line;
            // A line with fewer than two fields leaves operation or target empty rather than
            // failing.
            std::getline(fields, line.operation, '\t');
            std::getline(fields, line.target, '\t');
            std::string hex;
            // QByteArray::fromHex skips characters that are not hex digits, so a malformed field
            // gives shorter bytes, not an error.
            while (std::getline(fields, hex, '\t'))
                line.records.push_back(QByteArray::fromHex(QByteArray::fromStdString(hex)));
            lines.push_back(std::move(line));
        }
        // Closed before the remove so the file is not deleted while this stream still holds it
        // open.
        in.close();
        std::filesystem::remove(m_dir.File("journal.txt"));
        return lines;
    }

    // Exact match on the operation name; zero when the operation was never called.
    int Count(const std::vector<JournalLine>& lines, const std::string& operation)
    {
        return static_cast<int>(std::count_if(lines.begin(), lines.end(),
                                              [&](const JournalLine& l) { return l.operation == operation; }));
    }

    // Returns the first matching line or nullptr; the pointer points into lines and is valid only
    // while that vector lives, so callers keep the vector in a local.
    const JournalLine* Find(const std::vector<JournalLine>& lines, const std::string& operation)
    {
        for (const JournalLine& line : lines)
            if (line.operation == operation)
                return &line;
        return nullptr;
    }

    // Only the first record is parsed, and at(0) throws when the line has none. Text that is not
    // valid JSON gives a null document, which is not an array and so comes back as an empty
    // object.
    static QJsonValue RecordJson(const JournalLine& line)
    {
        const QJsonDocument document = QJsonDocument::fromJson(line.records.at(0));
        return document.isArray() ? QJsonValue(document.array()) : QJsonValue(document.object());
    }

    xatest::TempDir m_dir;
    std::unique_ptr<xatest::ScopedEnv> m_fixtures;
    std::unique_ptr<xatest::ScopedEnv> m_journal;
    xatest::FakeDeviceManager manager;
    // A fixed UTC start time for every test; MakeAgent's clock returns it, so cache ages depend
    // only on how a test changes it.
    QDateTime now = QDateTime::fromSecsSinceEpoch(1700000000, Qt::UTC);
};

TEST_F(OneXManagementTest, TreeIsReusedForFifteenSecondsAndAFailedReadSetsNoTime)
{
    // The first tree read gets 10003 from the fixture; the agent answers 1027, logs the code and
    // hands no servers on, and the journal shows one tree call with the time-out raised around it
    // and restored.
    WriteFixture(R"("results": {"getVorunDeviceTreeList": 10003}, )" + std::string(kTree));
    auto agent = MakeAgent();
    // Drops the calls made while building the agent so the counts below cover only this read.
    Journal();
    xatest::ProgressCapture progress;
    EXPECT_EQ(agent->RequestRemoteInfo({1, {}, 0}), 1027);
    EXPECT_NE(progress.Text().find("RPC Failed, retCode:10003"), std::string::npos);
    EXPECT_TRUE(manager.serverUpdates.empty());
    auto calls = Journal();
    EXPECT_EQ(Count(calls, "getVorunDeviceTreeList"), 1);
    // The tree read's time-outs are 45 s, then 15 again.
    std::vector<std::string> timeouts;
    // The setTimeoutB records are compared as hex text of their raw bytes.
    for (const JournalLine& line : calls)
        if (line.operation == "setTimeoutB")
            timeouts.push_back(line.records.at(0).toHex().toStdString());
    EXPECT_EQ(timeouts, (std::vector<std::string>{"2d000000", "0f000000"}));

    // Replacing the fixture removes the results entry, so the next tree read succeeds.
    WriteFixture(kTree);
    EXPECT_EQ(agent->RequestRemoteInfo({1, {}, 0}), 1000);
    EXPECT_EQ(Count(Journal(), "getVorunDeviceTreeList"), 1) << "a failed read keeps no time";

    struct Case {
        qint64 afterMs;
        int treeCalls;
    };
    // The time of the successful read, since now has not moved; each case is offset from it, not
    // from the previous case.
    const QDateTime read = now;
    // An age of exactly 15 000 ms and a clock moved back by 5 000 ms both reuse the tree, while 15
    // 001 ms reads it again. The re-reading case is last, so all cases before it measure from the
    // same read.
    for (const Case& c : {Case{15000, 0}, Case{-5000, 0}, Case{15001, 1}}) {
        SCOPED_TRACE(c.afterMs);
        now = read.addMSecs(c.afterMs);
        // A device read (step 2) of the master's recorder id, which needs the tree.
        EXPECT_EQ(agent->RequestRemoteInfo({2, {}, IdOfMac("001122334402", 1)}), 1000);
        EXPECT_EQ(Count(Journal(), "getVorunDeviceTreeList"), c.treeCalls);
    }
    // The progress text is gathered over the whole test; this only checks that some reuse was
    // logged.
    EXPECT_NE(progress.Text().find("use cached getVorunDeviceTreeList() data"), std::string::npos);
}

TEST_F(OneXManagementTest, TreeGivesServersDevicesStatusesAndAssociations)
{
    WriteFixture(kTree);
    auto agent = MakeAgent();
    // Step 1 with no id filter hands the device manager one list of four entries: the root, the
    // master twice (as kind 4 and kind 1, because of its role), and the second server.
    ASSERT_EQ(agent->RequestRemoteInfo({1, {}, 0}), 1000);
    const quint64 mgmt = IdOfMac("001122334401", 4);
    const quint64 masterAsMgmt = IdOfMac("001122334402", 4);
    const quint64 master = IdOfMac("001122334402", 1);
    const quint64 second = IdOfMac("001122334403", 1);

    ASSERT_EQ(manager.serverUpdates.size(), 1u);
    const std::vector<SServerListItem>& servers = manager.serverUpdates[0];
    ASSERT_EQ(servers.size(), 4u);
    struct Expected {
        int kind;
        quint64 id;
        std::string name;
        int order;
        std::string lan;
        unsigned port;
        int serveMode;
    };
    const Expected expected[] = {{4, mgmt, "Mgmt", 0, "10.0.0.1", 80, 0},
                                 {4, masterAsMgmt, "Master", 0, "127.0.0.1", kPort, 0},
                                 {1, master, "Master", 0, "127.0.0.1", kPort, 1},
                                 {1, second, "Second", 1, "10.0.0.3", 82, 1}};
    for (size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(servers[i].kind, expected[i].kind);
        EXPECT_EQ(servers[i].id, expected[i].id);
        EXPECT_EQ(servers[i].name, expected[i].name);
        EXPECT_EQ(servers[i].uiOrder, expected[i].order);
        EXPECT_EQ(servers[i].serveMode, expected[i].serveMode);
        EXPECT_TRUE(servers[i].enable);
        ASSERT_EQ(servers[i].interfaceList.size(), 1u);
        EXPECT_EQ(servers[i].interfaceList[0].ipLan, expected[i].lan);
        EXPECT_EQ(servers[i].interfaceList[0].portLan, expected[i].port);
    }
    EXPECT_EQ(servers[0].serverVersion, "1.5");
    EXPECT_EQ(servers[0].timeZoneAreaCode, 480);
    EXPECT_EQ(servers[2].interfaceList[0].ipWan, "1.2.3.4");
    EXPECT_EQ(servers[2].interfaceList[0].mac, "001122334402");
    // Both ids of the master map back to 1.x server 2; Second has only a kind 1 entry, so asking
    // for kind 4 of server 3 gives 0.
    EXPECT_EQ(agent->OneXServerIdOf(master), 2);
    EXPECT_EQ(agent->OneXServerIdOf(masterAsMgmt), 2);
    EXPECT_EQ(agent->ServerIdOf(3, 1), second);
    EXPECT_EQ(agent->ServerIdOf(3, 4), 0u);

    // Filtered by id.
    ASSERT_EQ(agent->RequestRemoteInfo({1, {second}, 0}), 1000);
    ASSERT_EQ(manager.serverUpdates.size(), 2u);
    ASSERT_EQ(manager.serverUpdates[1].size(), 1u);
    EXPECT_EQ(manager.serverUpdates[1][0].id, second);

    // Devices of the master recorder: the unit with its channels named after it.
    ASSERT_EQ(agent->RequestRemoteInfo({2, {}, master}), 1000);
    ASSERT_EQ(manager.deviceUpdates.size(), 1u);
    EXPECT_EQ(manager.deviceUpdates[0].first, master);
    const std::vector<SDeviceListItem>& devices = manager.deviceUpdates[0].second;
    ASSERT_EQ(devices.size(), 1u);
    const SDeviceListItem& unit = devices[0];
    EXPECT_EQ(unit.kind, kEntityVideoDevice);
    EXPECT_EQ(unit.id, 100u);
    EXPECT_EQ(unit.loginName, "cam");
    ASSERT_EQ(unit.interfaceList.size(), 1u);
    EXPECT_EQ(unit.interfaceList[0].ipLan, "10.0.1.5");
    EXPECT_EQ(unit.interfaceList[0].portLan, 554u);
    ASSERT_EQ(unit.childList.size(), 2u);
    const SDeviceListItem& cam = unit.childList[0];
    EXPECT_EQ(cam.name, "Lobby_Cam");
    EXPECT_EQ(cam.kind, kEntityCamera);
    ASSERT_EQ(cam.streamProfiles.size(), 1u);
    EXPECT_EQ(cam.streamProfiles[0].resolution, "1920x1080");
    EXPECT_EQ(cam.streamProfiles[0].profileName, "main");
    const SDeviceListItem& ptz = unit.childList[1];
    EXPECT_EQ(ptz.name, "Lobby_PTZ");
    EXPECT_EQ(ptz.kind, kEntityPTZMotor);
    // The order is the position among the unit's children, so the PTZ channel, second, gets 1.
    EXPECT_EQ(ptz.uiOrder, 1);
    EXPECT_TRUE(ptz.supportPan && ptz.supportTilt && ptz.supportPreset && ptz.supportAreaZoom);
    // Capabilities follow only the flags present in the tree; flags it lacks stay false.
    EXPECT_FALSE(ptz.supportZoom || ptz.supportFocus || ptz.supportAutoPan || ptz.extraCapabilityA);

    // Status entries: the unit holds its channels'.
    const auto masterDevices = agent->TreeDevices(2);
    ASSERT_EQ(masterDevices.size(), 1u);
    const SDeviceStatusNode& status = masterDevices[0].second;
    EXPECT_EQ(status.id, 100u);
    ASSERT_EQ(status.children.size(), 2u);
    EXPECT_EQ(status.children[0].statuses, (std::map<std::string, std::string>{{"record", "2"},
                                                                               {"recordingType", "3"},
                                                                               {"Immervision-Setting", "3"},
                                                                               {"immervisionSDKId", "4"}}));
    EXPECT_TRUE(status.children[1].statuses.empty());
    const auto secondDevices = agent->TreeDevices(3);
    ASSERT_EQ(secondDevices.size(), 2u);
    // Solo has no recording member and gets record "1" and recordingType "2".
    EXPECT_EQ(secondDevices[0].second.statuses.at("record"), "1");
    EXPECT_EQ(secondDevices[0].second.statuses.at("recordingType"), "2");
    EXPECT_EQ(secondDevices[1].first.kind, kEntityUnknown) << "node types without a form stay default";

    // Camera associations: an unknown 1.x server gives server id 0.
    ASSERT_EQ(agent->GetRemoteInfo(5), 1000);
    ASSERT_EQ(manager.associations.size(), 2u);
    EXPECT_EQ(manager.associations[0].serverId, master);
    ASSERT_EQ(manager.associations[0].cameras.size(), 1u);
    const SCameraAssociation& association = manager.associations[0].cameras[0];
    EXPECT_EQ(association.cameraId, 101u);
    ASSERT_EQ(association.digitalInput.size(), 1u);
    EXPECT_EQ(association.digitalInput[0].serverId, master);
    EXPECT_EQ(association.digitalInput[0].deviceId, 102u);
    ASSERT_EQ(association.ptzMotor.size(), 1u);
    EXPECT_EQ(association.ptzMotor[0].serverId, 0u);
    EXPECT_EQ(association.ptzMotor[0].deviceId, 103u);
    EXPECT_EQ(manager.associations[1].serverId, second);
    // Solo has no association members, so Second's entry is present with an empty camera list.
    EXPECT_TRUE(manager.associations[1].cameras.empty());
}

TEST_F(OneXManagementTest, PrivilegesUseTheFixedTableAndTheGeneralBits)
{
    // Bits "101011": 201 at 0, 203 at 1, 101 at 3, 105 at 5.
    WriteFixture(R"("privilege": ["1010", "11"])");
    auto agent = MakeAgent();
    // Before a role is read every check is refused, even one that is granted later because its
    // right is listed nowhere.
    EXPECT_FALSE(agent->CheckPrivilege(1, 999, {})) << "no role loaded";
    ASSERT_EQ(agent->GetRemoteInfo(8), 1000);
    // The fixture's two strings are joined in order into one bit string. Worked: right 101 sits at
    // position 3, where the bits hold '0', so it is refused; 105 at position 5 holds '1' and is
    // granted.
    EXPECT_EQ(agent->GetCurrentRole().GetGeneralItemAccessBitStream(), "101011");
    struct Case {
        int category;
        int right;
        bool granted;
    };
    const Case cases[] = {
        {1, 101, false}, {1, 105, true}, {13, 201, true}, {13, 203, false},
        {13, 207, true},  // listed past the end of the bits
        {1, 999, true},   // listed nowhere
        {13, 0, true},    // the last entry listing it decides: position 0
        {5, 1, true},     // a category without entries
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.category) + "/" + std::to_string(c.right));
        // The id list passed here changes no answer: each case gets the same result from
        // CheckPrivilege and from HasPrivilege.
        EXPECT_EQ(agent->CheckPrivilege(c.category, c.right, {77, 88}), c.granted);
        EXPECT_EQ(agent->HasPrivilege(c.category, c.right), c.granted);
    }

    // The role read now fails with 401 and the agent returns that code unchanged; the role read
    // before is dropped, so 1/105, granted above, is refused.
    WriteFixture(R"("privilege": ["1010", "11"], "results": {"getUserPrivilege": 401})");
    EXPECT_EQ(agent->GetRemoteInfo(8), 401);
    EXPECT_FALSE(agent->IsRoleLoaded());
    EXPECT_FALSE(agent->CheckPrivilege(1, 105, {}));
}

TEST_F(OneXManagementTest, ViewsReadAndWriteBack)
{
    // The view holds items of types 0, 1, 2 and 5; the camera and I/O items name 1.x server 2, and
    // a carousel lists the view's id.
    WriteFixture(std::string(kTree) + R"(, "views": {"private": {"index": 3, "name": "ignored", "expanded": true,
      "folders": [{"index": 1, "name": "Sub"}],
      "views": [{"index": 0, "id": 5000, "name": "Doors", "selected": true, "items": [
        {"type": 0, "row": 0, "col": 0, "rowSpan": 1, "colSpan": 1, "order": 1},
        {"type": 1, "row": 0, "col": 1, "rowSpan": 1, "colSpan": 1, "order": 2, "profile": [2, 101, 1, true],
         "fixedRatio": true, "ptz": [0.5, 0.25, 2]},
        {"type": 2, "row": 1, "col": 0, "rowSpan": 1, "colSpan": 1},
        {"type": 5, "row": 1, "col": 1, "rowSpan": 1, "colSpan": 1, "order": 4, "io": [2, 102]}]}],
      "carousels": [{"index": 0, "id": 9, "name": "Tour", "duration": 10, "viewIds": [5000]}]}})");
    auto agent = MakeAgent();
    // The tree is read first because the views name 1.x server 2, which maps to the master's id
    // only through the tree.
    ASSERT_EQ(agent->RequestRemoteInfo({1, {}, 0}), 1000);
    xatest::ProgressCapture progress;
    // Step 9 reads the views; the type-2 item has no wrapper and is logged and left out.
    ASSERT_EQ(agent->GetRemoteInfo(9), 1000);
    EXPECT_NE(progress.Text().find("Wrap unknown type view item. type is 2"), std::string::npos);
    CViewFolderWrapper* folder = agent->GetPrivateViews();
    ASSERT_NE(folder, nullptr);
    // The folder takes a fixed name; the fixture's "ignored" is not used.
    EXPECT_EQ(folder->GetName(), "Private Views");
    EXPECT_EQ(folder->GetSubFolderCount(), 1);
    ASSERT_EQ(folder->GetViewCount(), 1);
    ASSERT_EQ(folder->GetCarouselCount(), 1);
    ILayoutWrapper* view = folder->GetView(0);
    EXPECT_EQ(view->GetId(), 5000u);
    EXPECT_EQ(view->GetName(), "Doors");
    ASSERT_EQ(view->GetItemCount(), 3) << "the type-2 item is left out";
    const quint64 master = IdOfMac("001122334402", 1);
    bool sawCamera = false;
    bool sawIO = false;
    for (int i = 0; i < view->GetItemCount(); ++i) {
        SLayoutCameraSource source;
        // The profile [2, 101, 1, true] becomes the master's id, device 101 and the auto-profile
        // flag.
        if (view->GetItemType(i) == 1 && view->GetItemCameraSourceInfo(i, 0, &source)) {
            sawCamera = true;
            EXPECT_EQ(source.serverId, master);
            EXPECT_EQ(source.deviceId, 101u);
            EXPECT_TRUE(source.isAutoProfile);
        }
        std::uint64_t server = 0;
        std::uint64_t device = 0;
        if (view->GetItemType(i) == 5 && view->GetItemIODevice(i, &server, &device)) {
            sawIO = true;
            EXPECT_EQ(server, master);
            EXPECT_EQ(device, 102u);
        }
    }
    EXPECT_TRUE(sawCamera && sawIO);

    // Results are collected in the signal handler; the check right after the call shows the signal
    // has fired by the time DoSavePrivateViews returns.
    std::vector<std::pair<bool, int>> finished;
    QObject::connect(agent.get(), &IServerAgent::SavePrivateViewsFinished,
                     [&](bool ok, int code) { finished.emplace_back(ok, code); });
    // Clears earlier calls so the search below finds only this save's write.
    Journal();
    EXPECT_TRUE(agent->DoSavePrivateViews(folder));
    EXPECT_EQ(finished, (std::vector<std::pair<bool, int>>{{true, 1000}}));
    const auto calls = Journal();
    const JournalLine* written = Find(calls, "setViewTree");
    ASSERT_NE(written, nullptr);
    EXPECT_EQ(written->target, "1");
    // Going back, the folder is written under its current name, the master's id turns into 1.x
    // server 2 again in the profile, and only the three kept items are written.
    const QJsonObject sent = RecordJson(*written).toObject();
    EXPECT_EQ(sent["name"].toString(), "Private Views");
    EXPECT_EQ(sent["folders"].toArray().size(), 1);
    const QJsonObject sentView = sent["views"][0].toObject();
    EXPECT_EQ(sentView["id"].toInteger(), 5000);
    EXPECT_TRUE(sentView["selected"].toBool());
    std::map<int, QJsonObject> byType;
    // Items are keyed by type; each type appears once here, so none overwrites another.
    for (const QJsonValue item : sentView["items"].toArray())
        byType[item["type"].toInt()] = item.toObject();
    ASSERT_EQ(byType.size(), 3u);
    EXPECT_EQ(byType[1]["profile"].toArray(), (QJsonArray{2, 101, 1, true}));
    EXPECT_TRUE(byType[1]["fixedRatio"].toBool());
    EXPECT_EQ(byType[1]["ptz"].toArray(), (QJsonArray{0.5, 0.25, 2.0}));
    EXPECT_EQ(byType[5]["io"].toArray(), (QJsonArray{2, 102}));
    EXPECT_EQ(byType[5]["row"].toInt(), 1);
    EXPECT_EQ(sent["carousels"][0]["viewIds"].toArray(), (QJsonArray{5000}));
    EXPECT_EQ(sent["carousels"][0]["duration"].toInt(), 10);

    // A refused write: (false, code), the text of the mapped code.
    WriteFixture(R"("results": {"setViewTree": 10002})");
    // The fixture now holds only a result for setViewTree; the folder written is still the one
    // read earlier.
    EXPECT_FALSE(agent->DoSavePrivateViews(folder));
    // The library's 10002 arrives in the signal as code 2.
    EXPECT_EQ(finished.back(), (std::pair<bool, int>{false, 2}));
}

TEST_F(OneXManagementTest, LayoutsAndPanoramasBothWays)
{
    // The layout lists its items in reverse row order; the panorama has one source on 1.x server 2
    // and one on server 42, which no tree entry has.
    WriteFixture(std::string(kTree) + R"(, "layouts": {"views": [{"name": "Wide", "items": [
        {"type": 0, "row": 1, "col": 0, "rowSpan": 1, "colSpan": 2},
        {"type": 0, "row": 0, "col": 0, "rowSpan": 1, "colSpan": 2}]}]},
      "panoramas": [{"serverId": 0, "id": 7, "name": "Yard", "info": "north", "eyeRotate": [1.5, -2],
        "sources": [{"serverId": 2, "sourceId": 101, "profileId": 1, "rotate": [1, 2, 3], "scale": 1.5},
                    {"serverId": 42, "sourceId": 5}]}])");
    auto agent = MakeAgent();
    ASSERT_EQ(agent->RequestRemoteInfo({1, {}, 0}), 1000);
    // Step 13 reads the layouts into the view type manager, one entry per layout, keyed by its
    // name.
    ASSERT_EQ(agent->GetRemoteInfo(13), 1000);
    const std::vector<SViewTypeEntry> types = agent->GetViewTypeManager()->GetServerViewTypes();
    ASSERT_EQ(types.size(), 1u);
    EXPECT_EQ(types[0].key, "Wide");
    ASSERT_EQ(types[0].layout->GetItemCount(), 2);
    SLayoutItemPosition first;
    ASSERT_TRUE(types[0].layout->GetItemPosition(0, &first));
    // Item 0 is the fixture's second item, the one on row 0.
    EXPECT_EQ(first.row, 0) << "items sorted";

    // Step 15 reads the panoramas; the vertical eye rotation is the second eyeRotate value, and
    // rotateZ the third value of rotate.
    ASSERT_EQ(agent->GetRemoteInfo(15), 1000);
    ASSERT_EQ(agent->m_panoramas.size(), 1);
    const CPanoramaWrapper* panorama = agent->m_panoramas[0];
    EXPECT_EQ(panorama->GetId(), 7u);
    EXPECT_EQ(panorama->GetName(), "Yard");
    EXPECT_EQ(panorama->GetDescription(), "north");
    // Enabled although the fixture sets no such member.
    EXPECT_TRUE(panorama->IsEnabled());
    EXPECT_EQ(panorama->GetEyeRotateV(), -2.0);
    ASSERT_EQ(panorama->Sources().size(), 2u);
    EXPECT_EQ(panorama->Sources()[0].serverID, IdOfMac("001122334402", 1));
    EXPECT_EQ(panorama->Sources()[0].rotateZ, 3);
    EXPECT_EQ(panorama->Sources()[1].serverID, 0u) << "unknown 1.x server";
    // The manager is told once for the whole list.
    EXPECT_EQ(manager.CountCalls("UpdatePanoramas"), 1);

    Journal();
    bool saved = false;
    QObject::connect(agent.get(), &IServerAgent::SavePanoramasFinished,
                     [&](bool ok, int code) { saved = ok && code == 1000; });
    // The agent's own list is saved; the handler records success only when ok and code 1000 come
    // together.
    EXPECT_TRUE(agent->DoSavePanoramas(agent->m_panoramas));
    EXPECT_TRUE(saved);
    const auto calls = Journal();
    const JournalLine* written = Find(calls, "setPanoramaList");
    ASSERT_NE(written, nullptr);
    // The written list is a JSON array with one object per panorama; the master's id goes back to
    // 1.x server 2 and the unknown source is written with server 0, not the 42 read.
    const QJsonObject sent = RecordJson(*written).toArray()[0].toObject();
    EXPECT_EQ(sent["id"].toInt(), 7);
    EXPECT_EQ(sent["serverId"].toInt(), 0);
    EXPECT_EQ(sent["info"].toString(), "north");
    EXPECT_EQ(sent["sources"][0]["serverId"].toInt(), 2);
    EXPECT_EQ(sent["sources"][0]["sourceId"].toInt(), 101);
    EXPECT_EQ(sent["sources"][0]["scale"].toDouble(), 1.5);
    EXPECT_EQ(sent["sources"][1]["serverId"].toInt(), 0);
}

TEST_F(OneXManagementTest, SupportedEventsAndEventActionPairsGoThroughTheTypeMaps)
{
    // 1.x 3104 maps to 3101 (left out); 3003 -> 3004 (category -1), 3202 ->
    // 3200 (1), 3400 (2), 6016 -> 6001 (0), 3217 -> 3204 (1), 3600 (1).
    WriteFixture(R"("supportedEvents": [3104, 3003, 3202, 3400, 6016, 3217, 3600, 3202])");
    // Each recorder pair gives a source id, a 1.x event and a third value; the recorder has its
    // own fixture on kRecorderPort.
    WriteFixture(R"("eventActionPairs": [[101, 3400, 20000], [101, 3401, 20002], [102, 3103, 20002],
                                         [103, 3202, 20003], [104, 6016, 20001], [103, 3104, 20000]])",
                 kRecorderPort);
    // Both listed servers point at the recorder's fixture; only 500 is connected.
    ListedServer recorder(500, kRecorderPort, IServerAgent::Connected);
    ListedServer offline(501, kRecorderPort, IServerAgent::NotConnected);
    manager.allServerAgents = {&recorder, &offline};
    manager.serverAgents = {{500, &recorder}, {501, &offline}};
    auto agent = MakeAgent();

    // Step 20 reads the supported events from the management server's fixture.
    ASSERT_EQ(agent->GetRemoteInfo(20), 1000);
    const QList<SSupportedEventEntry> merged = agent->GetSupportedEvents();
    std::vector<std::pair<int, int>> got;
    for (const SSupportedEventEntry& entry : merged)
        got.emplace_back(entry.category, entry.eventId);
    // The merged list drops 3104 (it maps to 3101), keeps one 3200 although 3202 is listed twice,
    // and is sorted by category and then event id, so -1 comes first and 2 last.
    EXPECT_EQ(got, (std::vector<std::pair<int, int>>{{-1, 3004}, {0, 6001}, {1, 3200}, {1, 3204}, {1, 3600},
                                                       {2, 3400}}));
    EXPECT_EQ(agent->GetSupportedEventsOfServer(501).size(), 7) << "per server in list order, repeats kept";

    Journal();
    // Step 19 for server 500, asking for sources 101 and 103.
    ASSERT_EQ(agent->RequestRemoteInfo({19, {101, 103}, 500}), 1000);
    const auto calls = Journal();
    std::vector<std::string> sequence;
    for (const JournalLine& line : calls)
        if (line.operation == "setServerAddress" || line.operation == "getEventActionPairSetting")
            sequence.push_back(line.operation + " " + (line.operation == "setServerAddress"
                                                           ? std::string(line.records.at(0).constData(),
                                                                         static_cast<size_t>(line.records[0].size()))
                                                           : line.target + " " + line.records.at(0).toHex().toStdString()));
    // The protocol object is pointed at the recorder's address for the one read and then back at
    // the agent's own, so later calls again reach the management server.
    EXPECT_EQ(sequence, (std::vector<std::string>{
                            "setServerAddress http://127.0.0.1:" + std::to_string(kRecorderPort),
                            "getEventActionPairSetting 127.0.0.1:" + std::to_string(kRecorderPort) + " 204e0000",
                            "setServerAddress http://127.0.0.1:" + std::to_string(kPort)}));
    const auto* pairs = Find(calls, "getEventActionPairSetting");
    ASSERT_NE(pairs, nullptr);
    ASSERT_EQ(pairs->records.size(), 4u) << "the four action types";
    // Of the six pairs only two are kept: 101 with 3400, and 103 with 3202, whose kind becomes
    // 3200 through the map. Sources 102 and 104 were not asked for, 103's 3104 maps to the
    // left-out 3101, and 101's 3401 is dropped too.
    ASSERT_EQ(manager.eventActionItems[500].size(), 2u);
    const CEventActionPairItem& a = manager.eventActionItems[500][0];
    const CEventActionPairItem& b = manager.eventActionItems[500][1];
    EXPECT_EQ(std::make_tuple(a.GetServerId(), a.GetSourceId(), a.GetEventKind(), a.GetActionType(),
                              a.GetStopMode()),
              std::make_tuple(500ull, 101ull, 3400, 0, std::uint8_t{2}));
    EXPECT_EQ(std::make_tuple(b.GetSourceId(), b.GetEventKind(), b.GetActionType()),
              std::make_tuple(103ull, 3200, 1));

    // Missing or unconnected server agents: no call.
    EXPECT_EQ(agent->RequestRemoteInfo({19, {}, 501}), 1000);
    EXPECT_EQ(agent->RequestRemoteInfo({19, {}, 999}), 1000);
    EXPECT_EQ(Count(Journal(), "getEventActionPairSetting"), 0);

    // The manager's table gives device 101 on server 500 a single pair of kind 3502.
    manager.eventActionTable[{500, 101}] = {CEventActionPairItem(500, 101, 3502, 0, nullptr, 2, 0)};
    struct Case {
        int kind;
        quint64 device;
        bool has;
    };
    // 3204 is in the merged list and 3101 is not; for device 101, 3400 is found and 3401 is not;
    // 3502, in the table only for device 101, is not found for device 102; 9999 appears nowhere.
    for (const Case& c : {Case{3204, 0, true}, Case{3101, 0, false}, Case{3401, 101, false},
                          Case{3400, 101, true}, Case{3502, 102, false}, Case{9999, 0, false}}) {
        SCOPED_TRACE(c.kind);
        EXPECT_EQ(agent->HasDeviceEventKind(c.kind, 500, c.device), c.has);
    }
}

TEST_F(OneXManagementTest, WithoutTheLibraryReadsAnswer1001AndWritesFail)
{
    // An unknown library name leaves the agent without a protocol object, and every read tried
    // below answers 1001 without any call.
    auto agent = MakeAgent("NoSuchOneXLibrary");
    EXPECT_FALSE(agent->HasProtocolObject());
    for (int code : {5, 8, 9, 13, 14, 15, 20})
        EXPECT_EQ(agent->GetRemoteInfo(code), 1001) << code;
    EXPECT_EQ(agent->RequestRemoteInfo({1, {}, 0}), 1001);
    std::vector<std::pair<bool, int>> finished;
    QObject::connect(agent.get(), &IServerAgent::SaveSharedViewsFinished,
                     [&](bool ok, int code) { finished.emplace_back(ok, code); });
    QObject::connect(agent.get(), &IServerAgent::SaveEMapsFinished,
                     [&](bool ok, int code) { finished.emplace_back(ok, code); });
    // The saves get empty inputs; each still emits its finished signal, in call order, with 1001.
    CViewFolderWrapper folder;
    EXPECT_FALSE(agent->DoSaveSharedViews(&folder));
    EXPECT_FALSE(agent->DoSaveEMaps({}));
    EXPECT_EQ(finished, (std::vector<std::pair<bool, int>>{{false, 1001}, {false, 1001}}));
}

TEST_F(OneXManagementTest, FixedAnswersOfTheOneXAgent)
{
    // The fixture makes only the basic status read fail; that read comes at the end of the test.
    WriteFixture(R"("results": {"getPresentServerBasicStatus": 10003})");
    auto agent = MakeAgent();
    // The answers up to step 24 are fixed by the agent and checked without reading any data first.
    EXPECT_EQ(agent->GetServerKind(), 0);
    EXPECT_FALSE(agent->IsDataAvailable(3));
    EXPECT_TRUE(agent->IsDataAvailable(1));
    EXPECT_TRUE(agent->IsSettingCacheChanged());
    EXPECT_EQ(agent->GetEventCategoryMap(), (QSet<int>{0, 2, 4}));
    EXPECT_EQ(agent->GetRemoteInfo(18), 1000);
    // After step 18, 3201 is coupled with 3200 and 3502 with 3503.
    EXPECT_EQ(agent->GetEventCouple(3201), (QSet<quint32>{3200}));
    EXPECT_EQ(agent->GetEventCouple(3502), (QSet<quint32>{3503}));
    // The flag starts set, and step 24 clears it.
    EXPECT_TRUE(agent->IsManagementVolumeFlagSet());
    EXPECT_EQ(agent->GetRemoteInfo(24), 1000);
    EXPECT_FALSE(agent->IsManagementVolumeFlagSet());
    xatest::ProgressCapture progress;
    // The 1.x agent builds no layout from server text, returning nullptr and logging; a carousel
    // written to text with a null carousel leaves the string as it was.
    EXPECT_EQ(agent->LayoutFromServerText("<x/>"), nullptr);
    std::string text = "kept";
    agent->CarouselToServerText(nullptr, text);
    EXPECT_EQ(text, "kept");
    EXPECT_NE(progress.Text().find("Can't convert 1.x xml string to LayoutWrapper."), std::string::npos);

    // Both listed servers are connected; the one at the agent's own address and port is left out
    // of the online list.
    ListedServer same(500, kPort, IServerAgent::Connected);
    ListedServer other(501, kRecorderPort, IServerAgent::Connected);
    manager.allServerAgents = {&same, &other};
    std::list<quint64> online;
    EXPECT_TRUE(agent->GetOnlineServerStatus(online));
    EXPECT_EQ(online, (std::list<quint64>{501}));

    // A failed basic status still arrives, without the server's values.
    std::vector<std::pair<int, quint64>> statuses;
    // The handler keeps the code and only the server id of the status it receives.
    QObject::connect(agent.get(), &IServerAgent::ArchiveBasicStatusArrival,
                     [&](int code, stArchiveBasicStatus status) { statuses.emplace_back(code, status.serverId); });
    agent->RefreshServerBasicStatus();
    // 10003 arrives as 1027, as with the tree read, and the status carries server id 0.
    EXPECT_EQ(statuses, (std::vector<std::pair<int, quint64>>{{1027, 0}}));

    // The account and the address reach the protocol object at once.
    const auto calls = Journal();
    ASSERT_NE(Find(calls, "setUserName"), nullptr);
    EXPECT_EQ(Find(calls, "setUserName")->records.at(0).toStdString(), "admin");
    EXPECT_EQ(Find(calls, "setServerAddress")->records.at(0).toStdString(),
              "http://127.0.0.1:" + std::to_string(kPort));
}

TEST_F(OneXManagementTest, EMapsBothWays)
{
    // The map's box has five numbers and its image three; its children are of types 2, 3, 4 and 6,
    // naming server 2 with a device, server 2 alone, unknown server 42, and a sub-map.
    WriteFixture(std::string(kTree) + R"(, "eMaps": [{"serverId": 1, "id": 10, "name": "Floor", "info": "ground",
      "box": [60, 50, 30, 40, 90], "flip": true, "iconImageId": 3, "image": [5, 1, 50], "children": [
        {"type": 2, "serverId": 1, "id": 11, "name": "Door cam", "associated": [2, 101], "fov": [1, true, 30, 0, 90]},
        {"type": 3, "serverId": 1, "id": 12, "associated": [2]},
        {"type": 4, "serverId": 1, "id": 13, "associated": [42, 102]},
        {"type": 6, "serverId": 1, "id": 14, "name": "Cellar", "image": [6, 0, 0]}]}])");
    auto agent = MakeAgent();
    ASSERT_EQ(agent->RequestRemoteInfo({1, {}, 0}), 1000);
    // Step 14 reads the e-map tree; the tree was read first so that 1.x server 2 maps to the
    // master.
    ASSERT_EQ(agent->GetRemoteInfo(14), 1000);
    const quint64 master = IdOfMac("001122334402", 1);
    ASSERT_EQ(manager.eMaps.size(), 1);
    const SEMapIndicatorItem& map = manager.eMaps[0];
    EXPECT_EQ(map.kind, 7);
    // The id packs the map's 1.x server id above bit 32 and its own id below: (1 << 32) | 10 =
    // 4294967306.
    EXPECT_EQ(map.id, (1ull << 32) | 10);
    EXPECT_EQ(map.info, "ground");
    // From box [60, 50, 30, 40, 90] the width is the first value, the vertical position the fourth
    // and the rotation the last.
    EXPECT_EQ(std::make_tuple(map.scaledWidth, map.relativePosY, map.rotateAngle, map.flip, map.iconImageId),
              std::make_tuple(60, 40, 90, true, 3));
    EXPECT_EQ(std::make_tuple(map.imageId, map.subIconScaleMode, map.subIconScale), std::make_tuple(5, 1, 50));
    ASSERT_EQ(map.children.size(), 4u);
    struct Expected {
        int kind;
        quint64 server;
        quint64 device;
    };
    // Type 2 stays kind 2 with the master and 101; type 3 with only a server becomes kind 0 with
    // device 0; type 4 on unknown server 42 keeps device 102 with server 0; type 6 becomes kind 7,
    // like the map itself.
    const Expected expected[] = {{2, master, 101}, {0, master, 0}, {4, 0, 102}, {7, 0, 0}};
    for (size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(map.children[i].kind, expected[i].kind);
        EXPECT_EQ(map.children[i].targetServerId, expected[i].server);
        EXPECT_EQ(map.children[i].targetDeviceId, expected[i].device);
    }
    EXPECT_TRUE(map.children[0].showFOV);
    // The sweep angle is the last of the five fov values.
    EXPECT_EQ(map.children[0].fovSweepAngle, 90);
    EXPECT_EQ(map.children[3].imageId, 6);

    // Back: the map, with a metadata indicator (no 1.x form) added, and a
    // wrapper that is not a map.
    SEMapIndicatorItem written = map;
    SEMapIndicatorItem metadata;
    metadata.kind = 5;
    written.children.push_back(metadata);
    SEMapIndicatorItem notAMap;
    notAMap.kind = 2;
    CEMapWrapper first(written);
    CEMapWrapper second(notAMap);
    Journal();
    bool saved = false;
    QObject::connect(agent.get(), &IServerAgent::SaveEMapsFinished,
                     [&](bool ok, int code) { saved = ok && code == 1000; });
    // Both wrappers go in one call, so one write carries both.
    EXPECT_TRUE(agent->DoSaveEMaps({&first, &second}));
    EXPECT_TRUE(saved);
    const auto calls = Journal();
    const JournalLine* line = Find(calls, "setEMapTreeList");
    ASSERT_NE(line, nullptr);
    const QJsonArray sent = RecordJson(*line).toArray();
    // One array entry per wrapper, in order; the kind-2 wrapper is written as null.
    ASSERT_EQ(sent.size(), 2);
    EXPECT_TRUE(sent[1].isNull());
    const QJsonObject sentMap = sent[0].toObject();
    // The map goes out as type 6, although it was read as kind 7.
    EXPECT_EQ(sentMap["type"].toInt(), 6);
    EXPECT_EQ(sentMap["serverId"].toInt(), 1) << "the 1.x id of the agent's own server";
    EXPECT_EQ(sentMap["id"].toInt(), 10);
    EXPECT_EQ(sentMap["image"].toArray(), (QJsonArray{5, 1, 50}));
    const QJsonArray children = sentMap["children"].toArray();
    // Five children: the four read plus the metadata one, which has no 1.x form and is written as
    // null in its place at the end.
    ASSERT_EQ(children.size(), 5);
    EXPECT_EQ(children[0]["type"].toInt(), 2);
    EXPECT_EQ(children[0]["serverId"].toInt(), 1);
    EXPECT_EQ(children[0]["id"].toInt(), 11);
    EXPECT_EQ(children[0]["associated"].toArray(), (QJsonArray{2, 101}));
    EXPECT_EQ(children[0]["fov"].toArray(), (QJsonArray{1, true, 30, 0, 90}));
    EXPECT_EQ(children[1]["type"].toInt(), 3);
    EXPECT_EQ(children[1]["associated"].toArray(), (QJsonArray{2}));
    EXPECT_EQ(children[2]["type"].toInt(), 4);
    // The child on an unknown server is written with 1.x server 0, not the 42 read.
    EXPECT_EQ(children[2]["associated"].toArray(), (QJsonArray{0, 102}));
    EXPECT_EQ(children[3]["type"].toInt(), 6);
    EXPECT_TRUE(children[4].isNull());
}

// The agent owns a 1.x e-map image agent that shares its account and
// address: the e-map read goes on to the image and icon id lists and the
// downloads of the pictures, all through the protocol library.
TEST_F(OneXManagementTest, EMapReadFeedsTheOneXImageAgent)
{
    // The two pictures are short byte strings; their base64 goes into the fixture with a format
    // member that picks the file's extension.
    const std::string png = "\x89PNG\r\n\x1a\nmap";
    const std::string bmp = "BMicon";
    const auto base64 = [](const std::string& bytes) { return QByteArray::fromStdString(bytes).toBase64().toStdString(); };
    WriteFixture(R"("eMaps": [{"serverId": 1, "id": 10, "name": "Floor", "image": [1, 0, 0]}],
                    "emapImages": [{"id": 1, "size": 11, "imageType": 3}],
                    "emapIcons": [{"id": 5, "size": 6, "iconType": 2, "imageType": 1}],
                    "emapImageData": {"1": {"format": "png", "base64": ")" + base64(png) + R"("}},
                    "emapIconData": {"5": {"format": "bmp", "base64": ")" + base64(bmp) + R"("}})");
    auto agent = MakeAgent();
    IEmapAgent* emap = agent->GetEMapAgent();
    ASSERT_NE(emap, nullptr);
    const std::string folder = m_dir.File("emap");
    emap->SetFolder(QString::fromStdString(folder));
    std::vector<int> kinds;
    QObject::connect(agent.get(), &IServerAgent::RemotelyGotData, [&](int kind) { kinds.push_back(kind); });
    // Here step 14 needs no tree: the map list, then the image and icon id lists are read and
    // signalled in that order.
    ASSERT_EQ(agent->GetRemoteInfo(14), 1000);
    EXPECT_EQ(kinds, (std::vector<int>{IServerAgent::EMapTreeList, IServerAgent::EMapImageIdList,
                                       IServerAgent::EMapIconImageIdList}));
    // The path is Image_<id>.<format> inside the folder and is known before the download finishes.
    EXPECT_EQ(emap->GetImagePath(1), QString::fromStdString(folder + "/Image_1.png"));
    // The icon listed with icon type 2 has id 5.
    EXPECT_EQ(emap->FindIconIdByType(2), 5);
    // The downloads finish asynchronously, so the test polls until both files hold exactly the
    // fixture's bytes.
    ASSERT_TRUE(xatest::WaitUntil([&] {
        return xatest::ReadFile(folder + "/Image_1.png") == png && xatest::ReadFile(folder + "/Icon_5.bmp") == bmp;
    }));
    const auto calls = Journal();
    EXPECT_EQ(Count(calls, "getEMapImageIDList"), 1);
    EXPECT_EQ(Count(calls, "getEMapIconImageIDList"), 1);
    EXPECT_EQ(Count(calls, "getEMapImage"), 1);
    EXPECT_EQ(Count(calls, "getEMapIconImage"), 1);

    // A changed account reaches the image agent too: refused, nothing new.
    agent->SetAccount("admin", "wrong");
    // The image file is removed before the new read.
    std::filesystem::remove(folder + "/Image_1.png");
    // Only that the answer differs from 1000 is checked, not which code comes back.
    EXPECT_NE(emap->RequestImageIdList(true), 1000);
}

TEST_F(OneXManagementTest, FixtureTextsAreBounded)
{
    const std::string longName(5000, 'x');
    // A single type-9 node with a 5000-character name and no root around it still gives one
    // server.
    WriteFixture(R"("deviceTree": [{"type": 9, "serverId": 2, "mac": "001122334402", "name": ")" + longName +
                 R"("}])");
    auto agent = MakeAgent();
    ASSERT_EQ(agent->RequestRemoteInfo({1, {}, 0}), 1000);
    ASSERT_EQ(manager.serverUpdates.size(), 1u);
    ASSERT_EQ(manager.serverUpdates[0].size(), 1u);
    // The name is cut to its first 4096 characters.
    EXPECT_EQ(manager.serverUpdates[0][0].name, std::string(4096, 'x'));
}

TEST_F(OneXManagementTest, AgentCtlReadsThroughTheOneXAgent)
{
    WriteFixture(kTree);
    const quint64 master = IdOfMac("001122334402", 1);
    // The command-line tool runs steps 1 and 2 for the master against the same fixture; each
    // output line is JSON describing a call on the device manager, a signal, or a result.
    const xatest::CtlRun run = xatest::RunAgentCtl(
        XA_AGENTCTL, {"read", "--kind", "0", "--address", "127.0.0.1", "--port", std::to_string(kPort), "--user",
                      "admin", "--password", "secret", "--step", "1,2", "--id", std::to_string(master)});
    EXPECT_EQ(run.status, 0);
    std::vector<std::string> seen;
    // A line with neither "call" nor "signal" is taken as a result.
    for (const QJsonObject& line : run.lines) {
        if (line.contains("call"))
            seen.push_back(line["call"].toString().toStdString());
        else if (line.contains("signal"))
            seen.push_back("signal " + std::to_string(line["type"].toInt()));
        else
            seen.push_back("result " + std::to_string(line["result"].toInt()));
    }
    // Each step removes vanished entries before updating, then emits its signal and prints 1000.
    EXPECT_EQ(seen, (std::vector<std::string>{"RemoveVanishedServers", "UpdateServers", "signal 0", "result 1000",
                                              "RemoveVanishedDevices", "UpdateDevices", "signal 1", "result 1000"}));
    // No agent was made in the test itself, so the tree calls counted here come from the tool's
    // run.
    EXPECT_EQ(Count(Journal(), "getVorunDeviceTreeList"), 1) << "the device list reuses the tree";
}

} // namespace
