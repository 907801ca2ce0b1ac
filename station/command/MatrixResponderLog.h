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

// Paths, for tests and the README.
std::string ProtocolErrorDumpPath();
std::string SlowRequestLogPath();
