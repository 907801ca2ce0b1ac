// The management agent's queued requests: copies taken at queue time (and
// kept by the request even when the agent's member is replaced before it
// runs), the device-updated ids of the list saves, the password checks, the
// queued reads emptying their lists, the base behaviour of every save, and
// arguments of the wrong type or unknown request types.
#include <gtest/gtest.h>

#include <QThread>

#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "agent/servers/ManagementServerAgent.h"
#include "agent/servers/ServerSettingCache.h"
#include "agent/wrappers/DataListWrappers.h"
#include "agent/wrappers/DeviceGroupsWrapper.h"
#include "agent/wrappers/EMapWrapper.h"
#include "agent/wrappers/LayoutWrapper.h"
#include "agent/wrappers/PanoramaWrapper.h"
#include "agent/wrappers/Schedule.h"
#include "agent/wrappers/ViewFolderWrapper.h"
#include "tests/agent/support/FakeDeviceManager.h"
#include "tests/agent/support/ProgressCapture.h"
#include "tests/support/TempDir.h"

namespace {

// The base with its behaviour kept; what the variants add is answered
// simply. The login password is "secret".
class BaseAgent : public CManagementServerAgent {
public:
    // ChangePassword compares the old password against the credentials set here.
    explicit BaseAgent(IDeviceManagerOperations* owner) : CManagementServerAgent(owner)
    {
        SetCredentials("admin", "secret");
    }
    // Stops the request thread while this class's overrides are still in place.
    ~BaseAgent() override { StopAgentThread(); }

    void RefreshServerBasicStatus() override {}
    // Data is never reported as available, the server kind is fixed, and every privilege check
    // passes, so no save in these tests is refused by a check.
    bool IsDataAvailable(int) override { return false; }
    int GetServerKind() override { return ServerKindTwoX; }
    bool CheckPrivilege(int, int, const std::vector<quint64>&) override { return true; }
    bool HasPrivilege(int, int) override { return true; }

    using CManagementServerAgent::m_roleList;
    using CManagementServerAgent::m_schedules;
    using CManagementServerAgent::m_userGroupList;
    using CManagementServerAgent::m_userGroupMapping;
    using CManagementServerAgent::m_userGroups;
    using CManagementServerAgent::m_userList;
    using CManagementServerAgent::m_users;
    using CManagementServerAgent::SettingCache;

