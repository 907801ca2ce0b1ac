#include "tests/agent/support/OracleScript.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "tests/support/Python.h"

namespace xatest {

std::vector<std::string> RunAgentOracle(const std::string& oraclesFolder, const std::string& name,
                                        const std::vector<std::string>& args)
{
    std::ifstream file(oraclesFolder + "/" + name);
    std::ostringstream script;
    script << file.rdbuf();
    std::string output;
    const int status = RunPython(script.str(), args, output);
    EXPECT_EQ(status, 0) << name << " failed";
    std::vector<std::string> lines;
    if (status != 0)
        return lines;
    std::istringstream stream(output);
    for (std::string line; std::getline(stream, line);)
        lines.push_back(line);
    return lines;
}

} // namespace xatest
