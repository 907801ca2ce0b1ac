// The agent facade against the scripted agent library, for what the real one
// will not do on demand: a login never answered or answered with an error, a
// library without its entry or no library at all; the profile a stream URI
// selects; and the client logic's guard on the library's log folder.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <list>
#include <string>
#include <vector>

#include "agent/api/ICameraAgent.h"
#include "agent/api/IEventDispatcher.h"
#include "agent/api/ILiveMetadataStreamClient.h"
#include "agent/api/ILiveVideoStreamClient.h"
#include "agent/api/IMetadataAgent.h"
#include "agent/api/IXaAgentCore.h"
#include "agent/failover/FailoverPeriod.h"
#include "station/bridge/FacadeLive.h"
#include "station/bridge/TextSessionClient.h"
#include "station/bridge/XaAgentBinding.h"
#include "station/bridge/XaAgentFacade.h"
#include "tests/station/bridge/agent/FacadeTestSupport.h"
#include "tests/station/bridge/agent/FakeAgentSupport.h"
#include "tests/support/WaitUntil.h"
#include "xasp/ILiveClient.h"

using namespace xatest;

namespace {

// Builds profiles 0 to 2 named "Stream 1" to "Stream 3", with each text field suffixed by the
// profile's digit, so every value in the profile body checked later shows which profile it came
// from.
std::vector<SStreamProfile> ThreeStreams()
{
    std::vector<SStreamProfile> profiles;
    const char* const names[] = {"Stream 1", "Stream 2", "Stream 3"};
    const char* const digits[] = {"0", "1", "2"};
    for (int i = 0; i < 3; ++i) {
        SStreamProfile profile;
        profile.profileNumber = i;
        profile.profileName = names[i];
        const std::string digit = digits[i];
        profile.quality = std::string("q").append(digit);
        profile.resolution = std::string("r").append(digit);
        profile.frameRate = std::string("f").append(digit);
        profile.bitrate = std::string("b").append(digit);
        profiles.push_back(profile);
    }
    return profiles;
}

// What a facade without the library answers: every operation its failure
// value, at once.
void ExpectNoLibraryAnswers()
{
    // Runs against whatever library path the caller set, so the same checks serve both a missing
    // file and a file without its entry.
    ProbePorts ports;
    CXaAgentFacde facade;
    EXPECT_EQ(facade.Dispatcher(), nullptr);
    facade.SetCommandPort(ports.open);
    FacadeLogin login;
    // The port is open, so the failure comes from the missing library and not from the connection
    // probe; the request's server type is left empty.
    EXPECT_EQ(login.Run(facade, "xasp://127.0.0.1", "admin", "secret"), kXaspNoConnection);
    EXPECT_EQ(login.request.serverType, "");
    // 4 is also what an unlisted dispatcher state such as 9 maps to in the client logic test.
    EXPECT_EQ(facade.GetConnectionStatus(), 4);
    EXPECT_FALSE(facade.CheckConnection());
    EXPECT_TRUE(facade.Logout());
    EXPECT_EQ(facade.GetServerPort(), 0);
    EXPECT_EQ(facade.GetServerAddress(), "");
    EXPECT_EQ(facade.GetUserName(), "");
    EXPECT_EQ(facade.GetPassword(), "");
    EXPECT_EQ(facade.OpenLiveStream("live_High", 1, 2), nullptr);
    // The preset text shows that a failed profile query leaves the caller's body untouched.
    std::string body = "kept";
    EXPECT_FALSE(facade.GetCameraProfiles("", 0, 1, 2, body));
    EXPECT_EQ(body, "kept");
}

// A dispatcher that keeps the login information and counts its writes.
class RecordingDispatcher : public IEventDispatcher {
public:
    void SetEventReactionEnabled(bool) override {}
    // Only counts logins, so a test can tell whether a login reached the dispatcher at all.
    void LogIn(const std::string&, int, const std::string&, const std::string&, SClientIdentity, int,
               const std::string&, const std::string&, bool, const std::string&, bool, int) override
    {
        ++logins;
    }
    void BgLogIn() override {}
    void LogOut(const std::string&, int) override {}
    void LogOutAll() override { state = kLoggedOut; }
    void SetBgLogInImmediate(bool) override {}
    void OpenLocalSource(const std::string&, int, int, const std::string&) override {}
    int GetLogInState() override { return state; }
    void GetMasterSessionValue(qint64*, bool*) override {}
    IDeviceManager* GetDeviceManager() override { return nullptr; }
    IPlaybackControllerManager* GetPlaybackControllerManager(int) override { return nullptr; }
    IExportController* GetExportController(qulonglong) override { return nullptr; }
    IAudioEncoder* GetAudioEncoder() override { return nullptr; }
    void GetMasterSessionFlag(bool*, qint64*) override {}
    // Every call counts as one write, so the facade's per-value change check can be measured by
    // the write count.
    void SetLogInInfo(const std::string& newAddress, int newPort, const std::string& newUser,
                      const std::string& newPassword, const std::string&, SClientIdentity, bool, const std::string&,
                      bool) override
    {
        ++writes;
        address = newAddress;
        port = newPort;
        user = newUser;
        password = newPassword;
    }
    // Hands back the last values written, with an empty extra string and a default identity.
    void GetLogInInfo(std::string* outAddress, int* outPort, std::string* outUser, std::string* outPassword,
                      std::string* extra, SClientIdentity* identity) override
    {
        *outAddress = address;
        *outPort = port;
        *outUser = user;
        *outPassword = password;
        extra->clear();
        *identity = SClientIdentity{};
    }
    std::vector<SFailoverPeriod> GetFailoverPeriods(qulonglong, time64_t, time64_t) override { return {}; }
    // Records each call as "kind root sub"; the facade's constructor is expected to make two such
    // calls.
    void SetCacheFolder(int kind, const QString& root, const QString& sub) override
    {
        cacheFolders.push_back(std::to_string(kind) + " " + root.toStdString() + " " + sub.toStdString());
    }
    void SetCacheFolderName(const QString&) override {}
    void CloseEvents(const std::list<SEventInfo>&) override {}

