#pragma once
// Readers of XAMX/1.0 request heads: the request line and the headers of the
// camera and cell methods. They only read; the responder decides what to
// answer. Every header is found by the station's one header rule (a
// case-sensitive "Key:" anywhere in the head, first occurrence wins) and a
// missing key leaves the method's default, which differs between methods and
// is part of the protocol.
#include <string>
#include <string_view>

#include "station/command/PaneCameraInfo.h"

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
// mandatory "Url:" is missing (the method answers 406 and queues nothing).
bool ReadShowRequest(std::string_view head, PaneCameraInfo& request);
bool ReadHideRequest(std::string_view head, PaneCameraInfo& request);
bool ReadAlarmHappenRequest(std::string_view head, PaneCameraInfo& request, std::string& alarmText);
bool ReadAlarmDisappearRequest(std::string_view head, PaneCameraInfo& request);
bool ReadFocusCamRequest(std::string_view head, PaneCameraInfo& request);
bool ReadModifyStreamProfileRequest(std::string_view head, PaneCameraInfo& request);

// "GridIndex1:" and "GridIndex2:"; -1 (no pane) when missing.
void ReadSwitchChannelRequest(std::string_view head, int& gridIndex1, int& gridIndex2);
// "GridType:" (default 6); false when it is not a layout type 0..17.
bool ReadChangeGridRequest(std::string_view head, int& gridType);

struct FailoverRequest {
    int start = 0;
    std::string serverName;
    std::string originalAddress;
    std::string failoverAddress;
    int failoverPort = 5220;
};
FailoverRequest ReadStartFailoverRequest(std::string_view head);

// The head as the protocol-error dump writes it: the value of every key that
// carries a server password ("ServerPass:" and its "Grid%d-Cam%d-" forms)
// replaced by "***", everything else as received.
std::string MaskPasswordsInHead(std::string_view head);
