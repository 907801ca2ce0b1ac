/*
 * RunPython writes the script into a temporary folder and runs /usr/bin/python3 on it through the
 * shell, with every argument shell-quoted. RunPythonLines splits that output into lines and turns
 * a non-zero status into a test failure. AskPython first stores its input in a file and passes
 * that file's path as the only argument.
 */
#include "tests/support/Python.h"

#include <gtest/gtest.h>

#include <sstream>

#include "tests/support/FfmpegOracle.h"
#include "tests/support/TempDir.h"

namespace xatest {

int RunPython(const std::string& script, const std::vector<std::string>& args, std::string& output)
{
    TempDir dir;
    const std::string path = dir.File("oracle.py");
    WriteFile(path, script);
    std::string command = "/usr/bin/python3";
    const auto append = [&command](const std::string& word) {
        command += ' ';
        command += ShellQuote(word);
    };
    append(path);
    for (const std::string& arg : args)
        append(arg);
    output.clear();
    return RunCommand(command, &output);
}

std::vector<std::string> AskPython(const std::string& script, const std::string& input)
{
    // The folder holds the input file until RunPythonLines returns, so the script can still open
    // it.
    TempDir dir;
    const std::string path = dir.File("input");
    WriteFile(path, input);
    return RunPythonLines(script, {path});
}

std::vector<std::string> RunPythonLines(const std::string& script, const std::vector<std::string>& args)
{
    std::string output;
    const int status = RunPython(script, args, output);
    EXPECT_EQ(status, 0) << "python3 failed:\n" << script;
    std::vector<std::string> lines;
    if (status != 0)
        return lines;
    std::istringstream stream(output);
    // getline drops each newline; output ending in a newline gives no empty last line.
    for (std::string line; std::getline(stream, line);)
        lines.push_back(line);
    return lines;
}

} // namespace xatest