    // Starts logged out; tests assign it directly to drive GetConnectionStatus through each login
    // state.
    std::atomic<int> state{kLoggedOut};
    int writes = 0;
    int logins = 0;
    std::string address;
    int port = 0;
    std::string user;
    std::string password;
    std::vector<std::string> cacheFolders;
};

// An entry object that records what the client logic asks of it; with
// makeDispatcher it hands out recording dispatchers.
class RecordingCore : public IXaAgentCore {
public:
    void Initialize(const std::string& folder) override { initialized.push_back(folder); }
    // With makeDispatcher false this fails and leaves *out unwritten, which the client logic must
    // cope with.
    bool CreateEventDispatcher(IEventDispatcher** out) override
    {
        if (!makeDispatcher)
            return false;
        // Kept as a raw pointer for the test to inspect; ReleaseEventDispatcher deletes it, so it
        // dangles after the release.
        dispatcher = new RecordingDispatcher;
        *out = dispatcher;
        return true;
    }
    void ReleaseEventDispatcher(IEventDispatcher* released) override
    {
        // Counted before the delete, and deleting null does nothing, so a release of a dispatcher
        // that was never made still counts.
        ++releases;
        delete released;
    }
    bool CreateMultisiteHelper(QObject*, const std::string&, const std::string&, IMultisiteHelper**) override
    {
        return false;
    }
    void ReleaseMultisiteHelper(IMultisiteHelper*) override {}
    bool CreateBackupController(int, IBackupController**) override { return false; }
    void ReleaseBackupController(IBackupController*) override {}
    bool CreateDataWrapperFactory(IDataWrapperFactory**) override { return false; }
    void ReleaseDataWrapperFactory(IDataWrapperFactory*) override {}
    // Clears *out as well as failing, so the caller never sees an unset pointer.
    bool CreateTaskManager(ITaskManager** out) override
    {
        *out = nullptr;
        return false;
    }
    void ReleaseTaskManager(ITaskManager**) override {}

    std::vector<std::string> initialized;
    int releases = 0;
    bool makeDispatcher = false;
    RecordingDispatcher* dispatcher = nullptr;
};

} // namespace