    // Waits until every request queued so far has run.
    void Drain() { RunOnAgentThread([] {}); }
};

// Holds the request thread inside a request until released, so that the
// test can act between queueing and handling.
class AgentThreadHold {
public:
    // Starts a helper thread that runs a blocking task on the request thread, and returns only
    // once that task has begun, so requests queued afterwards wait behind it. RunOnAgentThread is
    // called from the helper because it waits for its task, which would otherwise block the test
    // itself.
    explicit AgentThreadHold(CManagementServerAgent& agent)
    {
        auto inside = m_entered.get_future();
        m_waiter = std::thread([&agent, this] {
            agent.RunOnAgentThread([this] {
                m_entered.set_value();
                m_release.get_future().wait();
            });
        });
        // Without this wait, a request queued right after construction could run before the hold
        // has taken the thread.
        inside.wait();
    }
    ~AgentThreadHold() { Release(); }
    void Release()
    {
        // Release runs both when called directly and from the destructor. The joinable check stops
        // a second set_value on the promise, which would throw.
        if (!m_waiter.joinable())
            return;
        m_release.set_value();
        m_waiter.join();
    }

private:
    // Fulfilled by the task once it is running on the request thread.
    std::promise<void> m_entered;
    // Fulfilled by Release to let the task, and with it the request thread, go on.
    std::promise<void> m_release;
    std::thread m_waiter;
};

// Every "Finished" signal of the requests as "Name ok code [failures]", in
// emission order; direct connections, so each is recorded on the request
// thread as it is emitted.
class FinishedSignals {
public:
    // Each connection uses the agent itself as context and a direct connection, so the handler
    // runs on the request thread where the signal is emitted. m_mutex guards the lines against
    // Take running on the test thread.
    explicit FinishedSignals(IServerAgent& agent)
    {
        using A = IServerAgent;
        Pair(agent, &A::SavePrivateViewsFinished, "SavePrivateViewsFinished");
        Pair(agent, &A::SaveSharedViewsFinished, "SaveSharedViewsFinished");
        Pair(agent, &A::SavePrivateProfilesFinished, "SavePrivateProfilesFinished");
        Pair(agent, &A::SaveSharedProfilesFinished, "SaveSharedProfilesFinished");
        Pair(agent, &A::SaveEMapsFinished, "SaveEMapsFinished");
        Pair(agent, &A::SavePanoramasFinished, "SavePanoramasFinished");
        Pair(agent, &A::SaveWebBookmarksFinished, "SaveWebBookmarksFinished");
        Pair(agent, &A::SaveAPPLaunchersFinished, "SaveAPPLaunchersFinished");
        Pair(agent, &A::SaveDeviceGroupsFinished, "SaveDeviceGroupsFinished");
        Pair(agent, &A::SaveMatrixsFinished, "SaveMatrixsFinished");
        Pair(agent, &A::ChangePasswordFinished, "ChangePasswordFinished");
        Pair(agent, &A::SaveUserGroupMappingFinished, "SaveUserGroupMappingFinished");
        Pair(agent, &A::SaveUserGroupListFinished, "SaveUserGroupListFinished");
        Pair(agent, &A::SaveUserListFinished, "SaveUserListFinished");
        WithList(agent, &A::RemoveUsersFinished, "RemoveUsersFinished");
        WithList(agent, &A::RemoveUserGroupsFinished, "RemoveUserGroupsFinished");
        WithList(agent, &A::AddUsersFinished, "AddUsersFinished");
        WithList(agent, &A::ModifyUsersFinished, "ModifyUsersFinished");
        WithList(agent, &A::AddUserGroupsFinished, "AddUserGroupsFinished");
        WithList(agent, &A::ModifyUserGroupsFinished, "ModifyUserGroupsFinished");
        QObject::connect(&agent, &A::CommitUserGroupsUsersFinished, &agent,
                         [this](SCommitUserGroupsUsersResult result) {
                             // After the overall ok and code, a commit result lists each step as
                             // "ok/number of failures".
                             std::string text = "CommitUserGroupsUsersFinished " + std::to_string(result.ok) + " "
                                                + std::to_string(result.code);
                             for (const SCommitStepResult& step : result.steps) {
                                 text += ' ';
                                 text += std::to_string(step.ok);
                                 text += '/';
                                 text += std::to_string(step.failList.size());
                             }
                             Add(text);
                         }, Qt::DirectConnection);
    }

    // Returns the lines so far and clears them, so each check sees only the signals emitted since
    // the previous Take.
    std::vector<std::string> Take()
    {
        const std::lock_guard lock(m_mutex);
        return std::exchange(m_lines, {});
    }
    // Runs on the request thread right after each signal.
    std::function<void()> onSignal;

private:
    // onSignal is invoked after the lock is released, so the callback may call Take or read the
    // agent without deadlocking on m_mutex.
    void Add(const std::string& line)
    {
        {
            const std::lock_guard lock(m_mutex);
            m_lines.push_back(line);
        }
        if (onSignal)
            onSignal();
    }
    // For the signals that carry only ok and code.
    void Pair(IServerAgent& agent, void (IServerAgent::*signal)(bool, int), const std::string& name)
    {
        QObject::connect(&agent, signal, &agent, [this, name](bool ok, int code) {
            Add(name + " " + std::to_string(ok) + " " + std::to_string(code));
        }, Qt::DirectConnection);
    }
    // Only the number of failures is recorded, shown in brackets.
    void WithList(IServerAgent& agent, void (IServerAgent::*signal)(bool, int, QList<FailListItem>),
                  const std::string& name)
    {
        QObject::connect(&agent, signal, &agent, [this, name](bool ok, int code, QList<FailListItem> failures) {
            Add(name + " " + std::to_string(ok) + " " + std::to_string(code) + " ["
                + std::to_string(failures.size()) + "]");
        }, Qt::DirectConnection);
    }

