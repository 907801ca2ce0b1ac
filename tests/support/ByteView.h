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

// The inverse of Hex: "-" (or nothing) gives no bytes.
inline std::string FromHex(const std::string& text)
{
    std::string bytes;
    if (text == "-")
        return bytes;
    for (size_t i = 0; i + 1 < text.size(); i += 2)
        bytes.push_back(static_cast<char>(std::stoi(text.substr(i, 2), nullptr, 16)));
    return bytes;
}

} // namespace xatest
