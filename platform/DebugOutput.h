#pragma once
// The debugger-output channel of the station (OutputDebugStringA on Windows).
// Each call delivers one whole line to the sink; lines of different threads do
// not interleave. The default sink writes to stderr with a line end added when
// the text lacks one; tests install a sink of their own to capture lines.
#include <functional>
#include <string_view>

namespace platform {

using DebugSink = std::function<void(std::string_view)>;

void DebugOutput(std::string_view text);
void DebugOutputF(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Replaces the sink and returns the previous one; an empty sink restores stderr.
DebugSink SetDebugSink(DebugSink sink);

} // namespace platform
