// The PTZ control dialog and its panel under QTest (offscreen) against the
// fake XASP server's login and PTZ services: the words the buttons, lists and
// menu send, the enabling rules, and the digital PTZ of the pane through a
// station that records its calls.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <cmath>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "station/bridge/ptz/PTZControlDlg.h"
#include "tests/peers/xasp/XaspFakeServer.h"
#include "tests/peers/xasp/XaspLoginService.h"
#include "tests/peers/xasp/XaspPtzService.h"
#include "tests/station/bridge/PtzPresetBodies.h"
#include "tests/station/core/QtTestApp.h"
#include "tests/support/WaitUntil.h"

using namespace xatest;

namespace {

// WaitUntil with the UI thread's queue served meanwhile.
bool WaitUi(const std::function<bool()>& condition, int timeoutMs = 10000)
{
    // Each poll first runs the pending UI events, so queued signals, session replies and timer
    // ticks can happen while the condition is checked.
    return WaitUntil(
        [&] {
            QCoreApplication::processEvents();
            return condition();
        },
        timeoutMs);
}

// One recorded FisheyePtz call with its arguments kept as passed, so tests can compare layout,
// pane, enable flag, operation and speed.
struct FisheyeCall {
    int layout;
    int pane;
    int enable;
    int operation;
    float speed;
};

// The station side: pane 3 of layout 6 shows the fake server's camera.
class RecordingStation : public IPTZStation {
public:
    // Copied out whole by PaneCamera, so a change to it counts only from the next pane change on.
    PTZCameraRecord camera;
    int digitalZoom = 0;

    // Only pane 3 has a camera; any other pane returns false, which the dialog shows as "N/A".
    bool PaneCamera(int pane, PTZCameraRecord& record, int& digitalZoomState) override
    {
        if (pane != 3)
            return false;
        record = camera;
        digitalZoomState = digitalZoom;
        return true;
    }
    // Always reports pane 3 of layout 6, so every digital PTZ call is expected with those two
    // values.
    bool SelectedPane(int& layoutType, int& pane) override
    {
        layoutType = 6;
        pane = 3;
        return true;
    }
    // Appends every call and always reports success, so the tests see each step the dialog's timer
    // makes.
    bool FisheyePtz(int layoutType, int pane, int enable, int operation, float speed) override
    {
        calls.push_back({layoutType, pane, enable, operation, speed});
        return true;
    }
    std::vector<FisheyeCall> calls;
};

// Preset 1 is marked as not set, so only Gate (index 0) and Yard (index 2) should reach the preset
// list; one patrol group with two points.
const std::string kPtzInfo = "PTZCapability: 1280\r\nMaxPresetNumber: 3\r\nPresetSet_0: true\r\nPresetName_0: Gate\r\n"
                             "PresetSet_1: false\r\nPresetName_1: Hidden\r\nPresetSet_2: true\r\nPresetName_2: Yard\r\n"
                             "PatrolEnabled: 0\r\nPatrolActiveGroupIndex: 0\r\nMaxPatrolGroupNum: 1\r\n"
                             "PatrolPointCount_0: 2\r\nPTZEnable: 1\r\n";

struct PanelRig {
    // server is declared first, so it is built before login and ptz take it; the login service
    // gets default options.
    explicit PanelRig(std::string ptzInfo = kPtzInfo) : login(server, {}), ptz(server, Options(std::move(ptzInfo)))
    {
        // Runs before the dialog is built, so the widgets have an application to live in.
        QtApp();
        station.camera.commandPort = server.Port();
        station.camera.userName = "admin";
        station.camera.password = "admin";
        station.camera.serverUrl = server.Url();
        station.camera.cameraName = "Gate camera";
        station.camera.cameraLabel = "Gate camera (Recorder)";
        dialog = std::make_unique<CPTZControlDlg>(&station);
        dialog->show();
    }
    ~PanelRig()
    {
        // The dialog goes first, while the services still answer, then the login service stops;
        // the remaining members then go in reverse order, leaving the server last.
        dialog.reset();
        login.Stop();
    }
    static XaspPtzOptions Options(std::string ptzInfo)
    {
        XaspPtzOptions options;
        options.ptzInfoLines = std::move(ptzInfo);
        // The body read by version-one sessions in place of the PTZ info lines.
        options.presetBody = PythonPresetBody("full");
        return options;
    }
    // The camera of pane 3 with a session of the given protocol version.
    void Start(int version = 2)
    {
        // Set before the pane change because PaneCamera copies the record at that moment.
        station.camera.protocolVersion = version;
        dialog->OnPaneChanged(3);
        // The session is set up asynchronously, so the UI queue is served until the panel reports
        // it is connected.
        ASSERT_TRUE(WaitUi([&] { return Panel().IsConnected(); }));
    }
    CPTZPanelDlg& Panel() { return dialog->Panel(); }
    QWidget* Control(int id) { return Panel().Control(id); }
    // Press and Release are separate so a test can see the word a press sends apart from the word
    // its release sends.
    void Press(int id) { QTest::mousePress(Control(id), Qt::LeftButton); }
    void Release(int id) { QTest::mouseRelease(Control(id), Qt::LeftButton); }
    void Click(int id) { QTest::mouseClick(Control(id), Qt::LeftButton); }
    // On the check box's indicator, at its left end.
    void CheckDigitalPtz()
    {
        QWidget* box = Control(PTZControlId::kDigitalPtz);
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2));
        // Fails the test at once if the click did not toggle the box.
        ASSERT_TRUE(Panel().DigitalPtzBox()->isChecked());
    }
    // The control words sent so far.
    std::vector<std::string> Controls() const
    {
        std::vector<std::string> words;
        // The words come in the order the server recorded the requests.
        for (const XaspRecordedRequest& request : server.Requests("PTZCONTROL"))
            words.push_back(request.Header("Control"));
        return words;
    }
    bool WaitControls(size_t count) const
    {
        // At least count, not exactly count, so extra requests do not make it wait until the
        // timeout.
        return WaitUi([&] { return server.Requests("PTZCONTROL").size() >= count; });
    }

    XaspFakeServer server;
    XaspLoginService login;
    XaspPtzService ptz;
    RecordingStation station;
    std::unique_ptr<CPTZControlDlg> dialog;
};

} // namespace

