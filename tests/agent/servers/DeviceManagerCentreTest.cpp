// The device manager centre over two device managers: installation A
// (management server 1 on 10.0.0.1:80, recording servers 5 and 9) and
// installation B (management server 2 on 10.0.0.2:80, recording server 6
// with camera 201). B registers first, so it is the first manager; A's key
// sorts first, so A answers first and lists first.
#include <gtest/gtest.h>

#include <QMetaMethod>
#include <QSignalSpy>

#include <memory>
#include <string>
#include <vector>

#include "agent/servers/DeviceManagerCentre.h"
#include "tests/agent/servers/DeviceManagerTestTree.h"
#include "tests/agent/servers/QueryListeners.h"

namespace {

using namespace xatest;

constexpr quint64 kManagementB = 2;
constexpr quint64 kServerB = 6;

void BuildTreeB(RecordingTestDeviceManager& manager)
{
    manager.selectManagementAgent(CDeviceManager::kManagementXaProtocol);
    if (auto* management = dynamic_cast<CDeviceAgent*>(manager.GetManagementServerAgent()))
        management->SetConnection("10.0.0.2", 80, kManagementB, kManagementB);
    manager.UpdateServers({ServerItem(kEntityManagementServer, kManagementB, "10.0.0.2", 80),
                           ServerItem(kEntityRecordingServer, kServerB, "10.0.0.6", 86)});
    manager.UpdateDevices(kServerB, {DeviceItem(kEntityVideoDevice, 200, {DeviceItem(kEntityCamera, 201)})});
}

// Writes down which manager's resolver was asked for which server: the
// device managers' log operations all start there.
struct Asked {
    std::vector<std::string> lines;
    struct Context {
        Asked* asked;
        std::string name;
    };
    static void Resolve(std::vector<SFailoverSegment>&, quint64 serverId, quint64 deviceId, quint64, quint64,
                        void* context)
    {
        auto* self = static_cast<Context*>(context);
        self->asked->lines.push_back(self->name + " " + std::to_string(serverId) + " " + std::to_string(deviceId));
    }
};

class DeviceManagerCentre : public ::testing::Test {
protected:
    void SetUp() override
    {
        BuildStandardTree(a);
        BuildTreeB(b);
        a.SetFailoverResolver(&Asked::Resolve, &contextA);
        b.SetFailoverResolver(&Asked::Resolve, &contextB);
        centre.AddDeviceManager(&b, "10.0.0.2", 80);
        centre.AddDeviceManager(&a, "10.0.0.1", 80);
        centre.AddDeviceManagerObserver(&observer);
    }
    void TearDown() override
    {
        centre.RemoveDeviceManager(&a);
        centre.RemoveDeviceManager(&b);
    }

