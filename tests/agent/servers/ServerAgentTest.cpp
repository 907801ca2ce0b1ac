// The server agent base: its request thread, connect status, relation lists,
// time-zone text and listener lists.
#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

#include <QMetaMethod>
#include <QMetaType>

#include "agent/servers/ServerAgent.h"
#include "tests/agent/support/ProgressCapture.h"
#include "tests/support/WaitUntil.h"

#include "tests/agent/servers/QueryListeners.h"

namespace {

// Returns fixed values from every accessor and wraps HandleRequest and RefreshServerBasicStatus,
// so tests can see which requests reached the handler and how often the basic status was read.
class TestAgent : public CServerAgent {
public:
    // Stops the thread here, before mutex, handled and onRequest are destroyed, because
    // HandleRequest on the agent thread uses them.
    ~TestAgent() override { StopAgentThread(); }

    // The connect-status signal carries this id, while the printed status line names the device id
    // 42.
    quint64 GetOriginalServerId() const override { return 0x8000000000000007ull; }
    quint64 GetTargetServerId() const override { return 0x8000000000000007ull; }
    std::string GetHostAddress() const override { return "127.0.0.1"; }
    int GetPort() const override { return 80; }
    QString GetDisplayName() const override { return "server"; }
    std::string GetUserName() const override { return "u"; }
    std::string GetPassword() const override { return "p"; }
    int GetDeviceKind() const override { return 2; }
    quint64 GetDeviceId() const override { return 42; }
    quint64 GetParentId() const override { return 0; }
    bool HasChildren() const override { return false; }

    // Runs on the agent thread. The type is logged under this class's own lock before onRequest
    // runs, so Handled lists a request even while onRequest blocks inside it. The base handler
    // runs last.
    void HandleRequest(SServerAgentRequest request) override
    {
        {
            const std::lock_guard lock(mutex);
            handled.push_back(request.type);
        }
        if (onRequest)
            onRequest(request);
        CServerAgent::HandleRequest(std::move(request));
    }
    // Counts instead of querying; the basic-status request, type 5 in these tests, reaches this
    // through the base handler.
    void RefreshServerBasicStatus() override { ++basicStatusReads; }

    std::vector<int> Handled()
    {
        const std::lock_guard lock(mutex);
        return handled;
    }
    bool Stopping() const { return IsAgentThreadStopping(); }
    int LogListenerCalls(ILogListener* which) const
    {
        // Counts how often the base visits the given listener, so a listener added twice gives 2
        // and a removed one gives 0.
        int calls = 0;
        ForEachLogListener([&](ILogListener* l) { calls += l == which; });
        return calls;
    }
    int EventQueryListenerCalls(IEventQueryListener* which) const
    {
        int calls = 0;
        ForEachEventQueryListener([&](IEventQueryListener* l) { calls += l == which; });
        return calls;
    }

