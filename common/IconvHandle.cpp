#include "common/IconvHandle.h"

#include <cerrno>

bool IconvHandle::Convert(std::string_view input, std::string& output, const InvalidSkipper& skipInvalid)
{
    std::string source(input);  // iconv wants a writable pointer
    std::string result(source.size() * 4 + 16, '\0');
    char* in = source.data();
    size_t inLeft = source.size();
    size_t written = 0;
    for (bool flushed = false; !flushed;) {
        char* out = result.data() + written;
        size_t outLeft = result.size() - written;
        // Once the input is used up, a call without input flushes any shift
        // state (ISO-2022-JP).
        const bool flushing = inLeft == 0;
        const size_t status = flushing ? ::iconv(m_handle, nullptr, nullptr, &out, &outLeft)
                                       : ::iconv(m_handle, &in, &inLeft, &out, &outLeft);
        written = result.size() - outLeft;
        if (status != static_cast<size_t>(-1)) {
            flushed = flushing;
            continue;
        }
        if (errno == E2BIG || outLeft == 0) {
            result.resize(result.size() * 2);
            continue;
        }
        // EILSEQ: input iconv cannot convert; EINVAL: a sequence cut at the end.
        const size_t skip = skipInvalid ? skipInvalid(std::string_view(in, inLeft)) : 0;
        if (skip == 0)
            return false;
        in += skip;
        inLeft -= skip;
        result[written++] = '?';
    }
    result.resize(written);
    output = std::move(result);
    return true;
}