    RecordingTestDeviceManager a;
    RecordingTestDeviceManager b;
    Asked asked;
    Asked::Context contextA{&asked, "A"};
    Asked::Context contextB{&asked, "B"};
    CDeviceManagerCenter centre;
    RecordingLogListener observer;
};

TEST_F(DeviceManagerCentre, ListsMergeInKeyOrderAndLookupsTakeTheFirstAnswer)
{
    EXPECT_EQ(centre.Managers(), (QList<IDeviceManager*>{&a, &b}));
    EXPECT_EQ(centre.FirstManager(), &b);
    EXPECT_EQ(centre.GetAllServerAgents(), a.GetAllServerAgents() + b.GetAllServerAgents());
    EXPECT_EQ(centre.GetAllServerAgents().size(), 5);
    EXPECT_EQ(centre.GetRecordingServerAgents(), a.GetRecordingServerAgents() + b.GetRecordingServerAgents());
    EXPECT_EQ(centre.GetManagementServerAgents(),
              (QList<IServerAgent*>{a.GetManagementServerAgent(), b.GetManagementServerAgent()}));
    EXPECT_EQ(centre.GetDeviceAgentsOfServer(kServerB), b.GetDeviceAgentsOfServer(kServerB));

    // One management server's lists come whole from its manager.
    EXPECT_EQ(centre.GetServerAgentsOf(kManagementB), b.GetAllServerAgents());
    EXPECT_EQ(centre.GetRecordingServerAgentsOf(kManagementId), a.GetRecordingServerAgents());
    EXPECT_TRUE(centre.GetServerAgentsOf(77).isEmpty());

    EXPECT_EQ(centre.GetRecordingServerAgent(kServerB), b.GetRecordingServerAgent(kServerB));
    EXPECT_EQ(centre.GetRecordingServerAgent(kFailoverId), a.GetRecordingServerAgent(kFailoverId));
    EXPECT_EQ(centre.GetDeviceAgent(kServerB, 201), b.GetDeviceAgent(kServerB, 201));
    EXPECT_EQ(centre.GetDeviceAgent(kServerId, 101), a.GetDeviceAgent(kServerId, 101));
    EXPECT_EQ(centre.GetServerAgent(kServerB), b.GetServerAgent(kServerB));
    EXPECT_EQ(centre.GetServerAgent(kManagementB), b.GetServerAgent(kManagementB));
    EXPECT_EQ(centre.GetServerAgentByAddress("10.0.0.6", 86), b.GetServerAgent(kServerB));
    EXPECT_EQ(centre.GetServerAgentByAddress("10.0.0.1", 80), a.GetServerAgent(kManagementId));
    EXPECT_EQ(centre.GetManagementServerAgentByAddress("10.0.0.2", 80), b.GetServerAgent(kManagementB));
    EXPECT_EQ(centre.GetOwningManagementServerAgent(kServerB), b.GetManagementServerAgent());
    EXPECT_EQ(centre.GetServerAgent(77), nullptr);
    EXPECT_EQ(centre.GetDeviceAgent(kServerB, 101), nullptr);
    EXPECT_EQ(centre.GetManagementServerAgentByAddress("10.0.0.6", 86), nullptr);

    // The first manager's operations.
    EXPECT_EQ(centre.GetManagementServerAgent(), b.GetManagementServerAgent());
    EXPECT_EQ(centre.GetDefaultStreamProfiles().size(), 3);

    // A second manager for a registered address is ignored.
    RecordingTestDeviceManager late;
    centre.AddDeviceManager(&late, "10.0.0.1", 80);
    EXPECT_EQ(centre.Managers(), (QList<IDeviceManager*>{&a, &b}));
    EXPECT_FALSE(late.HasDeviceManagerObserver(&centre));
    QSignalSpy updated(&centre, &IDeviceManager::DeviceUpdated);
    emit late.DeviceUpdated(1);
    EXPECT_EQ(updated.count(), 0);
}

TEST_F(DeviceManagerCentre, LogRequestsGoToTheOwnersOfTheirServersAndUnknownServersAreDropped)
{
    const QDateTime from(QDate(2024, 3, 10), QTime(0, 0), Qt::UTC);
    centre.GetRecordingLogs({{kServerB, 201}, {kServerId, 101}, {77, 1}, {kServerB, 202}}, from, from.addDays(1));
    EXPECT_EQ(asked.lines, (std::vector<std::string>{"B 6 0", "A 5 0"}));
    asked.lines.clear();
    centre.GetEventLogs({{77, 1}, {kFailoverId, 3}}, from, from.addDays(1));
    EXPECT_EQ(asked.lines, (std::vector<std::string>{"A 9 0"}));
    asked.lines.clear();
    centre.RequestRecordingDates({{kServerId, 101}, {77, 1}, {kServerB, 201}}, QDate(2024, 3, 1), 0);
    EXPECT_EQ(asked.lines, (std::vector<std::string>{"A 5 101", "B 6 201"}));
    asked.lines.clear();

    SEventQueryParameter request;
    request.serverId = kServerB;
    QMap<IServerAgent*, SEventQueryParameter> parts;
    centre.MapRequestToRecordingServers(request, parts);
    RecordingEventQueryListener listener;
    centre.AddObserverToRecordingServers(request, &listener);
    request.serverId = 77;
    centre.MapRequestToRecordingServers(request, parts);
    centre.AddObserverToRecordingServers(request, &listener);
    EXPECT_EQ(asked.lines, (std::vector<std::string>{"B 6 0", "B 6 0"}));
    centre.RemoveObserverFromAllServers(&listener);

    // The managers' log notifications reach the centre's observers.
    a.NotifyLogProgress(1, 2, 3);
    b.OnGetLogFinished(kServerB, 1, 0, 0); // no such request: only logged
    centre.ClearLogCache();
    EXPECT_EQ(observer.Lines(), (std::vector<std::string>{"progress", "reset"}));
}

TEST_F(DeviceManagerCentre, AccessRightsAreDecidedByTheManagementAgentOfTheServer)
{
    // The test management agents grant right 7 of kind 2 on (5, 11) only.
    EXPECT_TRUE(centre.HasAccessRight(2, 7, kServerId, 11));
    EXPECT_FALSE(centre.HasAccessRight(2, 7, kServerB, 11));
    EXPECT_FALSE(centre.HasAccessRight(2, 8, kServerId, 11));
    // Unknown servers and server id 0 ask the first manager.
    EXPECT_FALSE(centre.HasAccessRight(2, 7, 0, 11));
    EXPECT_TRUE(centre.HasAccessRightOnAnyDevice(2, 7));
    EXPECT_FALSE(centre.HasAccessRightOnAnyDevice(2, 8));
}

TEST_F(DeviceManagerCentre, EverySignalOfAManagerIsRelayed)
{
    const QMetaObject& meta = IDeviceManager::staticMetaObject;
    int count = 0;
    for (int i = meta.methodOffset(); i < meta.methodCount(); ++i) {
        const QMetaMethod method = meta.method(i);
        if (method.methodType() != QMetaMethod::Signal)
            continue;
        ++count;
        QSignalSpy spy(&centre, QByteArray("2" + method.methodSignature()).constData());
        ASSERT_TRUE(spy.isValid()) << method.methodSignature().constData();
        std::vector<std::pair<QMetaType, void*>> values;
        QGenericArgument arguments[10];
        for (int p = 0; p < method.parameterCount(); ++p) {
            const QMetaType type = method.parameterMetaType(p);
            values.emplace_back(type, type.create());
            arguments[p] = QGenericArgument(type.name(), values.back().second);
        }
        EXPECT_TRUE(method.invoke(&a, Qt::DirectConnection, arguments[0], arguments[1], arguments[2], arguments[3],
                                  arguments[4], arguments[5], arguments[6], arguments[7], arguments[8],
                                  arguments[9]));
        EXPECT_EQ(spy.count(), 1) << method.methodSignature().constData();
        for (auto& [type, value] : values)
            type.destroy(value);
    }
    EXPECT_EQ(count, 32);
}

// The first manager keeps its place: when it leaves, the first-manager
// operations answer nothing while another manager remains (no e-maps although
// A has one), a manager added meanwhile does not take the place, and the
// first manager added to the emptied centre does. A manager that is not the
// first leaves without changing it; a first manager without a management
// agent (so without one at its address) is never kept after it left.
TEST_F(DeviceManagerCentre, TheFirstManagersPlaceIsNotHandedOn)
{
    ASSERT_NE(a.CreateEMap(0), nullptr);
    ASSERT_NE(b.CreateEMap(0), nullptr);
    EXPECT_EQ(centre.GetEMaps(), b.GetEMaps());
    centre.SetLogCacheEnabled(false);
    EXPECT_FALSE(a.LogCache().IsEnabled());
    centre.RemoveDeviceManager(&b);
    EXPECT_FALSE(b.HasDeviceManagerObserver(&centre));
    EXPECT_EQ(centre.FirstManager(), nullptr);
    EXPECT_TRUE(centre.GetEMaps().isEmpty());
    EXPECT_EQ(a.GetEMaps().size(), 1);
    EXPECT_EQ(centre.GetManagementServerAgent(), nullptr);
    EXPECT_EQ(centre.CreateEMap(0), nullptr);
    EXPECT_EQ(centre.GetDefaultStreamProfiles().size(), 3);
    EXPECT_EQ(centre.GetAllServerAgents(), a.GetAllServerAgents());
    // A manager added while A remains takes the centre's flags, not the place.
    centre.AddDeviceManager(&b, "10.0.0.2", 80);
    EXPECT_FALSE(b.LogCache().IsEnabled());
    EXPECT_EQ(centre.FirstManager(), nullptr);
    EXPECT_TRUE(centre.GetEMaps().isEmpty());

    centre.RemoveDeviceManager(&a);
    centre.RemoveDeviceManager(&b);
    EXPECT_EQ(centre.FirstManager(), nullptr);
    EXPECT_EQ(centre.GetManagementServerAgent(), nullptr);
    EXPECT_TRUE(centre.GetEMaps().isEmpty());
    EXPECT_TRUE(centre.GetDefaultStreamProfiles().isEmpty());
    EXPECT_FALSE(centre.HasAccessRight(2, 7, 0, 11));
    a.NotifyLogProgress(1, 2, 3);
    EXPECT_TRUE(observer.Lines().empty());

    centre.AddDeviceManager(&a, "10.0.0.1", 80);
    centre.AddDeviceManager(&b, "10.0.0.2", 80);
    EXPECT_EQ(centre.FirstManager(), &a);
    EXPECT_EQ(centre.GetEMaps(), a.GetEMaps());
    centre.RemoveDeviceManager(&b);
    EXPECT_EQ(centre.FirstManager(), &a);
    centre.RemoveDeviceManager(&a);

    RecordingTestDeviceManager bare;
    centre.AddDeviceManager(&bare, "10.0.0.3", 80);
    centre.AddDeviceManager(&a, "10.0.0.1", 80);
    ASSERT_EQ(centre.FirstManager(), &bare);
    centre.RemoveDeviceManager(&bare);
    EXPECT_EQ(centre.FirstManager(), nullptr);
    EXPECT_TRUE(centre.GetEMaps().isEmpty());
}

} // namespace
