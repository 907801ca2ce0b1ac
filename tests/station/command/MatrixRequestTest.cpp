// Reading XAMX/1.0 request heads: the request line, each method's defaults
// and mandatory "Url:", and the password mask of the protocol-error dump.
#include <gtest/gtest.h>

#include "station/command/MatrixRequest.h"

namespace {

// Whitespace of any kind separates the words, including a line end. That is why the third case
// takes "UserSessionNo:" from the next line as its protocol.
TEST(MatrixRequestLine, TakesTheFirstTwoWordsAcrossLineEnds)
{
    struct Case {
        std::string head;
        std::string method;
        std::string protocol;
    };
    // A 31-character method is refused and read as empty, while its protocol is still read. The
    // 30-character case shows the last length accepted.
    const std::string longWord(31, 'A');
    // In the last case an explicit length keeps the NUL inside the string; reading stops there, so
    // the protocol stays empty.
    const Case cases[] = {
        {"PING XAMX/1.0\r\n\r\n", "PING", "XAMX/1.0"},
        {"  SHOW\tXAMX/1.0 extra\r\n\r\n", "SHOW", "XAMX/1.0"},
        {"PING\r\nUserSessionNo: x\r\n\r\n", "PING", "UserSessionNo:"},
        {longWord + " XAMX/1.0\r\n\r\n", "", "XAMX/1.0"},
        {std::string(30, 'B') + " XAMX/1.0\r\n\r\n", std::string(30, 'B'), "XAMX/1.0"},
        {"\r\n\r\n", "", ""},
        {std::string("PING\0 XAMX/1.0", 14), "PING", ""},
    };
    for (const Case& c : cases) {
        const MatrixRequestLine line = ParseMatrixRequestLine(c.head);
        EXPECT_EQ(line.method, c.method) << c.head;
        EXPECT_EQ(line.protocol, c.protocol) << c.head;
    }
}

TEST(MatrixRequest, ShowReadsEveryKeyAndHidesDefaultsDiffer)
{
    // ServerName carries UTF-8 bytes that must come back unchanged. DeviceUniqueID "srv;1;42;"
    // splits into the text "srv" and device number 42.
    const std::string head = "SHOW XAMX/1.0\r\nUrl: xasp://10.0.0.1/live/3\r\nPort: 6000\r\n"
                             "ServerName: S\xC3\xBC" "d\r\nCameraName: Gate 1\r\nCameraType: Box\r\n"
                             "CurrProfile: Record1\r\nAlarmDesc: Door open\r\nDeviceUniqueID: srv;1;42;\r\n"
                             "ViewIndex: 2\r\nGridType: 6\r\nGridIndex: 5\r\nServerType: Vorun/Brannic\r\n"
                             "ServerVersion: 1,2,3,4\r\nServerUName: admin\r\nServerPass: p w\r\n"
                             "ModifyURL: 1\r\nSerialNum: 77\r\nForceReconnect: 1\r\nXASPVersion: 2.5\r\n\r\n";
    PaneCameraInfo show;
    ASSERT_TRUE(ReadShowRequest(head, show));
    EXPECT_EQ(show.camera.url, "xasp://10.0.0.1/live/3");
    EXPECT_EQ(show.camera.port, 6000);
    EXPECT_EQ(show.camera.serverName, "S\xC3\xBC" "d");
    EXPECT_EQ(show.camera.cameraName, "Gate 1");
    EXPECT_EQ(show.camera.currentProfile, "Record1");
    // alarmFlag is 1 in this head, which has an AlarmDesc, and 0 in the bare head below, which has
    // none.
    EXPECT_EQ(show.camera.alarmFlag, 1);
    EXPECT_EQ(show.camera.alarmText, "Door open");
    EXPECT_EQ(show.camera.deviceId.text, "srv");
    EXPECT_EQ(show.camera.deviceId.deviceNumber, 42u);
    EXPECT_EQ(show.viewIndex, 2);
    EXPECT_EQ(show.gridType, 6);
    EXPECT_EQ(show.gridIndex, 5);
    EXPECT_EQ(show.serverType, "Vorun/Brannic");
    EXPECT_EQ(show.serverVersion, "1,2,3,4");
    EXPECT_EQ(show.userName, "admin");
    // The password keeps its inner space: the value runs to the line end.
    EXPECT_EQ(show.password, "p w");
    EXPECT_EQ(show.camera.modifyUrlFlag, 1);
    EXPECT_EQ(show.camera.serialNumber, 77u);
    EXPECT_EQ(show.camera.forceReconnectFlag, 1);
    EXPECT_FLOAT_EQ(show.camera.streamProtocolVersion, 2.5f);

    PaneCameraInfo bare;
    // GridIndex "x" is present but not a number, and it still yields a successful read.
    ASSERT_TRUE(ReadShowRequest("SHOW XAMX/1.0\r\nUrl: u\r\nGridIndex: x\r\n\r\n", bare));
    EXPECT_EQ(bare.viewIndex, 0);
    // Absent keys fall back to fixed defaults: gridType -1, port 5150 and protocol version 1.0.
    EXPECT_EQ(bare.gridType, -1);
    EXPECT_EQ(bare.gridIndex, 0);  // present but not a number
    EXPECT_EQ(bare.camera.port, 5150);
    EXPECT_EQ(bare.camera.alarmFlag, 0);
    EXPECT_FLOAT_EQ(bare.camera.streamProtocolVersion, 1.0f);
    EXPECT_FALSE(bare.camera.deviceId.IsValid());

    PaneCameraInfo hide;
    ASSERT_TRUE(ReadHideRequest("HIDE XAMX/1.0\r\nUrl: u\r\nServerName: S\xC3\xBC" "d\r\n\r\n", hide));
    // A hide's view index defaults to -1, where a show's defaults to 0.
    EXPECT_EQ(hide.viewIndex, -1);
    EXPECT_EQ(hide.camera.serverName, "S\xC3\xBC" "d");
}

TEST(MatrixRequest, EveryCameraMethodRefusesAHeadWithoutUrl)
{
    // Key matching is case-sensitive, so "URL:" does not supply the mandatory "Url:" and all six
    // readers refuse this head.
    const std::string head = "X XAMX/1.0\r\nURL: upper case is another key\r\nPort: 1\r\n\r\n";
    PaneCameraInfo request;
    std::string alarm;
    EXPECT_FALSE(ReadShowRequest(head, request));
    EXPECT_FALSE(ReadHideRequest(head, request));
    EXPECT_FALSE(ReadAlarmHappenRequest(head, request, alarm));
    EXPECT_FALSE(ReadAlarmDisappearRequest(head, request));
    EXPECT_FALSE(ReadFocusCamRequest(head, request));
    EXPECT_FALSE(ReadModifyStreamProfileRequest(head, request));
}

TEST(MatrixRequest, ChangeGridAcceptsLayoutTypesOnly)
{
    struct Case {
        const char* head;
        bool valid;
        int gridType;
    };
    // Layouts 0 to 17 are accepted and a missing key means 6. Out-of-range values are still
    // written out while the read fails, and "six" reads as 0 and passes.
    const Case cases[] = {
        {"CHANGEGRID XAMX/1.0\r\n\r\n", true, 6},
        {"CHANGEGRID XAMX/1.0\r\nGridType: 0\r\n\r\n", true, 0},
        {"CHANGEGRID XAMX/1.0\r\nGridType: 17\r\n\r\n", true, 17},
        {"CHANGEGRID XAMX/1.0\r\nGridType: 18\r\n\r\n", false, 18},
        {"CHANGEGRID XAMX/1.0\r\nGridType: -1\r\n\r\n", false, -1},
        {"CHANGEGRID XAMX/1.0\r\nGridType: six\r\n\r\n", true, 0},
    };
    for (const Case& c : cases) {
        // The -5 start value shows that gridType is written in every case, including the refused
        // ones.
        int gridType = -5;
        EXPECT_EQ(ReadChangeGridRequest(c.head, gridType), c.valid) << c.head;
        EXPECT_EQ(gridType, c.gridType) << c.head;
    }
}

TEST(MatrixRequest, FailoverAndSwitchDefaults)
{
    FailoverRequest failover;
    ASSERT_TRUE(ReadStartFailoverRequest("STARTFAILOVER XAMX/1.0\r\nStart: 1\r\nSourceServerName: NVR 1\r\n\r\n",
                                         failover));
    EXPECT_EQ(failover.start, 1);
    EXPECT_EQ(failover.serverName, "NVR 1");
    // With no port key, the failover port defaults to 5220.
    EXPECT_EQ(failover.failoverPort, 5220);

    int first = 0;
    int second = 0;
    ASSERT_TRUE(ReadSwitchChannelRequest("SWITCHCHANNEL XAMX/1.0\r\nGridIndex2: 4\r\n\r\n", first, second));
    // A missing GridIndex gives -1, while GridIndex2 is read on its own.
    EXPECT_EQ(first, -1);
    EXPECT_EQ(second, 4);
}

TEST(MatrixRequest, MaskHidesEveryPasswordAndTheSessionAndKeepsTheRest)
{
    // Any key ending in ServerPass or UserSessionNo is masked, even with no space after its colon.
    // The line holding both names is masked from the first one, and the last ServerPass, with
    // neither a value nor a line end, is masked too.
    const std::string head = "VIEWSETTING XAMX/1.0\r\nServerPass: secret\r\nGrid0-Cam1-ServerPass:top secret\r\n"
                             "UserSessionNo: 0123456789abcdefABCDEF0123456789\r\nServerUName: admin\r\n"
                             "X-UserSessionNo:ServerPass: both\r\nServerPass:";
    // Masked values become " ***" to the end of their line; ServerUName and the request line stay
    // as they were.
    EXPECT_EQ(MaskSecretsInHead(head), "VIEWSETTING XAMX/1.0\r\nServerPass: ***\r\nGrid0-Cam1-ServerPass: ***\r\n"
                                       "UserSessionNo: ***\r\nServerUName: admin\r\n"
                                       "X-UserSessionNo: ***\r\nServerPass: ***");
}

} // namespace
