#pragma once
// Runs xaagentctl with arguments (each passed as one word) and reads its
// standard output as JSON objects, one a line, and its standard error as text;
// and what tests that read its output line by line need.
#include <QJsonObject>

#include <string>
#include <vector>

namespace xatest {

struct CtlRun {
    int status = -1; // the exit status
    std::vector<QJsonObject> lines;
    std::string err; // standard error
};

CtlRun RunAgentCtl(const std::string& program, const std::vector<std::string>& args);

// `argv` run through the shell with its standard error written to
// `errorFile`, for a program a test reads line by line.
std::vector<std::string> WithStderrTo(const std::string& errorFile, const std::vector<std::string>& argv);

// xaagentctl's own lines ("xaagentctl: ...") in a standard error text, which
// also holds the library's progress texts.
std::vector<std::string> OwnLines(const std::string& text);

} // namespace xatest
