#pragma once
// Runs xaagentctl with arguments (each passed as one word) and reads its
// standard output as JSON objects, one a line, and its standard error as text.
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

} // namespace xatest
