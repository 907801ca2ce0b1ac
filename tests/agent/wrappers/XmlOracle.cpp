/*
 * Lets the tests check XML against Python's ElementTree by running the xml_tree.py oracle on a
 * temporary file. "dump" turns a document into one "depth\ttag\ttext" line per element; "build"
 * turns such lines back into a document. LeafText and CountTag search dump lines by tag.
 */
#include "XmlOracle.h"

#include "tests/agent/support/OracleScript.h"
#include "tests/support/TempDir.h"

namespace xatest {

namespace {

std::vector<std::string> RunTree(const std::string& mode, const std::string& input)
{
    TempDir dir;
    const std::string path = dir.File("text.xml");
    WriteFile(path, input);
    return RunAgentOracle(XA_AGENT_ORACLES, "xml_tree.py", {mode, path});
}

// (tag, text) of an element line.
std::pair<std::string, std::string> Split(const std::string& line)
{
    // A line with fewer than two tabs gives an empty pair. Text after the second tab is kept
    // whole.
    const size_t first = line.find('\t');
    const size_t second = line.find('\t', first + 1);
    if (first == std::string::npos || second == std::string::npos)
        return {};
    return {line.substr(first + 1, second - first - 1), line.substr(second + 1)};
}

} // namespace

std::vector<std::string> PythonDump(const std::string& xml)
{
    return RunTree("dump", xml);
}

std::string PythonBuild(const std::vector<std::string>& elements)
{
    std::string input;
    for (const std::string& line : elements) {
        input += line;
        input += '\n';
    }
    const std::vector<std::string> lines = RunTree("build", input);
    // The built document is the first output line; no output gives an empty string.
    return lines.empty() ? std::string() : lines.front();
}

std::string LeafText(const std::vector<std::string>& elements, const std::string& tag, int skip)
{
    for (const std::string& line : elements) {
        const auto [name, text] = Split(line);
        // skip is decremented only on a matching tag, so it counts matches. Fewer matches than
        // needed give "<missing>".
        if (name == tag && skip-- == 0)
            return text;
    }
    return "<missing>";
}

int CountTag(const std::vector<std::string>& elements, const std::string& tag)
{
    int count = 0;
    for (const std::string& line : elements)
        count += Split(line).first == tag ? 1 : 0;
    return count;
}

} // namespace xatest