    std::mutex m_mutex;
    std::vector<std::string> m_lines;
};

// The request types pushed while the capture lived, from the progress texts.
std::vector<int> PushedTypes(const std::string& progress)
{
    std::vector<int> types;
    const std::string marker = "Push Request, type = ";
    for (auto at = progress.find(marker); at != std::string::npos; at = progress.find(marker, at + 1))
        types.push_back(std::stoi(progress.substr(at + marker.size())));
    return types;
}

// Builds a named folder holding the given number of empty layouts, so folders with different view
// counts write different XML.
std::unique_ptr<CViewFolderWrapper> Folder(const QString& name, int views)
{
    auto folder = std::make_unique<CViewFolderWrapper>();
    folder->SetName(name);
    for (int i = 0; i < views; ++i)
        folder->AddView(new CLayoutWrapper);
    return folder;
}

// The folder's XML text, which the tests compare with what the setting cache holds.
std::string TextOf(const CViewFolderWrapper& folder)
{
    std::string text;
    folder.WriteXml(text);
    return text;
}

// Every group has id 11 and one device entry (1, 2); callers hand the raw pointer to AddGroup.
CDeviceGroupWrapper* Group(const std::string& name)
{
    auto* group = new CDeviceGroupWrapper;
    group->SetId(11);
    group->SetName(name);
    group->AddDevice(1, 2);
    return group;
}

// The URL is derived from the name.
CWebDataWrapper* Bookmark(quint64 id, const std::string& name)
{
    auto* bookmark = new CWebDataWrapper;
    bookmark->SetId(id);
    bookmark->SetName(name);
    bookmark->SetUrl("http://" + name);
    return bookmark;
}

class ManagementRequests : public ::testing::Test {
protected:
    // Each test gets a fresh cache file, for user "admin", in its own temporary folder.
    void SetUp() override { agent.SetCacheFile(QString::fromStdString(folder.Path().string()), "admin"); }

    // The read must succeed, so the typed entry has to exist.
    std::string Typed(int type, quint64 id)
    {
        std::string text;
        EXPECT_TRUE(agent.SettingCache().ReadTyped(type, text, id));
        return text;
    }
    // The read's result is not checked.
    std::string ClientDefined(int type, const std::string& name)
    {
        std::string text;
        agent.SettingCache().ReadClientDefined(type, name, text);
        return text;
    }

