/*
 * Owns one iconv descriptor and closes it on destruction; copying is deleted so that no descriptor
 * is closed twice.
 */
#pragma once
// Holder of one iconv conversion descriptor.
#include <iconv.h>

class IconvHandle {
public:
    IconvHandle(const char* to, const char* from) : m_handle(::iconv_open(to, from)) {}
    ~IconvHandle()
    {
        if (IsOpen())
            ::iconv_close(m_handle);
    }
    IconvHandle(const IconvHandle&) = delete;
    IconvHandle& operator=(const IconvHandle&) = delete;
    // iconv_open signals failure with (iconv_t)-1, so only that value means "not open".
    bool IsOpen() const { return m_handle != reinterpret_cast<iconv_t>(-1); }
    iconv_t Get() const { return m_handle; }

private:
    iconv_t m_handle;
};
