/*
 * Reads an oracle script from the oracles folder into one string and hands it, with the arguments,
 * to the shared Python runner.
 */
#include "tests/agent/support/OracleScript.h"

#include <fstream>
#include <sstream>

#include "tests/support/Python.h"

namespace xatest {

std::vector<std::string> RunAgentOracle(const std::string& oraclesFolder, const std::string& name,
                                        const std::vector<std::string>& args)
{
    std::ifstream file(oraclesFolder + "/" + name);
    // The whole file is copied through its buffer, so the script is run as one text.
    std::ostringstream script;
    script << file.rdbuf();
    return RunPythonLines(script.str(), args);
}

} // namespace xatest
