/*
 * Writes a header block as text: the first line as stored, then one "name: value" line ending in
 * CRLF per header.
 */
#include "station/bridge/TextHeaderBlock.h"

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
