#pragma once
// xaagentctl's own messages on standard error, beside the agent library's
// progress texts there. Those run together with no line end, so a message
// first ends the open progress line: each message stands on a line of its own.
#include <string>
#include <string_view>

// The sink xaagentctl gives the library's progress texts.
void PrintProgressText(std::string_view text);

// "xaagentctl: <text>" on a line of its own.
void PrintProblem(const std::string& text);

// "N of the K pictures asked".
std::string PicturesAsked(int pictures, int wanted);

// "xaagentctl: the stream ended after N of the K pictures asked: <why>", for
// a stream that broke before its pictures came.
void PrintStreamEnded(int pictures, int wanted, const std::string& why);
