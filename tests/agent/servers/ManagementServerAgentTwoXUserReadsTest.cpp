// The 2.x management agent's reads of the role, the access-right table, the
// role list, users, groups and their mapping, web bookmarks, matrices, the
// management volume, camera associations and schedules against the scripted
// management server; the privilege checks answered from the role; and the
// queued reads that run them on the agent thread.
#include <gtest/gtest.h>

#include "agent/devices/CameraAgent.h"
#include "agent/devices/DIOAgent.h"
#include "agent/servers/ServerSettingCache.h"
#include "agent/wrappers/DataListWrappers.h"
#include "agent/wrappers/Schedule.h"
#include "tests/agent/servers/RecordingTestAgent.h"
#include "tests/agent/servers/TwoXReadFixture.h"
#include "tests/agent/support/FakeDeviceUnit.h"
#include "tests/agent/support/ProgressCapture.h"
#include "tests/support/TempDir.h"

namespace management_server_agent_two_x_user_reads_test {
namespace {

using namespace xatest;
using Kind = IServerAgent::ERemotelyGotDataType;

// The access-right table and role of the privilege cases: general rights
// 100 to 102 ("101"), camera rights 200 and 201 (default "01"; camera 13 of
// server 5 "10"), input right 300 (default "1"), output right 300 (no bits)
// and matrix right 800.
struct RoleScript {
    // Each Table pairs a category type (1, 13, 14, 15 or 6) with its right codes. A bit string
    // grants the code at the same position, so general "101" over 100, 101 and 102 grants 100 and
    // 102 and refuses 101.
    ms::Table general, camera, input, output, matrix;
    // The reply structures hold raw pointers into these members, so the script must stay alive and
    // in place for as long as the fake server may serialise a reply.
    ms::np__getAccessRightBitStreamTableResponse table;
    ms::Role role;
    ms::ItemForDefaultBitStream cameraDefault, inputDefault;
    ms::ItemForBitStream cameraBits;
    ms::DeviceListForBitStream devices;
    ms::ServerItemForBitStream serverBits;
    ms::ServerListForBitStream servers;
    ms::np__getCurrentRoleResponse reply;