TEST(PTZControlDlg, ButtonsSendTheirPressAndReleaseWords)
{
    PanelRig rig;
    rig.Start();
    const int buttons[] = {PTZControlId::kTiltUp,  PTZControlId::kTiltDown, PTZControlId::kPanLeft,
                           PTZControlId::kPanRight, PTZControlId::kHome,     PTZControlId::kZoomIn,
                           PTZControlId::kZoomOut,  PTZControlId::kFocusNear, PTZControlId::kFocusFar};
    for (int id : buttons) {
        rig.Press(id);
        rig.Release(id);
    }
    // Home sends a single word, with no stop word on release; zoom in and zoom out map to ZoomTele
    // and ZoomWide. The list is read without waiting, so the test counts on each word being
    // recorded before the mouse event returns.
    EXPECT_EQ(rig.Controls(), (std::vector<std::string>{"TiltUp", "TiltStop", "TiltDown", "TiltStop", "PanLeft",
                                                        "PanStop", "PanRight", "PanStop", "Home", "ZoomTele",
                                                        "ZoomStop", "ZoomWide", "ZoomStop", "FocusNear", "FocusStop",
                                                        "FocusFar", "FocusStop"}));
    // Every request carries the version-2 token and the session number the fake login handed out.
    for (const XaspRecordedRequest& request : rig.server.Requests("PTZCONTROL")) {
        EXPECT_EQ(request.token, "XASP/2.0");
        EXPECT_EQ(request.Header("User-Session-No"), "4242");
    }
    // The caption shows the camera name, while the camera list shows the longer label.
    EXPECT_EQ(rig.dialog->CaptionBar()->text().toStdString(), "Gate camera");
    EXPECT_EQ(rig.dialog->CameraList()->currentText().toStdString(), "Gate camera (Recorder)");
}

