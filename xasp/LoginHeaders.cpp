/*
 * Thin wrappers that fill a CTextHeaderBlock for a USERLOGIN request. One sets the first line and
 * empties the headers; the others pass a named value to the block's SetHeader overloads and return
 * the block so that calls can chain.
 */
#include "xasp/LoginHeaders.h"

void BuildRequestLine(CTextHeaderBlock& block, const std::string& method, const std::string& url,
                      const std::string& version)
{
    // The line carries its own CRLF, so method "A", url "/b" and version "C" give "A /b C\r\n".
    block.SetFirstLine(method + " " + url + " " + version + "\r\n");
    block.ClearHeaders();
}

CTextHeaderBlock& SetHeaderFieldText(CTextHeaderBlock& block, const std::string& name, const char* value)
{
    // A null pointer is stored as an empty value, so the header is still sent.
    block.SetHeader(name, value != nullptr ? value : "");
    return block;
}

CTextHeaderBlock& SetHeaderFieldString(CTextHeaderBlock& block, const std::string& name, const std::string& value)
{
    block.SetHeader(name, value);
    return block;
}

CTextHeaderBlock& SetHeaderFieldInt(CTextHeaderBlock& block, const std::string& name, int32_t value)
{
    block.SetHeader(name, value);
    return block;
}

CTextHeaderBlock& SetHeaderFieldUInt(CTextHeaderBlock& block, const std::string& name, uint32_t value)
{
    block.SetHeader(name, value);
    return block;
}

CTextHeaderBlock& SetHeaderFieldSize(CTextHeaderBlock& block, const std::string& name, size_t value)
{
    block.SetHeader(name, value);
    return block;
}
