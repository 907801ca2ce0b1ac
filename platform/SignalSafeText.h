#pragma once
// Text built inside a signal handler: a fixed buffer appended to without
// allocation, locale or stdio, so a crash handler can format its report and
// messages while the heap or a lock of the crashed thread may be broken.
// Text that does not fit is cut and the cut is remembered.
#include <cstddef>
#include <cstdint>

namespace platform {

template <size_t Capacity>
class SignalSafeText {
    static_assert(Capacity > 1);

public:
    SignalSafeText() { m_text[0] = '\0'; }

    void Clear()
    {
        m_length = 0;
        m_truncated = false;
        m_text[0] = '\0';
    }

    SignalSafeText& Append(const char* text, size_t length)
    {
        for (size_t i = 0; i < length; ++i)
            AppendChar(text[i]);
        return *this;
    }

    // Up to the first zero byte; a null pointer appends nothing.
    SignalSafeText& Append(const char* text)
    {
        if (text == nullptr)
            return *this;
        while (*text != '\0')
            AppendChar(*text++);
        return *this;
    }

    SignalSafeText& AppendChar(char c)
    {
        if (m_length + 1 >= Capacity) {
            m_truncated = true;
            return *this;
        }
        m_text[m_length++] = c;
        m_text[m_length] = '\0';
        return *this;
    }

    // Decimal digits, zero-padded to at least `minDigits` ("%04d").
    SignalSafeText& AppendDecimal(uint64_t value, int minDigits = 1)
    {
        char digits[24];
        int count = 0;
        do {
            digits[count++] = static_cast<char>('0' + value % 10);
            value /= 10;
        } while (value != 0 && count < static_cast<int>(sizeof digits));
        for (int pad = count; pad < minDigits; ++pad)
            AppendChar('0');
        while (count > 0)
            AppendChar(digits[--count]);
        return *this;
    }

    SignalSafeText& AppendSigned(int64_t value)
    {
        if (value < 0) {
            AppendChar('-');
            return AppendDecimal(0 - static_cast<uint64_t>(value));
        }
        return AppendDecimal(static_cast<uint64_t>(value));
    }

    // "0x" and `digits` lower-case hexadecimal digits (more when needed).
    SignalSafeText& AppendHex(uint64_t value, int digits = 16)
    {
        static constexpr char kHex[] = "0123456789abcdef";
        Append("0x");
        int count = 16;
        while (count > digits && ((value >> ((count - 1) * 4)) & 0xF) == 0)
            --count;
        for (int i = count - 1; i >= 0; --i)
            AppendChar(kHex[(value >> (i * 4)) & 0xF]);
        return *this;
    }

    const char* c_str() const { return m_text; }
    size_t size() const { return m_length; }
    bool empty() const { return m_length == 0; }
    bool Truncated() const { return m_truncated; }

private:
    char m_text[Capacity];
    size_t m_length = 0;
    bool m_truncated = false;
};

} // namespace platform
