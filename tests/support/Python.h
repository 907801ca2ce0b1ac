#pragma once
// Python's standard library as a test oracle (/usr/bin/python3).
#include <string>
#include <vector>

namespace xatest {

// Runs `script` with /usr/bin/python3 and the given arguments (each passed as
// one word); its standard output goes to `output`. Returns the exit status.
int RunPython(const std::string& script, const std::vector<std::string>& args, std::string& output);

// Runs `script` with the arguments and returns the lines it printed; a
// failed run is a test failure and gives no lines.
std::vector<std::string> RunPythonLines(const std::string& script, const std::vector<std::string>& args);

// Writes `input` to a file, runs `script` with that file's path as its one
// argument and returns the lines it printed; a failed run is a test failure
// and gives no lines.
std::vector<std::string> AskPython(const std::string& script, const std::string& input);

} // namespace xatest
