/*
 * Pairs an XmlTree with a cursor, maps load results to numeric codes and reads every file under
 * one process-wide lock; it also adds case-insensitive attribute lookup and a further
 * entity-decoding pass.
 */
#include "station/core/XmlUtil.h"

#include "common/XaThread.h"
#include "platform/AsciiText.h"

namespace {

// expat parsers are independent of each other; the lock keeps the order in
// which files are read the same as it always was, one at a time.
CCriticalSectionObject& XmlLoadLock()
{
    static CCriticalSectionObject lock;
    return lock;
}

} // namespace

const XmlAttribute* FindAttributeNoCase(const XmlElement& element, std::string_view name)
{
    for (const XmlAttribute& attribute : element.Attributes())
        if (platform::EqualsNoCase(attribute.name, name))
            return &attribute;
    return nullptr;
}

int CXmlUtil::Load(const std::string& path)
{
    CScopedLock lock(XmlLoadLock());
    // Cleared before loading because LoadFile frees the elements the old cursor pointed into.
    m_cursor = nullptr;
    const XmlTree::Error error = m_tree.LoadFile(path);
    if (error == XmlTree::Error::kIo)
        return kXmlFileNotFound;
    // kNoMemory and kMalformed both become kXmlInvalidData.
    if (error != XmlTree::Error::kNone)
        return kXmlInvalidData;
    m_cursor = m_tree.Root();
    return kXmlOk;
}

int CXmlUtil::GetAttribute(const std::string& name, std::string& value) const
{
    if (m_cursor == nullptr)
        return kXmlNotFound;
    const XmlAttribute* attribute = FindAttributeNoCase(*m_cursor, name);
    if (attribute == nullptr)
        return kXmlNotFound;
    value = XmlUnescape(attribute->value);
    return kXmlOk;
}

void CXmlUtil::Free()
{
    m_cursor = nullptr;
    m_tree.Free();
}

void ReplaceEvery(std::string& text, std::string_view from, std::string_view to)
{
    size_t position = 0;
    while ((position = text.find(from, position)) != std::string::npos) {
        text.replace(position, from.size(), to);
        // Skipping past the inserted text means "&amp;amp;" becomes "&amp;" in one call, not "&".
        position += to.size();
    }
}

std::string XmlUnescape(const std::string& text)
{
    std::string result = text;
    // Because later passes see earlier output, "&amp;lt;" becomes "&lt;" on the first pass and "<"
    // on the second.
    ReplaceEvery(result, "&amp;", "&");
    ReplaceEvery(result, "&lt;", "<");
    ReplaceEvery(result, "&gt;", ">");
    ReplaceEvery(result, "&apos;", "'");
    ReplaceEvery(result, "&quot;", "\"");
    return result;
}
