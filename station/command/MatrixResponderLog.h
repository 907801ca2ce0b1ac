#pragma once
// The two files the command protocol writes in the station's data folder:
// the dump of the latest request with a wrong protocol token or an unknown
// method, and the day's list of requests that took too long.
#include <cstdint>
#include <string>
#include <string_view>

inline constexpr const char* kProtocolErrorFile = "MatrixProtocolError.log";

// Both record what a client sent: every byte of it below 0x20 and 0x7F is
// written as "\xNN" (platform::EscapeControlBytes), except the CR LF that
// ends a line of the head.
//
// Overwrites "MatrixProtocolError.log" (readable by the station's user only)
// with the head (server passwords and the session number masked) and the
// method and protocol words. Nothing when it cannot be written.
void WriteProtocolErrorDump(std::string_view head, const std::string& method, const std::string& protocol);

// Appends "[%Y/%m/%d %H:%M:%S] Long response time = ... ms. (Method = ...,
// Threshold = ... ms)" to "Log/MatrixResponder_%Y%m%d.log".
void LogSlowRequest(uint32_t elapsedMs, const std::string& method, uint32_t thresholdMs);

// One line on the matrix server's log (the debugger output, where the
// server's logins and the live view's connects go) for a camera request
// whose "DeviceUniqueID:" is not valid. The request is carried out and
// answered as always, but a pane draws only a camera whose identity is
// valid ("text;server;device;"): without the line nothing tells the
// operator why the pane stays black. The identity is as the client sent it.
void LogUnshowableCamera(std::string_view method, std::string_view pane, std::string_view identity);

// Paths, for tests and the README.
std::string ProtocolErrorDumpPath();
std::string SlowRequestLogPath();
