// The management agent base: getters answered from members, the login state
// machine, versions, event categories and source texts, the cache loads (on
// the agent's request thread), ClearLoginData, schedules and the e-map reads
// of the remote-info getter.
#include <gtest/gtest.h>

#include <QSettings>
#include <QThread>

#include <atomic>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "agent/api/IDeviceUnitAgent.h"
#include "agent/api/IEmapAgent.h"
#include "agent/api/IMetadataServerAgent.h"
#include "agent/servers/MetadataServerAgent.h"
#include "agent/devices/CameraAgent.h"
#include "agent/devices/IVSAgent.h"
#include "agent/devices/MetadataAgent.h"
#include "agent/servers/ManagementServerAgent.h"
#include "agent/servers/ServerSettingCache.h"
#include "agent/wrappers/DataListWrappers.h"
#include "agent/wrappers/DeviceGroupsWrapper.h"
#include "agent/wrappers/LayoutWrapper.h"
#include "agent/wrappers/PanoramaWrapper.h"
#include "agent/wrappers/Schedule.h"
#include "agent/wrappers/ViewFolderWrapper.h"
#include "tests/agent/support/FakeDeviceManager.h"
#include "tests/agent/support/FakeDeviceUnit.h"
#include "tests/support/TempDir.h"

namespace management_server_agent_test {
namespace {

using Kind = IServerAgent::ERemotelyGotDataType;

// The base with what the variants add left as simple answers.
class TestAgent : public CManagementServerAgent {
public:
    explicit TestAgent(IDeviceManagerOperations* owner) : CManagementServerAgent(owner) {}
    // Stops the request thread while the whole object still exists. The test that stops the thread
    // itself leaves this destructor to call StopAgentThread a second time.
    ~TestAgent() override { StopAgentThread(); }

    // The three variant hooks get fixed answers: no status refresh, no data ever available and one
    // fixed server kind. Only the base's own code is exercised.
    void RefreshServerBasicStatus() override {}
    bool IsDataAvailable(int) override { return false; }
    int GetServerKind() override { return ServerKindTwoX; }
    // Grants one category and right pair, and only when the first id is in allowedMatrices. Later
    // ids are ignored and an empty list is refused. With allowedMatrices {11}, ids {11} give true,
    // {12} gives false and {} gives false.
    bool CheckPrivilege(int category, int right, const std::vector<quint64>& ids) override
    {
        return category == 6 && right == 800 && !ids.empty() && allowedMatrices.count(ids[0]) > 0;
    }
    // Goes through CheckPrivilege with the single id 0, so it is true only if 0 is in
    // allowedMatrices. No test here puts 0 there.
    bool HasPrivilege(int category, int right) override { return CheckPrivilege(category, right, {0}); }

    // Seeds for the getters.
    using CManagementServerAgent::m_accessRightBits;
    using CManagementServerAgent::m_customEventNames;
    using CManagementServerAgent::m_matrices;
    using CManagementServerAgent::m_schedules;
    using CManagementServerAgent::m_eventCouples;
    using CManagementServerAgent::m_managementVolumeFlag;
    using CManagementServerAgent::m_roleLoaded;
    using CManagementServerAgent::m_userList;
    using CManagementServerAgent::m_users;
    using CManagementServerAgent::m_serverSupportedEvents;
    using CManagementServerAgent::SetEMapAgent;
    using CManagementServerAgent::SettingCache;
    using CManagementServerAgent::StopAgentThread;

    // The matrix ids that CheckPrivilege grants; the matrix-list test fills it to decide which
    // matrices pass the filter.
    std::set<quint64> allowedMatrices;
};

// The e-map image agent as the base drives it: each call is recorded with the
// thread it ran on.
class FakeEmapAgent : public IEmapAgent {
public:
    // Lookups the base may make answer with nothing found, so no test depends on icon or image
    // paths.
    int FindIconIdByType(int) override { return -1; }
    QString GetImagePath(int) override { return {}; }
    QString GetIconPath(int) override { return {}; }
    QString GetFolder() override { return {}; }
    // Each request or reload records itself and returns readResult, so a test chooses what the
    // agent gets back from the e-map reads.
    int RequestImageIdList(bool now) override { return Note(now ? "RequestImageIdList now" : "RequestImageIdList"); }
    int RequestIconIdList(bool now) override { return Note(now ? "RequestIconIdList now" : "RequestIconIdList"); }
    void DownloadImage(int id) override { Note("DownloadImage " + std::to_string(id)); }
    void DownloadChangedImages() override { Note("DownloadChangedImages"); }
    void DownloadIcon(int id) override { Note("DownloadIcon " + std::to_string(id)); }
    void DownloadAllIcons() override { Note("DownloadAllIcons"); }
    void UploadImage(IEMapDataWrapper*, bool) override { Note("UploadImage"); }
    void SetFolder(const QString& v) override { Note("SetFolder " + v.toStdString()); }
    bool IsImageOutdated(int, int) override { return false; }
    // The int from Note becomes the bool result: the default 1000 reads as true, and only a
    // readResult of 0 would read as false.
    bool ReloadImageIdList(bool now) override { return Note(now ? "ReloadImageIdList now" : "ReloadImageIdList"); }
    bool ReloadIconIdList(bool now) override { return Note(now ? "ReloadIconIdList now" : "ReloadIconIdList"); }
    void SetUserName(const std::string& v) override { Note("SetUserName " + v); }
    void SetPassword(const std::string& v) override { Note("SetPassword " + v); }
    void SetSessionId(uint32_t v) override { Note("SetSessionId " + std::to_string(v)); }
    void SetSessionTextA(const std::string& v) override { Note("SetSessionTextA " + v); }
    void SetSessionTextB(const std::string& v) override { Note("SetSessionTextB " + v); }
    void SetAddressText(const QString& v) override { Note("SetAddressText " + v.toStdString()); }