TEST(PTZControlDlg, VersionOneSessionsReadThePresetBodyAndSendInVersionOne)
{
    PanelRig rig;
    rig.Start(1);
    // Version one never asks for the PTZ info lines and reads the preset body exactly once.
    EXPECT_TRUE(rig.server.Requests("PTZGETPTZINFO").empty());
    ASSERT_EQ(rig.server.Requests("PTZGETPRESET").size(), 1u);
    // Presets 1, 3, 5 ... of the body's 32 are stored.
    QComboBox* presets = rig.Panel().PresetList();
    // The placeholder entry plus the 16 stored presets.
    ASSERT_EQ(presets->count(), 17);
    EXPECT_EQ(presets->itemText(1).toStdString(), "Preset 1");
    rig.Press(PTZControlId::kHome);
    rig.Release(PTZControlId::kHome);
    // Index 2 holds preset 3, so the word is "PresetGo 3".
    presets->setCurrentIndex(2);
    ASSERT_TRUE(rig.WaitControls(2));
    EXPECT_EQ(rig.Controls(), (std::vector<std::string>{"Home", "PresetGo 3"}));
    EXPECT_EQ(rig.server.Requests("PTZCONTROL")[0].token, "XASP/1.0");
    // The body's patrol group 2 has points and its patrol runs.
    EXPECT_TRUE(rig.Panel().IsPatrolRunning());
}

TEST(PTZControlDlg, PresetListOffersTheStoredPresetsAndGoesToTheChosenOne)
{
    PanelRig rig;
    rig.Start();
    QComboBox* presets = rig.Panel().PresetList();
    // "Hidden" is left out because its PresetSet line is false: the placeholder, Gate and Yard.
    ASSERT_EQ(presets->count(), 3);
    EXPECT_EQ(presets->itemText(0).toStdString(), "--Select One--");
    EXPECT_EQ(presets->itemData(0).toInt(), -1);
    EXPECT_EQ(presets->itemText(2).toStdString(), "Yard");
    EXPECT_EQ(presets->itemData(2).toInt(), 2);
    presets->setCurrentIndex(2);
    // The placeholder carries -1 and sends nothing, so only two words are expected.
    presets->setCurrentIndex(0);
    presets->setCurrentIndex(1);
    ASSERT_TRUE(rig.WaitControls(2));
    EXPECT_EQ(rig.Controls(), (std::vector<std::string>{"PresetGo 2", "PresetGo 0"}));
}

TEST(PTZControlDlg, PatrolButtonAndListStartAndStopPatrolAndAutoPan)
{
    PanelRig rig;
    rig.Start();
    QComboBox* patrols = rig.Panel().PatrolList();
    // Two choices, as the info lines allow one patrol group.
    ASSERT_EQ(patrols->count(), 2);
    EXPECT_EQ(patrols->itemText(0).toStdString(), "Patrol");
    EXPECT_EQ(patrols->itemText(1).toStdString(), "Auto Pan");
    EXPECT_FALSE(rig.Panel().IsPatrolRunning());
    rig.Click(PTZControlId::kPatrolButton);
    EXPECT_TRUE(rig.Panel().IsPatrolRunning());
    rig.Click(PTZControlId::kPatrolButton);
    patrols->setCurrentIndex(1); // not running: nothing to stop
    rig.Click(PTZControlId::kPatrolButton);
    patrols->setCurrentIndex(0); // running: auto pan stops first
    EXPECT_FALSE(rig.Panel().IsPatrolRunning());
    rig.Click(PTZControlId::kSpeedDomeMenu);
    // The second click stops the patrol ("Patrol 0"), and the setCurrentIndex(1) while stopped
    // adds no word before "AutoPan".
    EXPECT_EQ(rig.Controls(), (std::vector<std::string>{"Patrol 1", "Patrol 0", "AutoPan", "AutoPanStop",
                                                        "OpenSpeedDomeOSDMenu"}));
}

