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

} // namespace xatest
