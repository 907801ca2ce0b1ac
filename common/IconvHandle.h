#pragma once
// Holder of one iconv conversion descriptor, and the conversion loop the
// station's code-page functions share.
#include <iconv.h>

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

class IconvHandle {
public:
    // For input iconv cannot convert at the start of `rest`: how many bytes
    // to replace by one "?", or 0 to fail the conversion.
    using InvalidSkipper = std::function<size_t(std::string_view rest)>;

    IconvHandle(const char* to, const char* from) : m_handle(::iconv_open(to, from)) {}
    ~IconvHandle()
    {
        if (IsOpen())
            ::iconv_close(m_handle);
    }
    IconvHandle(const IconvHandle&) = delete;
    IconvHandle& operator=(const IconvHandle&) = delete;
    bool IsOpen() const { return m_handle != reinterpret_cast<iconv_t>(-1); }
    iconv_t Get() const { return m_handle; }

    // Converts all of `input`, then flushes any shift state. False when the
    // input cannot be converted (and the skipper gives up); `output` is then
    // unchanged.
    bool Convert(std::string_view input, std::string& output, const InvalidSkipper& skipInvalid = {});

private:
    iconv_t m_handle;
};
