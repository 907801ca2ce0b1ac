#pragma once
// The agent library's progress and failure texts ("Push Request, type = ",
// "RPC OK", ...). They go to standard output exactly as given, with no line
// end added, so consecutive texts run together on one line; only a text that
// ends in "\n" ends a line. Each call is written whole: texts of different
// threads never interleave inside one call.
#include <functional>
#include <sstream>
#include <string_view>

namespace xaagent {

using ProgressSink = std::function<void(std::string_view)>;

void PrintProgress(std::string_view text);

// The parts streamed into one text and printed with one call.
template <typename... Parts>
void PrintProgressOf(const Parts&... parts)
{
    std::ostringstream text;
    (text << ... << parts);
    PrintProgress(text.str());
}

// Replaces where the texts go (tests capture them, xaagentctl sends them to
// standard error) and returns the previous sink; an empty sink restores
// standard output.
ProgressSink SetProgressSink(ProgressSink sink);

} // namespace xaagent
