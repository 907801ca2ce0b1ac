#pragma once
// The Python oracles of the agent tests (tests/agent/oracles), run with the
// standard library only.
#include <string>
#include <vector>

namespace xatest {

// Runs oracles/<name> with the arguments; its output lines, or a test
// failure and none when it does not exit 0.
std::vector<std::string> RunAgentOracle(const std::string& oraclesFolder, const std::string& name,
                                        const std::vector<std::string>& args);

} // namespace xatest
