#pragma once
// Runs xaagentctl with arguments (each passed as one word, standard error
// dropped) and reads its standard output as JSON objects, one a line.
#include <QJsonObject>

#include <string>
#include <vector>

namespace xatest {

struct CtlRun {
    int status = -1; // the exit status
    std::vector<QJsonObject> lines;
};

CtlRun RunAgentCtl(const std::string& program, const std::vector<std::string>& args);

} // namespace xatest
