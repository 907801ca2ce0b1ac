#pragma once
// Readers of XAMX/1.0 request heads: the request line and the headers of the
// camera and cell methods. They only read; the responder decides what to
// answer. Every header is found by the station's one header rule (a
// case-sensitive "Key:" anywhere in the head, first occurrence wins) and a
// missing key leaves the method's default, which differs between methods and
// is part of the protocol. Each reader indexes the head's keys once, so a
// request costs time in proportion to its size, however many keys it reads.
//
// A number that does not fit the field it is read into (an int, a 32-bit
// unsigned number, a float) makes a reader return false (ViewSettingRead::
// OutOfRange): the method answers "XAMX/1.0 406 Invalid Parameters" rather
// than act on a wrapped value ("GridType: 4294967296" is not layout 0).
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "station/command/MatrixCommand.h"
#include "station/command/PaneCameraInfo.h"

struct DisplayOptions;

inline constexpr const char* kXamxProtocol = "XAMX/1.0";
// Longest method or protocol word the station takes; a longer one counts as
// empty.
inline constexpr size_t kMaxRequestWord = 30;

struct MatrixRequestLine {
    std::string method;
    std::string protocol;
};

// The first two white-space-separated words of the head (line ends count as
// white space, so a request line of one word takes the next line's first word
// as its protocol).
MatrixRequestLine ParseMatrixRequestLine(std::string_view head);

// "UserSessionNo:" as a word; empty when missing.
std::string ReadUserSessionNumber(std::string_view head);

// Each camera method fills a PaneCameraInfo from its defaults. False when the
// mandatory "Url:" is missing or a number does not fit (the method answers
// 406 and queues nothing).
bool ReadShowRequest(std::string_view head, PaneCameraInfo& request);
bool ReadHideRequest(std::string_view head, PaneCameraInfo& request);
bool ReadAlarmHappenRequest(std::string_view head, PaneCameraInfo& request, std::string& alarmText);
bool ReadAlarmDisappearRequest(std::string_view head, PaneCameraInfo& request);
bool ReadFocusCamRequest(std::string_view head, PaneCameraInfo& request);
bool ReadModifyStreamProfileRequest(std::string_view head, PaneCameraInfo& request);

// "GridIndex1:" and "GridIndex2:"; -1 (no pane) when missing.
bool ReadSwitchChannelRequest(std::string_view head, int& gridIndex1, int& gridIndex2);
// "GridType:" (default 6); false when it is not a layout type 0..17.
bool ReadChangeGridRequest(std::string_view head, int& gridType);

struct FailoverRequest {
    int start = 0;
    std::string serverName;
    std::string originalAddress;
    std::string failoverAddress;
    int failoverPort = 5220;
};
bool ReadStartFailoverRequest(std::string_view head, FailoverRequest& request);

// --- views, tours and auto-scan ---------------------------------------------

// A VIEWSETTING carries at most this many pane positions ("GridCount:") and
// this many cameras in all (the sum of "Grid%d-CamCount:"): the station
// refuses more rather than loop over a count the client made up.
inline constexpr int kMaxViewPositions = 1024;
inline constexpr int kMaxViewCameras = 1024;

struct ViewSettingRequest {
    int layoutType = -1;  // "ViewType:"
    int viewIndex = -1;   // "ViewIndex:"
    ViewPaneMap panes;
    // Cameras whose "DeviceUniqueID:" is not valid, which no pane can show:
    // how many, and the first one's position and identity as sent.
    int unshowableCameras = 0;
    int firstUnshowablePosition = -1;
    std::string firstUnshowableIdentity;
};

enum class ViewSettingRead {
    Ok,
    MissingUrl,  // a camera block without "Grid%d-Cam%d-Url:"
    TooLarge,    // more positions or cameras than the limits above
    OutOfRange,  // a number that does not fit its field
};
ViewSettingRead ReadViewSettingRequest(std::string_view head, ViewSettingRequest& request);

// GOTOVIEW: view index, page ("AutoscanIndex:") and carousel flag, all 0 by
// default, in the pane record's viewIndex, autoScanIndex and
// viewCarouselFlag.
bool ReadGotoViewRequest(std::string_view head, PaneCameraInfo& request);
// TOUR: "ViewIndex:", "GridIndex:" (the view position) and "TourIndex:", 0
// by default.
bool ReadTourRequest(std::string_view head, PaneCameraInfo& request);
// AUTOSCAN: "Enable:", 0 by default.
bool ReadAutoScanRequest(std::string_view head, int& enable);

// --- camera control ------------------------------------------------------------

// IMV: "GridType:", "GridIndex:" and "TourIndex:" (-1 by default) and the
// fisheye block ("IMVOperation:" .. "IMV-PositionZoomView%d:").
bool ReadImvRequest(std::string_view head, PaneCameraInfo& request);
// DPTZOp: "GridType:", "GridIndex:" (-1), "DPTZOperation:", "DPTZEnable:"
// (0) and "DPTZSpeed:" (1.001).
bool ReadDigitalPtzRequest(std::string_view head, PaneCameraInfo& request);
// IVSOp: "GridType:", "GridIndex:" (-1) and the four analytics values (0).
bool ReadIvsRequest(std::string_view head, PaneCameraInfo& request);
// "GridType:" and "GridIndex:" of the queries, -1 by default.
bool ReadPaneQuery(std::string_view head, int& gridType, int& gridIndex);
// GETRECORDMODE: the pane and "RecordIndex:" (0).
bool ReadRecordModeRequest(std::string_view head, int& gridType, int& gridIndex, int& recordIndex);

// --- options -------------------------------------------------------------------

// What a SETOPTION changed beyond the stored values.
struct SetOptionChanges {
    bool fixedScreenRatio = false;  // "FixScreenRatio:" differs from before
    bool font = false;              // a "Cam-" or "POS-" key was stored
};
// Stores every readable key of a SETOPTION into the options and the auto-scan
// interval; a missing key, or one without a readable number, leaves its
// option as it was. False, with nothing stored, when a number does not fit.
bool ReadSetOptionRequest(std::string_view head, DisplayOptions& options, uint32_t& autoScanInterval,
                          SetOptionChanges& changes);

// The "POS%04d:" keys of a POSWHITELIST name at most this many entries.
inline constexpr int kMaxPosWhiteListEntries = 10000;
// POSWHITELIST: "POSNum:" entries "POS0000:", "POS0001:", ... as words, an
// empty text for a missing key; no entry for a POSNum of 0 or less. False,
// with the list untouched, when POSNum is above the limit or does not fit.
bool ReadPosWhiteListRequest(std::string_view head, std::vector<std::string>& list);

// The head as the protocol-error dump writes it: the value of every key that
// carries a secret replaced by "***", everything else as received. The
// secrets are the server passwords ("ServerPass:" and its "Grid%d-Cam%d-"
// forms) and the user session number ("UserSessionNo:"), with which anyone
// who reads the dump could drive the wall as the logged-in client.
std::string MaskSecretsInHead(std::string_view head);