TEST(FakeAgentFacade, ALoginTheAgentNeverAnswersEndsAfterTheBoundedWait)
{
    IFakeXaAgentControl* control = BindFakeAgent();
    ASSERT_NE(control, nullptr);
    ProbePorts ports;
    control->SetLoginMode(IFakeXaAgentControl::kLoginNeverAnswered, 0);
    CXaAgentFacde facade;
    EXPECT_EQ(facade.LoginWaitMs(), 30000);
    // The wait is cut from the 30000 ms default to 200 ms so the unanswered login ends quickly.
    facade.SetLoginWaitMs(200);
    facade.SetCommandPort(ports.open);
    FacadeLogin login;
    EXPECT_EQ(login.Run(facade, "xasp://127.0.0.1", "admin", "secret"), kXaspNoConnection);
    EXPECT_EQ(control->LoginCount(), 1);
    // The address is the URL with its scheme removed, and the port is the one set as command port,
    // not one from the URL.
    EXPECT_EQ(control->LastLoginAddress(), "127.0.0.1");
    EXPECT_EQ(control->LastLoginPort(), ports.open);
    EXPECT_EQ(control->LastLoginUser(), "admin");
    EXPECT_TRUE(login.reply.cameraIds.empty());
    // The failed login was logged out again.
    EXPECT_EQ(facade.GetConnectionStatus(), 1);
}

// RESET and the station's stop end a login the agent does not answer at
// once, not after the 30 s wait: the agent goes on with it. A reset's cancel
// leaves later logins alone; the stop fails them before they start.
TEST(FakeAgentFacade, ResetAndStopEndAPendingLoginAtOnce)
{
    struct Case {
        const char* name;
        bool stop;
    };
    // Each case gets its own fake agent binding, ports and facade, so the stop in the second case
    // cannot leak into the first.
    for (const Case c : {Case{"reset", false}, Case{"stop", true}}) {
        IFakeXaAgentControl* control = BindFakeAgent();
        ASSERT_NE(control, nullptr);
        ProbePorts ports;
        control->SetLoginMode(IFakeXaAgentControl::kLoginNeverAnswered, 0);
        CXaAgentFacde facade;  // the default 30 s wait
        facade.SetCommandPort(ports.open);
        // The login blocks for up to the 30 s wait, so it runs on another thread while this one
        // ends it.
        auto pending = std::async(std::launch::async, [&facade] {
            FacadeLogin login;
            return login.Run(facade, "xasp://127.0.0.1", "admin", "secret");
        });
        // Waiting until the agent has seen the login makes sure the cancel hits a wait already in
        // progress.
        ASSERT_TRUE(WaitUntil([&] { return control->LoginCount() == 1; }, 10000)) << c.name;
        if (c.stop)
            facade.StopLogins();
        else
            facade.CancelLoginWaits();
        // A 10 s bound, well below the 30 s wait, shows that the cancel and not the timeout ended
        // the login.
        ASSERT_EQ(pending.wait_for(std::chrono::seconds(10)), std::future_status::ready) << c.name;
        EXPECT_EQ(pending.get(), kXaspNoConnection) << c.name;
        // Not logged out: the agent is still logging in.
        EXPECT_EQ(facade.GetConnectionStatus(), 2) << c.name;

        // Now the agent answers: after a reset the new login reaches it and succeeds (count 2);
        // after a stop it fails before reaching it (count stays 1).
        control->SetLoginMode(IFakeXaAgentControl::kLoginAnswered, 0);
        FacadeLogin later;
        EXPECT_EQ(later.Run(facade, "xasp://127.0.0.1", "admin", "secret"), c.stop ? kXaspNoConnection : kXaspResultOk)
            << c.name;
        EXPECT_EQ(control->LoginCount(), c.stop ? 1 : 2) << c.name;
    }
}

