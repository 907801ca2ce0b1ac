// Fuzz target of the header readers: the input is a received text head. Every
// reader runs over it with the keys the station's protocols read, plus one key
// taken from the input itself (its text up to the first ':'), so odd keys and
// keys at the very end of the head are reached too.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "station/command/HeaderReaders.h"

namespace {

void ReadAll(std::string_view head, std::string_view key, int n)
{
    std::string text;
    GetHeaderValue(head, key, text);
    GetHeaderValueN(head, key, text, n);
    GetHeaderWord(head, key, text);
    int number = 0;
    GetHeaderInt(head, key, number);
    GetHeaderUInt(head, key, number);
    uint32_t u32 = 0;
    GetHeaderUInt32(head, key, u32);
    float real = 0;
    GetHeaderFloat(head, key, real);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view head(reinterpret_cast<const char*>(data), size);
    const int n = size == 0 ? 0 : static_cast<int>(data[0]) - 16;
    static constexpr const char* kKeys[] = {"Url:", "Port:", "UserSessionNo:", "Content-Length:", "CSeq:",
                                            "FailoverPort:", "GridIndex:", "Zoom:", ""};
    for (const char* key : kKeys)
        ReadAll(head, key, n);

    const size_t colon = head.find(':');
    if (colon != std::string_view::npos)
        ReadAll(head, head.substr(0, colon + 1), n);

    std::string host;
    GetUrlHost(head, host);
    return 0;
}
