#pragma once
// Python's ElementTree as the oracle of the wrappers' XML texts: it parses
// what we write and writes what we read. Elements are lines
// "depth<TAB>tag<TAB>text" in document order (text only for leaves).
#include <string>
#include <vector>

namespace xatest {

// The elements of a text as ElementTree parses it; a test failure and none
// when it does not parse.
std::vector<std::string> PythonDump(const std::string& xml);
// The document ElementTree writes for the element lines.
std::string PythonBuild(const std::vector<std::string>& elements);
// The text of the first element line with that tag, after skipping `skip`
// such lines; "<missing>" when there is none.
std::string LeafText(const std::vector<std::string>& elements, const std::string& tag, int skip = 0);
// How many element lines have that tag.
int CountTag(const std::vector<std::string>& elements, const std::string& tag);

} // namespace xatest
