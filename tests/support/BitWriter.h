#pragma once
// Builds bit strings for synthetic stream headers: fixed-width fields, the
// Exp-Golomb codes of H.264/H.265, and Annex-B units with emulation prevention.
#include <cstdint>
#include <string>

namespace xatest {

class BitWriter {
public:
    BitWriter& Bits(uint64_t value, int count)
    {
        for (int i = count - 1; i >= 0; --i)
            Bit(static_cast<int>((value >> i) & 1u));
        return *this;
    }
    BitWriter& UE(uint64_t value)
    {
        const uint64_t code = value + 1;
        int length = 0;
        while ((code >> length) > 1)
            ++length;
        Bits(0, length);
        return Bits(code, length + 1);
    }
    BitWriter& SE(int64_t value)
    {
        return UE(value > 0 ? static_cast<uint64_t>(2 * value - 1) : static_cast<uint64_t>(-2 * value));
    }
    // rbsp_trailing_bits(): a stop bit, then zero bits up to the byte boundary.
    BitWriter& Trailing()
    {
        Bit(1);
        while (m_used != 0)
            Bit(0);
        return *this;
    }
    BitWriter& Byte(uint8_t value) { return Bits(value, 8); }

    // The bytes written so far; a partly filled last byte is padded with zeros.
    std::string Bytes() const
    {
        std::string out = m_bytes;
        if (m_used != 0)
            out.push_back(static_cast<char>(m_current << (8 - m_used)));
        return out;
    }

private:
    void Bit(int bit)
    {
        m_current = static_cast<uint8_t>((m_current << 1) | bit);
        if (++m_used == 8) {
            m_bytes.push_back(static_cast<char>(m_current));
            m_current = 0;
            m_used = 0;
        }
    }

    std::string m_bytes;
    uint8_t m_current = 0;
    int m_used = 0;
};

// Inserts 03 after every 00 00 that is followed by a byte of 0 to 3.
inline std::string AddEmulationPrevention(const std::string& rbsp)
{
    std::string out;
    int zeros = 0;
    for (char c : rbsp) {
        const auto byte = static_cast<uint8_t>(c);
        if (zeros >= 2 && byte <= 3) {
            out.push_back('\x03');
            zeros = 0;
        }
        out.push_back(c);
        zeros = byte == 0 ? zeros + 1 : 0;
    }
    return out;
}

// A NAL unit behind a start code of 3 or 4 bytes: the header bytes as given,
// the payload with emulation prevention added.
inline std::string AnnexBUnit(int startCodeLength, const std::string& header, const std::string& rbsp)
{
    std::string unit = startCodeLength == 4 ? std::string("\0\0\0\1", 4) : std::string("\0\0\1", 3);
    return unit + header + AddEmulationPrevention(rbsp);
}

} // namespace xatest
