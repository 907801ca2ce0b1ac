/*
 * Builds XML translation files for tests. Each (from, to) pair becomes one String element under a
 * Resource root, with both texts escaped for double-quoted attributes.
 */
#include "tests/station/core/LangTestFiles.h"

namespace xatest {

namespace {

// Line breaks and tabs become character references because a parser turns literal ones in
// attribute values into spaces. The apostrophe is left alone because values always sit in double
// quotes.
std::string Escape(const std::string& text)
{
    std::string escaped;
    for (const char c : text) {
        switch (c) {
        case '&': escaped += "&amp;"; break;
        case '<': escaped += "&lt;"; break;
        case '>': escaped += "&gt;"; break;
        case '"': escaped += "&quot;"; break;
        case '\n': escaped += "&#10;"; break;
        case '\r': escaped += "&#13;"; break;
        case '\t': escaped += "&#9;"; break;
        default: escaped += c;
        }
    }
    return escaped;
}

} // namespace

std::string TranslationFile(const std::vector<std::pair<std::string, std::string>>& pairs,
                            const std::string& rootAttributes)
{
    // rootAttributes is inserted unescaped and must start with a blank.
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Resource" + rootAttributes + ">\n";
    for (const auto& [from, to] : pairs)
        xml += "  <String from=\"" + Escape(from) + "\" to=\"" + Escape(to) + "\"/>\n";
    return xml + "</Resource>\n";
}

} // namespace xatest