    // Set before any request is pushed; it is called on the agent thread without a lock.
    std::function<void(const SServerAgentRequest&)> onRequest;
    std::atomic<int> basicStatusReads{0};

private:
    std::mutex mutex;
    std::vector<int> handled;
};

// A payload that counts its release.
std::shared_ptr<void> Payload(std::atomic<int>& released)
{
    // The deleter captures the counter by reference, so the counter must outlive every copy of the
    // payload.
    return std::shared_ptr<void>(new int(1), [&released](void* p) {
        delete static_cast<int*>(p);
        ++released;
    });
}

TEST(ServerAgentThread, RequestsRunInPushOrderOffTheQueueLock)
{
    xatest::ProgressCapture progress;
    TestAgent agent;
    // A handler that pushes: it would block for ever if requests ran under
    // the queue lock; the new request runs in a later batch. The first
    // request is held until every other one is queued, so that the thread
    // cannot reach 7 (and push 9) while the test is still pushing.
    std::promise<void> allPushed;
    std::shared_future<void> pushed = allPushed.get_future().share();
    // Request 6 waits until all five requests are queued, and request 7 pushes 9, which then lands
    // behind 1234. The expected order is therefore 6, 7, 8, 5, 1234, 9.
    agent.onRequest = [&](const SServerAgentRequest& r) {
        if (r.type == 6)
            pushed.wait();
        if (r.type == 7)
            agent.PushRequest({9, QVariant(), QVariant(), nullptr});
    };
    for (int type : {6, 7, 8})
        agent.PushRequest({type, QVariant(type), QVariant(), nullptr});
    // Queues the basic-status request, which is handled as type 5.
    agent.RequestBasicStatus();
    agent.PushRequest({1234, QVariant(), QVariant(), nullptr});  // no class handles it
    allPushed.set_value();
    ASSERT_TRUE(xatest::WaitUntil([&] { return agent.Handled().size() == 6; }));
    EXPECT_EQ(agent.Handled(), (std::vector<int>{6, 7, 8, 5, 1234, 9}));
    EXPECT_EQ(agent.basicStatusReads, 1);

    // Each request leaves a Push line and a Consume line. Every push must come before its consume,
    // and the consumes must follow push order.
    const std::string text = progress.Text();
    std::size_t last = 0;
    for (int type : {6, 7, 8}) {
        const auto push = text.find("Push Request, type = " + std::to_string(type) + ", request size : ");
        const auto consume = text.find("Consume Request, type = " + std::to_string(type) + ", Handling request size : ");
        ASSERT_NE(push, std::string::npos) << type;
        ASSERT_NE(consume, std::string::npos) << type;
        EXPECT_LT(push, consume) << type;
        EXPECT_GT(consume, last) << type;
        last = consume;
    }
    // The first push finds an empty queue, so it reports size 0.
    EXPECT_NE(text.find("Push Request, type = 6, request size : 0"), std::string::npos);
    // No captured progress line carries a newline.
    EXPECT_EQ(text.find('\n'), std::string::npos);
}

TEST(ServerAgentThread, DestroyingWaitsForTheRunningRequestAndDropsTheRest)
{
    std::atomic<int> released{0};
    std::atomic<bool> started{false}, finished{false};
    // Allocated on the heap so the test can choose when destruction happens while request 6 is
    // running.
    auto* agent = new TestAgent;
    agent->onRequest = [&](const SServerAgentRequest& r) {
        if (r.type != 6)
            return;
        started = true;
        // Runs on until the agent is being destroyed.
        EXPECT_TRUE(xatest::WaitUntil([&] { return agent->Stopping(); }));
        finished = true;
    };
    for (int type : {6, 7, 8})
        agent->PushRequest({type, QVariant(), QVariant(), Payload(released)});
    // The agent is deleted only after 6 has started, so 7 and 8 are still queued and get dropped.
    ASSERT_TRUE(xatest::WaitUntil([&] { return started.load(); }));
    delete agent;
    // The destructor returned only after the running handler had finished.
    EXPECT_TRUE(finished);
    // The handled request and both dropped ones freed their payloads.
    EXPECT_EQ(released, 3);
}

TEST(ServerAgentThread, HandledTypesOnlyInTheLog)
{
    std::atomic<int> released{0};
    {
        TestAgent agent;
        // A type-5 request with a payload; once the agent goes out of scope, the payload must have
        // been freed exactly once.
        agent.PushRequest({5, QVariant(0), QVariant(0), Payload(released)});
        ASSERT_TRUE(xatest::WaitUntil([&] { return agent.basicStatusReads == 1; }));
    }
    EXPECT_EQ(released, 1);
}

TEST(ServerAgent, ConnectStatusPrintsAndSignalsOncePerChange)
{
    xatest::ProgressCapture progress;
    TestAgent agent;
    EXPECT_EQ(agent.GetConnectStatus(), IServerAgent::NotConnected);
    std::vector<qulonglong> signalled;
    // The signal carries the original server id, not the device id that the printed line uses.
    QObject::connect(&agent, &IServerAgent::ConnectionStatusChanged, [&](qulonglong id) { signalled.push_back(id); });

    const struct {
        int status;
        bool changes;
    } steps[] = {{1, false}, {0, true}, {0, false}, {1, true}, {1, false}, {0, true}};
    std::string expected;
    std::size_t emitted = 0;
    for (const auto& step : steps) {
        // Returns true whether or not the status changed.
        EXPECT_TRUE(agent.SetConnectStatus(step.status));
        if (step.changes) {
            expected += "server id : 42, set connect status to " + std::to_string(step.status);
            ++emitted;
        }
        EXPECT_EQ(agent.GetConnectStatus(), step.status);
        EXPECT_EQ(signalled.size(), emitted);
        // Printed lines run together without separators, so the whole text must equal the
        // concatenated lines of the changing steps.
        EXPECT_EQ(progress.Text(), expected);
    }
    for (qulonglong id : signalled)
        EXPECT_EQ(id, 0x8000000000000007ull);
}

TEST(ServerAgent, RelationListsSetTheTalkPortFlag)
{
    TestAgent agent;
    const RelationList lan{{"10.0.0.1", 80}, {"10.0.0.2", 81}};
    const RelationList wan{{"203.0.113.1", 8080}};
    const struct {
        const char* name;
        RelationList talk;
        bool flag;
    } cases[] = {
        {"empty", {}, false},
        {"first port 0", {{"10.0.0.1", 0}, {"10.0.0.2", 554}}, false},
        {"first port 554", {{"10.0.0.1", 554}, {"10.0.0.2", 0}}, true},
        {"back to empty", {}, false},
    };
    for (const auto& c : cases) {
        // The cases run in order on one agent. The flag follows the first talk entry: port 0 first
        // leaves it clear even with 554 second, and 554 first sets it even with 0 second. "back to
        // empty" checks that an empty list clears a flag set by the previous case.
        agent.SetRelationLists(lan, wan, c.talk);
        EXPECT_EQ(agent.IsRelationFlagSet(), c.flag) << c.name;
        EXPECT_EQ(agent.GetRelationListA(), lan);
        EXPECT_EQ(agent.GetRelationListB(), wan);
        EXPECT_EQ(agent.GetRelationListC(), c.talk);
    }
}

TEST(ServerAgent, NewAgentAndTimeZoneText)
{
    TestAgent agent;
    // A new agent has no info text, an offset of 0 shown as the bare UTC, and no talk list.
    EXPECT_EQ(agent.GetInfoText(), "");
    EXPECT_EQ(agent.GetTimeZoneOffset(), 0);
    EXPECT_EQ(agent.GetTimeZoneText(), "UTC");
    EXPECT_FALSE(agent.IsRelationFlagSet());
    EXPECT_TRUE(agent.GetRelationListC().empty());

    const struct {
        qint32 offset;
        const char* text;
    } cases[] = {
        {0, "UTC"}, {480, "UTC + 08 : 00"}, {-330, "UTC - 05 : 30"}, {1, "UTC + 00 : 01"},
        {-59, "UTC - 00 : 59"}, {825, "UTC + 13 : 45"}, {-720, "UTC - 12 : 00"},
    };
    // The offset is in minutes, split into hours and minutes of its absolute value with the sign
    // in front: -330 is 5 h 30 min, giving UTC - 05 : 30, while 0 gives the bare UTC.
    for (const auto& c : cases) {
        // The second argument is kept as given and read back by GetTimeZoneExtra.
        agent.SetTimeZone(c.offset, 60);
        EXPECT_EQ(agent.GetTimeZoneText(), QString(c.text)) << c.offset;
        EXPECT_EQ(agent.GetTimeZoneExtra(), 60);
    }
    agent.SetInfoText("2.3.0.1");
    EXPECT_EQ(agent.GetInfoText(), "2.3.0.1");
}

TEST(ServerAgent, ListenerLists)
{
    TestAgent agent;
    xatest::RecordingLogListener a, b;
    xatest::RecordingEventQueryListener q;

    // A null listener is not added, so neither the lookup nor the visit finds it.
    agent.AddLogListener(nullptr);
    EXPECT_FALSE(agent.HasLogListener(nullptr));
    EXPECT_EQ(agent.LogListenerCalls(nullptr), 0);
    agent.AddLogListener(&a);
    agent.AddLogListener(&b);
    // Duplicates are kept, so a ends up in the list twice.
    agent.AddLogListener(&a);
    EXPECT_TRUE(agent.HasLogListener(&a));
    EXPECT_EQ(agent.LogListenerCalls(&a), 2);  // notified twice
    agent.RemoveLogListener(&a);               // one remove takes both
    EXPECT_FALSE(agent.HasLogListener(&a));
    EXPECT_EQ(agent.LogListenerCalls(&a), 0);
    EXPECT_TRUE(agent.HasLogListener(&b));

    // The event query list follows the same rules: null ignored, duplicates kept, one remove takes
    // every copy.
    agent.AddEventQueryListener(nullptr);
    agent.AddEventQueryListener(&q);
    agent.AddEventQueryListener(&q);
    EXPECT_EQ(agent.EventQueryListenerCalls(nullptr), 0);
    EXPECT_EQ(agent.EventQueryListenerCalls(&q), 2);
    agent.RemoveEventQueryListener(&q);
    EXPECT_EQ(agent.EventQueryListenerCalls(&q), 0);
}

TEST(ServerAgent, MetaTypesAreRegistered)
{
    // The agent is constructed first; the names are only checked once an agent exists.
    TestAgent agent;
    for (const char* name : {"IServerAgent::ERemotelyGotDataType", "IServerAgent::EConnectStatus", "stArchiveBasicStatus"})
        EXPECT_TRUE(QMetaType::fromName(name).isValid()) << name;
    // The enum's registered type occupies 4 bytes.
    EXPECT_EQ(QMetaType::fromName("IServerAgent::ERemotelyGotDataType").sizeOf(), 4);
}

// Receivers connect by these texts, so the signals keep their names, their
// parameter types and their order.
TEST(ServerAgent, SignalsAreDeclaredInOrder)
{
    const char* const expected[] = {
        "ArchiveBasicStatusArrival(int,stArchiveBasicStatus)",
        "FailoverActivated(bool,qulonglong,qulonglong)",
        "ConnectionStatusChanged(qulonglong)",
        "FailoverStatusChanged(qulonglong)",
        "RecordingDatesArrival(qulonglong,qulonglong,QDate,QString)",
        "ControlDigitalOutputFinished(qulonglong,qulonglong,bool,bool,int)",
        "GetPresetsFinished(int)",
        "SetPresetsFinished(int)",
        "RemovePresetsFinished(int)",
        "GetPatrolConstraintsFinished(int,qulonglong,qulonglong,SPatrolConstraints)",
        "GetPatrolStatusFinished(int,qulonglong,qulonglong,SPatrolStatus)",
        "GetPatrolSettingsFinished(int,qulonglong,qulonglong,SPatrolSettings)",
        "SetPatrolSettingsFinished(int,qulonglong,qulonglong)",
        "StartPatrolFinished(int)",
        "StopPatrolFinished(int)",
        "StartAutoPanFinished(int)",
        "StopAutoPanFinished(int)",
        "GetPTZSpeedParameterFinished(int,qulonglong,qulonglong,qulonglong,uint,QString)",
        "SetPTZSpeedParameterFinished(int,qulonglong,qulonglong,qulonglong,uint)",
        "SetPTZControlLockFinished(qulonglong,qulonglong,bool,QString,bool)",
        "RuDodivorCalibrationUpdated(qulonglong,qulonglong,CalibrateParameterList)",
        "GetBookmarkFinished(int,qulonglong)",
        "SavePrivateViewsFinished(bool,int)",
        "SaveSharedViewsFinished(bool,int)",
        "SavePrivateProfilesFinished(bool,int)",
        "SaveSharedProfilesFinished(bool,int)",
        "SaveEMapsFinished(bool,int)",
        "SavePanoramasFinished(bool,int)",
        "SaveWebBookmarksFinished(bool,int)",
        "SaveAPPLaunchersFinished(bool,int)",
        "SaveDeviceGroupsFinished(bool,int)",
        "SaveMatrixsFinished(bool,int)",
        "ChangePasswordFinished(bool,int)",
        "CompareUserMatrixPriorityFinished(bool,int)",
        "MigrateServerFinished(bool,int,QList<FailServer>)",
        "RemotelyGotData(IServerAgent::ERemotelyGotDataType)",
        "LocallyGotData(IServerAgent::ERemotelyGotDataType)",
        "SaveUserGroupMappingFinished(bool,int)",
        "SaveUserGroupListFinished(bool,int)",
        "SaveUserListFinished(bool,int)",
        "RemoveUsersFinished(bool,int,QList<FailListItem>)",
        "RemoveUserGroupsFinished(bool,int,QList<FailListItem>)",
        "AddUsersFinished(bool,int,QList<FailListItem>)",
        "ModifyUsersFinished(bool,int,QList<FailListItem>)",
        "AddUserGroupsFinished(bool,int,QList<FailListItem>)",
        "ModifyUserGroupsFinished(bool,int,QList<FailListItem>)",
        "CommitUserGroupsUsersFinished(SCommitUserGroupsUsersResult)",
    };
    const QMetaObject& meta = IServerAgent::staticMetaObject;
    std::vector<std::string> signatures;
    // Starting at methodOffset skips the methods inherited from QObject, so only the signals
    // declared by IServerAgent are compared, in declaration order.
    for (int i = meta.methodOffset(); i < meta.methodCount(); ++i)
        if (meta.method(i).methodType() == QMetaMethod::Signal)
            signatures.push_back(meta.method(i).methodSignature().toStdString());
    EXPECT_EQ(signatures, std::vector<std::string>(std::begin(expected), std::end(expected)));
}

} // namespace