TEST(PTZControlDlg, ControlsFollowTheEnablingRules)
{
    struct Case {
        const char* what;
        std::string ptzInfo;
        bool digital;
        bool moves;      // directions, zoom and its label
        bool camera;     // presets, home, focus
        bool speedDome;
        bool patrol;
    };
    // Each case gets a fresh rig and server, so no session or request carries over from the
    // previous case.
    const std::vector<Case> cases = {
        {"steerable with every capability", kPtzInfo, false, true, true, true, true},
        {"no speed-dome menu", "PTZCapability: 256\r\nPTZEnable: 1\r\n", false, true, true, false, true},
        {"no patrol choices", "PTZCapability: 1024\r\nPTZEnable: 1\r\n", false, true, true, true, false},
        {"PTZ not enabled", "PTZCapability: 1280\r\nPTZEnable: 0\r\n", false, false, false, false, false},
        {"digital PTZ on", kPtzInfo, true, true, false, false, false},
        {"digital PTZ without PTZ", "PTZEnable: 0\r\n", true, true, false, false, false},
    };
    const int moves[] = {PTZControlId::kTiltUp, PTZControlId::kTiltDown, PTZControlId::kPanLeft,
                         PTZControlId::kPanRight, PTZControlId::kZoomIn, PTZControlId::kZoomOut,
                         PTZControlId::kZoomLabel};
    const int camera[] = {PTZControlId::kPresetLabel, PTZControlId::kPresetList, PTZControlId::kHome,
                          PTZControlId::kFocusLabel, PTZControlId::kFocusNear, PTZControlId::kFocusFar};
    // The same control groups are checked for every case; the expected flags come from the table.
    for (const Case& c : cases) {
        PanelRig rig(c.ptzInfo);
        // Nothing but the check box before a session.
        for (int id : moves)
            EXPECT_FALSE(rig.Control(id)->isEnabled()) << c.what << " " << id;
        // Before any session only the digital PTZ check box is usable.
        EXPECT_TRUE(rig.Control(PTZControlId::kDigitalPtz)->isEnabled());
        rig.Start();
        // With digital PTZ on, the move buttons stay enabled even when PTZ is not enabled, while
        // presets, home, focus, the menu and patrol are all disabled.
        if (c.digital)
            rig.CheckDigitalPtz();
        for (int id : moves)
            EXPECT_EQ(rig.Control(id)->isEnabled(), c.moves) << c.what << " " << id;
        for (int id : camera)
            EXPECT_EQ(rig.Control(id)->isEnabled(), c.camera) << c.what << " " << id;
        EXPECT_EQ(rig.Control(PTZControlId::kSpeedDomeMenu)->isEnabled(), c.speedDome) << c.what;
        EXPECT_EQ(rig.Control(PTZControlId::kPatrolList)->isEnabled(), c.patrol) << c.what;
        EXPECT_EQ(rig.Control(PTZControlId::kPatrolButton)->isEnabled(), c.patrol) << c.what;
        EXPECT_TRUE(rig.Control(PTZControlId::kDigitalPtz)->isEnabled()) << c.what;
    }
}

TEST(PTZControlDlg, DigitalPtzStepsThePaneEvery50MsWithGrowingSpeed)
{
    PanelRig rig;
    rig.Start();
    rig.CheckDigitalPtz();
    ASSERT_TRUE(WaitUi([&] { return rig.station.calls.size() == 1; }));
    const FisheyeCall& enable = rig.station.calls[0];
    EXPECT_EQ(std::vector<int>({enable.layout, enable.pane, enable.enable, enable.operation}),
              std::vector<int>({6, 3, 1, -1}));
    // 1.001 is also the value the speed returns to after each release.
    EXPECT_FLOAT_EQ(enable.speed, 1.001f);

    struct Case {
        int button;
        int operation;
        float first;
        float second;
    };
    // The expected speeds fit pan and tilt multiplying by 1.1 each tick (1.001, 1.1011, 1.21121)
    // and zoom adding 0.01 (1.001, 1.011, 1.021).
    const Case cases[] = {
        {PTZControlId::kPanRight, 1, 1.1011f, 1.21121f}, {PTZControlId::kPanLeft, 2, 1.1011f, 1.21121f},
        {PTZControlId::kTiltUp, 3, 1.1011f, 1.21121f},   {PTZControlId::kTiltDown, 4, 1.1011f, 1.21121f},
        {PTZControlId::kZoomIn, 5, 1.011f, 1.021f},      {PTZControlId::kZoomOut, 6, 1.011f, 1.021f},
    };
    for (const Case& c : cases) {
        // Cleared per button, so calls[0] and calls[1] are that button's first two timer ticks.
        rig.station.calls.clear();
        rig.Press(c.button);
        // The press itself steps nothing; the timer does, every 50 ms.
        EXPECT_TRUE(rig.station.calls.empty()) << c.button;
        EXPECT_TRUE(rig.dialog->DigitalPtzTimer().isActive());
        EXPECT_EQ(rig.dialog->DigitalPtzTimer().interval(), 50);
        ASSERT_TRUE(WaitUi([&] { return rig.station.calls.size() >= 2; })) << c.button;
        rig.Release(c.button);
        EXPECT_FALSE(rig.dialog->DigitalPtzTimer().isActive());
        // Release stops the timer and resets the speed, so the next button starts again from
        // 1.001.
        EXPECT_FLOAT_EQ(rig.dialog->DigitalPtzSpeed(), 1.001f);
        const auto calls = rig.station.calls;
        EXPECT_EQ(calls[0].operation, c.operation);
        EXPECT_EQ(calls[0].enable, 1);
        EXPECT_NEAR(calls[0].speed, c.first, 1e-5) << c.button;
        EXPECT_NEAR(calls[1].speed, c.second, 1e-5) << c.button;
    }
    // Home and focus do nothing digitally, and no camera word went out.
    rig.station.calls.clear();
    rig.Press(PTZControlId::kHome);
    // No case in the loop above sent a camera word, so the list stays empty for the whole test.
    EXPECT_FALSE(rig.dialog->DigitalPtzTimer().isActive());
    EXPECT_TRUE(rig.Controls().empty());
}

