#pragma once
// Bytes of a media connection held in memory, for the framing tests and the
// fuzz target: reads fail as a closed connection does once they run out.
#include <cstdint>
#include <cstring>
#include <string_view>

#include "xasp/MediaFraming.h"

namespace xatest {

class XaspMemorySource : public IXaspByteSource {
public:
    explicit XaspMemorySource(std::string_view bytes) : m_bytes(bytes) {}

    void ReadExact(uint8_t* buffer, int length) override
    {
        if (length <= 0)
            return;
        if (static_cast<size_t>(length) > m_bytes.size() - m_at)
            throw 10054;
        std::memcpy(buffer, m_bytes.data() + m_at, static_cast<size_t>(length));
        m_at += static_cast<size_t>(length);
    }

    bool AtEnd() const { return m_at == m_bytes.size(); }

private:
    std::string_view m_bytes;
    size_t m_at = 0;
};

} // namespace xatest
