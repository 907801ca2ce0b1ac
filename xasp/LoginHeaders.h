#pragma once
// Building the USERLOGIN request in a header block: the request line, then
// headers set in any order and sent in byte order of their names.
#include <cstddef>
#include <cstdint>
#include <string>

#include "xasp/TextHeaderBlock.h"

// First line "METHOD url version\r\n"; the headers start empty.
void BuildRequestLine(CTextHeaderBlock& block, const std::string& method, const std::string& url,
                      const std::string& version);

// Each stores its value as text under the name (replacing an earlier one) and
// returns the block for chaining.
CTextHeaderBlock& SetHeaderFieldText(CTextHeaderBlock& block, const std::string& name, const char* value);
CTextHeaderBlock& SetHeaderFieldString(CTextHeaderBlock& block, const std::string& name, const std::string& value);
CTextHeaderBlock& SetHeaderFieldInt(CTextHeaderBlock& block, const std::string& name, int32_t value);
CTextHeaderBlock& SetHeaderFieldUInt(CTextHeaderBlock& block, const std::string& name, uint32_t value);
CTextHeaderBlock& SetHeaderFieldSize(CTextHeaderBlock& block, const std::string& name, size_t value);