TEST(FakeAgentFacade, AnErrorAnswerEndsTheLoginWaitWith606)
{
    IFakeXaAgentControl* control = BindFakeAgent();
    ASSERT_NE(control, nullptr);
    ProbePorts ports;
    // The fake agent answers this login with an error; the 5 is passed to it as given.
    control->SetLoginMode(IFakeXaAgentControl::kLoginError, 5);
    CXaAgentFacde facade;  // the default wait: only the answer ends it early
    facade.SetCommandPort(ports.open);
    FacadeLogin login;
    EXPECT_EQ(login.Run(facade, "xasp://127.0.0.1", "admin", "secret"), kXaspNoConnection);
    EXPECT_EQ(control->LoginCount(), 1);
    EXPECT_EQ(facade.GetConnectionStatus(), 1);
}

// The refused port is caught before the agent is asked, so its login count stays 0.
TEST(FakeAgentFacade, ARefusedPortStartsNoLogin)
{
    IFakeXaAgentControl* control = BindFakeAgent();
    ASSERT_NE(control, nullptr);
    ProbePorts ports;
    CXaAgentFacde facade;
    facade.SetCommandPort(ports.refused);
    FacadeLogin login;
    EXPECT_EQ(login.Run(facade, "xasp://127.0.0.1", "admin", "secret"), kXaspNoConnection);
    EXPECT_EQ(control->LoginCount(), 0);
}

TEST(FakeAgentFacade, TheStreamUriSelectsTheCamerasProfile)
{
    IFakeXaAgentControl* control = BindFakeAgent();
    ASSERT_NE(control, nullptr);
    ProbePorts ports;
    // Camera on server 3, device 40, with the three profiles above.
    ICameraAgent* camera = control->AddCamera(3, 40, "yard", "model X", ThreeStreams());
    CXaAgentFacde facade;
    facade.SetCommandPort(ports.open);
    FacadeLogin login;
    ASSERT_EQ(login.Run(facade, "xasp://127.0.0.1", "admin", "secret"), kXaspResultOk);

    struct Case {
        const char* uri;
        int profile;
    };
    // Suffixes map through profile names to indexes: Minimum to 2, High and Original to 0, Low to
    // 1; "a_b_Normal" yields "b_Normal", which names no profile, so it falls back to 0, as does
    // "nothing"; "Stream 2" matches a name directly and gives 1.
    for (const Case& c : {Case{"live/40_Minimum", 2}, Case{"x_High", 0}, Case{"_Original", 0}, Case{"a_Low", 1},
                          Case{"a_b_Normal", 0}, Case{"Stream 2", 1}, Case{"nothing", 0}}) {
        ILiveClient* client = facade.OpenLiveStream(c.uri, 3, 40);
        ASSERT_NE(client, nullptr) << c.uri;
        client->Play();
        // After Play only the selected profile's stream client has a receiver, and exactly one.
        for (int profile = 0; profile < 3; ++profile)
            EXPECT_EQ(control->ReceiverCount(camera->GetLiveVideoStreamClient(profile)), profile == c.profile ? 1 : 0)
                << c.uri << " profile " << profile;
        // Closing also clears the caller's pointer.
        facade.CloseLiveStream(&client);
        EXPECT_EQ(client, nullptr);
    }
    // Two opens of one profile: two adapters on the camera's one client.
    ILiveClient* first = facade.OpenLiveStream("cam_Minimum", 3, 40);
    ILiveClient* second = facade.OpenLiveStream("cam_Minimum", 3, 40);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(first, second);
    first->Play();
    second->Play();
    EXPECT_EQ(control->ReceiverCount(camera->GetLiveVideoStreamClient(2)), 2);
    facade.CloseLiveStream(&first);
    facade.CloseLiveStream(&second);

    std::string body;
    ASSERT_TRUE(facade.GetCameraProfiles("", 0, 3, 40, body));
    // One block per device, with CRLF lines; fields carry the device index and then the profile
    // index, so the profile names come out as Profile-Name_0_0 to Profile-Name_0_2.
    EXPECT_EQ(body,
              "Device-Count: 1\r\nProfile-Count_0: 3\r\nServer-ID_0: 3\r\nDevice-ID_0: 40\r\n"
              "Profile-Name_0_0: Stream 1\r\nQuality_0_0: q0\r\nResolution_0_0: r0\r\nFrame-Rate_0_0: f0\r\n"
              "Bit-Rate_0_0: b0\r\n"
              "Profile-Name_0_1: Stream 2\r\nQuality_0_1: q1\r\nResolution_0_1: r1\r\nFrame-Rate_0_1: f1\r\n"
              "Bit-Rate_0_1: b1\r\n"
              "Profile-Name_0_2: Stream 3\r\nQuality_0_2: q2\r\nResolution_0_2: r2\r\nFrame-Rate_0_2: f2\r\n"
              "Bit-Rate_0_2: b2\r\n");
    // GetProfiles asks for the camera with both ids 0: none here.
    EXPECT_FALSE(facade.GetProfiles("", 0, body));
    // Device 41 is not a camera on server 3, so no stream client is made.
    EXPECT_EQ(facade.OpenLiveStream("x_High", 3, 41), nullptr) << "unknown device";
}

