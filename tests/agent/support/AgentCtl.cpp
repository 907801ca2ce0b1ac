/*
 * Builds shell command lines and reads what xaagentctl prints back. Quoted makes one shell word,
 * RunAgentCtl runs the program and parses standard output as one JSON object per line,
 * WithStderrTo wraps an argv so its standard error goes to a file, and OwnLines keeps only the
 * program's own prefixed lines.
 */
#include "tests/agent/support/AgentCtl.h"

#include <QByteArray>
#include <QJsonDocument>

#include <sys/wait.h>

#include <sstream>

#include "tests/support/TempDir.h"

namespace xatest {

namespace {

// One shell word, whatever it holds.
std::string Quoted(const std::string& word)
{
    std::string quoted = "'";
    for (const char c : word)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

} // namespace

CtlRun RunAgentCtl(const std::string& program, const std::vector<std::string>& args)
{
    // The program itself is not quoted, so it may carry its own words.
    std::string command = program;
    for (const std::string& arg : args)
        command += " " + Quoted(arg);
    const TempDir errors;
    const std::string errPath = errors.File("stderr");
    std::string output;
    const int raw = RunCommand(command + " 2>" + Quoted(errPath), &output);
    CtlRun run;
    // A normal exit gives the exit code; a signal death keeps the raw wait status.
    run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : raw;
    run.err = ReadFile(errPath);
    for (const QByteArray& line : QByteArray::fromStdString(output).split('\n'))
        if (!line.isEmpty())
            run.lines.push_back(QJsonDocument::fromJson(line).object());
    return run;
}

std::vector<std::string> WithStderrTo(const std::string& errorFile, const std::vector<std::string>& argv)
{
    // In the script, $0 is "sh" and $1 the error file; shift drops it so "$@" is argv, and exec
    // replaces the shell with the program.
    std::vector<std::string> wrapped = {"/bin/sh", "-c", "f=$1; shift; exec \"$@\" 2>\"$f\"", "sh", errorFile};
    wrapped.insert(wrapped.end(), argv.begin(), argv.end());
    return wrapped;
}

std::vector<std::string> OwnLines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("xaagentctl: ", 0) == 0)
            lines.push_back(line);
    return lines;
}

} // namespace xatest