    // Every pointer is wired to this object's own members. An implicit copy would keep pointing
    // into the source, so a RoleScript is only used where it was built.
    RoleScript()
    {
        auto fill = [](ms::Table& t, unsigned short type, std::vector<unsigned> codes) {
            t.type = type;
            t.bitCodes.bit = std::move(codes);
        };
        fill(general, 1, {100, 101, 102});
        fill(camera, 13, {200, 201});
        fill(input, 14, {300});
        fill(output, 15, {300});
        fill(matrix, 6, {800});
        // Only this table says which codes exist. A right such as 999, or a category such as 99,
        // that is absent here is refused in the cases below.
        table.table = {&general, &camera, &input, &output, &matrix};

        // These are plain role fields, read back unchanged through GetCurrentRole,
        // GetDefaultViewProfileId and IsAutoConnectMatrixServer once the role is read.
        role.id = 3;
        role.name = "operators";
        role.isAutoConnectMatrixServer = true;
        role.defaultViewProfileId = 55;
        role.priorityPTZ = 4;
        role.generalItemAccessBitStream = "101";
        cameraDefault.Type = 13;
        cameraDefault.bits = "01";
        inputDefault.Type = 14;
        inputDefault.bits = "1";
        // These are the defaults per device type. Cameras (13) get "01", which grants 201 only,
        // and inputs (14) get "1", which grants 300. Type 15 has no default, which is why output
        // right 300 on device 21 is refused.
        role.defaultDeviceAccessBitStreamList.item = {&cameraDefault, &inputDefault};
        // Camera 13's own bits "10" override the camera default: 200 is granted and 201 refused.
        // This is the opposite of camera 14, which falls back to "01".
        cameraBits.Id = 13;
        cameraBits.bits = "10";
        devices.item = {&cameraBits};
        serverBits.Type = 1;
        serverBits.Id = 5;
        // Server 5 has an entry with an empty bit string, so the matrix check with id 5 is
        // refused. Id 9 has no server entry at all and is granted for any right.
        serverBits.bits = "";
        serverBits.deviceList = &devices;
        servers.item = {&serverBits};
        role.serverList = &servers;
        reply.roleInfo = &role;
    }
};

// Args are fixed by the alias rather than deduced, so nullptr and bool arguments convert to the
// exact constructor parameters. The id is set after construction so devices 13, 14, 20 and 21 can
// be told apart.
template <class Agent, class... Args>
class Numbered : public Agent {
public:
    Numbered(quint64 id, Args... args) : Agent(args...) { this->SetDeviceId(id); }
};
using Camera = Numbered<CCameraAgent, IDeviceUnitRpcMediator*>;
using DigitalIO = Numbered<CDIOAgent, bool, IDeviceUnitMediator*, IDeviceUnitRpcMediator*>;

// This device unit returns the camera and digital I/O lists that the test fills in, through these
// two overrides.
class Unit : public FakeDeviceUnit {
public:
    using FakeDeviceUnit::FakeDeviceUnit;
    std::vector<ICameraAgent*> GetCameraAgents() const override { return cameras; }
    std::vector<IDIOAgent*> GetDigitalIOAgents() const override { return ios; }
    std::vector<ICameraAgent*> cameras;
    std::vector<IDIOAgent*> ios;
};

using RoleReads = TwoXReadTest;

// The five tables and the role come from one RoleScript, so the script must stay in scope while
// the fake server may still answer from its pointers.
TEST_F(RoleReads, PrivilegesAreAnsweredFromTheRoleAndTheTable)
{
    RoleScript script;
    server.Fake().SetReply("getAccessRightBitStreamTable", script.table);
    server.Fake().SetReply("getCurrentRole", script.reply);
    // Records the kind of each remote-data signal in emission order.
    DataSignals remote(agent);

    // Before a role is loaded nothing is granted.
    EXPECT_FALSE(agent.CheckPrivilege(1, 100, {}));
    // Even the category-6 check with an unlisted server, which is granted once a role is loaded,
    // is refused before any role exists.
    EXPECT_FALSE(agent.CheckPrivilege(6, 800, {9}));

    // Read 7 loads the access-right table and read 8 the current role, as the signal kinds
    // confirm; both return the success code 1000.
    ASSERT_EQ(agent.GetRemoteInfo(7), 1000);
    ASSERT_EQ(agent.GetRemoteInfo(8), 1000);
    EXPECT_EQ(remote.kinds, (std::vector<int>{Kind::AccessRightBitStreamTable, Kind::CurrentRole}));
    EXPECT_TRUE(agent.IsRoleLoaded());
    EXPECT_EQ(agent.GetCurrentRole().GetName(), "operators");
    EXPECT_EQ(agent.GetCurrentRole().GetPriorityPTZ(), 4);
    EXPECT_EQ(agent.GetDefaultViewProfileId(), 55u);
    EXPECT_TRUE(agent.IsAutoConnectMatrixServer());

    // ids holds the server id, then the device id for per-device categories. Worked case: category
    // 13, right 201, ids {5, 14}. Camera 14 has no bits of its own, so the default "01" applies
    // and its second bit, for 201, grants.
    struct Case {
        int category;
        int right;
        std::vector<quint64> ids;
        bool granted;
    } cases[] = {
        {1, 100, {}, true},      {1, 101, {}, false},     {1, 102, {}, true},
        {1, 999, {}, false},     // a right the table does not list
        {13, 200, {5, 13}, true}, {13, 201, {5, 13}, false}, // the camera's own bits
        {13, 201, {5, 14}, true}, {13, 200, {5, 14}, false}, // the default bits
        {14, 300, {5, 20}, true}, {15, 300, {5, 21}, false},
        {6, 800, {5}, false},    // the role has an entry for server 5
        {6, 1, {9}, true},       // and none for 9, whatever the right
        {99, 1, {5, 13}, false}, // a category the table does not list
    };
    // The streamed category and right name the failing case, since the array gives no other label.
    for (const Case& c : cases)
        EXPECT_EQ(agent.CheckPrivilege(c.category, c.right, c.ids), c.granted) << c.category << "/" << c.right;

    // No device unit anywhere: not even a general right is granted.
    manager.allServerAgents = {&agent};
    EXPECT_FALSE(agent.HasPrivilege(1, 100));

    // Cameras 13 and 14 and the I/O agents 20 (in) and 21 (out) carry the same ids as the
    // CheckPrivilege cases.
    Camera own(13, nullptr);
    Camera other(14, nullptr);
    DigitalIO in(20, true, nullptr, nullptr);
    DigitalIO out(21, false, nullptr, nullptr);
    Unit unit(12);
    unit.cameras = {&own, &other};
    unit.ios = {&in, &out};
    RecordingTestAgent recording;
    // The unit is reached through the recording agent: unitAgents is keyed by that agent's id and
    // maps unit 12 to the fake unit.
    manager.allServerAgents = {&agent, &recording};
    manager.unitAgents[RecordingTestAgent::kOwnId] = {{12, &unit}};
    // Moving the role's server entry to the recording agent's id makes the camera bits apply to
    // this unit's devices. The role is read again so the agent holds the changed entry.
    script.serverBits.Id = RecordingTestAgent::kOwnId;
    ASSERT_EQ(agent.GetRemoteInfo(8), 1000);
    // HasPrivilege grants when any device does. Worked case: 13/201 is refused by camera 13's "10"
    // but granted by camera 14 through the default "01", so the answer is true. 15/300 has no bits
    // anywhere, and 16, 19 and 7 are categories the table lacks.
    struct Anywhere {
        int category;
        int right;
        bool granted;
    } anywhere[] = {
        {1, 100, true},  {1, 101, false}, {13, 200, true}, {13, 201, true}, {14, 300, true},
        {15, 300, false}, {16, 1, false},  {19, 1, false},  {7, 1, false},
    };
    for (const Anywhere& c : anywhere)
        EXPECT_EQ(agent.HasPrivilege(c.category, c.right), c.granted) << c.category << "/" << c.right;

    // A reply without a role unloads it: nothing is granted again.
    server.Fake().SetReply("getCurrentRole", ms::np__getCurrentRoleResponse{});
    ASSERT_EQ(agent.GetRemoteInfo(8), 1000);
    EXPECT_FALSE(agent.IsRoleLoaded());
    EXPECT_FALSE(agent.CheckPrivilege(1, 100, {}));
    EXPECT_FALSE(agent.CheckPrivilege(6, 1, {9}));
}

TEST_F(RoleReads, RoleListIsEmptiedFirstAndFilledInOrder)
{
    ms::SysConfigReadBasicSimpleItem first, second;
    first.id = 3;
    first.order = 2;
    first.name = "operators";
    first.accessType = 1;
    second.id = 4;
    second.name = "guards";
    second.defaultDataType = 1;
    ms::SysConfigReadBasicSimpleItemList list;
    list.item = {&first, &second};
    ms::np__getRoleListResponse reply;
    reply.roleList = &list;
    server.Fake().SetReply("getRoleList", reply);
    DataSignals remote(agent);

    EXPECT_EQ(agent.RemotelyGetRoleList(), 1000);
    // Fields come out as id, order, name, an empty text, accessType and defaultDataType, in reply
    // order.
    EXPECT_EQ(agent.GetRoleList(), (std::vector<SRoleListItem>{{3, 2, "operators", "", 1, 0}, {4, 0, "guards", "", 0, 1}}));
    server.FailWith("getRoleList", 1017, "busy");
    // The failing read returns the server's code and empties the list instead of keeping the two
    // earlier entries.
    EXPECT_EQ(agent.RemotelyGetRoleList(), 1017);
    EXPECT_TRUE(agent.GetRoleList().empty());
    // There is a single RoleList kind: the successful read signals and the failed one does not.
    EXPECT_EQ(remote.kinds, std::vector<int>{Kind::RoleList});
}

using UserReads = TwoXReadTest;

TEST_F(UserReads, TheCurrentUserIsTheLastExactNameMatch)
{
    // Ids run from 10 to 13 in reply order, and only guest is disabled.
    ms::SysConfigReadSwitchableSimpleItem items[4];
    const char* names[] = {"admin", "administrator", "admin", "guest"};
    ms::SysConfigReadSwitchableSimpleItemList list;
    for (int i = 0; i < 4; ++i) {
        items[i].id = 10 + static_cast<quint64>(i);
        items[i].order = static_cast<unsigned>(i);
        items[i].name = names[i];
        items[i].enable = i != 3;
        list.item.push_back(&items[i]);
    }
    ms::np__getUserListResponse reply;
    reply.userList = &list;
    server.Fake().SetReply("getUserList", reply);
    DataSignals remote(agent);

    ASSERT_EQ(agent.GetRemoteInfo(30), 1000);
    // 12 is the id of the later of the two entries named admin. The earlier equal name and the
    // longer administrator both lose to it.
    EXPECT_EQ(agent.GetCurrentUserId(), 12u);
    const std::vector<SSysConfigReadSwitchableSimpleItem> users = agent.GetUserList();
    ASSERT_EQ(users.size(), 4u);
    EXPECT_EQ(users[1].name, "administrator");
    EXPECT_FALSE(users[3].enable);

    // A failed read leaves the list empty and no current user; the signal
    // still tells.
    server.FailWith("getUserList", 1017, "busy");
    // Unlike the role list, this failure still emits UserList, so two kinds are recorded.
    EXPECT_EQ(agent.GetRemoteInfo(30), 1017);
    EXPECT_TRUE(agent.GetUserList().empty());
    EXPECT_EQ(agent.GetCurrentUserId(), 0u);
    EXPECT_EQ(remote.kinds, (std::vector<int>{Kind::UserList, Kind::UserList}));
}

TEST_F(UserReads, DetailedReadsKeepTheirFailuresAndSendEmptyIdLists)
{
    ms::User user;
    user.id = 10;
    user.name = "admin";
    user.password = "secret";
    user.whichUserGroup = 2;
    user.logonSchedules.item = {ms::AttributedScheduleItem{}};
    user.logonSchedules.item[0].scheduleId = 77;
    user.logonSchedules.item[0].attribute = 1;
    ms::UserList users;
    users.item = {&user};
    ms::FailConfigItemList fails;
    fails.item = {ms::FailConfigItem{}};
    fails.item[0].id = 11;
    fails.item[0].errorCode = 1020;
    ms::np__getUsersResponse usersReply;
    usersReply.userList = &users;
    usersReply.failList = &fails;
    server.Fake().SetReply("getUsers", usersReply);
    ms::UserGroup group;
    group.id = 2;
    group.name = "staff";
    group.roleId = 3;
    group.isLogOnSchedule = true;
    ms::UserGroupList groups;
    groups.item = {&group};
    ms::np__getUserGroupsResponse groupsReply;
    groupsReply.userGroupList = &groups;
    server.Fake().SetReply("getUserGroups", groupsReply);
    DataSignals remote(agent);

    // An empty id list still sends a userIdList element rather than leaving it out.
    EXPECT_EQ(agent.RemotelyGetUsers({}), 1000);
    EXPECT_NE(server.Fake().LastRequest("getUsers").find("userIdList"), std::string::npos);
    ASSERT_EQ(agent.GetUsers().items.size(), 1u);
    const SUserItem& got = agent.GetUsers().items[0];
    EXPECT_EQ(got.whichUserGroup, 2u);
    // Each attributed schedule becomes a {scheduleId, attribute} pair.
    EXPECT_EQ(got.logonSchedules, (std::vector<SLogonScheduleItem>{{77, 1}}));
    // The reply's fail list is kept beside the items: id 11 with code 1020.
    ASSERT_EQ(agent.GetUsers().failures.size(), 1u);
    EXPECT_EQ(agent.GetUsers().failures[0].id, 11u);
    EXPECT_EQ(agent.GetUsers().failures[0].errorCode, 1020);

    // Both requested ids appear in the request even though the reply holds only group 2.
    EXPECT_EQ(agent.RemotelyGetUserGroups({2, 4}), 1000);
    const std::string request = server.Fake().LastRequest("getUserGroups");
    EXPECT_NE(request.find("<id>4</id>"), std::string::npos) << request;
    ASSERT_EQ(agent.GetUserGroups().items.size(), 1u);
    EXPECT_EQ(agent.GetUserGroups().items[0].roleId, 3u);
    EXPECT_TRUE(agent.GetUserGroups().items[0].isLogOnSchedule);
    EXPECT_TRUE(agent.GetUserGroups().failures.empty());

    server.FailWith("getUsers", 1017, "busy");
    server.FailWith("getUserGroups", 1017, "busy");
    EXPECT_EQ(agent.RemotelyGetUsers({10}), 1017);
    EXPECT_EQ(agent.RemotelyGetUserGroups({2}), 1017);
    // After the failures, both items and failures are empty, yet each call still signals, giving
    // four kinds in call order.
    EXPECT_TRUE(agent.GetUsers().items.empty());
    EXPECT_TRUE(agent.GetUsers().failures.empty());
    EXPECT_TRUE(agent.GetUserGroups().items.empty());
    EXPECT_EQ(remote.kinds, (std::vector<int>{Kind::Users, Kind::UserGroups, Kind::Users, Kind::UserGroups}));
}

TEST_F(UserReads, GroupListAndMappingSignalOnlyOnSuccess)
{
    ms::SysConfigReadSwitchableSimpleItem staff;
    staff.id = 2;
    staff.name = "staff";
    staff.enable = true;
    ms::SysConfigReadSwitchableSimpleItemList list;
    list.item = {&staff};
    ms::np__getUserGroupListResponse groups;
    groups.userGroupList = &list;
    server.Fake().SetReply("getUserGroupList", groups);
    ms::GroupMappingListItem mapping;
    mapping.groupId = 2;
    mapping.userIdList.id = {10, 12};
    ms::UserGroupMappingList mappings;
    mappings.item = {&mapping};
    ms::np__getUserGroupMappingResponse mappingReply;
    mappingReply.userGroupMappingList = &mappings;
    server.Fake().SetReply("getUserGroupMapping", mappingReply);
    DataSignals remote(agent);

    EXPECT_EQ(agent.RemotelyGetUserGroupList(), 1000);
    EXPECT_EQ(agent.RemotelyGetUserGroupMapping(), 1000);
    EXPECT_EQ(agent.GetUserGroupList(), (std::vector<SSysConfigReadSwitchableSimpleItem>{{2, 0, true, "staff", "", 0, 0}}));
    EXPECT_EQ(agent.GetUserGroupMapping(), (std::vector<UserGroupMappingListItem>{{2, {10, 12}}}));
    // There is one kind per successful read.
    EXPECT_EQ(remote.kinds, (std::vector<int>{Kind::UserGroupList, Kind::UserGroupMapping}));

    server.FailWith("getUserGroupList", 1017, "busy");
    server.FailWith("getUserGroupMapping", 1017, "busy");
    // Captures the progress text written during the two failing reads.
    const ProgressCapture progress;
    EXPECT_EQ(agent.RemotelyGetUserGroupList(), 1017);
    EXPECT_EQ(agent.RemotelyGetUserGroupMapping(), 1017);
    // The failure message carries the session id.
    EXPECT_NE(progress.Text().find(", sessionID:7"), std::string::npos) << progress.Text();
    EXPECT_TRUE(agent.GetUserGroupList().empty());
    EXPECT_TRUE(agent.GetUserGroupMapping().empty());
    // There are still two kinds: neither failing read signals, though both empty their stored
    // data.
    EXPECT_EQ(remote.kinds.size(), 2u);
}

TEST_F(UserReads, QueuedRequestsRunTheirReadsOnTheAgentThread)
{
    ms::np__getUsersResponse users;
    server.Fake().SetReply("getUsers", users);
    // Request calls queue reads for the agent thread. RunOnAgentThread returns true once its empty
    // task has run, and the logged operations show that every queued read ran first, in call
    // order.
    agent.RequestUsers({10, 11});
    agent.RequestUserGroups({});
    agent.RequestUserList();
    agent.RequestUserGroupList();
    agent.RequestUserGroupMapping();
    agent.RequestRoleList();
    agent.RequestSchedules();
    // Camera ids come first and the server id second, as the request's server and device
    // attributes show.
    agent.RequestConfigRecordingSchedule({13}, 5);
    ASSERT_TRUE(agent.RunOnAgentThread([] {}));
    EXPECT_EQ(Operations(), (std::vector<std::string>{"getUsers", "getUserGroups", "getUserList", "getUserGroupList",
                                                      "getUserGroupMapping", "getRoleList", "getSchedules",
                                                      "getConfigRecordingSchedule"}));
    EXPECT_NE(server.Fake().LastRequest("getUsers").find("<id>11</id>"), std::string::npos);
    const std::string schedule = server.Fake().LastRequest("getConfigRecordingSchedule");
    EXPECT_NE(schedule.find("server=\"5\""), std::string::npos) << schedule;
    EXPECT_NE(schedule.find("device=\"13\""), std::string::npos) << schedule;
}

TEST_F(UserReads, WebBookmarksCountCodes13And1023AsSuccess)
{
    TempDir dir;
    // The later CLocalServerSettingCache readers open this file on their own, apart from the
    // agent.
    agent.SetCacheFile(QString::fromStdString(dir.File("cache")), "server1");
    CWebDataWrapper bookmark;
    bookmark.SetId(4);
    bookmark.SetName("intranet");
    bookmark.SetUrl("http://intranet.test/");
    std::string text;
    WriteWebBookmarksXml(text, {&bookmark});
    ms::np__getConfigDefinedByClientResponse reply;
    ms::ClientDefinedDataList data;
    data.item = {ms::ClientDefinedDataItem{}};
    data.item[0].name = "WebBookmarks";
    // stringXMLData points into text's buffer, so text must outlive the reply.
    data.item[0].stringXMLData = text.data();
    reply.dataList = &data;
    server.Fake().SetReply("getConfigDefinedByClient", reply);
    DataSignals remote(agent);

    // Availability 4 only turns true once read 33 has succeeded.
    EXPECT_FALSE(agent.IsDataAvailable(4));
    ASSERT_EQ(agent.GetRemoteInfo(33), 1000);
    EXPECT_TRUE(agent.IsDataAvailable(4));
    EXPECT_EQ(Updates(), std::vector<std::string>{"UpdateWebBookmarks 1"});
    CLocalServerSettingCache cache;
    cache.SetFile(QString::fromStdString(dir.File("cache")), "server1");
    std::string cached;
    // The bookmark XML is cached byte for byte under type 0 and its name.
    ASSERT_TRUE(cache.ReadClientDefined(0, "WebBookmarks", cached));
    EXPECT_EQ(cached, text);

    // Codes 13 and 1023 are answered as success (1000) rather than passed on.
    for (int error : {13, 1023}) {
        server.FailWith("getConfigDefinedByClient", error, "none");
        EXPECT_EQ(agent.GetRemoteInfo(33), 1000) << error;
    }
    server.FailWith("getConfigDefinedByClient", 1017, "busy");
    EXPECT_EQ(agent.GetRemoteInfo(33), 1017);
    // Only the first read called an update; the three later reads, whether counted as success or
    // not, did not.
    EXPECT_EQ(Updates().size(), 1u);
    // All four reads signal, the failure included.
    EXPECT_EQ(remote.kinds, std::vector<int>(4, Kind::WebBookmarks));
    // A fresh reader shows that the later reads neither overwrote nor removed the cached text.
    CLocalServerSettingCache again;
    again.SetFile(QString::fromStdString(dir.File("cache")), "server1");
    ASSERT_TRUE(again.ReadClientDefined(0, "WebBookmarks", cached));
    EXPECT_EQ(cached, text);
}

using OtherReads = TwoXReadTest;

TEST_F(OtherReads, MatricesAreNarrowedToTheIdsAndFailuresRemoved)
{
    TempDir dir;
    agent.SetCacheFile(QString::fromStdString(dir.File("cache")), "server1");
    // The matrix list names ids 7 and 9, and the detail reply below supplies their records.
    ms::SysConfigReadBasicSimpleItem listed[2];
    listed[0].id = 7;
    listed[1].id = 9;
    ms::SysConfigReadBasicSimpleItemList list;
    list.item = {&listed[0], &listed[1]};
    ms::np__getMatrixListResponse listReply;
    listReply.matrixList = &list;
    server.Fake().SetReply("getMatrixList", listReply);
    ms::Zadaza seven, nine;
    seven.id = 7;
    seven.name = "wall";
    seven.monitorNumbers = 2;
    std::string grid = "<monitor>0</monitor><row>1</row><col>2</col><monitor>64</monitor><row>5</row>";
    // parameterXMLString points into grid, which outlives the reply.
    seven.parameterXMLString = grid.data();
    nine.id = 9;
    nine.name = "lobby";
    ms::MatrixList matrices;
    matrices.item = {&seven, &nine};
    ms::np__getMatrixsResponse reply;
    reply.matrixList = &matrices;
    server.Fake().SetReply("getMatrixs", reply);
    DataSignals remote(agent);

    // With no ids, the read fetches the list and then asks for every listed id, here 7 and 9.
    ASSERT_EQ(agent.RequestRemoteInfo({6, {}, 0}), 1000);
    std::string request = server.Fake().LastRequest("getMatrixs");
    EXPECT_NE(request.find("<id>7</id>"), std::string::npos) << request;
    EXPECT_NE(request.find("<id>9</id>"), std::string::npos) << request;
    EXPECT_TRUE(agent.HasMatrix(7));
    EXPECT_TRUE(agent.HasMatrix(9));
    std::string cached;
    CLocalServerSettingCache cache;
    cache.SetFile(QString::fromStdString(dir.File("cache")), "server1");
    // Each matrix record is cached under type 429, keyed by its own id.
    ASSERT_TRUE(cache.ReadTyped(429, cached, 9));
    EXPECT_NE(cached.find("lobby"), std::string::npos);

    // With ids given, only those are requested: 7 is sent and 9 is not.
    ASSERT_EQ(agent.RequestRemoteInfo({6, {7}, 0}), 1000);
    request = server.Fake().LastRequest("getMatrixs");
    EXPECT_NE(request.find("<id>7</id>"), std::string::npos) << request;
    EXPECT_EQ(request.find("<id>9</id>"), std::string::npos) << request;

    ms::FailConfigItemList fails;
    fails.item = {ms::FailConfigItem{}};
    fails.item[0].id = 9;
    fails.item[0].errorCode = 1020;
    ms::np__getMatrixsResponse failed;
    failed.failList = &fails;
    server.Fake().SetReply("getMatrixs", failed);
    // A fail-list entry for 9 removes that matrix. Its cache record may be either gone or empty.
    ASSERT_EQ(agent.RequestRemoteInfo({6, {9}, 0}), 1000);
    EXPECT_TRUE(agent.HasMatrix(7));
    EXPECT_FALSE(agent.HasMatrix(9));
    CLocalServerSettingCache after;
    after.SetFile(QString::fromStdString(dir.File("cache")), "server1");
    cached = "x";
    const bool present = after.ReadTyped(429, cached, 9);
    EXPECT_TRUE(!present || cached.empty()) << cached;

    // A failed second call changes no record; the list reply stays cached.
    server.FailWith("getMatrixs", 1017, "busy");
    // The failed detail read keeps matrix 7 and emits no signal, so the three kinds come from the
    // three successful reads.
    EXPECT_EQ(agent.RequestRemoteInfo({6, {7}, 0}), 1017);
    EXPECT_TRUE(agent.HasMatrix(7));
    EXPECT_EQ(remote.kinds, std::vector<int>(3, Kind::MatrixList));
}

TEST_F(OtherReads, VolumeAssociationsAndSchedules)
{
    DataSignals remote(agent);
    ms::np__getManagementVolumeResponse volumes;
    // One volume in the reply leaves the flag clear; the empty reply that follows sets it.
    volumes.allVolumeList.item.resize(1);
    server.Fake().SetReply("getManagementVolume", volumes);
    ASSERT_EQ(agent.GetRemoteInfo(24), 1000);
    EXPECT_FALSE(agent.IsManagementVolumeFlagSet());
    server.Fake().SetReply("getManagementVolume", ms::np__getManagementVolumeResponse{});
    ASSERT_EQ(agent.GetRemoteInfo(24), 1000);
    EXPECT_TRUE(agent.IsManagementVolumeFlagSet());

    ms::AssociateList camera;
    camera.cameraId = 13;
    camera.digitalInput.id = {ms::DeviceIDItem{}};
    camera.digitalInput.id[0].server = 5;
    camera.digitalInput.id[0].device = 20;
    camera.ivsChannel.item = {ms::CameraIVSAssociateItem{}};
    camera.ivsChannel.item[0].id.server = 8;
    camera.ivsChannel.item[0].id.device = 80;
    ms::CameraAssociateServerItem serverItem;
    serverItem.serverId = 5;
    serverItem.cameraList.item = {&camera};
    ms::np__getCameraAssociateListResponse associations;
    associations.cameraAssociateList.item = {&serverItem};
    server.Fake().SetReply("getCameraAssociateList", associations);
    // Read 5 hands the association list to the device manager, one entry per server, each with its
    // cameras and their server/device id pairs.
    ASSERT_EQ(agent.GetRemoteInfo(5), 1000);
    ASSERT_EQ(manager.associations.size(), 1u);
    EXPECT_EQ(manager.associations[0].serverId, 5u);
    ASSERT_EQ(manager.associations[0].cameras.size(), 1u);
    EXPECT_EQ(manager.associations[0].cameras[0].digitalInput, (std::vector<SDeviceIDItem>{{5, 20}}));
    EXPECT_EQ(manager.associations[0].cameras[0].ivsChannel, (std::vector<SDeviceIDItem>{{8, 80}}));

    // Retention in days from hours, only when the camera has its own.
    struct Case {
        // Worked: 720 hours give 30 days in the fourth field, and 30 hours give 1 rather than
        // 1.25. Without individual retention the field is -1, whatever the hours.
        bool individual;
        unsigned hours;
        const char* line;
    } cases[] = {
        {true, 720, "UpdateRecordingSchedules 5 13 1 30 0"},
        {false, 720, "UpdateRecordingSchedules 5 13 1 -1 0"},
        {true, 30, "UpdateRecordingSchedules 5 13 1 1 0"},
    };
    // The reply's pointees stay the test's: they outlive the loop.
    ms::RecordingScheduleSetting setting;
    ms::np__getConfigRecordingScheduleResponse reply;
    reply.recordingScheduleSetting = &setting;
    for (const Case& c : cases) {
        setting.recordAudio = true;
        setting.individualRetention = c.individual;
        setting.retentionDays = c.hours;
        server.Fake().SetReply("getConfigRecordingSchedule", reply);
        // Clearing the manager's calls leaves Updates with only this pass's line.
        manager.calls.clear();
        EXPECT_EQ(agent.RequestRemoteInfo({3, {13}, 5}), 1000);
        EXPECT_EQ(Updates(), std::vector<std::string>{c.line});
    }
    // No cameras given: the camera agents of the server; a failed camera is
    // skipped and the read still answers 1000.
    Camera first(13, nullptr);
    Camera second(14, nullptr);
    DigitalIO input(20, true, nullptr, nullptr);
    // Input 20 belongs to server 5 too but is no camera agent, so only cameras 13 and 14 are
    // asked.
    manager.deviceAgents = {{{5, 13}, &first}, {{5, 14}, &second}, {{5, 20}, &input}};
    // The first call of this operation fails with 1017. Camera 13, asked first, is skipped, so
    // only camera 14 updates with the last setting: individual, 30 hours, 1 day.
    FailCalls("getConfigRecordingSchedule", {0}, 1017);
    manager.calls.clear();
    const std::size_t before = server.Calls().size();
    EXPECT_EQ(agent.GetConfigRecordingSchedule(5, {}), 1000);
    // There are two calls, one per camera agent.
    EXPECT_EQ(server.Calls().size() - before, 2u);
    EXPECT_EQ(Updates(), std::vector<std::string>{"UpdateRecordingSchedules 5 14 1 1 0"});

    ms::DaylySchedule daily;
    daily.id = 61;
    daily.name = "office hours";
    ms::ScheduleList scheduleList;
    scheduleList.item = {&daily};
    ms::np__getSchedulesResponse schedules;
    schedules.scheduleList = &scheduleList;
    // Lifts the call failure set above before the schedule read.
    PassCalls();
    server.Fake().SetReply("getSchedules", schedules);
    ASSERT_EQ(agent.GetRemoteInfo(31), 1000);
    ASSERT_EQ(agent.GetSchedules().size(), 1u);
    EXPECT_EQ(agent.GetSchedules()[0]->GetId(), 61u);
    // There are four schedule kinds: three from the loop and one from the server-wide read,
    // despite its two camera calls.
    EXPECT_EQ(remote.kinds, (std::vector<int>{Kind::ManagementVolume, Kind::ManagementVolume,
                                              Kind::CameraAssociationList, Kind::RecordingScheduleConfig,
                                              Kind::RecordingScheduleConfig, Kind::RecordingScheduleConfig,
                                              Kind::RecordingScheduleConfig, Kind::Schedules}));
}

} // namespace
}  // namespace management_server_agent_two_x_user_reads_test
