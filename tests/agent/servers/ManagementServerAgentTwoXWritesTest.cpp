// The 2.x management agent's write transactions against the scripted
// management server: the commit frame from the server's call log (commit ids
// included), the outcome each signal reports, what the setting cache keeps
// (read back by the agent's own cache loads), and the request bodies as
// Python's ElementTree reads them.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <QJsonDocument>

#include "agent/servers/ManagementServerAgentTwoX.h"
#include "agent/servers/ServerSettingCache.h"
#include "agent/soap/SoapBindings.h"
#include "agent/wrappers/DataListWrappers.h"
#include "agent/wrappers/DeviceGroupsWrapper.h"
#include "agent/wrappers/EMapWrapper.h"
#include "agent/wrappers/PanoramaWrapper.h"
#include "agent/wrappers/ViewFolderWrapper.h"
#include "agent/wrappers/ViewProfileWrapper.h"
#include "tests/agent/soap/ElementTreeOracle.h"
#include "tests/agent/support/AgentCtl.h"
#include "tests/agent/support/FakeDeviceManager.h"
#include "tests/agent/support/ProgressCapture.h"
#include "tests/agent/support/TwoXTestAgent.h"
#include "tests/peers/soapmgmt/ScriptedManagementServer.h"
#include "tests/support/TempDir.h"

namespace management_server_agent_two_x_writes_test {
namespace {

namespace ms = XavoVorunManagementService;

// Makes the agent's protected cache loaders, setting cache, e-map items and panoramas public so
// the tests can read back what a write stored.
class TwoXAgent : public xatest::TwoXTestAgent {
public:
    using TwoXTestAgent::TwoXTestAgent;
    using CManagementServerAgentTwoX::LoadEMapsFromCache;
    using CManagementServerAgentTwoX::LoadPanoramasFromCache;
    using CManagementServerAgentTwoX::LoadPrivateViewProfilesFromCache;
    using CManagementServerAgentTwoX::LoadPrivateViewsFromCache;
    using CManagementServerAgentTwoX::LoadPublicViewProfilesFromCache;
    using CManagementServerAgentTwoX::LoadPublicViewsFromCache;
    using CManagementServerAgentTwoX::SettingCache;
    const QList<SEMapIndicatorItem*>& EMapItems() const { return m_eMapItems; }
    const QList<CPanoramaWrapper*>& Panoramas() const { return m_panoramas; }
};

// The (ok, code) of every two-value Finished signal, and the fail lists.
struct Outcomes {
    std::vector<std::pair<bool, int>> results;
    // Only the three-value signals fill this, so its indexes need not match those of results.
    std::vector<QList<FailListItem>> failLists;
    std::vector<SCommitUserGroupsUsersResult> commits;
    // Kept so the destructor can disconnect. The lambdas capture this and the agent outlives each
    // Outcomes, so a later emission would otherwise write through a dangling pointer.
    std::vector<QMetaObject::Connection> connections;

    ~Outcomes()
    {
        for (const QMetaObject::Connection& connection : connections)
            QObject::disconnect(connection);
    }

    // DirectConnection runs each lambda inside the emit, so a Do call's signal is already recorded
    // by the time the call returns.
    explicit Outcomes(IServerAgent& agent)
    {
        using Two = void (IServerAgent::*)(bool, int);
        using Three = void (IServerAgent::*)(bool, int, QList<FailListItem>);
        // Each two-value Finished signal appends its (ok, code) to results.
        for (Two signal :
             {&IServerAgent::SavePrivateViewsFinished, &IServerAgent::SaveSharedViewsFinished,
              &IServerAgent::SavePrivateProfilesFinished, &IServerAgent::SaveSharedProfilesFinished,
              &IServerAgent::SaveEMapsFinished, &IServerAgent::SavePanoramasFinished,
              &IServerAgent::SaveWebBookmarksFinished, &IServerAgent::SaveAPPLaunchersFinished,
              &IServerAgent::SaveDeviceGroupsFinished, &IServerAgent::SaveMatrixsFinished,
              &IServerAgent::ChangePasswordFinished, &IServerAgent::SaveUserGroupMappingFinished,
              &IServerAgent::SaveUserGroupListFinished, &IServerAgent::SaveUserListFinished})
            connections.push_back(QObject::connect(
                &agent, signal, &agent, [this](bool ok, int code) { results.emplace_back(ok, code); },
                Qt::DirectConnection));
        // The remove, add and modify signals also carry the server's fail list, which goes to
        // failLists as well.
        for (Three signal : {&IServerAgent::RemoveUsersFinished, &IServerAgent::RemoveUserGroupsFinished,
                             &IServerAgent::AddUsersFinished, &IServerAgent::ModifyUsersFinished,
                             &IServerAgent::AddUserGroupsFinished, &IServerAgent::ModifyUserGroupsFinished})
            connections.push_back(QObject::connect(
                &agent, signal, &agent,
                [this](bool ok, int code, const QList<FailListItem>& failures) {
                    results.emplace_back(ok, code);
                    failLists.push_back(failures);
                },
                Qt::DirectConnection));
        // The combined commit reports one structured result per run.
        connections.push_back(QObject::connect(
            &agent, &IServerAgent::CommitUserGroupsUsersFinished, &agent,
            [this](const SCommitUserGroupsUsersResult& result) { commits.push_back(result); },
            Qt::DirectConnection));
    }
};

// This is the fixture's scripted beginCommit reply. Every call inside a transaction logs it, and
// request forms show commitId=41.
constexpr unsigned kCommitId = 41;

ms::FailConfigItem Failure(quint64 id, unsigned code)
{
    ms::FailConfigItem item;
    item.id = id;
    item.errorCode = code;
    return item;
}

class TwoXWrites : public ::testing::Test {
protected:
    // The login user and password scripted here come back as the old password in password changes.
    TwoXWrites() : server({.bindAddress = "127.0.0.1", .user = "admin", .password = "pw"})
    {
        // Session 7 is the sessionId that every request form shows.
        server.AcceptSession(7);
        ms::np__beginCommitResponse begin;
        begin.commitId = kCommitId;
        server.Fake().SetReply("beginCommit", begin);
        // The agent connects first, then its setting cache is pointed at a fresh file in the
        // test's directory, so each test starts with an empty cache.
        agent.ConnectTo(server.Endpoint());
        agent.SetCacheFile(QString::fromStdString(dir.File("cache")), "server1");
    }