TEST(FakeAgentFacade, ASlotLoginRoutesItsStreamsPosTextToTheSlotsTextSession)
{
    IFakeXaAgentControl* control = BindFakeAgent();
    ASSERT_NE(control, nullptr);
    ProbePorts ports;
    ICameraAgent* camera = control->AddCamera(3, 40, "till", "model X", ThreeStreams());
    IMetadataAgent* pos = control->AddMetadataDevice(9, 41, true);
    control->AssociateMetadataDevice(camera, 9, 41);
    CXaAgentFacde facade;
    facade.SetCommandPort(ports.open);
    CTextSessionClient session;
    FacadeLogin login;
    std::string dualPassword;
    uint32_t sessionNo = 0;
    // Unlike FacadeLogin::Run, this passes the text session, which is what ties the stream's POS
    // text to it.
    ASSERT_EQ(facade.Login("xasp://127.0.0.1", "admin", "secret", dualPassword, sessionNo, &session, login.request,
                           login.v1Lists, login.reply, false),
              kXaspResultOk);
    ILiveClient* live = facade.OpenLiveStream("till_High", 3, 40);
    ASSERT_NE(live, nullptr);
    live->Play();
    // The text goes to the metadata device (41), but the record is looked up under the camera's id
    // 40 through the association.
    control->DeliverMetadata(pos->GetLiveMetadataStreamClient(), 1000, "[# Start #]milk 1.20\r\n[# End #]\r\n");
    PosTransactionInfo record;
    EXPECT_TRUE(session.GetPOSSetting(40, record));
    facade.CloseLiveStream(&live);
}

TEST(ClientLogic, LoginInformationIsWrittenOncePerChangedValue)
{
    AgentTestApp();
    RecordingCore core;
    core.makeDispatcher = true;
    {
        // Building the facade on the recording core makes the dispatcher at once, along with its
        // two cache folder calls.
        CXaAgentFacde facade(&core);
        ASSERT_NE(core.dispatcher, nullptr);
        RecordingDispatcher& dispatcher = *core.dispatcher;
        EXPECT_EQ(dispatcher.cacheFolders.size(), 2u);
        facade.SetPassword("one");
        facade.SetPassword("one");
        // A second set with an unchanged value writes nothing.
        EXPECT_EQ(dispatcher.writes, 1);
        facade.SetUserName("user");
        facade.SetServerPort(5250);
        facade.SetServerPort(5250);
        facade.SetServerAddress("10.0.0.1");
        facade.SetServerAddress("10.0.0.1");
        // Four distinct values so far: password, user, port and address, one write each.
        EXPECT_EQ(dispatcher.writes, 4);
        EXPECT_EQ(facade.GetPassword(), "one");
        EXPECT_EQ(facade.GetUserName(), "user");
        EXPECT_EQ(facade.QueryServerPort(), 5250);
        EXPECT_EQ(facade.QueryServerAddress(), "10.0.0.1");

        // A login changes only what differs: here the port and the address
        // (the server refuses: no login starts, 606).
        ProbePorts ports;
        facade.SetCommandPort(ports.refused);
        FacadeLogin login;
        // User and password match what is stored, so only the address (with the URL's path
        // dropped) and the refused port are written, which makes 6.
        EXPECT_EQ(login.Run(facade, "xasp://127.0.0.1/x", "user", "one"), kXaspNoConnection);
        EXPECT_EQ(dispatcher.writes, 6);
        EXPECT_EQ(dispatcher.address, "127.0.0.1");
        EXPECT_EQ(dispatcher.port, ports.refused);
        // The refused port stops the login before the dispatcher's LogIn is called.
        EXPECT_EQ(dispatcher.logins, 0);

        // The dispatcher's login states as connection states.
        for (const auto& [state, status] : std::vector<std::pair<int, int>>{{0, 1}, {1, 2}, {2, 3}, {3, 0}, {9, 4}}) {
            dispatcher.state = state;
            EXPECT_EQ(facade.GetConnectionStatus(), status) << state;
        }
        // Left logged out before the facade is destroyed at the end of the scope.
        dispatcher.state = IEventDispatcher::kLoggedOut;
    }
    // Destroying the facade hands its one dispatcher back to the core.
    EXPECT_EQ(core.releases, 1);
}

