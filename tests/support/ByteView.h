#pragma once
// The parsers take a byte pointer and an int length; tests keep their bytes in
// std::string. U and L turn one into the other.
#include <cstdint>
#include <string>

namespace xatest {

inline const uint8_t* U(const std::string& bytes)
{
    return reinterpret_cast<const uint8_t*>(bytes.data());
}

inline int L(const std::string& bytes)
{
    return static_cast<int>(bytes.size());
}

// Bytes in lower-case hex, "-" for none (the form the Python oracles print).
inline std::string Hex(const std::string& bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    for (const unsigned char c : bytes) {
        hex += digits[c >> 4];
        hex += digits[c & 15];
    }
    return hex.empty() ? "-" : hex;
}

} // namespace xatest
