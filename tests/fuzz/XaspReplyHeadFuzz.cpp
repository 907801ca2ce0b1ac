// Fuzz target of the XASP reply-head readers: the input is a reply head (and
// body) as a server sends it. The status is read after both tokens, every
// value form runs over the keys the live session and the request procedure
// read, plus one key taken from the input itself (its text up to the first
// ':'), and the body length is checked against its cap.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "xasp/XaspReply.h"

namespace {

void ReadAll(std::string_view text, std::string_view key)
{
    int number = 0;
    GetXaspInt(text, key, number);
    uint32_t unsignedNumber = 0;
    GetXaspUInt(text, key, unsignedNumber);
    GetXaspUIntKeep(text, key, unsignedNumber);
    uint64_t wide = 0;
    GetXaspUInt64(text, key, wide);
    float real = 0;
    GetXaspFloat(text, key, real);
    std::string value;
    GetXaspLine(text, key, value);
    GetXaspWord(text, key, value);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view head(reinterpret_cast<const char*>(data), size);
    int status = 0;
    GetXaspStatus(head, kXaspVersion1, status);
    GetXaspStatus(head, kXaspVersion2, status);
    static constexpr const char* kKeys[] = {"Content-Length:", "Session:", "Total-Time:", "CSeq:",
                                            "Name:", "TagFilterName:", "User-Session-No:", ""};
    for (const char* key : kKeys)
        ReadAll(head, key);
    const size_t colon = head.find(':');
    if (colon != std::string_view::npos)
        ReadAll(head, head.substr(0, colon + 1));
    int length = 0;
    GetXaspContentLength(head, length);
    GetXaspContentLength(head, length, 100);
    return 0;
}
