// The camera agent's tables: profiles, calibration, edge events,
// associations, schedules, stream paths and its live client per profile.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "agent/api/ILiveVideoStreamClient.h"
#include "agent/devices/CameraAgent.h"
#include "agent/wrappers/RecordingSchedule.h"
#include "tests/agent/devices/FakeDeviceUnitRpcMediator.h"
#include "tests/agent/support/ProgressCapture.h"

namespace {

// streamIndex is set to number + 100, so a profile handed back by the camera compares equal only
// if every field survived, not just number and name. For example, Profile(2, "low") carries
// streamIndex 102.
SStreamProfile Profile(int number, const std::string& name)
{
    SStreamProfile profile;
    profile.profileNumber = number;
    profile.streamIndex = number + 100;
    profile.profileName = name;
    return profile;
}

// A fresh camera reports these defaults: lens setting -1, stream port 554, channel 0, and schedule
// flag true with value -1. It is connected but not recording in any way, has empty profile and
// schedule lists, zero live bitrate and an empty playback path.
TEST(CameraAgent, NewCameraHasStartValues)
{
    const CCameraAgent camera(nullptr);
    EXPECT_EQ(camera.GetLensSetting(), -1);
    EXPECT_EQ(camera.GetLensSdkId(), 0);
    EXPECT_TRUE(camera.IsConnected());
    EXPECT_FALSE(camera.IsRecording());
    EXPECT_FALSE(camera.IsSecondStreamRecording());
    EXPECT_FALSE(camera.IsManualRecording());
    EXPECT_EQ(camera.GetStreamPort(), 554);
    EXPECT_EQ(camera.GetChannel(), 0);
    EXPECT_TRUE(camera.GetScheduleFlag());
    EXPECT_EQ(camera.GetScheduleValue(), -1);
    EXPECT_TRUE(camera.GetStreamProfiles().empty());
    EXPECT_TRUE(camera.GetRecordingSchedules().empty());
    EXPECT_EQ(camera.GetLiveBitrate(), 0.0);
    EXPECT_EQ(camera.GetPlaybackPath(), "");
}

// Number 2 is added twice, and the second add ("other") is dropped, so the first profile of a
// number wins. The list comes back sorted as 0 then 2 although 2 was added first. Asking for
// number 1, never added, yields a default-constructed SStreamProfile rather than failing.
TEST(CameraAgent, ProfilesKeepTheFirstOfANumberInAscendingOrder)
{
    CCameraAgent camera(nullptr);
    camera.AddStreamProfile(Profile(2, "low"));
    camera.AddStreamProfile(Profile(0, "main"));
    camera.AddStreamProfile(Profile(2, "other"));
    const std::vector<SStreamProfile> profiles = camera.GetStreamProfiles();
    ASSERT_EQ(profiles.size(), 2u);
    EXPECT_EQ(profiles[0], Profile(0, "main"));
    EXPECT_EQ(profiles[1], Profile(2, "low"));
    EXPECT_EQ(camera.GetStreamProfile(2), Profile(2, "low"));
    EXPECT_EQ(camera.GetStreamProfile(1), SStreamProfile{});
    camera.ClearStreamProfiles();
    EXPECT_TRUE(camera.GetStreamProfiles().empty());
}

// A stored entry matches when both width and height are within 10 pixels of the request. The first
// match in stored order wins, and with no match the default calibration string is returned.
TEST(CameraAgent, CalibrationIsFoundWithinTenPixels)
{
    CCameraAgent camera(nullptr);
    CalibrateParameterList calibration;
    calibration.defaultCalibrate = "default";
    calibration.specificList = {{1920, 1080, "full"}, {1915, 1085, "second"}, {640, 480, "small"}};
    camera.SetFisheyeCalibration(calibration);
    struct Case {
        int width;
        int height;
        const char* expected;
    };
    // Traced: 1930x1070 is within 10 of 1920x1080 and also of 1915x1085, and "full" wins as the
    // earlier entry. 1909 is 11 from 1920 but 6 from 1915, giving "second". 1931 is 11 from 1920
    // and 16 from 1915, giving the default. 651 is 11 from 640, and 0x0 is near nothing, so both
    // fall back too.
    const Case cases[] = {
        {1920, 1080, "full"},    {1910, 1090, "full"},    {1930, 1070, "full"}, // first match in stored order
        {1909, 1080, "second"},  {1931, 1080, "default"}, {1920, 1091, "second"},
        {650, 470, "small"},     {651, 480, "default"},   {0, 0, "default"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        EXPECT_EQ(camera.GetFisheyeCalibration(c.width, c.height), c.expected);
    }
    EXPECT_EQ(camera.GetFisheyeCalibrationAll(), calibration);
}

// FindEdgeEventName returns 0 and writes the stored name for a registered type. For an
// unregistered type it leaves the name as passed in and returns -1 or 10000 depending on the
// type's range.
TEST(CameraAgent, EdgeEventAnswersForKnownAndUnknownTypes)
{
    CCameraAgent camera(nullptr);
    camera.AssignEdgeEventNames({{5000, "Tamper \xc3\xa9"}, {20001, "Audio"}});
    struct Case {
        unsigned type;
        int result;
        QString name;
    };
    // The split is between 10000 and 10001: 10000 and below give -1, while 10001, 20000 (beside
    // the registered 20001) and the largest unsigned value give 10000. The UTF-8 bytes are
    // compared through QString::fromUtf8, so the name must come back decoded as UTF-8.
    const Case cases[] = {
        {5000, 0, QString::fromUtf8("Tamper \xc3\xa9")},
        {20001, 0, "Audio"},
        {0, -1, "untouched"},
        {5, -1, "untouched"},
        {10000, -1, "untouched"},
        {10001, 10000, "untouched"},
        {20000, 10000, "untouched"},
        {0xFFFFFFFFu, 10000, "untouched"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        QString name = "untouched";
        EXPECT_EQ(camera.FindEdgeEventName(c.type, name), c.result);
        EXPECT_EQ(name, c.name);
    }
    EXPECT_EQ(camera.GetEdgeEventNames().size(), 2u);
}

// Each adder fills its own list; lists E and F are not searched.
TEST(CameraAgent, AssociationListsAndSearch)
{
    CCameraAgent camera(nullptr);
    camera.AddAssociatedItemA(1, 10);
    camera.AddAssociatedItemB(2, 20);
    camera.AddAssociatedItemC(3, 30);
    camera.AddAssociatedItemD(4, 40);
    camera.AddAssociatedItemE(5, 50);
    camera.AddAssociatedItemF(6, 60);
    camera.AddAssociatedItemG(7, 70);
    // Adder and getter letters differ: the C adder's pair comes back from list H, D's from list G
    // and F's from list E. Each getter holds exactly one pair, so no adder leaks into another
    // list.
    EXPECT_EQ(camera.GetAssociationListA(), (ICameraAgent::AssociationList{{1, 10}}));
    EXPECT_EQ(camera.GetAssociationListB(), (ICameraAgent::AssociationList{{2, 20}}));
    EXPECT_EQ(camera.GetAssociationListH(), (ICameraAgent::AssociationList{{3, 30}}));
    EXPECT_EQ(camera.GetAssociationListG(), (ICameraAgent::AssociationList{{4, 40}}));
    EXPECT_EQ(camera.GetAssociationListE(), (ICameraAgent::AssociationList{{6, 60}}));
    struct Case {
        quint64 first;
        quint64 second;
        bool associated;
    };
    // IsAssociated matches the exact ordered pair: (10, 1) reverses a stored pair and (1, 20)
    // mixes two, so both are false. Pairs from adders A, B, C, D, E and G are found; the F adder's
    // pair, returned by GetAssociationListE, is not.
    const Case cases[] = {
        {1, 10, true},  {2, 20, true},  {3, 30, true},   {4, 40, true},
        {5, 50, true},  // list C
        {7, 70, true},  // list D
        {6, 60, false}, // list E
        {10, 1, false}, {1, 20, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.first) + "," + std::to_string(c.second));
        EXPECT_EQ(camera.IsAssociated(c.first, c.second), c.associated);
    }
    // One clear empties both the searched pairs and the list read by GetAssociationListE.
    camera.ClearAssociatedItems();
    EXPECT_FALSE(camera.IsAssociated(1, 10));
    EXPECT_FALSE(camera.IsAssociated(5, 50));
    EXPECT_TRUE(camera.GetAssociationListE().isEmpty());
}

// A schedule of another kind than the camera's own, seen only through the
// interface.
class ForeignSchedule : public IRecordingSchedule {
public:
    uint64_t GetId() const override { return 99; }
    bool SetMode(int) override { return true; }
    int GetMode() const override { return ModeBoost; }
    bool SetRecordSettings(bool, const SRecordSettings&) override { return true; }
    // Boost and general settings differ, so a copy that swapped or merged the two would fail the
    // ContentOf comparison.
    bool GetRecordSettings(bool boost, SRecordSettings* settings) const override
    {
        settings->frameRate = boost ? 30 : 5;
        settings->preRecordTime = boost ? 7 : 3;
        return true;
    }
    bool SetItems(const QList<SRecordEventPair>&) override { return true; }
    // A single fixed item forces a copy to carry the item list across, not just id, mode and
    // settings.
    bool GetItems(QList<SRecordEventPair>* items) const override
    {
        *items = {SRecordEventPair{1, 2, 3, 4, 5, 6}};
        return true;
    }
    void SetReservedList(const QList<int32_t>&) override {}
    QList<int32_t> GetReservedList() const override { return {}; }
    bool SetId(uint64_t) override { return true; }
};

// Holds what the IRecordingSchedule getters expose, apart from the reserved list. The defaulted ==
// compares it member by member, so schedules of different concrete types can be compared.
struct ScheduleContent {
    uint64_t id;
    int mode;
    SRecordSettings general;
    SRecordSettings boost;
    QList<SRecordEventPair> items;

    bool operator==(const ScheduleContent&) const = default;
};

// Reads only through the interface, so CRecordingSchedule, ForeignSchedule and the camera's copies
// are compared the same way. The getters' bool results are ignored.
ScheduleContent ContentOf(const IRecordingSchedule& schedule)
{
    ScheduleContent content{schedule.GetId(), schedule.GetMode(), {}, {}, {}};
    schedule.GetRecordSettings(false, &content.general);
    schedule.GetRecordSettings(true, &content.boost);
    schedule.GetItems(&content.items);
    return content;
}

// The nullptr entry is skipped, so three inputs give two held schedules in input order. Each held
// schedule matches its source's content, including ForeignSchedule, which the camera sees only
// through the interface.
TEST(CameraAgent, SchedulesAreDeepCopiesAndCopiesAreReleased)
{
    CCameraAgent camera(nullptr);
    CRecordingSchedule own(7, IRecordingSchedule::ModeEvent);
    own.SetRecordSettings(false, SRecordSettings{12, true, 4, 9});
    own.SetRecordSettings(true, SRecordSettings{25, false, 1, 2});
    own.SetItems({SRecordEventPair{9, 8, 7, 6, 5, 4}});
    ForeignSchedule foreign;
    camera.SetRecordingSchedules({&own, nullptr, &foreign});

    const std::vector<IRecordingSchedule*> held = camera.GetRecordingSchedules();
    ASSERT_EQ(held.size(), 2u);
    EXPECT_EQ(ContentOf(*held[0]), ContentOf(own));
    EXPECT_EQ(ContentOf(*held[1]), ContentOf(foreign));
    // Changing the source's mode after the set leaves the held copy at ModeEvent, so the camera
    // holds its own object rather than the caller's.
    own.SetMode(IRecordingSchedule::ModeDisabled);  // the camera's copy stays
    EXPECT_EQ(held[0]->GetMode(), IRecordingSchedule::ModeEvent);

    // CreateRecordingSchedule returns one new object per held schedule, each a distinct pointer
    // with equal content. Releasing one answers true and sets the caller's pointer to null.
    std::vector<IRecordingSchedule*> copies = camera.CreateRecordingSchedule();
    ASSERT_EQ(copies.size(), 2u);
    for (size_t i = 0; i < copies.size(); ++i) {
        EXPECT_NE(copies[i], held[i]);
        EXPECT_EQ(ContentOf(*copies[i]), ContentOf(*held[i]));
    }
    for (IRecordingSchedule*& copy : copies) {
        EXPECT_TRUE(camera.ReleaseRecordingSchedule(&copy));
        EXPECT_EQ(copy, nullptr);
    }

    // What cannot be released is left alone.
    IRecordingSchedule* none = nullptr;
    // Release answers false for a null handle, for a handle to a null pointer, and for a pointer
    // it did not hand out. It leaves that last pointer unchanged.
    EXPECT_FALSE(camera.ReleaseRecordingSchedule(nullptr));
    EXPECT_FALSE(camera.ReleaseRecordingSchedule(&none));
    IRecordingSchedule* other = &foreign;
    EXPECT_FALSE(camera.ReleaseRecordingSchedule(&other));
    EXPECT_EQ(other, &foreign);
}

// A reader of GetRecordingSchedules keeps usable objects across one
// replacement (a sanitizer build catches a freed one).
TEST(CameraAgent, ReplacedSchedulesLiveUntilTheNextReplacement)
{
    // before is read after the second SetRecordingSchedules, so the first set's objects must still
    // be usable then. The test stops touching them before the third replacement.
    CCameraAgent camera(nullptr);
    CRecordingSchedule first(1, IRecordingSchedule::ModeAlways);
    CRecordingSchedule second(2, IRecordingSchedule::ModeEvent);
    camera.SetRecordingSchedules({&first});
    const std::vector<IRecordingSchedule*> before = camera.GetRecordingSchedules();
    camera.SetRecordingSchedules({&second});
    ASSERT_EQ(before.size(), 1u);
    EXPECT_EQ(before[0]->GetId(), 1u);
    EXPECT_EQ(before[0]->GetMode(), IRecordingSchedule::ModeAlways);
    const std::vector<IRecordingSchedule*> after = camera.GetRecordingSchedules();
    ASSERT_EQ(after.size(), 1u);
    EXPECT_EQ(after[0]->GetId(), 2u);
    camera.SetRecordingSchedules({});
    EXPECT_TRUE(camera.GetRecordingSchedules().empty());
}

// With a mediator, each StartRecording sends one call carrying the device id and the flag as 1 or
// 0, in call order. Without one, the camera logs a line naming the device and sends nothing.
TEST(CameraAgent, StartRecordingGoesToTheRecordingServer)
{
    xatest::FakeDeviceUnitRpcMediator mediator;
    CCameraAgent camera(&mediator);
    camera.SetDeviceId(42);
    camera.StartRecording(true);
    camera.StartRecording(false);
    EXPECT_EQ(mediator.Calls(), (std::vector<std::string>{"StartRecording 42 1", "StartRecording 42 0"}));

    const xatest::ProgressCapture progress;
    CCameraAgent alone(nullptr);
    alone.SetDeviceId(43);
    alone.StartRecording(true);
    EXPECT_EQ(progress.Text(), "camera 43: no recording server to switch recording\n");
}

// Each setter is read back once; texts 3 and 4 both come from SetInfoText34. SetDisplayName
// through the ICameraAgent reference decodes its bytes as UTF-8, and nullptr leaves the name
// empty.
TEST(CameraAgent, StatesTextsAndDisplayName)
{
    CCameraAgent camera(nullptr);
    camera.SetConnected(false);
    camera.SetRecording(true);
    camera.SetSecondStreamRecording(true);
    camera.SetManualRecording(true);
    camera.SetInfoText0("zero");
    camera.SetInfoText1("one");
    camera.SetInfoText2("two");
    camera.SetInfoText34("three", "four");
    camera.SetLensSetting(3);
    camera.SetLensSdkId(8);
    EXPECT_FALSE(camera.IsConnected());
    EXPECT_TRUE(camera.IsRecording());
    EXPECT_TRUE(camera.IsSecondStreamRecording());
    EXPECT_TRUE(camera.IsManualRecording());
    EXPECT_EQ(camera.GetInfoText0() + camera.GetInfoText1() + camera.GetInfoText2() + camera.GetInfoText3() +
                  camera.GetInfoText4(),
              "zeroonetwothreefour");
    EXPECT_EQ(camera.GetLensSetting(), 3);
    EXPECT_EQ(camera.GetLensSdkId(), 8);
    ICameraAgent& station = camera;
    station.SetDisplayName("Eingang \xc3\xb6");
    EXPECT_EQ(camera.GetDisplayName(), QString::fromUtf8("Eingang \xc3\xb6"));
    station.SetDisplayName(nullptr);
    EXPECT_TRUE(camera.GetDisplayName().isEmpty());
}

// The stream path and port per server kind and stream kind; the record's
// profile number picks the profile name.
TEST(CameraAgent, StreamPathsPerServerKind)
{
    struct Case {
        int connectKind;
        int streamKind;
        const char* path;
        int port;
    };
    // Kind 4 builds "LV/ch3/" plus the profile name for stream kind 1, and "/PB/ch3/Record1" for
    // kinds 2 and 3. It leaves kinds 0 and 4 empty and swaps the connection port 8000 for the
    // stream port, 554 by default. Kind 5 writes the bare channel number for every stream kind and
    // keeps 8000; kinds 0, 1 and 3 write no path.
    const Case cases[] = {
        {1, 1, "", 8000},  {0, 2, "", 8000},
        {4, 0, "", 554},   {4, 1, "LV/ch3/main", 554},      {4, 2, "/PB/ch3/Record1", 554},
        {4, 3, "/PB/ch3/Record1", 554},                     {4, 4, "", 554},
        {5, 0, "3", 8000}, {5, 1, "3", 8000},               {5, 2, "3", 8000},
        {3, 1, "", 8000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.connectKind) + "/" + std::to_string(c.streamKind));
        CCameraAgent camera(nullptr);
        camera.SetConnection("10.1.1.1", 8000, 1, 2);
        camera.SetConnectKind(c.connectKind);
        camera.SetChannel(3);
        camera.AddStreamProfile(Profile(1, "main"));
        // streamProfile 1 going in selects profile 1's name "main" for the path; the fill then
        // clears it to 0.
        SConnectSessionInfo record;
        record.streamProfile = 1;
        EXPECT_TRUE(camera.FillConnectSession(record, c.streamKind));
        EXPECT_EQ(record.StreamPath(), c.path);
        EXPECT_EQ(record.port, c.port);
        EXPECT_EQ(record.streamProfile, 0);  // cleared by the fill
    }
    const struct {
        int connectKind;
        const char* path;
    } playback[] = {{0, ""}, {1, ""}, {3, ""}, {4, "/PB/ch12/Record1"}, {5, "12"}};
    // The playback path follows the same kind rules with channel 12: only kinds 4 and 5 yield a
    // path.
    for (const auto& p : playback) {
        CCameraAgent camera(nullptr);
        camera.SetConnectKind(p.connectKind);
        camera.SetChannel(12);
        EXPECT_EQ(camera.GetPlaybackPath(), p.path);
    }
}

// A REST stream path longer than the record's field is not cut: nothing is
// written, the fill answers false and says why.
TEST(CameraAgent, StreamPathThatDoesNotFitIsRefusedAndLogged)
{
    // The boundary is a path of 1023 bytes. The 7-byte prefix plus a 1016-byte name gives 1023,
    // which fits; a 1017-byte name gives 1024, which is refused.
    const std::string prefix = "LV/ch3/";
    struct Case {
        std::string name;
        bool fits;
    };
    // The last name is five bytes with an embedded NUL. It is refused despite its size, and the
    // log reports 7 + 5 = 12 bytes.
    const Case cases[] = {
        {std::string(1023 - prefix.size(), 'n'), true},
        {std::string(1024 - prefix.size(), 'n'), false},
        {std::string(5000, 'n'), false},
        {std::string("ma\0in", 5), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.size());
        CCameraAgent camera(nullptr);
        camera.SetDeviceId(9);
        camera.SetConnection("10.1.1.1", 8000, 1, 2);
        camera.SetConnectKind(4);
        camera.SetChannel(3);
        camera.AddStreamProfile(Profile(0, c.name));
        // Capture starts fresh in each iteration, so every case's log is checked on its own. A
        // refused fill leaves both path and host empty.
        const xatest::ProgressCapture progress;
        SConnectSessionInfo record;
        EXPECT_EQ(camera.FillConnectSession(record, 1), c.fits);
        if (c.fits) {
            EXPECT_EQ(record.StreamPath(), prefix + c.name);
            EXPECT_EQ(progress.Text(), "");
        } else {
            EXPECT_EQ(record.StreamPath(), "");
            EXPECT_EQ(record.HostAddress(), "");  // the engine refuses a record without a host
            EXPECT_EQ(progress.Text(), "camera 9: stream path of " + std::to_string(prefix.size() + c.name.size()) +
                                           " bytes does not fit the session record; nothing is opened\n");
        }
    }
}

// Each profile number gets one client, created on first request and returned unchanged after that.
// Number 7, absent from the profile list, still gets its own client reporting number 7 and linked
// to this camera.
TEST(CameraAgent, OneLiveClientPerProfileForTheCamerasLife)
{
    CCameraAgent camera(nullptr);
    camera.AddStreamProfile(Profile(0, "main"));
    camera.AddStreamProfile(Profile(1, "sub"));
    ILiveVideoStreamClient* first = camera.GetLiveVideoStreamClient(0);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(camera.GetLiveVideoStreamClient(0), first);
    ILiveVideoStreamClient* second = camera.GetLiveVideoStreamClient(1);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, first);
    // A profile the list lacks still gets its client.
    ILiveVideoStreamClient* absent = camera.GetLiveVideoStreamClient(7);
    ASSERT_NE(absent, nullptr);
    EXPECT_EQ(camera.GetLiveVideoStreamClient(7), absent);
    EXPECT_EQ(first->GetStreamProfileNumber(), 0);
    EXPECT_EQ(second->GetStreamProfileNumber(), 1);
    EXPECT_EQ(absent->GetStreamProfileNumber(), 7);
    EXPECT_EQ(first->GetDeviceAgent(), static_cast<IDeviceAgent*>(&camera));
    EXPECT_FALSE(first->HasReceivers());
    // Without open sessions the camera streams nothing.
    EXPECT_EQ(camera.GetLiveBitrate(), 0.0);
    camera.ResetStreamCounters();
}

} // namespace