    // Declaration order matters here. The agent takes the manager, and FinishedSignals connects to
    // the agent, so they are built in this order and destroyed in reverse. The agent's thread is
    // therefore stopped before the manager goes.
    xatest::TempDir folder;
    xatest::FakeDeviceManager manager;
    BaseAgent agent{&manager};
    FinishedSignals finished{agent};
};

// Some outcomes are decided inside ChangePassword itself, before anything is queued.
TEST_F(ManagementRequests, ChangePasswordChecksBeforeQueueing)
{
    struct Case {
        QString oldPassword;
        QString newPassword;
        int result; // -7: left as the caller set it
        std::vector<std::string> signalled;
    };
    // A wrong old password sets result to 0 and queues nothing; case counts, so "Secret" is wrong.
    // A new password equal to the old one sets 1 and queues nothing. Any other new password, even
    // one differing only in case or an empty one, is queued as type 16 and leaves result alone.
    // The base then reports failure with code 1057.
    const Case cases[] = {
        {"wrong", "other", 0, {}},
        {"Secret", "other", 0, {}},
        {"secret", "secret", 1, {}},
        {"secret", "Secret", -7, {"ChangePasswordFinished 0 1057"}},
        {"secret", "", -7, {"ChangePasswordFinished 0 1057"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.oldPassword.toStdString() + " -> " + c.newPassword.toStdString());
        const xatest::ProgressCapture progress;
        int result = -7;
        agent.ChangePassword(c.oldPassword, c.newPassword, result);
        EXPECT_EQ(result, c.result);
        agent.Drain();
        const bool queued = !c.signalled.empty();
        // Drain's own request is always pushed, so front() exists even when nothing else was. It
        // must be 16 exactly when the change was queued.
        EXPECT_EQ(PushedTypes(progress.Text()).front() == 16, queued);
        EXPECT_EQ(finished.Take(), c.signalled);
    }
}

// What each save ends with on a variant that keeps the base behaviour, and
// what it leaves in the setting cache.
TEST_F(ManagementRequests, BaseBehaviourOfEverySave)
{
    auto views = Folder("Mine", 2);
    const std::string viewsText = TextOf(*views);
    // The profiles are saved empty; these cases only check that they are queued.
    CViewProfileFolderWrapper profiles;
    CDeviceGroupsWrapper groups;
    groups.AddGroup(Group("lobby"));
    std::string groupsText;
    groups.WriteXml(groupsText);
    CWebDataWrapper bookmark;
    bookmark.SetId(5);
    bookmark.SetName("wiki");
    CAPPDataWrapper launcher;
    launcher.SetId(6);
    launcher.SetPath("/usr/bin/true");
    CPanoramaWrapper panorama;
    panorama.SetId(8);
    panorama.SetName("hall");
    SEMapIndicatorItem mapItem;
    mapItem.kind = 7;
    mapItem.id = 9;
    CEMapWrapper map(mapItem);

    std::string bookmarksText, launchersText, panoramasText;
    // The expected texts come from the XML writers for each list, and the saved cache text must
    // match them exactly.
    WriteWebBookmarksXml(bookmarksText, {&bookmark});
    WriteAPPLaunchersXml(launchersText, {&launcher});
    WritePanoramasXml(panoramasText, {&panorama});

    struct Case {
        const char* name;
        std::function<void()> queue;
        std::vector<int> pushed;
        std::vector<std::string> signalled;
        std::function<void()> check;
    };
    // Views go to typed entry 176, under id 1 when private and 0 when shared. Device groups,
    // bookmarks and launchers go to client-defined entries, and panoramas to typed entry 1224.
    // Null arguments queue nothing. Profiles and matrices queue a request but emit no finished
    // signal. Every user-management save ends with ok 0 and code 1057, with empty failure lists
    // and, for the commit, ten empty steps.
    const Case cases[] = {
        {"private views", [&] { agent.SavePrivateViews(views.get()); }, {6}, {"SavePrivateViewsFinished 1 1000"},
         [&] { EXPECT_EQ(Typed(176, 1), viewsText); }},
        {"shared views", [&] { agent.SaveSharedViews(views.get()); }, {7}, {"SaveSharedViewsFinished 1 1000"},
         [&] { EXPECT_EQ(Typed(176, 0), viewsText); }},
        {"null views", [&] { agent.SaveSharedViews(nullptr); }, {}, {}, nullptr},
        {"null profiles", [&] { agent.SavePrivateProfiles(nullptr); }, {}, {}, nullptr},
        {"null device groups", [&] { agent.SaveDeviceGroups(nullptr); }, {}, {}, nullptr},
        {"private profiles", [&] { agent.SavePrivateProfiles(&profiles); }, {8}, {}, nullptr},
        {"shared profiles", [&] { agent.SaveSharedProfiles(&profiles); }, {9}, {}, nullptr},
        {"matrices", [&] { agent.SaveMatrixs({MatrixInfo{}}); }, {15}, {}, nullptr},
        {"device groups", [&] { agent.SaveDeviceGroups(&groups); }, {12}, {"SaveDeviceGroupsFinished 1 1000"},
         [&] { EXPECT_EQ(ClientDefined(1, "DeviceGroups"), groupsText); }},
        {"web bookmarks", [&] { agent.SaveWebBookmarks({&bookmark}); }, {13}, {"SaveWebBookmarksFinished 1 1000"},
         [&] {
             EXPECT_EQ(ClientDefined(0, "WebBookmarks"), bookmarksText);
             // After the save, the manager is told the new count, here 1.
             EXPECT_EQ(manager.calls.back(), "UpdateWebBookmarks 1");
         }},
        {"launchers", [&] { agent.SaveAPPLaunchers({&launcher}); }, {14}, {"SaveAPPLaunchersFinished 1 1000"},
         [&] {
             EXPECT_EQ(ClientDefined(0, "APPLaunchers"), launchersText);
             EXPECT_EQ(manager.calls.back(), "UpdateAPPLaunchers 1");
         }},
        {"panoramas", [&] { agent.SavePanoramas({&panorama}); }, {11}, {"SavePanoramasFinished 1 1000"},
         [&] {
             EXPECT_EQ(Typed(1224, 0), panoramasText);
             EXPECT_EQ(manager.calls.back(), "UpdatePanoramas 1");
         }},
        {"e-maps", [&] { agent.SaveEMaps({&map}); }, {10}, {"SaveEMapsFinished 1 1000"},
         [&] {
             EXPECT_EQ(manager.calls.back(), "UpdateEMaps 1");
             // E-maps are not checked in the cache; instead the manager receives the map items
             // themselves.
             ASSERT_EQ(manager.eMaps.size(), 1);
             EXPECT_EQ(manager.eMaps[0], mapItem);
         }},
        {"password", [&] { int r = 0; agent.ChangePassword("secret", "new", r); }, {16},
         {"ChangePasswordFinished 0 1057"}, nullptr},
        {"user group mapping", [&] { agent.SaveUserGroupMapping({}); }, {52}, {"SaveUserGroupMappingFinished 0 1057"},
         nullptr},
        {"user group list", [&] { agent.SaveUserGroupList({}); }, {49}, {"SaveUserGroupListFinished 0 1057"}, nullptr},
        {"user list", [&] { agent.SaveUserList({}); }, {54}, {"SaveUserListFinished 0 1057"}, nullptr},
        {"remove users", [&] { agent.RemoveUsers({1}); }, {55}, {"RemoveUsersFinished 0 1057 [0]"}, nullptr},
        {"remove groups", [&] { agent.RemoveUserGroups({1}); }, {56}, {"RemoveUserGroupsFinished 0 1057 [0]"},
         nullptr},
        {"add users", [&] { agent.AddUsers({SUserItem{}}); }, {59}, {"AddUsersFinished 0 1057 [0]"}, nullptr},
        {"modify users", [&] { agent.ModifyUsers({SUserItem{}}); }, {60}, {"ModifyUsersFinished 0 1057 [0]"}, nullptr},
        {"add groups", [&] { agent.AddUserGroups({SUserGroupItem{}}); }, {61}, {"AddUserGroupsFinished 0 1057 [0]"},
         nullptr},
        {"modify groups", [&] { agent.ModifyUserGroups({SUserGroupItem{}}); }, {62},
         {"ModifyUserGroupsFinished 0 1057 [0]"}, nullptr},
        {"commit", [&] { agent.CommitUserGroupsUsers({}); }, {63},
         {"CommitUserGroupsUsersFinished 0 1057 0/0 0/0 0/0 0/0 0/0 0/0 0/0 0/0 0/0 0/0"}, nullptr},
    };
    // Each case has its own capture, so only its own pushes are counted.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const xatest::ProgressCapture progress;
        c.queue();
        agent.Drain();
        std::vector<int> pushed = PushedTypes(progress.Text());
        pushed.pop_back(); // Drain's own request
        EXPECT_EQ(pushed, c.pushed);
        EXPECT_EQ(finished.Take(), c.signalled);
        if (c.check)
            c.check();
    }
    // After these saves the setting cache reports itself changed.
    EXPECT_TRUE(agent.IsSettingCacheChanged());
}

// The caller's objects may change or go as soon as the save returns; the
// agent's getters answer its own copy; and a request keeps what it was
// given even when the agent's member is replaced before the request runs.
TEST_F(ManagementRequests, SavesCopyTheirArgumentsAtQueueTime)
{
    std::vector<std::string> savedViews;
    // Runs on the request thread after each finished signal and records the shared-views cache
    // entry at that moment, so savedViews shows what each request wrote, in run order.
    finished.onSignal = [&] {
        std::string text;
        agent.SettingCache().ReadTyped(176, text, 0);
        savedViews.push_back(text);
    };
    auto first = Folder("first", 1);
    auto second = Folder("second", 2);
    auto third = Folder("third", 3);
    const std::vector<std::string> texts{TextOf(*first), TextOf(*second), TextOf(*third)};
    auto* groups = new CDeviceGroupsWrapper;
    groups->AddGroup(Group("lobby"));
    std::string groupsText;
    groups->WriteXml(groupsText);
    QList<CWebDataWrapper*> bookmarks{Bookmark(1, "one"), Bookmark(2, "two")};
    std::string bookmarksText;
    WriteWebBookmarksXml(bookmarksText, bookmarks);
    {
        // While the thread is held, all five saves queue without running, so the caller's objects
        // can be changed and destroyed before any of them is handled.
        AgentThreadHold hold(agent);
        agent.SaveSharedViews(first.get());
        // The getter answers the agent's own copy, not the caller's folder.
        EXPECT_NE(agent.GetPublicViews(), first.get());
        agent.SaveSharedViews(second.get());
        agent.SaveSharedViews(third.get()); // the first copy of the getters is gone now
        agent.SaveDeviceGroups(groups);
        agent.SaveWebBookmarks(QList<IWebDataWrapper*>(bookmarks.begin(), bookmarks.end()));
        // The caller's objects change and go before the requests run.
        first->SetName("changed");
        first.reset();
        second.reset();
        groups->AddGroup(Group("hall"));
        delete groups;
        bookmarks[0]->SetName("changed");
        qDeleteAll(bookmarks);
        ASSERT_NE(agent.GetPublicViews(), nullptr);
        // Before any request has run, the getter already answers a copy of the last folder saved.
        EXPECT_EQ(TextOf(*agent.GetPublicViews()), texts[2]);
    }
    agent.Drain();
    // Each shared-views request wrote the text of its own copy, first, then second, then third,
    // even though first and second were destroyed before it ran. The device-group and bookmark
    // signals then find the third text unchanged.
    EXPECT_EQ(savedViews, (std::vector<std::string>{texts[0], texts[1], texts[2], texts[2], texts[2]}));
    // The saved groups lack "hall", which was added after the save had been queued.
    EXPECT_EQ(ClientDefined(1, "DeviceGroups"), groupsText);
    EXPECT_EQ(ClientDefined(0, "WebBookmarks"), bookmarksText);
}

// A list save names every id it touches to the device manager, once each
// in ascending order, before the save runs; a failed save keeps the old
// list.
TEST_F(ManagementRequests, ListSavesNameEveryRemovedKeptAndAddedId)
{
    std::unique_ptr<CWebDataWrapper> a(Bookmark(30, "a")), b(Bookmark(10, "b")), c(Bookmark(20, "c"));
    // This first save leaves ids 30 and 10 in the agent's list.
    agent.SaveWebBookmarks({a.get(), b.get()});
    agent.Drain();
    manager.calls.clear();

    std::unique_ptr<CWebDataWrapper> d(Bookmark(40, "d")), again(Bookmark(10, "b2"));
    {
        AgentThreadHold hold(agent);
        // 30 removed, 10 kept (listed twice), 40 added.
        agent.SaveWebBookmarks({again.get(), d.get(), again.get()});
        // The device-updated notices are made during the save call itself, while the request is
        // still held. Removed, kept and added ids are each named once, in ascending order, so the
        // duplicate 10 appears only once.
        EXPECT_EQ(manager.calls, (std::vector<std::string>{"EmitDeviceUpdated 10", "EmitDeviceUpdated 30",
                                                           "EmitDeviceUpdated 40"}));
    }
    agent.Drain();
    // The count is 3, the number of entries handed in, the duplicate included.
    EXPECT_EQ(manager.calls.back(), "UpdateWebBookmarks 3");
    manager.calls.clear();
    agent.PublishWebBookmarks();
    // Publishing again reports the stored list, which still has three entries.
    EXPECT_EQ(manager.calls, std::vector<std::string>{"UpdateWebBookmarks 3"});
}

// A variant whose saves fail and record what they were handed.
class RefusingAgent : public BaseAgent {
public:
    using BaseAgent::BaseAgent;
    // Each override records what it received and fails. Note is guarded because these overrides
    // run on the request thread while Take runs on the test thread.
    bool DoSaveWebBookmarks(const QList<CWebDataWrapper*>& list) override
    {
        Note("bookmarks " + std::to_string(list.size()));
        return false;
    }
    bool DoSaveMatrixs(const std::vector<MatrixInfo>& list) override
    {
        Note("matrices " + std::to_string(list.size()));
        return false;
    }
    bool DoChangePassword(const QString& password) override
    {
        Note("password '" + password.toStdString() + "'");
        return false;
    }
    bool DoRemoveUsers(const std::vector<quint64>& ids) override
    {
        Note("remove users " + std::to_string(ids.size()));
        return false;
    }
    bool DoCommitUserGroupsUsers(const SCommitUserGroupsUsersParameter& p) override
    {
        Note("commit " + std::to_string(p.removeUserIds.size()));
        return false;
    }
    std::vector<std::string> Take()
    {
        const std::lock_guard lock(m_mutex);
        return std::exchange(m_notes, {});
    }

private:
    void Note(const std::string& note)
    {
        const std::lock_guard lock(m_mutex);
        m_notes.push_back(note);
    }
    std::mutex m_mutex;
    std::vector<std::string> m_notes;
};

// A refusing agent is used so that every handler call shows up in its notes.
TEST(ManagementRequestArguments, WrongMetaTypesReadAsEmptyAndUnknownTypesAreConsumed)
{
    xatest::FakeDeviceManager manager;
    RefusingAgent agent(&manager);
    const xatest::ProgressCapture progress;
    // The right types first, through the queueing operations.
    int result = 0;
    agent.ChangePassword("secret", "new", result);
    agent.SaveMatrixs({MatrixInfo{}, MatrixInfo{}});
    agent.RemoveUsers({1, 2, 3});
    SCommitUserGroupsUsersParameter parameter;
    parameter.removeUserIds = {4, 5};
    agent.CommitUserGroupsUsers(parameter);
    agent.Drain();
    // The queueing operations pass the new password and the list sizes through to the handlers.
    EXPECT_EQ(agent.Take(),
              (std::vector<std::string>{"password 'new'", "matrices 2", "remove users 3", "commit 2"}));

    struct Case {
        int type;
        QVariant first;
        const char* note;
    };
    // A request pushed directly with an argument of the wrong type still reaches its handler once,
    // and the handler receives an empty value. The wrong arguments are a number instead of a list,
    // a string, a list with the wrong element type (signed ids where unsigned are read), and a
    // null variant.
    const Case cases[] = {
        {13, QVariant(5), "bookmarks 0"},
        {15, QVariant(QStringLiteral("x")), "matrices 0"},
        {15, QVariant::fromValue(std::vector<quint64>{1, 2}), "matrices 0"},
        {16, QVariant(7), "password ''"},
        {55, QVariant::fromValue(std::vector<qint64>{1, 2}), "remove users 0"},
        {55, QVariant(), "remove users 0"},
        {63, QVariant::fromValue(std::vector<quint64>{1}), "commit 0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        SServerAgentRequest request;
        request.type = c.type;
        request.first = c.first;
        agent.PushRequest(request);
        agent.Drain();
        EXPECT_EQ(agent.Take(), std::vector<std::string>{c.note});
    }

    // The queued reads are the 2.x agent's, unknown types nobody's: the base
    // consumes them, and the next request still runs.
    for (int type : {46, 47, 48, 50, 51, 53, 57, 58, 17, 99, 5000, -1}) {
        SServerAgentRequest request;
        request.type = type;
        request.first = QVariant(1);
        agent.PushRequest(request);
    }
    agent.SaveMatrixs({});
    agent.Drain();
    // Of all the requests pushed above, only this matrices save reaches one of the recorded
    // handlers.
    EXPECT_EQ(agent.Take(), std::vector<std::string>{"matrices 0"});

    // A failed list save frees its copies and keeps the old list.
    std::unique_ptr<CWebDataWrapper> bookmark(Bookmark(1, "one"));
    agent.SaveWebBookmarks({bookmark.get()});
    agent.Drain();
    EXPECT_EQ(agent.Take(), std::vector<std::string>{"bookmarks 1"});
    manager.calls.clear();
    agent.PublishWebBookmarks();
    // The failed save kept the earlier list, which was empty, so publishing reports 0.
    EXPECT_EQ(manager.calls, std::vector<std::string>{"UpdateWebBookmarks 0"});
}

// Each queued read empties its list at once: the getters answer the empty
// list until the read's data arrives.
TEST_F(ManagementRequests, QueuedReadsEmptyTheirListsAtOnce)
{
    // Every list that the reads clear is filled first, so each check below shows that the request
    // call emptied it at once.
    SSysConfigReadSwitchableSimpleItem entry;
    entry.id = 3;
    agent.m_userList = {entry};
    agent.m_userGroupList = {entry};
    agent.m_roleList = {SRoleListItem{}};
    agent.m_userGroupMapping = {UserGroupMappingListItem{}};
    agent.m_users.items = {SUserItem{}};
    agent.m_users.failures = {FailListItem{}};
    agent.m_userGroups.items = {SUserGroupItem{}};
    agent.m_userGroups.failures = {FailListItem{}};
    agent.m_schedules = {new CSchedule, new CSchedule};
    const std::vector<CSchedule*> held = agent.GetSchedules();

    // The hold keeps each read below from running, so any emptiness seen comes from the request
    // call itself.
    AgentThreadHold hold(agent);
    // Created after the hold, so the hold's own push is not captured.
    const xatest::ProgressCapture progress;
    agent.RequestUserList();
    EXPECT_TRUE(agent.GetUserList().empty());
    agent.RequestUserGroupList();
    EXPECT_TRUE(agent.GetUserGroupList().empty());
    agent.RequestRoleList();
    EXPECT_TRUE(agent.GetRoleList().empty());
    agent.RequestUserGroupMapping();
    EXPECT_TRUE(agent.GetUserGroupMapping().empty());
    agent.RequestUsers({1, 2});
    EXPECT_TRUE(agent.GetUsers().items.empty());
    EXPECT_TRUE(agent.GetUsers().failures.empty());
    agent.RequestUserGroups({1});
    EXPECT_TRUE(agent.GetUserGroups().items.empty());
    EXPECT_TRUE(agent.GetUserGroups().failures.empty());
    agent.RequestSchedules();
    EXPECT_TRUE(agent.GetSchedules().empty());
    // The schedules handed out before stay readable until the next read.
    for (CSchedule* schedule : held)
        EXPECT_EQ(schedule->GetKind(), CSchedule().GetKind());
    agent.RequestConfigRecordingSchedule({4, 5}, 6);
    // Each read pushes exactly one request, in call order. These are the same types that the
    // argument test shows the base consuming without a handler.
    EXPECT_EQ(PushedTypes(progress.Text()), (std::vector<int>{53, 48, 50, 51, 57, 58, 47, 46}));
}

} // namespace