    // "operation commitId" per call ("-" for none).
    std::vector<std::string> Log() const
    {
        std::vector<std::string> lines;
        for (const auto& call : server.Calls())
            lines.push_back(call.operation + " " + (call.commitId ? std::to_string(*call.commitId) : "-"));
        return lines;
    }

    // These are the three log lines a single write must produce: beginCommit without a commit id,
    // the operation under the id, and endCommit under the same id.
    static std::vector<std::string> Frame(const std::string& operation)
    {
        const std::string id = std::to_string(kCommitId);
        return {"beginCommit -", operation + " " + id, "endCommit " + id};
    }

    // The request of the last `operation` as ElementTree reads it.
    std::string Form(const std::string& operation)
    {
        // An empty string comes back when ElementTree returns no form.
        const std::vector<std::string> forms = xatest::ElementTreeForms({server.Fake().LastRequest(operation)});
        return forms.empty() ? std::string() : forms[0];
    }

    // Declaration order matters: the directory, server and manager are built before the agent that
    // points at the manager, and destroyed after it.
    xatest::TempDir dir;
    xatest::ScriptedManagementServer server;
    xatest::FakeDeviceManager manager;
    TwoXAgent agent{&manager};
};

struct WriteCase {
    const char* operation;
    std::function<bool(TwoXAgent&)> run;
};

// Every single-write operation, with inputs small enough to share.
std::vector<WriteCase> EveryWrite()
{
    // These are function-local statics, so the capture-less lambdas can name them and they outlive
    // every call. Any state left in them carries over between tests.
    static CViewFolderWrapper views;
    static CViewProfileFolderWrapper profiles;
    static CDeviceGroupsWrapper groups;
    // Kind 7 is the kind that becomes an e-map tree, as the cache test below shows.
    static SEMapIndicatorItem eMapItem = [] {
        SEMapIndicatorItem item;
        item.kind = 7;
        item.name = "ground floor";
        return item;
    }();
    static CEMapWrapper eMap(eMapItem);
    static CPanoramaWrapper panorama;
    // One operation can serve several writes: shared and private views both use setViewTree, and
    // three client-defined saves use setConfigDefinedByClient.
    return {
        {"setViewTree", [](TwoXAgent& a) { return a.DoSavePrivateViews(&views); }},
        {"setViewTree", [](TwoXAgent& a) { return a.DoSaveSharedViews(&views); }},
        {"setViewProfileTree", [](TwoXAgent& a) { return a.DoSavePrivateProfiles(&profiles); }},
        {"setViewProfileTree", [](TwoXAgent& a) { return a.DoSaveSharedProfiles(&profiles); }},
        {"setEMapTreeList", [](TwoXAgent& a) { return a.DoSaveEMaps({&eMap}); }},
        {"setPanoramaList", [](TwoXAgent& a) { return a.DoSavePanoramas({&panorama}); }},
        {"setConfigDefinedByClient", [](TwoXAgent& a) { return a.DoSaveWebBookmarks({}); }},
        {"setConfigDefinedByClient", [](TwoXAgent& a) { return a.DoSaveAPPLaunchers({}); }},
        {"setConfigDefinedByClient", [](TwoXAgent& a) { return a.DoSaveDeviceGroups(&groups); }},
        {"modifyMatrixs", [](TwoXAgent& a) { return a.DoSaveMatrixs({MatrixInfo{}}); }},
        {"addUserGroups", [](TwoXAgent& a) { return a.DoAddUserGroups({SUserGroupItem{}}); }},
        {"modifyUserGroups", [](TwoXAgent& a) { return a.DoModifyUserGroups({SUserGroupItem{}}); }},
        {"addUsers", [](TwoXAgent& a) { return a.DoAddUsers({SUserItem{}}); }},
        {"modifyUsers", [](TwoXAgent& a) { return a.DoModifyUsers({SUserItem{}}); }},
        {"removeUserGroups", [](TwoXAgent& a) { return a.DoRemoveUserGroups({3}); }},
        {"removeUsers", [](TwoXAgent& a) { return a.DoRemoveUsers({4}); }},
        {"setUserGroupList", [](TwoXAgent& a) { return a.DoSaveUserGroupList({{}}); }},
        {"setUserList", [](TwoXAgent& a) { return a.DoSaveUserList({{}}); }},
        {"setUserGroupMapping", [](TwoXAgent& a) { return a.DoSaveUserGroupMapping({{}}); }},
    };
}

TEST_F(TwoXWrites, EveryWriteRunsInOneCommitAndReportsItsOutcome)
{
    for (const WriteCase& write : EveryWrite()) {
        SCOPED_TRACE(write.operation);
        // Earlier iterations' calls stay in the server log, so this count marks where this write's
        // calls begin.
        const std::size_t before = server.Calls().size();
        // A fresh Outcomes per write means results holds only this write's signal.
        Outcomes outcomes(agent);
        EXPECT_TRUE(write.run(agent));
        std::vector<std::string> log = Log();
        log.erase(log.begin(), log.begin() + static_cast<long>(before));
        EXPECT_EQ(log, Frame(write.operation));
        // There is exactly one signal per write, and success is (true, 1000).
        ASSERT_EQ(outcomes.results.size(), 1u);
        EXPECT_EQ(outcomes.results[0], std::make_pair(true, 1000));
    }
}

TEST_F(TwoXWrites, AFailedWriteStillEndsItsCommitAndAFailedBeginSendsNothingMore)
{
    for (const WriteCase& write : EveryWrite()) {
        SCOPED_TRACE(write.operation);
        server.FailWith(write.operation, 1017, "busy");
        std::size_t before = server.Calls().size();
        {
            Outcomes outcomes(agent);
            EXPECT_FALSE(write.run(agent));
            std::vector<std::string> log = Log();
            log.erase(log.begin(), log.begin() + static_cast<long>(before));
            // endCommit still follows the failed operation under the same commit id, and the
            // signal carries the operation's 1017.
            EXPECT_EQ(log, Frame(write.operation));
            ASSERT_EQ(outcomes.results.size(), 1u);
            EXPECT_EQ(outcomes.results[0], std::make_pair(false, 1017));
        }
        // Faults persist until cleared, and later iterations reuse the same operation names, so
        // each fault is lifted here.
        server.Fake().ClearFault(write.operation);

        // When beginCommit fails nothing else is sent, and the signal reports begin's 1036.
        server.FailWith("beginCommit", 1036, "locked");
        before = server.Calls().size();
        {
            Outcomes outcomes(agent);
            EXPECT_FALSE(write.run(agent));
            EXPECT_EQ(server.Calls().size(), before + 1);
            EXPECT_EQ(server.Calls().back().operation, "beginCommit");
            ASSERT_EQ(outcomes.results.size(), 1u);
            EXPECT_EQ(outcomes.results[0], std::make_pair(false, 1036));
        }
        server.Fake().ClearFault("beginCommit");
    }
}

TEST_F(TwoXWrites, TreesAndTextsAreCachedOnlyAfterTheServerAcceptedThem)
{
    CViewFolderWrapper views;
    auto* sub = new CViewFolderWrapper;
    sub->SetName(QStringLiteral("Lobby"));
    views.AddSubFolder(sub);
    CViewProfileFolderWrapper profiles;
    auto* profileSub = new CViewProfileFolderWrapper;
    profileSub->SetName(QStringLiteral("Night"));
    profiles.AddSubFolder(profileSub);
    CWebDataWrapper bookmark;
    bookmark.SetName("intranet");
    bookmark.SetUrl("http://intranet/");
    CPanoramaWrapper panorama;
    panorama.SetName(QStringLiteral("yard"));
    SEMapIndicatorItem mapItem;
    mapItem.kind = 7;
    mapItem.name = "ground floor";
    CEMapWrapper eMap(mapItem);
    SEMapIndicatorItem notAMap;
    notAMap.kind = 2;
    // Kind 2 is not an e-map. It is saved beside the map to show that it does not become a tree.
    CEMapWrapper camera(notAMap);

    // Refused writes: the cache stays empty.
    for (const char* operation : {"setViewTree", "setViewProfileTree", "setConfigDefinedByClient",
                                  "setPanoramaList", "setEMapTreeList"})
        server.FailWith(operation, 1017, "busy");
    // Every save fails at the server, so nothing may reach the cache.
    EXPECT_FALSE(agent.DoSaveSharedViews(&views));
    EXPECT_FALSE(agent.DoSavePrivateProfiles(&profiles));
    EXPECT_FALSE(agent.DoSaveWebBookmarks({&bookmark}));
    EXPECT_FALSE(agent.DoSavePanoramas({&panorama}));
    EXPECT_FALSE(agent.DoSaveEMaps({&eMap}));
    std::string text;
    // None of the typed records exists after the refused saves.
    for (auto [type, id] : {std::pair{176, 0}, {196, 1}, {1224, 0}, {1161, 0}})
        EXPECT_FALSE(agent.SettingCache().ReadTyped(type, text, static_cast<quint64>(id))) << type;
    EXPECT_FALSE(agent.SettingCache().ReadClientDefined(0, "WebBookmarks", text));

    for (const char* operation : {"setViewTree", "setViewProfileTree", "setConfigDefinedByClient",
                                  "setPanoramaList", "setEMapTreeList"})
        server.Fake().ClearFault(operation);
    ASSERT_TRUE(agent.DoSaveSharedViews(&views));
    // Shared views go out as type 0 and private views as type 1, and the cache later holds view
    // records under ids 0 and 1.
    EXPECT_NE(server.Fake().LastRequest("setViewTree").find("<type>0</type>"), std::string::npos);
    ASSERT_TRUE(agent.DoSavePrivateViews(&views));
    EXPECT_NE(server.Fake().LastRequest("setViewTree").find("<type>1</type>"), std::string::npos);
    ASSERT_TRUE(agent.DoSavePrivateProfiles(&profiles));
    EXPECT_NE(server.Fake().LastRequest("setViewProfileTree").find("<type>1</type>"), std::string::npos);
    ASSERT_TRUE(agent.DoSaveSharedProfiles(&profiles));
    ASSERT_TRUE(agent.DoSaveWebBookmarks({&bookmark}));
    ASSERT_TRUE(agent.DoSavePanoramas({&panorama}));
    // Only the e-map record becomes a tree.
    ASSERT_TRUE(agent.DoSaveEMaps({&camera, &eMap}));
    EXPECT_NE(Form("setEMapTreeList").find("ground\\u{20}floor"), std::string::npos) << Form("setEMapTreeList");

    // After the accepted saves every record exists: views and profiles under ids 0 and 1, and the
    // other two types under id 0.
    for (auto [type, id] : {std::pair{176, 0}, {176, 1}, {196, 0}, {196, 1}, {1224, 0}, {1161, 0}})
        EXPECT_TRUE(agent.SettingCache().ReadTyped(type, text, static_cast<quint64>(id))) << type << " " << id;
    ASSERT_TRUE(agent.SettingCache().ReadClientDefined(0, "WebBookmarks", text));
    EXPECT_NE(text.find("http://intranet/"), std::string::npos) << text;

    // The agent's own cache loads find every entry.
    ASSERT_TRUE(agent.LoadPublicViewsFromCache());
    ASSERT_TRUE(agent.LoadPrivateViewsFromCache());
    for (CViewFolderWrapper* loaded : {agent.GetPublicViews(), agent.GetPrivateViews()}) {
        ASSERT_NE(loaded, nullptr);
        ASSERT_EQ(loaded->GetSubFolderCount(), 1);
        EXPECT_EQ(loaded->GetSubFolder(0)->GetName(), QStringLiteral("Lobby"));
    }
    ASSERT_TRUE(agent.LoadPrivateViewProfilesFromCache());
    ASSERT_NE(agent.GetPrivateViewProfiles(), nullptr);
    ASSERT_EQ(agent.GetPrivateViewProfiles()->GetSubFolderCount(), 1);
    EXPECT_EQ(agent.GetPrivateViewProfiles()->GetSubFolder(0)->GetName(), QStringLiteral("Night"));
    ASSERT_TRUE(agent.LoadPanoramasFromCache());
    ASSERT_EQ(agent.Panoramas().size(), 1);
    EXPECT_EQ(agent.Panoramas()[0]->GetName(), QStringLiteral("yard"));
    ASSERT_TRUE(agent.LoadEMapsFromCache());
    ASSERT_EQ(agent.EMapItems().size(), 1);
    EXPECT_EQ(agent.EMapItems()[0]->name, "ground floor");
}

TEST_F(TwoXWrites, ClientDefinedTextsGoOutUnderTheirTypeAndName)
{
    CAPPDataWrapper launcher;
    launcher.SetName("notepad");
    launcher.SetPath("/usr/bin/gedit");
    CDeviceGroupsWrapper groups;
    auto* group = new CDeviceGroupWrapper;
    group->SetName("lobby");
    groups.AddGroup(group);
    struct Case {
        std::function<bool()> run;
        int type;
        const char* name;
        const char* content;
    };
    // APPLaunchers go out under type 0 and DeviceGroups under type 1.
    const std::vector<Case> cases = {
        {[&] { return agent.DoSaveAPPLaunchers({&launcher}); }, 0, "APPLaunchers", "/usr/bin/gedit"},
        {[&] { return agent.DoSaveDeviceGroups(&groups); }, 1, "DeviceGroups", "lobby"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(c.run());
        const std::string form = Form("setConfigDefinedByClient");
        // "type" before "commitId", then the one data item with its name
        // and the text as literal XML.
        EXPECT_EQ(form.rfind("np:setConfigDefinedByClient{xsi:type=np:setConfigDefinedByClient}(sessionId=7 type=" + std::to_string(c.type) +
                                 " commitId=41 dataList(item(name=" + c.name + " stringXMLData(",
                             0),
                  0u)
            << form;
        std::string cached;
        // The cache keeps the text under the same type and name, and the raw request carries the
        // same content.
        ASSERT_TRUE(agent.SettingCache().ReadClientDefined(c.type, c.name, cached));
        EXPECT_NE(cached.find(c.content), std::string::npos) << cached;
        EXPECT_NE(server.Fake().LastRequest("setConfigDefinedByClient").find(c.content), std::string::npos);
    }
}

TEST_F(TwoXWrites, MatrixLayoutsAreMontiorListsOfTheirMonitors)
{
    MatrixInfo none;
    // A matrix without monitors gives an empty MontiorList element.
    EXPECT_EQ(CManagementServerAgentTwoX::MatrixLayoutText(none), "<MontiorList/>");
    MatrixInfo three;
    three.id = 9;
    three.name = "wall";
    three.info = "west";
    three.ip = "10.0.0.9";
    three.port = 5000;
    three.monitorNumbers = 3;
    three.isShowInfo = true;
    three.infoMask = 6;
    // Monitor i is placed at rows[i] and cols[i], so monitor 2 lands at row 1, column 0.
    three.rows = {0, 0, 1};
    three.cols = {0, 1, 0};
    EXPECT_EQ(CManagementServerAgentTwoX::MatrixLayoutText(three),
              "<MontiorList><position><monitor>0</monitor><row>0</row><col>0</col></position>"
              "<position><monitor>1</monitor><row>0</row><col>1</col></position>"
              "<position><monitor>2</monitor><row>1</row><col>0</col></position></MontiorList>");
    // More monitors than the record holds positions for: 64 are written.
    MatrixInfo crowded;
    // With 70 monitors but room for only 64 positions, the text stops at monitor 63. Its row of 7
    // shows that the last slot is written.
    crowded.monitorNumbers = 70;
    crowded.rows[63] = 7;
    const std::string text = CManagementServerAgentTwoX::MatrixLayoutText(crowded);
    std::size_t positions = 0;
    for (std::size_t at = text.find("<position>"); at != std::string::npos; at = text.find("<position>", at + 1))
        ++positions;
    EXPECT_EQ(positions, 64u);
    EXPECT_NE(text.find("<monitor>63</monitor><row>7</row>"), std::string::npos);

    // The default matrix goes out with zeros, false and empty texts, and an empty MontiorList in
    // parameterXMLString.
    ASSERT_TRUE(agent.DoSaveMatrixs({three, none}));
    EXPECT_EQ(Form("modifyMatrixs"),
              "np:modifyMatrixs{xsi:type=np:modifyMatrixs}(sessionId=7 commitId=41 matrixList(item{xsi:type=Zadaza}("
              "id=9 info=west name=wall defaultDataType=0 ip=10.0.0.9 port=5000 monitorNumbers=3 isShowInfo=true "
              "infoMask=6 parameterXMLString(MontiorList(position(monitor=0 row=0 col=0) position(monitor=1 row=0 "
              "col=1) position(monitor=2 row=1 col=0)))) item{xsi:type=Zadaza}(id=0 info name defaultDataType=0 ip "
              "port=0 monitorNumbers=0 isShowInfo=false infoMask=0 parameterXMLString(MontiorList))))");
}

TEST_F(TwoXWrites, UsersAndGroupsGoOutFieldByFieldAndFailListsAreHandedOn)
{
    SUserItem user;
    user.id = 21;
    user.info = "night shift";
    user.name = "mia";
    user.defaultDataType = 2;
    user.enable = true;
    user.password = "s3cret";
    user.isSameAsUserGroup = true;
    user.whichUserGroup = 5;
    user.isLogOnSchedule = true;
    user.roleId = 8;
    user.logonSchedules = {{100, 1}, {101, 0}};
    ms::FailConfigItemList failures;
    // Two failures are scripted for addUsers, and they reach the signal's fail list unchanged and
    // in order.
    failures.item = {Failure(21, 1033), Failure(22, 1040)};
    ms::np__addUsersResponse addReply;
    addReply.failList = &failures;
    server.Fake().SetReply("addUsers", addReply);
    Outcomes outcomes(agent);
    const xatest::ProgressCapture progress;
    ASSERT_TRUE(agent.DoAddUsers({user}));
    // Every SUserItem field is sent, in this order, including ones the test never set:
    // isExpireInFewDays, isDualPassword and secondPassword.
    EXPECT_EQ(Form("addUsers"),
              "np:addUsers{xsi:type=np:addUsers}(sessionId=7 commitId=41 userList(item{xsi:type=User}(id=21 "
              "info=night\\u{20}shift name=mia defaultDataType=2 enable=true password=s3cret isSameAsUserGroup=true "
              "whichUserGroup=5 isLogOnSchedule=true logonSchedules(item{scheduleId=100,attribute=1} "
              "item{scheduleId=101,attribute=0}) roleId=8 isExpireInFewDays=false isDualPassword=false "
              "secondPassword)))");
    ASSERT_EQ(outcomes.failLists.size(), 1u);
    ASSERT_EQ(outcomes.failLists[0].size(), 2);
    EXPECT_EQ(outcomes.failLists[0][1].id, 22u);
    EXPECT_EQ(outcomes.failLists[0][1].errorCode, 1040);
    // The password reaches the request but not the progress text.
    EXPECT_EQ(progress.Text().find("s3cret"), std::string::npos);

    SUserGroupItem group;
    group.id = 5;
    group.name = "guards";
    group.enable = true;
    group.roleId = 3;
    group.logonSchedules = {{7, 2}};
    ASSERT_TRUE(agent.DoModifyUserGroups({group}));
    EXPECT_EQ(Form("modifyUserGroups"),
              "np:modifyUserGroups{xsi:type=np:modifyUserGroups}(sessionId=7 commitId=41 userGroupList("
              "item{xsi:type=UserGroup}(id=5 info name=guards defaultDataType=0 enable=true isLogOnSchedule=false "
              "logonSchedules(item{scheduleId=7,attribute=2}) roleId=3)))");

    // Empty lists still send their request.
    ASSERT_TRUE(agent.DoRemoveUsers({}));
    // Removing no users still sends an empty userIdList.
    EXPECT_EQ(Form("removeUsers"), "np:removeUsers{xsi:type=np:removeUsers}(sessionId=7 commitId=41 userIdList)");
    SSysConfigReadSwitchableSimpleItem order;
    order.id = 4;
    order.order = 2;
    order.name = "not sent";
    ASSERT_TRUE(agent.DoSaveUserList({order}));
    // setUserList sends only id and order; the name is dropped.
    EXPECT_EQ(Form("setUserList"), "np:setUserList{xsi:type=np:setUserList}(sessionId=7 commitId=41 userList(item(id=4 order=2)))");
    ASSERT_TRUE(agent.DoSaveUserGroupMapping({{5, {21, 22}}}));
    EXPECT_EQ(Form("setUserGroupMapping"),
              "np:setUserGroupMapping{xsi:type=np:setUserGroupMapping}(sessionId=7 commitId=41 "
              "userGroupMappingList(item(groupId=5 "
              "userIdList(id=21 id=22))))");
}

TEST_F(TwoXWrites, ChangePasswordFindsTheLoginUserAndReportsBothCalls)
{
    ms::User other;
    other.id = 3;
    other.name = "guest";
    ms::User admin;
    admin.id = 12;
    admin.name = "admin";
    ms::UserList list;
    list.item = {&other, &admin};
    ms::np__getUsersResponse users;
    users.userList = &list;

    // Not listed: (false, 1020) and no transaction.
    other.name = "guest";
    // Admin differs from the login name admin only in case, and that counts as not listed.
    admin.name = "Admin";
    server.Fake().SetReply("getUsers", users);
    Outcomes outcomes(agent);
    // Without a match the change returns false and reports (false, 1020) after the single
    // getUsers, which asks with an empty id list.
    EXPECT_FALSE(agent.DoChangePassword(QStringLiteral("n3w")));
    EXPECT_EQ(Log(), (std::vector<std::string>{"getUsers -"}));
    EXPECT_EQ(Form("getUsers"), "np:getUsers{xsi:type=np:getUsers}(sessionId=7 userIdList)");

    admin.name = "admin";
    server.Fake().SetReply("getUsers", users);
    const xatest::ProgressCapture progress;
    // With admin listed, user id 12 goes into modifyUserPassword with the login password as the
    // old one. This success reports code 0, not 1000.
    EXPECT_TRUE(agent.DoChangePassword(QStringLiteral("n3w")));
    std::vector<std::string> log = Log();
    EXPECT_EQ(log, (std::vector<std::string>{"getUsers -", "getUsers -", "beginCommit -", "modifyUserPassword 41",
                                             "endCommit 41"}));
    EXPECT_EQ(Form("modifyUserPassword"),
              "np:modifyUserPassword{xsi:type=np:modifyUserPassword}(sessionId=7 commitId=41 "
              "passwordModifyList(item(userId=12 oldPassword=pw "
              "newPassword=n3w)))");

    // A failed endCommit is reported with its code; a failed modify with its.
    server.FailWith("endCommit", 1036, "locked");
    // endCommit fails, and 1036 is reported.
    EXPECT_FALSE(agent.DoChangePassword(QStringLiteral("n3w")));
    server.FailWith("modifyUserPassword", 1033, "weak");
    // Both the modify and endCommit fail, and endCommit's 1036 is what is reported.
    EXPECT_FALSE(agent.DoChangePassword(QStringLiteral("n3w")));
    server.Fake().ClearFault("endCommit");
    // With endCommit passing again, the modify's own 1033 comes through.
    EXPECT_FALSE(agent.DoChangePassword(QStringLiteral("n3w")));
    EXPECT_EQ(outcomes.results, (std::vector<std::pair<bool, int>>{
                                    {false, 1020}, {true, 0}, {false, 1036}, {false, 1036}, {false, 1033}}));
    EXPECT_EQ(progress.Text().find("n3w"), std::string::npos);
    // The stored login password is unchanged, even after the successful change.
    EXPECT_EQ(agent.GetPassword(), "pw");
}

TEST_F(TwoXWrites, TheCombinedChangeRunsTenStepsWhateverEachOneDoes)
{
    SCommitUserGroupsUsersParameter change;
    // Only a group removal, two password changes and one mapping are given; the other lists stay
    // empty.
    change.removeUserGroupIds = {6};
    change.passwordChanges = {{21, true, "fresh"}, {22, false, "other"}};
    change.userGroupMapping = {{5, {21}}};
    ms::FailConfigItemList failures;
    failures.item = {Failure(6, 1045)};
    ms::np__removeUserGroupsResponse removeReply;
    removeReply.failList = &failures;
    server.Fake().SetReply("removeUserGroups", removeReply);
    server.FailWith("addUserGroups", 1033, "bad");
    Outcomes outcomes(agent);
    // addUserGroups fails with 1033, yet the run goes on and returns true.
    EXPECT_TRUE(agent.DoCommitUserGroupsUsers(change));

    // There are ten steps in a fixed order inside one commit, each sent even when its list is
    // empty.
    const std::vector<std::string> expected = {
        "beginCommit -",        "modifyUserGroups 41", "removeUserGroups 41", "addUserGroups 41",
        "setUserGroupList 41",  "modifyUserPassword 41", "modifyUsers 41",   "removeUsers 41",
        "addUsers 41",          "setUserList 41",      "setUserGroupMapping 41", "endCommit 41"};
    EXPECT_EQ(Log(), expected);
    ASSERT_EQ(outcomes.commits.size(), 1u);
    const SCommitUserGroupsUsersResult& result = outcomes.commits[0];
    // Step 2 (addUserGroups) alone failed, with 1033. Step 1 (removeUserGroups) alone carries a
    // fail list, with code 1045.
    for (int i = 0; i < SCommitUserGroupsUsersResult::kStepCount; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(result.steps[i].ok, i != 2);
        EXPECT_EQ(result.steps[i].code, i != 2 ? 1000 : 1033);
        EXPECT_EQ(result.steps[i].failList.size(), i == 1 ? 1 : 0);
    }
    EXPECT_EQ(result.steps[1].failList[0].errorCode, 1045);
    // The overall result follows the last step, setUserGroupMapping, not the failed third one.
    EXPECT_TRUE(result.ok);
    EXPECT_EQ(result.code, 1000);
    // useLoginPasswordAsOld true puts the login password in oldPassword; false leaves it empty.
    EXPECT_EQ(Form("modifyUserPassword"),
              "np:modifyUserPassword{xsi:type=np:modifyUserPassword}(sessionId=7 commitId=41 passwordModifyList("
              "item(userId=21 oldPassword=pw newPassword=fresh) item(userId=22 oldPassword newPassword=other)))");
    // An empty group list still sends modifyUserGroups with an empty userGroupList.
    EXPECT_EQ(Form("modifyUserGroups"),
              "np:modifyUserGroups{xsi:type=np:modifyUserGroups}(sessionId=7 commitId=41 userGroupList)");

    // The head repeats the last step; a failed begin leaves every step as new.
    server.FailWith("setUserGroupMapping", 1050, "no");
    // Failing the last step fails the whole result with its 1050.
    EXPECT_FALSE(agent.DoCommitUserGroupsUsers(change));
    server.FailWith("beginCommit", 1036, "locked");
    const std::size_t before = server.Calls().size();
    // With beginCommit failing only begin is sent. The result carries begin's 1036, and every step
    // stays false with code 0 and no fail list.
    EXPECT_FALSE(agent.DoCommitUserGroupsUsers(change));
    EXPECT_EQ(server.Calls().size(), before + 1);
    ASSERT_EQ(outcomes.commits.size(), 3u);
    EXPECT_FALSE(outcomes.commits[1].ok);
    EXPECT_EQ(outcomes.commits[1].code, 1050);
    EXPECT_EQ(outcomes.commits[2].code, 1036);
    for (const SCommitStepResult& step : outcomes.commits[2].steps) {
        EXPECT_FALSE(step.ok);
        EXPECT_EQ(step.code, 0);
        EXPECT_TRUE(step.failList.isEmpty());
    }
}

// xaagentctl write runs one transaction from a JSON file and prints its
// signal; passwords of the input never show.
TEST_F(TwoXWrites, AgentCtlWritesFromJsonFiles)
{
    const std::string endpoint = server.Endpoint();
    // The port is the part after the endpoint's last colon, passed on as a decimal string.
    const std::string port = std::to_string(std::stoi(endpoint.substr(endpoint.rfind(':') + 1)));
    struct Case {
        const char* what;
        const char* op;
        const char* json;
        std::vector<std::string> operations;
        int status;
        // A part of one request as ElementTree reads it.
        const char* formOf;
        const char* formPart;
    };
    // Numeric ids given as strings are accepted, and unset user fields go out as defaults
    // (defaultDataType 0, enable false). A commit with only password changes still runs all ten
    // steps.
    const std::vector<Case> cases = {
        {"matrices", nullptr,
         R"([{"id":"9","name":"wall","monitorNumbers":2,"rows":[0,0],"cols":[0,1]}])", {"modifyMatrixs"}, 0,
         "modifyMatrixs", "position(monitor=1 row=0 col=1)"},
        {"users", "add", R"([{"id":21,"name":"mia","password":"s3cret","logonSchedules":[{"scheduleId":4,"attribute":1}]}])",
         {"addUsers"}, 0, "addUsers", "name=mia defaultDataType=0 enable=false password=s3cret"},
        {"groups", "mapping", R"([{"groupId":"5","userIds":["21",22]}])", {"setUserGroupMapping"}, 0,
         "setUserGroupMapping", "item(groupId=5 userIdList(id=21 id=22))"},
        {"groups", "remove", R"([6,7])", {"removeUserGroups"}, 1, "removeUserGroups", "userGroupIdList(id=6 id=7)"},
        {"commit", nullptr, R"({"passwordChanges":[{"userId":21,"useLoginPasswordAsOld":true,"newPassword":"n3w"}]})",
         {"modifyUserGroups", "removeUserGroups", "addUserGroups", "setUserGroupList", "modifyUserPassword",
          "modifyUsers", "removeUsers", "addUsers", "setUserList", "setUserGroupMapping"},
         0, "modifyUserPassword", "item(userId=21 oldPassword=pw newPassword=n3w)"},
    };
    // The fault is set once for the whole loop. The groups remove case exits 1. The commit case
    // meets the same fault at its second step and still exits 0, since its result follows the last
    // step.
    server.FailWith("removeUserGroups", 1045, "in use");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string input = dir.File(std::string(c.what) + ".json");
        std::ofstream(input) << c.json;
        std::vector<std::string> args = {"write", "--what", c.what, "--input", input, "--address", "127.0.0.1",
                                         "--port", port, "--user", "admin", "--password", "pw", "--session", "7"};
        if (c.op) {
            args.push_back("--op");
            args.push_back(c.op);
        }
        const std::size_t before = server.Calls().size();
        // XA_AGENTCTL names the tool to run; the run's exit status and printed JSON lines are
        // collected.
        const xatest::CtlRun run = xatest::RunAgentCtl(XA_AGENTCTL, args);
        EXPECT_EQ(run.status, c.status);
        std::vector<std::string> operations;
        // beginCommit and endCommit are filtered out, so only each case's operations are compared.
        for (std::size_t i = before; i < server.Calls().size(); ++i)
            if (server.Calls()[i].operation != "beginCommit" && server.Calls()[i].operation != "endCommit")
                operations.push_back(server.Calls()[i].operation);
        EXPECT_EQ(operations, c.operations);
        // There is one JSON line per run, and its ok is true exactly when the exit status is 0.
        ASSERT_EQ(run.lines.size(), 1u);
        EXPECT_EQ(run.lines[0]["ok"].toBool(), c.status == 0);
        const std::string printed = QJsonDocument(run.lines[0]).toJson().toStdString();
        // Neither input password appears in the printed line.
        EXPECT_EQ(printed.find("s3cret"), std::string::npos);
        EXPECT_EQ(printed.find("n3w"), std::string::npos);
        EXPECT_NE(Form(c.formOf).find(c.formPart), std::string::npos) << Form(c.formOf);
    }
    // Bad input is told, nothing is sent.
    const std::size_t before = server.Calls().size();
    const std::string broken = dir.File("broken.json");
    std::ofstream(broken) << "{";
    // Unparseable JSON exits with 64 before any call is made.
    EXPECT_EQ(xatest::RunAgentCtl(XA_AGENTCTL, {"write", "--what", "users", "--op", "add", "--input", broken,
                                                "--address", "127.0.0.1", "--port", port, "--user", "admin"})
                  .status,
              64);
    // A run without any connection options also exits with 64.
    EXPECT_EQ(xatest::RunAgentCtl(XA_AGENTCTL, {"write", "--what", "roles", "--input", broken}).status, 64);
    // Neither failed run added anything to the server log.
    EXPECT_EQ(server.Calls().size(), before);
}

} // namespace
}  // namespace management_server_agent_two_x_writes_test