TEST(StreamProfileNames, UriSuffixesMapToTheAgentsProfileNames)
{
    // The part after the first underscore, or the whole URI if there is none, is mapped
    // case-sensitively: Original and High to "Stream 1", Normal and Low to "Stream 2", Minimum to
    // "Stream 3"; any other part passes through, and a trailing underscore leaves it empty.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"live_Original", "Stream 1"}, {"live_High", "Stream 1"}, {"live_Normal", "Stream 2"},
        {"live_Low", "Stream 2"},      {"live_Minimum", "Stream 3"}, {"live_minimum", "minimum"},
        {"High", "Stream 1"},          {"no-underscore", "no-underscore"}, {"a_b_Low", "b_Low"},
        {"trailing_", ""},
    };
    for (const auto& [uri, name] : cases)
        EXPECT_EQ(ProfileNameFromUri(uri), name) << uri;
}

TEST(FakeAgentFacade, WithoutTheLibraryFileEveryOperationFails)
{
    AgentTestApp();
    XaAgentBinding::SetLibraryPath("/nonexistent/libXaAgent.so");
    ExpectNoLibraryAnswers();
    // A missing file leaves the binding unloaded.
    EXPECT_FALSE(XaAgentBinding::IsLoaded());
}

TEST(FakeAgentFacade, WithoutTheLibrarysEntryEveryOperationFails)
{
    AgentTestApp();
    XaAgentBinding::SetLibraryPath(XA_FAKE_AGENT_LIBRARY_NO_ENTRY);
    ExpectNoLibraryAnswers();
    // A library missing at the first use stays out of use.
    XaAgentBinding::SetLibraryPath(XA_FAKE_AGENT_LIBRARY);
    // The earlier failed load is remembered, so a valid path set later still gives no core.
    EXPECT_EQ(XaAgentBinding::GetCore(), nullptr);
}

TEST(ClientLogic, TheCoreIsInitialisedOnlyWithAPrintableAsciiLogFolder)
{
    // Allowed: an empty folder and every byte from space to '~'; refused: a tab, DEL and bytes
    // above 0x7F.
    const std::vector<std::pair<std::string, bool>> cases = {
        {"/opt/station/log/", true}, {"", true},   {"/opt/st\xC3\xA4tion/log/", false},
        {"/opt/tab\tlog/", false},   {"~ok", true}, {"del\x7F", false},
    };
    for (const auto& [folder, initialised] : cases) {
        RecordingCore core;
        {
            CClientLogic logic(&core, folder);
            EXPECT_EQ(core.initialized.size(), initialised ? 1u : 0u) << folder;
            // The core makes no dispatcher here, so the logic holds none.
            EXPECT_EQ(logic.GetEventDispatcher(), nullptr);
        }
        // The release happens even though no dispatcher was made, whether or not the folder was
        // accepted.
        EXPECT_EQ(core.releases, 1) << "the dispatcher goes back to the core";
    }
    RecordingCore unused;
    { CClientLogic logic(nullptr, "/opt/station/log/"); }
    EXPECT_TRUE(unused.initialized.empty());
}
