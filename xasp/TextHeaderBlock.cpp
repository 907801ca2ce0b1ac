/*
 * Formats the head as text, and removes headers after zeroing their value bytes in place.
 */
#include "xasp/TextHeaderBlock.h"

#include <string.h>

void CTextHeaderBlock::Format(std::string& out) const
{
    out = m_firstLine;
    for (const auto& [name, value] : m_headers) {
        out += name;
        out += ": ";
        out += value;
        out += "\r\n";
    }
}

void CTextHeaderBlock::WipeHeader(const std::string& name)
{
    const auto found = m_headers.find(name);
    if (found == m_headers.end())
        return;
    // explicit_bzero, unlike memset, is not dropped as a dead store before the erase.
    explicit_bzero(found->second.data(), found->second.size());
    m_headers.erase(found);
}
