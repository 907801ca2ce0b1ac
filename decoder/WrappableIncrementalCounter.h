#pragma once
// A millisecond clock or stamp value that wraps at 2^32. B has reached A when
// (B - A) modulo 2^32 is below 0x80000000, so comparisons stay right across a
// wrap as long as the two are less than 24.8 days apart.
#include <cstdint>

class CWrappableIncrementalCounter {
public:
    constexpr CWrappableIncrementalCounter() = default;
    constexpr explicit CWrappableIncrementalCounter(uint32_t value) : m_value(value) {}

    constexpr uint32_t Value() const { return m_value; }
    constexpr CWrappableIncrementalCounter operator+(uint32_t delta) const
    {
        return CWrappableIncrementalCounter(m_value + delta);
    }
    constexpr CWrappableIncrementalCounter operator-(uint32_t delta) const
    {
        return CWrappableIncrementalCounter(m_value - delta);
    }
    // True when this value has reached `target`.
    constexpr bool HasReached(CWrappableIncrementalCounter target) const
    {
        return static_cast<uint32_t>(m_value - target.m_value) < 0x80000000u;
    }

private:
    uint32_t m_value = 0;
};