    // Returns a copy taken under the lock, because the request thread may still append while the
    // test thread reads.
    std::vector<std::string> Calls()
    {
        const std::lock_guard lock(mutex);
        return calls;
    }

    // Returned by every call that gives a value; the remote-info test sets 1021 to show that the
    // agent hands the request's result straight back.
    int readResult = 1000;
    // Atomic because it is written on the agent's request thread and read on the test thread.
    std::atomic<QThread*> lastThread{nullptr};

private:
    // Records the call and the thread it ran on, then returns readResult; the void overrides drop
    // that value.
    int Note(const std::string& call)
    {
        const std::lock_guard lock(mutex);
        calls.push_back(call);
        lastThread = QThread::currentThread();
        return readResult;
    }
    std::mutex mutex;
    std::vector<std::string> calls;
};

// The data signals of one kind (local or remote) in emission order; they
// come from the agent's request thread, straight into the list.
class DataSignals {
public:
    // Qt::DirectConnection runs the lambda on the emitting request thread at the moment of
    // emission. Once the agent's call has been waited for, every kind it emitted is already in the
    // list. The agent is the context object, so the connection ends with it.
    DataSignals(TestAgent& agent, void (IServerAgent::*signal)(IServerAgent::ERemotelyGotDataType))
    {
        QObject::connect(&agent, signal, &agent, [this](Kind kind) {
            const std::lock_guard lock(mutex);
            kinds.push_back(static_cast<int>(kind));
        }, Qt::DirectConnection);
    }
    std::vector<int> Kinds()
    {
        const std::lock_guard lock(mutex);
        return kinds;
    }
    int count()
    {
        const std::lock_guard lock(mutex);
        return static_cast<int>(kinds.size());
    }

private:
    std::mutex mutex;
    std::vector<int> kinds;
};

// The manager is declared first, so it is built before the agent that keeps its pointer and
// destroyed after it.
class ManagementServerAgentTest : public ::testing::Test {
protected:
    xatest::FakeDeviceManager manager;
    TestAgent agent{&manager};
};

// Pins the state before any login or load. The management volume flag starts set, the view and
// group pointers stay null until a cache load creates them, and the client-defined keys are fixed
// from the start.
TEST_F(ManagementServerAgentTest, FreshAgentAnswersInitialValues)
{
    EXPECT_EQ(agent.GetLoginState(), 0);
    EXPECT_EQ(agent.GetLoginResult(), 0);
    EXPECT_EQ(agent.GetSessionId(), 0u);
    EXPECT_EQ(agent.GetCurrentUserId(), 0u);
    EXPECT_EQ(agent.GetDefaultViewProfileId(), 0u);
    EXPECT_FALSE(agent.IsAutoConnectMatrixServer());
    EXPECT_TRUE(agent.IsManagementVolumeFlagSet());
    EXPECT_FALSE(agent.IsRoleLoaded());
    EXPECT_TRUE(agent.GetEventCategoryMap().isEmpty());
    EXPECT_NE(agent.GetViewTypeManager(), nullptr);
    EXPECT_EQ(agent.GetEMapAgent(), nullptr);
    EXPECT_EQ(agent.GetPublicViews(), nullptr);
    EXPECT_EQ(agent.GetPrivateViews(), nullptr);
    EXPECT_EQ(agent.GetPublicViewProfiles(), nullptr);
    EXPECT_EQ(agent.GetPrivateViewProfiles(), nullptr);
    EXPECT_EQ(agent.GetDeviceGroups(), nullptr);
    EXPECT_TRUE(agent.GetSchedules().empty());
    EXPECT_TRUE(agent.GetUserList().empty());
    EXPECT_TRUE(agent.GetUsers().items.empty());
    EXPECT_TRUE(agent.GetSupportedEvents().isEmpty());
    EXPECT_TRUE(agent.GetSupportedEventsOfServer(9).isEmpty());
    EXPECT_FALSE(agent.HasEventCouple(3001));
    EXPECT_TRUE(agent.GetEventCouple(3001).isEmpty());
    const std::map<int, std::string> keys{{1, "DeviceGroups"}, {2, "WebBookmarks"}, {3, "APPLaunchers"}};
    EXPECT_EQ(agent.GetClientDefinedKeys(), keys);
}

// A right is held when the character at its index is set and the index lies inside the string.
// With "0110", indexes 1 and 2 are held and 0 and 3 are not; -1, 4 and 400 fall outside and read
// as not held.
TEST_F(ManagementServerAgentTest, HasAccessRightReadsTheBitStringWithinItsLength)
{
    EXPECT_FALSE(agent.HasAccessRight(0)); // empty string
    agent.m_accessRightBits = "0110";
    const std::vector<std::pair<int, bool>> cases{{-1, false}, {0, false}, {1, true}, {2, true},
                                                  {3, false},  {4, false}, {400, false}};
    for (const auto& [index, expected] : cases)
        EXPECT_EQ(agent.HasAccessRight(index), expected) << index;
}

// Targets 0, 1 and 3 are guarded: from a wrong start state they return false and keep the state.
// Every other target returns true and changes nothing; for example, 0 to 2 gives true and leaves
// 0.
TEST_F(ManagementServerAgentTest, TryChangeLoginStateFollowsTheStateMachine)
{
    // Start state, target, expected return and the state expected afterwards.
    struct Case {
        int from;
        int to;
        bool result;
        int after;
    };
    const Case cases[] = {
        // to 1 (logging in) only from 0 or 3
        {0, 1, true, 1}, {1, 1, false, 1}, {2, 1, false, 2}, {3, 1, true, 1},
        // to 3 (logging out) only from 1 or 2
        {0, 3, false, 0}, {1, 3, true, 3}, {2, 3, true, 3}, {3, 3, false, 3},
        // to 0 only from 3
        {0, 0, false, 0}, {1, 0, false, 1}, {2, 0, false, 2}, {3, 0, true, 0},
        // any other target: true, nothing changes
        {0, 2, true, 0}, {1, 2, true, 1}, {3, 2, true, 3}, {2, 7, true, 2}, {1, -1, true, 1},
    };
    // SetLoginState forces the start state without going through the machine, so each case starts
    // from a known value.
    for (const Case& c : cases) {
        agent.SetLoginState(c.from);
        EXPECT_EQ(agent.TryChangeLoginState(c.to), c.result) << c.from << " -> " << c.to;
        EXPECT_EQ(agent.GetLoginState(), c.after) << c.from << " -> " << c.to;
    }
}

// Until a server version is set, GetVersions returns false and leaves both outputs as they were.
// Once set, the server text is the stored version and the reference text comes from the agent, not
// from the caller.
TEST_F(ManagementServerAgentTest, GetVersionsNeedsTheServerVersion)
{
    QString server = "x", reference = "y";
    EXPECT_FALSE(agent.GetVersions(server, reference));
    EXPECT_EQ(server, "x");
    agent.SetServerVersion(CVersion("3.1.0.0", 4));
    ASSERT_TRUE(agent.GetVersions(server, reference));
    EXPECT_EQ(server, "3.1.0.0");
    EXPECT_EQ(reference, "3.2.0.2");
    agent.SetServerVersion(CVersion("", 4)); // invalid: kept
    // Also rejected: the server text read back below is still the earlier valid version.
    agent.SetServerVersion(CVersion("3.x", 4));
    ASSERT_TRUE(agent.GetVersions(server, reference));
    EXPECT_EQ(server, "3.1.0.0");
}

TEST_F(ManagementServerAgentTest, GetEventCategoryTable)
{
    // Codes map to categories by range. 3000 to 3100 and 3300 give 0; 3200, 3600 and 4000 to 4199
    // give 1. Gaps such as 4200, 4500, 5999, 6100, 9900 and 9999 give -1. Anything below 3000 or
    // from 10000 up, including the largest quint32, gives 10.
    const std::vector<std::pair<quint32, int>> cases{
        {3000, 0},  {3099, 0},  {3100, 0},  {3300, 0},  {3200, 1},  {3600, 1}, {4000, 1},  {4199, 1},
        {3400, 2},  {3500, 3},  {3700, 4},  {3800, 5},  {3900, 6},  {6000, 7}, {7000, 8},  {8000, 9},
        {8099, 9},  {4500, -1}, {4200, -1}, {5999, -1}, {9999, -1}, {10000, 10}, {2999, 10}, {0, 10},
        {9900, -1}, {6100, -1}, {0xFFFFFFFFu, 10},
    };
    for (const auto& [code, category] : cases)
        EXPECT_EQ(agent.GetEventCategory(code), category) << code;
}

// Custom names are looked up by first id and then by code, and device id 0 selects this table. A
// hit returns 0 with the name. A miss on either key returns -1 and empties the text rather than
// leaving the old value.
TEST_F(ManagementServerAgentTest, GetEventSourceTextFromCustomEvents)
{
    agent.m_customEventNames[55][3001] = "Door opened";
    QString text = "old";
    EXPECT_EQ(agent.GetEventSourceText(text, 3001, 55, 0), 0);
    EXPECT_EQ(text, "Door opened");
    const std::vector<std::pair<quint32, quint64>> misses{{3002, 55}, {3001, 56}, {3001, 0}};
    for (const auto& [code, first] : misses) {
        text = "old";
        EXPECT_EQ(agent.GetEventSourceText(text, code, first, 0), -1) << code << " " << first;
        EXPECT_TRUE(text.isEmpty());
    }
}

// With a nonzero device id, the agent finds the device agent stored in the manager under the pair
// of first id and device id. It asks that agent by the code's category: 9 goes to the metadata or
// analytics agent, 10 to the camera's edge names.
TEST_F(ManagementServerAgentTest, GetEventSourceTextAsksTheDeviceAgentOfTheCategory)
{
    CMetadataAgent metadata;
    metadata.AssignEventNames({{8005, "Cash drawer"}});
    CIVSAgent analytics;
    analytics.AssignEventNames({{8007, "Line crossed"}});
    CCameraAgent camera(nullptr);
    camera.AssignEdgeEventNames({{10001, "Tamper"}, {2000, "Audio"}});
    manager.deviceAgents[{900, 1}] = &metadata;
    manager.deviceAgents[{900, 2}] = &analytics;
    manager.deviceAgents[{900, 3}] = &camera;
    // The custom-event table is not asked for device sources.
    agent.m_customEventNames[900][8005] = "custom";

    // Code, device id, expected return and the text expected afterwards.
    struct Case {
        quint32 code;
        quint64 device;
        int result;
        const char* text;
    };
    const Case cases[] = {
        {8005, 1, 0, "Cash drawer"},  // category 9, metadata agent
        {8007, 2, 0, "Line crossed"}, // category 9, analytics agent
        {8010, 1, 8000, ""},          // the metadata agent's own answer
        {8099, 2, -1, ""},
        {10001, 3, 0, "Tamper"},      // category 10, camera agent
        {2000, 3, 0, "Audio"},        // a code below 3000 is category 10 too
        {10002, 3, 10000, ""},        // the camera's own answer
        {8005, 3, -1, ""},            // category 9 but a camera
        {10001, 1, -1, ""},           // category 10 but a metadata source
        {3001, 1, -1, ""},            // any other category
        {8005, 4, -1, ""},            // no such device agent
    };
    // The text is reset to "old" each round, so a case that must empty it can be told apart from
    // one that leaves it alone.
    for (const Case& c : cases) {
        QString text = "old";
        EXPECT_EQ(agent.GetEventSourceText(text, c.code, 900, c.device), c.result) << c.code << " " << c.device;
        EXPECT_EQ(text, c.text) << c.code << " " << c.device;
    }
}

TEST_F(ManagementServerAgentTest, LoginValuesArePassedOnOnceWhenTheyChange)
{
    // The agent owns the e-map agent from here on; the raw pointer is only read while the agent
    // lives.
    auto owned = std::make_unique<FakeEmapAgent>();
    FakeEmapAgent* emap = owned.get();
    agent.SetEMapAgent(std::move(owned));

    agent.SetSessionId(5);
    agent.SetSessionId(5); // equal: ignored
    agent.SetSessionTextA("ta");
    agent.SetSessionTextA("ta");
    agent.SetSessionTextB("tb");
    // The address passed on is built from scheme, host and port. The scheme is added only when the
    // host text does not already hold it, as the second call shows.
    agent.SetConnection("10.1.2.3", 8080, 7, 8);
    agent.SetConnection("http://host", 81, 7, 7); // a host holding "http://" gets no second one
    agent.SetAccount("admin", "pw");
    EXPECT_EQ(agent.GetSessionId(), 5u);
    EXPECT_EQ(agent.GetSessionTextA(), "ta");
    EXPECT_EQ(agent.GetHostAddress(), "http://host");
    EXPECT_EQ(agent.GetPort(), 81);
    EXPECT_EQ(agent.GetUserName(), "admin");
    EXPECT_EQ(agent.GetPassword(), "pw");
    // Only the session values reach the manager; connection and account values go to the e-map
    // agent alone. A repeated equal value is dropped before either is told.
    EXPECT_EQ(manager.calls, (std::vector<std::string>{"SetAgentsSessionId 5", "SetAgentsSessionTextA ta",
                                                       "SetAgentsSessionTextB tb"}));
    EXPECT_EQ(emap->Calls(),
              (std::vector<std::string>{"SetSessionId 5", "SetSessionTextA ta", "SetSessionTextB tb",
                                        "SetAddressText http://10.1.2.3:8080", "SetAddressText http://host:81",
                                        "SetUserName admin", "SetPassword pw"}));

    // Cleared login data: the agent's own values go, nothing is passed on.
    manager.calls.clear();
    // Set just before the clear so that emptying the display name is checked too.
    agent.SetDisplayName("management");
    agent.ClearLoginData();
    EXPECT_EQ(agent.GetSessionId(), 0u);
    EXPECT_EQ(agent.GetHostAddress(), "");
    EXPECT_EQ(agent.GetPort(), 0);
    EXPECT_EQ(agent.GetUserName(), "");
    EXPECT_EQ(agent.GetPassword(), "");
    EXPECT_EQ(agent.GetDisplayName(), "");
    // The 7 given to both SetConnection calls survives ClearLoginData, unlike host, port and
    // account.
    EXPECT_EQ(agent.GetOriginalServerId(), 7u);
    EXPECT_TRUE(manager.calls.empty());
}

// GetMatrixList keeps only the matrices whose id passes CheckPrivilege, while HasMatrix looks at
// every stored matrix. So 12 is refused by the role, yet HasMatrix(12) is still true.
TEST_F(ManagementServerAgentTest, GetMatrixListKeepsTheMatricesTheRoleMayUse)
{
    MatrixInfo a;
    a.id = 11;
    a.name = "wall a";
    MatrixInfo b;
    b.id = 12;
    agent.m_matrices = {a, b};
    agent.allowedMatrices = {11};
    const std::vector<MatrixInfo> allowed = agent.GetMatrixList();
    ASSERT_EQ(allowed.size(), 1u);
    EXPECT_EQ(allowed[0], a);
    EXPECT_TRUE(agent.HasMatrix(12));
    EXPECT_FALSE(agent.HasMatrix(13));
}

// CreateSchedules hands out new objects with the same id, name and kind as the agent's own.
// ReleaseSchedule deletes such a copy and nulls the caller's pointer, and returns false for a null
// pointer; the agent's list stays as it was.
TEST_F(ManagementServerAgentTest, CreateSchedulesCopiesAndReleaseScheduleDeletes)
{
    for (int i = 0; i < 2; ++i) {
        auto* schedule = new CSchedule;
        schedule->SetId(100 + i);
        schedule->SetName(QString("schedule %1").arg(i));
        schedule->SetKind(ISchedule::KindDaily);
        agent.m_schedules.push_back(schedule);
    }
    std::vector<ISchedule*> copies = agent.CreateSchedules();
    ASSERT_EQ(copies.size(), 2u);
    for (int i = 0; i < 2; ++i) {
        EXPECT_NE(copies[i], agent.m_schedules[i]);
        EXPECT_EQ(copies[i]->GetId(), 100u + i);
        EXPECT_EQ(copies[i]->GetName(), QString("schedule %1").arg(i));
        EXPECT_EQ(copies[i]->GetKind(), ISchedule::KindDaily);
    }
    EXPECT_EQ(agent.GetSchedules(), agent.m_schedules);
    for (ISchedule*& copy : copies) {
        EXPECT_TRUE(agent.ReleaseSchedule(copy));
        EXPECT_EQ(copy, nullptr);
    }
    ISchedule* none = nullptr;
    EXPECT_FALSE(agent.ReleaseSchedule(none));
    EXPECT_EQ(agent.GetSchedules().size(), 2u); // the agent's own stay
}

// With no cache file set, a load still creates both view folders, empty and named, and reports
// them as local data. Device groups stay null, nothing remote is signalled and the manager is not
// called.
TEST_F(ManagementServerAgentTest, LoadCachedDataWithoutAFileGivesEmptyViewFoldersOnly)
{
    DataSignals local(agent, &IServerAgent::LocallyGotData);
    DataSignals remote(agent, &IServerAgent::RemotelyGotData);
    agent.LoadCachedData(); // from the test's thread: runs on the agent's and is waited for
    EXPECT_EQ(local.Kinds(), (std::vector<int>{Kind::PublicViews, Kind::PrivateViews}));
    EXPECT_EQ(remote.count(), 0);
    ASSERT_NE(agent.GetPublicViews(), nullptr);
    ASSERT_NE(agent.GetPrivateViews(), nullptr);
    EXPECT_EQ(agent.GetPublicViews()->GetName(), "Public Views");
    EXPECT_EQ(agent.GetPrivateViews()->GetName(), "Private Views");
    EXPECT_EQ(agent.GetPublicViews()->GetViewCount(), 0);
    EXPECT_EQ(agent.GetDeviceGroups(), nullptr);
    EXPECT_TRUE(manager.calls.empty());
}

// Writes a cache file the way the agents' saves do, then loads it.
TEST_F(ManagementServerAgentTest, LoadCachedDataRunsEveryLoadTheFileHolds)
{
    xatest::TempDir dir;
    // The cache writes its file under this folder, and the agent later reads it with the same
    // folder and name.
    const QString folder = QString::fromStdString(dir.File("cache"));
    {
        // The block ends this writing cache before the agent opens the same file.
        CLocalServerSettingCache cache;
        cache.SetFile(folder, "server7");
        // Id 0 ends up as the public folder and id 1 as the private one, as the checks after the
        // load show.
        for (const quint64 id : {0ull, 1ull}) {
            CViewFolderWrapper views;
            auto* view = new CLayoutWrapper;
            view->SetName(id == 0 ? "shared view" : "own view");
            views.AddView(view);
            std::string text;
            views.WriteXml(text);
            ASSERT_TRUE(cache.SaveTyped(CManagementServerAgent::kTypeViewTree, text, id));
        }
        CDeviceGroupsWrapper groups;
        auto* group = new CDeviceGroupWrapper;
        group->SetName("lobby");
        group->AddDevice(900, 12);
        groups.AddGroup(group);
        std::string text;
        groups.WriteXml(text);
        // Key 1 with the name DeviceGroups is the pair that GetClientDefinedKeys lists for device
        // groups.
        ASSERT_TRUE(cache.SaveClientDefined(1, "DeviceGroups", text));

        QList<CPanoramaWrapper*> panoramas{new CPanoramaWrapper, new CPanoramaWrapper};
        panoramas[0]->SetId(31);
        panoramas[1]->SetId(32);
        // Only the serialized text is kept, so the panoramas are deleted once written. Their count
        // of 2 comes back in the manager's UpdatePanoramas call.
        WritePanoramasXml(text, panoramas);
        qDeleteAll(panoramas);
        ASSERT_TRUE(cache.SaveTyped(CManagementServerAgent::kTypePanoramaList, text, 0));

        QList<CWebDataWrapper*> bookmarks{new CWebDataWrapper};
        bookmarks[0]->SetId(41);
        bookmarks[0]->SetUrl("http://example.invalid/");
        WriteWebBookmarksXml(text, bookmarks);
        qDeleteAll(bookmarks);
        ASSERT_TRUE(cache.SaveClientDefined(0, "WebBookmarks", text));

        QList<CAPPDataWrapper*> launchers{new CAPPDataWrapper, new CAPPDataWrapper, new CAPPDataWrapper};
        WriteAPPLaunchersXml(text, launchers);
        qDeleteAll(launchers);
        ASSERT_TRUE(cache.SaveClientDefined(0, "APPLaunchers", text));
    }

    // Points the agent at the folder and name the writer used.
    agent.SetCacheFile(folder, "server7");
    DataSignals local(agent, &IServerAgent::LocallyGotData);
    agent.LoadCachedData();
    // Signals follow a fixed order: the two view folders, device groups, then panoramas, bookmarks
    // and launchers.
    EXPECT_EQ(local.Kinds(), (std::vector<int>{Kind::PublicViews, Kind::PrivateViews, Kind::DeviceGroups,
                                              Kind::PanoramaList, Kind::WebBookmarks, Kind::AppLaunchers}));
    ASSERT_NE(agent.GetPublicViews(), nullptr);
    ASSERT_EQ(agent.GetPublicViews()->GetViewCount(), 1);
    EXPECT_EQ(agent.GetPublicViews()->GetView(0)->GetName(), "shared view");
    EXPECT_EQ(agent.GetPublicViews()->GetName(), "Public Views");
    ASSERT_EQ(agent.GetPrivateViews()->GetViewCount(), 1);
    EXPECT_EQ(agent.GetPrivateViews()->GetView(0)->GetName(), "own view");
    ASSERT_NE(agent.GetDeviceGroups(), nullptr);
    ASSERT_EQ(agent.GetDeviceGroups()->GetGroupCount(), 1);
    EXPECT_EQ(agent.GetDeviceGroups()->GetGroup(0)->GetName(), "lobby");
    // Panoramas, bookmarks and launchers are not kept as agent members. They are handed to the
    // manager, whose recorded calls carry the counts 2, 1 and 3.
    EXPECT_EQ(manager.calls, (std::vector<std::string>{"UpdatePanoramas 2", "UpdateWebBookmarks 1",
                                                       "UpdateAPPLaunchers 3"}));

    // A second load replaces the members and emits the same signals.
    agent.LoadCachedData();
    // Each load emits six signals, so the first and second loads give 12.
    EXPECT_EQ(local.count(), 12);
    EXPECT_EQ(agent.GetDeviceGroups()->GetGroupCount(), 1);

    // Values edited by hand no longer open: they read as empty.
    {
        // The ini file is named after the cache name inside the cache folder, so QSettings can
        // overwrite single values without going through the cache.
        QSettings ini(folder + "/server7.ini", QSettings::IniFormat);
        ASSERT_TRUE(ini.contains("ViewTree/0"));
        ini.setValue("ViewTree/0", "not sealed");
        ini.setValue("ClientDefined/1/DeviceGroups", "<deviceGroups>");
    }
    agent.LoadCachedData();
    // The third load still emits all six signals, 18 in all, even though two of the values no
    // longer read.
    EXPECT_EQ(local.count(), 18);
    // An unreadable view tree gives an empty but named folder; unreadable groups give an empty
    // groups object instead of null.
    EXPECT_EQ(agent.GetPublicViews()->GetViewCount(), 0);
    EXPECT_EQ(agent.GetPublicViews()->GetName(), "Public Views");
    EXPECT_EQ(agent.GetPrivateViews()->GetViewCount(), 1);
    EXPECT_EQ(agent.GetDeviceGroups()->GetGroupCount(), 0);
}

TEST_F(ManagementServerAgentTest, ClearLoginDataEmptiesEveryMember)
{
    xatest::TempDir dir;
    // The load comes first so the view folders exist before the clear must null them again.
    agent.SetCacheFile(QString::fromStdString(dir.File("c")), "s");
    agent.LoadCachedData();
    agent.m_accessRightBits = "111";
    agent.m_managementVolumeFlag = false;
    agent.m_roleLoaded = true;
    agent.m_matrices.push_back(MatrixInfo{});
    agent.m_schedules.push_back(new CSchedule);
    agent.m_eventCouples[3001].insert(3002);
    agent.m_customEventNames[1][2] = "x";
    agent.m_serverSupportedEvents[1].append(SSupportedEventEntry{});
    agent.m_userList.push_back({});
    agent.m_users.failures.push_back({1, 2});
    agent.m_users.items.push_back({});
    agent.SetSessionId(77);
    // Any save marks the setting cache as changed, and ClearLoginData must drop that mark too.
    ASSERT_TRUE(agent.SettingCache().SaveTyped(500, "<x/>", 1));
    ASSERT_TRUE(agent.IsSettingCacheChanged());

    agent.ClearLoginData();
    EXPECT_EQ(agent.GetSessionId(), 0u);
    EXPECT_FALSE(agent.HasAccessRight(0));
    // The flag is back at its initial set state, not just left false.
    EXPECT_TRUE(agent.IsManagementVolumeFlagSet());
    EXPECT_FALSE(agent.IsRoleLoaded());
    EXPECT_FALSE(agent.HasMatrix(0));
    EXPECT_TRUE(agent.GetSchedules().empty());
    EXPECT_EQ(agent.GetPublicViews(), nullptr);
    EXPECT_EQ(agent.GetPrivateViews(), nullptr);
    EXPECT_FALSE(agent.HasEventCouple(3001));
    QString text;
    // The custom name stored under first id 1 and code 2 is gone, so the lookup misses with -1.
    EXPECT_EQ(agent.GetEventSourceText(text, 2, 1, 0), -1);
    EXPECT_TRUE(agent.GetSupportedEventsOfServer(1).isEmpty());
    EXPECT_TRUE(agent.GetUserList().empty());
    EXPECT_TRUE(agent.GetUsers().failures.empty());
    EXPECT_TRUE(agent.GetUsers().items.empty());
    EXPECT_FALSE(agent.IsSettingCacheChanged());
}

// GetRemoteInfo handles codes 16 and 17 through the e-map agent and returns what the request
// returned. Other codes, and both codes without an e-map agent, return 1000 with no signal.
TEST_F(ManagementServerAgentTest, GetRemoteInfoReadsEMapIdListsThroughTheEMapAgent)
{
    DataSignals remote(agent, &IServerAgent::RemotelyGotData);
    // Without an e-map image agent: 1000 and nothing else.
    for (const int code : {16, 17, 5})
        EXPECT_EQ(agent.GetRemoteInfo(code), 1000) << code;
    EXPECT_EQ(remote.count(), 0);

    auto owned = std::make_unique<FakeEmapAgent>();
    FakeEmapAgent* emap = owned.get();
    agent.SetEMapAgent(std::move(owned));
    EXPECT_EQ(agent.GetEMapAgent(), emap);

    // With readResult at 1000, the image-list request is followed by a download of changed images,
    // and the icon-list request by a download of all icons. Each read also emits its remote data
    // signal.
    EXPECT_EQ(agent.GetRemoteInfo(16), 1000);
    EXPECT_EQ(agent.GetRemoteInfo(17), 1000);
    EXPECT_NE(emap->lastThread.load(), QThread::currentThread()); // ran on the request thread
    emap->readResult = 1021;
    // With 1021 the request runs and its result is returned, but no download follows. The signal
    // is still emitted, as the third kind in the list shows.
    EXPECT_EQ(agent.GetRemoteInfo(16), 1021);
    EXPECT_EQ(agent.GetRemoteInfo(3), 1000);
    EXPECT_EQ(emap->Calls(), (std::vector<std::string>{"RequestImageIdList now", "DownloadChangedImages",
                                                       "RequestIconIdList now", "DownloadAllIcons",
                                                       "RequestImageIdList now"}));
    EXPECT_EQ(remote.Kinds(), (std::vector<int>{Kind::EMapImageIdList, Kind::EMapIconImageIdList,
                                               Kind::EMapImageIdList}));
}

TEST_F(ManagementServerAgentTest, CallsFromOtherThreadsRunOnTheRequestThreadAndEndWithIt)
{
    DataSignals local(agent, &IServerAgent::LocallyGotData);
    QThread* ranOn = nullptr;
    // A call made on the request thread runs there at once (no wait on itself).
    ASSERT_TRUE(agent.RunOnAgentThread([&] {
        ranOn = QThread::currentThread();
        agent.LoadCachedData();
    }));
    EXPECT_NE(ranOn, QThread::currentThread());
    // The nested load emitted only its two view-folder signals, as no cache file is set.
    EXPECT_EQ(local.count(), 2);

    auto owned = std::make_unique<FakeEmapAgent>();
    FakeEmapAgent* emap = owned.get();
    agent.SetEMapAgent(std::move(owned));
    // After the stop every entry point refuses work. RunOnAgentThread returns false,
    // LoadCachedData emits nothing, both remote getters return kResultAgentStopped and the e-map
    // agent is never called.
    agent.StopAgentThread();
    // Nothing runs any more; the callers are not left waiting.
    EXPECT_FALSE(agent.RunOnAgentThread([] {}));
    agent.LoadCachedData();
    EXPECT_EQ(agent.GetRemoteInfo(16), CManagementServerAgent::kResultAgentStopped);
    EXPECT_EQ(agent.RequestRemoteInfo({1, {}, 0}), CManagementServerAgent::kResultAgentStopped);
    EXPECT_EQ(local.count(), 2);
    EXPECT_TRUE(emap->Calls().empty());
}

TEST_F(ManagementServerAgentTest, RequestRemoteInfoOfTheBaseReadsNothing)
{
    DataSignals remote(agent, &IServerAgent::RemotelyGotData);
    // The base has no remote reads of its own: it returns 1000, emits nothing and does not call
    // the manager.
    EXPECT_EQ(agent.RequestRemoteInfo({2, {1, 2}, 9}), 1000);
    EXPECT_EQ(remote.count(), 0);
    EXPECT_TRUE(manager.calls.empty());
}

TEST_F(ManagementServerAgentTest, LayoutAndCarouselTextRoundTrip)
{
    CLayoutWrapper layout;
    layout.SetName("four");
    layout.AddItem(1, 0, 0, 1, 1);
    layout.AddItem(1, 0, 1, 1, 1);
    std::string text;
    // Index -1 writes the whole layout. LayoutFromServerText returns a new layout owned by the
    // caller, here held by a unique_ptr.
    agent.LayoutToServerText(&layout, -1, text);
    std::unique_ptr<ILayoutWrapper> back(agent.LayoutFromServerText(text));
    ASSERT_NE(back, nullptr);
    EXPECT_TRUE(back->IsSameLayout(&layout));
    EXPECT_EQ(back->GetName(), "four");

    std::string item;
    // Index 1 writes the second item alone, which differs from the whole text.
    agent.LayoutToServerText(&layout, 1, item);
    EXPECT_FALSE(item.empty());
    EXPECT_NE(item, text);
    // With two items added, the valid indexes are 0 and 1.
    std::string whole;
    agent.LayoutToServerText(&layout, 2, whole); // out of range: the whole layout
    EXPECT_EQ(whole, text);
}

TEST_F(ManagementServerAgentTest, SortFolderViewsCountsTheFolderOwnViews)
{
    CViewFolderWrapper folder;
    folder.AddView(new CLayoutWrapper);
    folder.AddView(new CLayoutWrapper);
    auto* sub = new CViewFolderWrapper;
    sub->AddView(new CLayoutWrapper);
    folder.AddSubFolder(sub);
    // Only the folder's own views are counted: two direct views give 2, and the view inside the
    // sub-folder is not added. A null folder gives 0.
    EXPECT_EQ(CManagementServerAgent::SortFolderViews(&folder), 2);
    EXPECT_EQ(CManagementServerAgent::SortFolderViews(nullptr), 0);
}

} // namespace

namespace {

// An object that counts how many of its kind are alive.
struct Counted {
    // The counter is held by reference, so it must outlive every Counted made with it.
    explicit Counted(int& alive) : alive(alive) { ++alive; }
    ~Counted() { --alive; }
    int& alive;
};

// A metadata server with its plug-in table, and device units with their
// kind texts.
class PluginServer : public CMetadataServerAgent {
public:
    // Every kind given becomes a key of the plug-in table. The values are only text, and an empty
    // set yields an empty table.
    PluginServer(quint64 id, const std::set<std::string>& kinds)
    {
        SetDeviceId(id);
        std::map<std::string, std::string> plugins;
        for (const std::string& kind : kinds)
            plugins[kind] = "plug-in of " + kind;
        SetPluginInfoMap(plugins);
    }
};

using KindUnit = xatest::FakeDeviceUnit;

// Units are checked per server: a unit stays only when its kind is a key of its own server's
// plug-in table. Server 31 keeps lpr and people but loses heat and the empty kind. Server 32 has
// no plug-ins and loses its lpr unit, although server 31 knows that kind.
TEST_F(ManagementServerAgentTest, PruneMetadataServerDevicesRemovesUnitsOfKindsTheServerDoesNotKnow)
{
    PluginServer first(31, {"lpr", "people"});
    PluginServer second(32, {});
    KindUnit plate(501, "lpr");
    KindUnit count(502, "people");
    KindUnit unknown(503, "heat");
    KindUnit empty(504, "");
    KindUnit other(601, "lpr");
    manager.metadataAgents = {{31, &first}, {32, &second}};
    manager.unitAgents[31] = {{501, &plate}, {502, &count}, {503, &unknown}, {504, &empty}};
    manager.unitAgents[32] = {{601, &other}};
    // Calls made during setup are dropped, so only the pruning is read below.
    manager.calls.clear();

    agent.PruneMetadataServerDevices();

    std::vector<std::string> removals;
    // rfind at position 0 is a prefix test, so only removal calls are compared.
    for (const std::string& call : manager.calls)
        if (call.rfind("RemoveDevice", 0) == 0)
            removals.push_back(call);
    EXPECT_EQ(removals, (std::vector<std::string>{"RemoveDevice 31 503", "RemoveDevice 31 504", "RemoveDevice 32 601"}));
}

// Reset keeps the object it replaces alive and deletes the one retired before it. A pointer read
// before a replacement therefore stays usable until the next Reset.
TEST(RetiringPointer, AReplacedObjectLivesUntilTheNextReplacement)
{
    int alive = 0;
    xaagent::CRetiringPointer<Counted> pointer;
    EXPECT_EQ(pointer.Get(), nullptr);
    auto* first = new Counted(alive);
    pointer.Reset(first);
    pointer.Reset(new Counted(alive));
    EXPECT_EQ(alive, 2); // the first is still there for whoever read it
    EXPECT_NE(pointer.Get(), first);
    // The third Reset deletes the first object and retires the second, so two are still alive.
    pointer.Reset(new Counted(alive));
    EXPECT_EQ(alive, 2);
    // Resetting to nothing leaves null, retires the third and deletes the second, leaving one
    // alive.
    pointer.Reset();
    EXPECT_EQ(pointer.Get(), nullptr);
    EXPECT_EQ(alive, 1);
    // This Reset retires the null, so the third is deleted; Clear then deletes the fourth, leaving
    // 0.
    pointer.Reset(new Counted(alive));
    pointer.Clear();
    EXPECT_EQ(alive, 0);
}

} // namespace
}  // namespace management_server_agent_test