TEST(PTZControlDlg, DigitalPtzOfAVersionOneServerEnablesTheButtonsButDoesNothing)
{
    PanelRig rig;
    // A version-one session: the check box still sends its enable call to the station.
    rig.Start(1);
    rig.CheckDigitalPtz();
    ASSERT_TRUE(WaitUi([&] { return rig.station.calls.size() == 1; }));
    ASSERT_TRUE(rig.Control(PTZControlId::kPanRight)->isEnabled());
    rig.Press(PTZControlId::kPanRight);
    // The press starts no timer, so the only recorded call stays the enable call.
    EXPECT_FALSE(rig.dialog->DigitalPtzTimer().isActive());
    rig.Release(PTZControlId::kPanRight);
    EXPECT_EQ(rig.station.calls.size(), 1u);
    EXPECT_TRUE(rig.Controls().empty());
}

TEST(PTZControlDlg, PaneChangesLogTheCameraInAgainOrOut)
{
    PanelRig rig;
    rig.Start();
    // The same pane again: a new record, so a logout and a new login.
    rig.dialog->OnPaneChanged(3);
    EXPECT_FALSE(rig.Panel().IsConnected());
    ASSERT_TRUE(WaitUi([&] { return rig.Panel().IsConnected(); }));
    EXPECT_EQ(rig.server.Requests("USERLOGIN").size(), 2u);
    EXPECT_EQ(rig.server.Requests("USERLOGOUT").size(), 1u);

    // A pane without a camera: "N/A", and the camera is logged out.
    rig.dialog->PostPaneChanged(5);
    ASSERT_TRUE(WaitUi([&] { return rig.server.Requests("USERLOGOUT").size() == 2; }));
    EXPECT_EQ(rig.dialog->CameraList()->count(), 1);
    EXPECT_EQ(rig.dialog->CameraList()->currentText().toStdString(), "N/A");
    EXPECT_EQ(rig.dialog->CaptionBar()->text().toStdString(), "N/A");
    EXPECT_FALSE(rig.Panel().IsConnected());
    EXPECT_FALSE(rig.Control(PTZControlId::kTiltUp)->isEnabled());
    // The button is disabled, so the press reaches no handler and no word is sent.
    rig.Press(PTZControlId::kTiltUp);
    EXPECT_TRUE(rig.Controls().empty());
}

TEST(PTZControlDlg, AFailedLoginLeavesThePanelDisabled)
{
    PanelRig rig;
    int sessions = 0;
    // Counts the sessions that start, to show the failed login starts none.
    QObject::connect(rig.dialog.get(), &CPTZControlDlg::SessionStarted, [&] { ++sessions; });
    rig.station.camera.password = "wrong";
    rig.dialog->OnPaneChanged(3);
    // The rejected login is awaited before the check, so the panel has had its chance to enable.
    ASSERT_TRUE(WaitUi([&] { return rig.server.Requests("USERLOGIN").size() == 1; }));
    EXPECT_FALSE(rig.Control(PTZControlId::kTiltUp)->isEnabled());
    // The next camera's session is the only one that starts.
    rig.station.camera.password = "admin";
    rig.Start();
    // Only the second, correct login started a session and read the PTZ info lines once.
    EXPECT_EQ(sessions, 1);
    EXPECT_EQ(rig.server.Requests("PTZGETPTZINFO").size(), 1u);
    // The failed login left no session to log out.
    EXPECT_TRUE(rig.server.Requests("USERLOGOUT").empty());
}
