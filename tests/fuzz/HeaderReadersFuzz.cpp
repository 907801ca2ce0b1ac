// Fuzz target of the header readers: the input is a received text head. Every
// reader runs over it with the keys the station's protocols read, plus one key
// taken from the input itself (its text up to the first ':'), so odd keys and
// keys at the very end of the head are reached too. The indexed head must find
// every key exactly where the plain search finds it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "common/HeaderReaders.h"

namespace {

void ReadAll(const CHeaderKeyIndex& index, std::string_view head, std::string_view key, int n)
{
    std::string plain;
    std::string indexed;
    const bool found = GetHeaderValue(head, key, plain);
    if (GetHeaderValue(index, key, indexed) != found || indexed != plain)
        std::abort();
    int checkedInt = 0;
    ReadHeaderInt(index, key, checkedInt);
    uint32_t checkedUnsigned = 0;
    ReadHeaderUInt32(index, key, checkedUnsigned);
    float checkedFloat = 0;
    ReadHeaderFloat(index, key, checkedFloat);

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
    const CHeaderKeyIndex index(head);
    for (const char* key : kKeys)
        ReadAll(index, head, key, n);

    // Keys from the input itself: up to its first ':', and the text between
    // its first two ':' with the second one.
    const size_t colon = head.find(':');
    if (colon != std::string_view::npos) {
        ReadAll(index, head, head.substr(0, colon + 1), n);
        const size_t next = head.find(':', colon + 1);
        if (next != std::string_view::npos)
            ReadAll(index, head, head.substr(colon + 1, next - colon), n);
    }

    std::string host;
    GetUrlHost(head, host);
    return 0;
}
