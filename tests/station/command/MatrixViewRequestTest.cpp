// Reading the heads of the view, fisheye and option methods: VIEWSETTING's
// position and camera blocks with their limits, the fisheye, digital-PTZ and
// analytics keys with their defaults, SETOPTION (only readable keys change an
// option) and POSWHITELIST.
#include <gtest/gtest.h>

#include "station/command/MatrixRequest.h"
#include "station/core/MatrixConfig.h"
#include "tests/support/ViewSettingHead.h"

namespace {

// Ends the head with the blank line the readers look for; each entry in `lines` must bring its own
// "\r\n".
std::string Head(const std::string& method, const std::string& lines)
{
    return method + " XAMX/1.0\r\n" + lines + "\r\n";
}

TEST(ViewSettingRequest, ReadsEveryKeyOfACameraBlock)
{
    // One position block (Index 5) with two cameras. The first sets every key a camera block can
    // carry, and the second only its URL.
    const std::string head = Head("VIEWSETTING",
                                  "ViewType: 1\r\nViewIndex: 2\r\nGridCount: 1\r\nIsUpdate: 1\r\n"
                                  "Grid0-Index: 5\r\nGrid0-CamCount: 2\r\n"
                                  "Grid0-Cam0-Url: xasp://10.0.0.1/live/1\r\nGrid0-Cam0-Port: 6000\r\n"
                                  "Grid0-Cam0-ServerName: NVR\r\nGrid0-Cam0-CameraName: Gate\r\n"
                                  "Grid0-Cam0-CameraType: Box\r\nGrid0-Cam0-ServerType: Vorun/Brannic\r\n"
                                  "Grid0-Cam0-ServerVersion: 1,2,3,4\r\nGrid0-Cam0-DeviceUniqueID: srv;0;7;\r\n"
                                  "Grid0-Cam0-ServerUName: admin\r\nGrid0-Cam0-ServerPass: pw\r\n"
                                  "Grid0-Cam0-TimeZoneBias: -60\r\nGrid0-Cam0-XASPVersion: 2.5\r\n"
                                  "Grid0-Cam0-DrawZone: 1\r\nGrid0-Cam0-DrawLine: 2\r\nGrid0-Cam0-DrawCounter: 3\r\n"
                                  "Grid0-Cam0-DisplayFlags: 4294967295\r\nGrid0-Cam0-IMVOperation: 16\r\n"
                                  "Grid0-Cam0-IMVPosition: 2\r\nGrid0-Cam0-IMVViewType: 3\r\n"
                                  "Grid0-Cam0-IMVViewIndex: 4\r\nGrid0-Cam0-IMVSpeed: 0.5\r\n"
                                  "Grid0-Cam0-IMVPan3: 10.5\r\nGrid0-Cam0-IMVTilt0: -20\r\nGrid0-Cam0-IMVZoom2: 1.5\r\n"
                                  "Grid0-Cam1-Url: xasp://10.0.0.1/live/2\r\n");
    ViewSettingRequest request;
    ASSERT_EQ(ReadViewSettingRequest(head, request), ViewSettingRead::Ok);
    EXPECT_EQ(request.layoutType, 1);
    EXPECT_EQ(request.viewIndex, 2);
    ASSERT_EQ(request.panes.size(), 1u);
    // Panes are keyed by the block's "-Index" value, 5 here, not by its block number 0.
    const std::vector<PaneCameraInfo>& list = request.panes.at(5);
    ASSERT_EQ(list.size(), 2u);

    const PaneCameraInfo& first = list[0];
    // Each camera takes its gridIndex from the position block it belongs to.
    EXPECT_EQ(first.gridIndex, 5);
    EXPECT_EQ(first.camera.url, "xasp://10.0.0.1/live/1");
    EXPECT_EQ(first.camera.port, 6000);
    EXPECT_EQ(first.camera.serverName, "NVR");
    EXPECT_EQ(first.camera.cameraName, "Gate");
    EXPECT_EQ(first.camera.cameraType, "Box");
    EXPECT_EQ(first.serverType, "Vorun/Brannic");
    EXPECT_EQ(first.serverVersion, "1,2,3,4");
    EXPECT_EQ(first.camera.deviceId.deviceNumber, 7u);
    EXPECT_EQ(first.userName, "admin");
    EXPECT_EQ(first.password, "pw");
    // TimeZoneBias is signed, so -60 survives the read.
    EXPECT_EQ(first.camera.timeZoneBias, -60);
    EXPECT_FLOAT_EQ(first.camera.streamProtocolVersion, 2.5f);
    EXPECT_EQ(first.drawZone, 1);
    EXPECT_EQ(first.drawLine, 2);
    EXPECT_EQ(first.drawCounter, 3);
    // DisplayFlags takes the full unsigned 32-bit value 4294967295.
    EXPECT_EQ(first.displayFlags, 0xFFFFFFFFu);
    EXPECT_EQ(first.fisheye.operation, 16);
    EXPECT_EQ(first.fisheye.position, 2u);
    EXPECT_EQ(first.fisheye.viewType, 3u);
    EXPECT_EQ(first.fisheye.viewIndex, 4u);
    EXPECT_FLOAT_EQ(first.fisheye.speed, 0.5f);
    // The trailing digit of "IMVPan3", "IMVTilt0" and "IMVZoom2" selects the array element.
    EXPECT_FLOAT_EQ(first.fisheye.pan[3], 10.5f);
    EXPECT_FLOAT_EQ(first.fisheye.tilt[0], -20.0f);
    EXPECT_FLOAT_EQ(first.fisheye.zoom[2], 1.5f);

    // A camera with its URL only has the block's defaults.
    const PaneCameraInfo& second = list[1];
    // A camera with only a URL gets the block defaults: port 5150, fisheye view type 1, speed 1.0
    // and protocol 1.0.
    EXPECT_EQ(second.camera.port, 5150);
    EXPECT_EQ(second.fisheye.viewType, 1u);
    EXPECT_FLOAT_EQ(second.fisheye.speed, 1.0f);
    EXPECT_FLOAT_EQ(second.camera.streamProtocolVersion, 1.0f);
    EXPECT_FALSE(second.camera.deviceId.IsValid());
}

// Both positions and cameras are capped at 1024, and the camera cap counts across all positions
// together.
TEST(ViewSettingRequest, PositionsCountsAndMissingUrls)
{
    struct Case {
        const char* name;
        std::string lines;
        ViewSettingRead result;
        size_t positions;
    };
    const std::string camera = "Grid0-Cam0-Url: u0\r\n";
    // Blocks without a "-Index" key share one position, so the 1024 blocks at the limit collapse
    // into one. In the over-limit camera case, 1 + 1024 = 1025 cameras gives TooLarge. A missing
    // URL gives MissingUrl even after complete cameras.
    const Case cases[] = {
        {"no positions", "ViewType: 6\r\n", ViewSettingRead::Ok, 0},
        {"empty position is kept", "GridCount: 1\r\nGrid0-Index: 3\r\n", ViewSettingRead::Ok, 1},
        {"later block of a position replaces the earlier",
         "GridCount: 2\r\nGrid0-Index: 3\r\nGrid0-CamCount: 1\r\n" + camera
             + "Grid1-Index: 3\r\nGrid1-CamCount: 0\r\n",
         ViewSettingRead::Ok, 1},
        {"missing url after complete cameras",
         "GridCount: 2\r\nGrid0-CamCount: 1\r\n" + camera + "Grid1-Index: 1\r\nGrid1-CamCount: 2\r\n"
             + "Grid1-Cam0-Url: u1\r\n",
         ViewSettingRead::MissingUrl, 0},
        {"negative counts read nothing", "GridCount: -4\r\nGrid0-CamCount: 1\r\n", ViewSettingRead::Ok, 0},
        {"positions at the limit", "GridCount: 1024\r\n", ViewSettingRead::Ok, 1},
        {"positions over the limit", "GridCount: 1025\r\n", ViewSettingRead::TooLarge, 0},
        {"positions without end", "GridCount: 2147483647\r\n", ViewSettingRead::TooLarge, 0},
        {"cameras over the limit", "GridCount: 1\r\nGrid0-CamCount: 1025\r\n", ViewSettingRead::TooLarge, 0},
        {"cameras over the limit in all",
         "GridCount: 2\r\nGrid0-CamCount: 1\r\n" + camera + "Grid1-CamCount: 1024\r\n",
         ViewSettingRead::TooLarge, 0},
    };
    for (const Case& c : cases) {
        ViewSettingRequest request;
        EXPECT_EQ(ReadViewSettingRequest(Head("VIEWSETTING", c.lines), request), c.result) << c.name;
        // Panes are checked only on Ok; the other results say nothing of what the request holds.
        if (c.result == ViewSettingRead::Ok) {
            EXPECT_EQ(request.panes.size(), c.positions) << c.name;
        }
    }
    // Case 2 is read again: position 3 keeps the second block's zero cameras, not the first
    // block's one.
    ViewSettingRequest replaced;
    ReadViewSettingRequest(Head("VIEWSETTING", cases[2].lines), replaced);
    EXPECT_TRUE(replaced.panes.at(3).empty());
}

TEST(ViewSettingRequest, ViewKeysAfterACameraBlockAreFoundInItsFisheyeKeys)
{
    // Keys are found anywhere in the head: "ViewType:" and "ViewIndex:" first
    // occur inside the camera's "IMVViewType:" and "IMVViewIndex:".
    const std::string head = Head("VIEWSETTING",
                                  "GridCount: 1\r\nGrid0-CamCount: 1\r\nGrid0-Cam0-Url: u\r\n"
                                  "Grid0-Cam0-IMVViewType: 2\r\nGrid0-Cam0-IMVViewIndex: 3\r\n"
                                  "ViewType: 6\r\nViewIndex: 1\r\n");
    ViewSettingRequest request;
    ASSERT_EQ(ReadViewSettingRequest(head, request), ViewSettingRead::Ok);
    EXPECT_EQ(request.layoutType, 2);
    EXPECT_EQ(request.viewIndex, 3);
}

// A view of 66 cameras fills a head of about 63 KB, near the head limit;
// every camera's keys are read from their own block.
TEST(ViewSettingRequest, LargestViewReadsEveryCamerasOwnKeys)
{
    const int cameras = 66;
    const std::string head = xatest::ViewSettingHead(cameras);
    // The two bounds keep the generated head near 64 KiB but under it.
    ASSERT_GT(head.size(), 62000u);
    ASSERT_LT(head.size(), 64u * 1024u);
    ViewSettingRequest request;
    ASSERT_EQ(ReadViewSettingRequest(head, request), ViewSettingRead::Ok);
    int read = 0;
    // Every value is compared with what the generator gives for that position and camera, so a key
    // read from a neighbouring block shows up as a mismatch.
    for (const auto& [position, list] : request.panes) {
        for (size_t c = 0; c < list.size(); ++c) {
            const PaneCameraInfo& entry = list[c];
            const int camera = static_cast<int>(c);
            EXPECT_EQ(entry.gridIndex, position);
            EXPECT_EQ(entry.camera.url, xatest::ViewCameraUrl(position, camera));
            EXPECT_EQ(entry.camera.timeZoneBias, xatest::ViewCameraBias(position, camera));
            EXPECT_EQ(entry.camera.serverName, "NVR " + std::to_string(position));
            EXPECT_EQ(entry.camera.deviceId.deviceNumber, static_cast<uint64_t>(camera));
            // zoom[3] is not set in the generated head and keeps its default of 1.0.
            EXPECT_FLOAT_EQ(entry.fisheye.zoom[3], 1.0f);
            ++read;
        }
    }
    // All 66 cameras are accounted for, so none was dropped or merged.
    EXPECT_EQ(read, cameras);
}

TEST(CameraControlRequests, DefaultsAndValues)
{
    PaneCameraInfo goTo;
    // GOTOVIEW without a carousel key leaves viewCarouselFlag at 0.
    ASSERT_TRUE(ReadGotoViewRequest(Head("GOTOVIEW", "ViewIndex: 2\r\nAutoscanIndex: 1\r\n"), goTo));
    EXPECT_EQ(goTo.viewIndex, 2);
    EXPECT_EQ(goTo.autoScanIndex, 1);
    EXPECT_EQ(goTo.viewCarouselFlag, 0);

    PaneCameraInfo tour;
    // A TOUR with only TourIndex defaults both view and position to 0.
    ASSERT_TRUE(ReadTourRequest(Head("TOUR", "TourIndex: 2\r\n"), tour));
    EXPECT_EQ(tour.viewIndex, 0);
    EXPECT_EQ(tour.gridIndex, 0);
    EXPECT_EQ(tour.tourIndex, 2);

    PaneCameraInfo imv;
    // IMV uses its own key names: "IMV-PositionPanView2" fills pan[2], and gridIndex and tourIndex
    // default to -1.
    ASSERT_TRUE(ReadImvRequest(Head("IMV", "GridType: 1\r\nIMVOperation: 16\r\nIMVViewType: 4294967295\r\n"
                                           "IMV-PositionPanView2: 45.5\r\nIMV-PositionZoomView0: 2\r\n"),
                               imv));
    EXPECT_EQ(imv.gridType, 1);
    EXPECT_EQ(imv.gridIndex, -1);
    EXPECT_EQ(imv.tourIndex, -1);
    EXPECT_EQ(imv.fisheye.operation, 16);
    EXPECT_EQ(imv.fisheye.viewType, 0xFFFFFFFFu);
    EXPECT_FLOAT_EQ(imv.fisheye.speed, 1.0f);
    EXPECT_FLOAT_EQ(imv.fisheye.pan[2], 45.5f);
    EXPECT_FLOAT_EQ(imv.fisheye.zoom[0], 2.0f);

    // Without a speed the digital PTZ keeps 1.001, not 1.0.
    PaneCameraInfo dptz;
    ASSERT_TRUE(ReadDigitalPtzRequest(Head("DPTZOp", "GridIndex: 3\r\nDPTZEnable: 1\r\n"), dptz));
    // For DPTZ, grid type -1 is the default when no GridType is sent.
    EXPECT_EQ(dptz.gridType, -1);
    EXPECT_EQ(dptz.gridIndex, 3);
    EXPECT_EQ(dptz.digitalPtz.enable, 1);
    EXPECT_EQ(dptz.digitalPtz.operation, 0);
    EXPECT_FLOAT_EQ(dptz.digitalPtzSpeed, 1.001f);

    PaneCameraInfo ivs;
    ASSERT_TRUE(ReadIvsRequest(Head("IVSOp", "DrawZone: 1\r\nDrawLine: x\r\nDisplayFlags: 6\r\n"), ivs));
    EXPECT_EQ(ivs.drawZone, 1);
    // DrawLine "x" reads as 0, and a missing DrawCounter is also 0.
    EXPECT_EQ(ivs.drawLine, 0);
    EXPECT_EQ(ivs.drawCounter, 0);
    EXPECT_EQ(ivs.displayFlags, 6u);

    int gridType = 0;
    int gridIndex = 0;
    int recordIndex = 5;
    // recordIndex starts at 5 to show that a missing key overwrites it with 0.
    ASSERT_TRUE(ReadRecordModeRequest(Head("GETRECORDMODE", "GridIndex: 2\r\n"), gridType, gridIndex, recordIndex));
    EXPECT_EQ(gridType, -1);
    EXPECT_EQ(gridIndex, 2);
    EXPECT_EQ(recordIndex, 0);
    int enable = 5;
    // An empty AUTOSCAN head sets enable to 0 rather than leaving the old 5.
    EXPECT_TRUE(ReadAutoScanRequest(Head("AUTOSCAN", ""), enable));
    EXPECT_EQ(enable, 0);
    EXPECT_TRUE(ReadAutoScanRequest(Head("AUTOSCAN", "Enable: 1\r\n"), enable));
    EXPECT_EQ(enable, 1);
}

TEST(SetOptionRequest, StoresReadableKeysOnlyAndReportsWhatChanged)
{
    DisplayOptions options;
    uint32_t interval = 3;
    SetOptionChanges changes;
    // The key spelled "AutoScanInteral" fills interval. OSDShowDate 5 counts as on and OSDShowTime
    // -1 as off.
    ASSERT_TRUE(ReadSetOptionRequest(
        Head("SETOPTION", "FixScreenRatio: 1\r\nAutoScanInteral: 7\r\nDisplayCam: 0\r\nOSDShowDate: 5\r\n"
                          "OSDShowTime: -1\r\nDisplayServerName: x\r\nCam-FontColor: 16777215\r\n"
                          "POS-FontColor: 0\r\nPOS-Font: \r\nOSDClientTimeZoneBias: -120\r\n"),
        options, interval, changes));
    EXPECT_TRUE(changes.fixedScreenRatio);
    EXPECT_TRUE(changes.font);
    EXPECT_EQ(options.fixedScreenRatio, 1);
    EXPECT_EQ(interval, 7u);
    EXPECT_EQ(options.displayCameraCaption, 0);
    EXPECT_TRUE(options.showDate);
    EXPECT_FALSE(options.showTime);
    EXPECT_EQ(options.displayServerName, 1);  // a letter leaves the option
    // Setting a text color also sets its contrast color: white text gets black, and black text
    // gets white.
    EXPECT_EQ(options.cameraFont.textColor, 0xFFFFFFu);
    EXPECT_EQ(options.cameraFont.contrastColor, 0x000000u);
    EXPECT_EQ(options.posFont.textColor, 0u);
    EXPECT_EQ(options.posFont.contrastColor, 0xFFFFFFu);
    EXPECT_EQ(options.posFont.face, "");  // a text key stores also an empty value
    EXPECT_EQ(options.clientTimeZoneBias, -120);

    // The same ratio again is no change; a bold flag alone is a font change.
    ASSERT_TRUE(ReadSetOptionRequest(Head("SETOPTION", "FixScreenRatio: 1\r\n"), options, interval, changes));
    EXPECT_FALSE(changes.fixedScreenRatio);
    EXPECT_FALSE(changes.font);
    ASSERT_TRUE(
        ReadSetOptionRequest(Head("SETOPTION", "Cam-Bold: 0\r\nOSDShowDate: z\r\n"), options, interval, changes));
    EXPECT_TRUE(changes.font);
    EXPECT_EQ(options.cameraFont.bold, 0);
    EXPECT_TRUE(options.showDate);
}

TEST(PosWhiteListRequest, FourDigitKeysEmptyWhenMissingAndBounded)
{
    std::vector<std::string> list = {"old"};
    // POSNum 2 replaces the old list with two entries: a missing "POS0000" gives an empty string,
    // and "POS0001" keeps only its text before the first space.
    ASSERT_TRUE(ReadPosWhiteListRequest(Head("POSWHITELIST", "POSNum: 2\r\nPOS0001: 10.0.0.1_7 tail\r\n"), list));
    EXPECT_EQ(list, (std::vector<std::string>{"", "10.0.0.1_7"}));

    // A negative count gives an empty list and the read still succeeds.
    ASSERT_TRUE(ReadPosWhiteListRequest(Head("POSWHITELIST", "POSNum: -3\r\n"), list));
    EXPECT_TRUE(list.empty());

    list = {"kept"};
    // 10001 is refused and leaves the list untouched; 10000 is the largest count accepted, with
    // every entry empty here.
    EXPECT_FALSE(ReadPosWhiteListRequest(Head("POSWHITELIST", "POSNum: 10001\r\n"), list));
    EXPECT_EQ(list, (std::vector<std::string>{"kept"}));
    EXPECT_TRUE(ReadPosWhiteListRequest(Head("POSWHITELIST", "POSNum: 10000\r\n"), list));
    EXPECT_EQ(list.size(), 10000u);
}

} // namespace
