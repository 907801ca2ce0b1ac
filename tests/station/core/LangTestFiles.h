#pragma once
// Translation files for the language tests.
#include <string>
#include <utility>
#include <vector>

namespace xatest {

// A translation file: the XML text of a root element and one child per pair
// (from, to), both written with XML escaping.
std::string TranslationFile(const std::vector<std::pair<std::string, std::string>>& pairs,
                            const std::string& rootAttributes = "");

} // namespace xatest
