#include "tests/agent/support/AgentCtl.h"

#include <QByteArray>
#include <QJsonDocument>

#include <sys/wait.h>

#include "tests/support/TempDir.h"

namespace xatest {

CtlRun RunAgentCtl(const std::string& program, const std::vector<std::string>& args)
{
    std::string command = program;
    for (const std::string& arg : args) {
        command += " '";
        for (const char c : arg)
            command += c == '\'' ? std::string("'\\''") : std::string(1, c);
        command += "'";
    }
    std::string output;
    const int raw = RunCommand(command + " 2>/dev/null", &output);
    CtlRun run;
    run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : raw;
    for (const QByteArray& line : QByteArray::fromStdString(output).split('\n'))
        if (!line.isEmpty())
            run.lines.push_back(QJsonDocument::fromJson(line).object());
    return run;
}

} // namespace xatest
