#include "xasp/XaspStreamFormat.h"

#include <cstring>

#include "xasp/LittleEndian.h"

bool XaspStreamFormat::Assign(const uint8_t* data, uint32_t length)
{
    if (length == 0 || length > kCapacity)
        return false;
    std::memcpy(bytes, data, length);
    // A shorter record must not keep fields of the one it replaces.
    std::memset(bytes + length, 0, kCapacity - length);
    size = length;
    return true;
}

bool XaspStreamFormat::StartsWith(const uint8_t* data, uint32_t length) const
{
    return length <= kCapacity && (length == 0 || std::memcmp(bytes, data, length) == 0);
}

std::string_view XaspStreamFormat::Fourcc() const
{
    return size < 4 ? std::string_view() : std::string_view(reinterpret_cast<const char*>(bytes), 4);
}

// Fields past the received size read as 0 (the store is zero-filled).
int XaspStreamFormat::Width() const
{
    return xasp::ReadLE16(bytes + 6);
}

int XaspStreamFormat::Height() const
{
    return xasp::ReadLE16(bytes + 8);
}

uint32_t XaspStreamFormat::Flags() const
{
    return xasp::ReadLE32(bytes + 12);
}
