#pragma once
// Text a peer sent (a request head, a method word, a URL, a user name) goes
// into logs an operator prints with cat or tails in a terminal: a control
// byte in it could move the cursor, recolour the screen or forge a line.
// Every log that records such text writes it through here.
#include <string>
#include <string_view>

namespace platform {

enum class LogLineEnds {
    Escape,   // every byte below 0x20 is escaped: the text stays on one line
    KeepCrLf, // a CR LF pair stays, so a request head keeps its lines
};

// The text with every byte below 0x20 and 0x7F written as "\xNN" (two
// lower-case hex digits); all other bytes as they are.
std::string EscapeControlBytes(std::string_view text, LogLineEnds ends = LogLineEnds::Escape);

// One log line: escaped as above, except a final "\n", which is the line
// end the log writes itself.
std::string EscapeLogLine(std::string_view line);

} // namespace platform
