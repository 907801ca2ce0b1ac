#pragma once
// xaagentctl xml KIND: reads a wrapper's XML text from standard input into
// the wrapper of that kind and writes the wrapper's text to standard output.
#include <string>
#include <vector>

// The kinds, as the usage text lists them.
extern const char* const kXmlKinds;

// Exit status: 0 written, 1 the text was not read, 64 usage.
int RunXml(const std::vector<std::string>& args);
