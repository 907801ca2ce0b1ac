#pragma once
// One parsed XML file and a cursor element that its user moves through the
// tree (FirstChild, NextSibling of XmlElement). The language table is read
// through it.
#include <string>
#include <string_view>

#include "station/core/XmlTree.h"

// Results of CXmlUtil, in the Windows error numbers the callers compare with.
inline constexpr int kXmlOk = 0;
inline constexpr int kXmlFileNotFound = 2;      // cannot be opened or read
inline constexpr int kXmlInvalidData = 1006;    // not well-formed XML
inline constexpr int kXmlNotFound = 1168;       // nothing loaded, or no such attribute

class CXmlUtil {
public:
    CXmlUtil() = default;
    virtual ~CXmlUtil() = default;
    CXmlUtil(const CXmlUtil&) = delete;
    CXmlUtil& operator=(const CXmlUtil&) = delete;

    // Parses the file under the process-wide XML load lock; on success the
    // cursor is on the root. 0, 2 or 1006.
    int Load(const std::string& path);

    // The cursor element's attribute whose name equals `name` without regard
    // to case, passed through XmlUnescape. 0 with `value` set, else 1168 with
    // `value` untouched.
    int GetAttribute(const std::string& name, std::string& value) const;

    const XmlTree& Tree() const { return m_tree; }
    const XmlElement* Cursor() const { return m_cursor; }
    void SetCursor(const XmlElement* element) { m_cursor = element; }
    void Free();

private:
    XmlTree m_tree;
    const XmlElement* m_cursor = nullptr;
};

// Replaces every `from` in one left-to-right pass; the search goes on after
// each inserted text, so an insertion is never matched again.
void ReplaceEvery(std::string& text, std::string_view from, std::string_view to);

// Decodes the five predefined entities once more, in the order &amp; &lt;
// &gt; &apos; &quot;, each pass over the output of the one before: the
// language table's values arrive from the parser still escaped once.
std::string XmlUnescape(const std::string& text);

// The first attribute of `element` whose name equals `name` without regard to
// ASCII case (the language files are hand-written: "fullname", "FROM").
const XmlAttribute* FindAttributeNoCase(const XmlElement& element, std::string_view name);
