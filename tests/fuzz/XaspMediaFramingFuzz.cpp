// Fuzz target of the XASP media framing: the input's first byte picks raw or
// frame-header mode, the rest is what a server sends on the media connection.
// Messages are read until the framing or the input ends, as the receiver
// does; the unscrambler also runs over the whole input on its own.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "tests/peers/xasp/XaspMemorySource.h"
#include "xasp/MediaFraming.h"
#include "xasp/StreamUnshuffle.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const bool frameHeaderMode = (data[0] & 1) != 0;
    const std::string_view connection(reinterpret_cast<const char*>(data + 1), size - 1);
    xatest::XaspMemorySource source(connection);
    CXaspMediaFramer framer;
    uint32_t sum = 0;
    try {
        for (;;) {
            const XaspMediaMessage message = framer.Read(source, frameHeaderMode);
            sum += message.FrameType();
            for (uint32_t i = 0; i < message.payloadLength; i += 97)
                sum += message.payload[i];
            if (message.HasFrameHeader())
                sum += message.header[message.headerLength - 1];
        }
    } catch (int) {
    }
    CXaShuffleBuffer plain;
    UnshuffleStreamPayload(data + 1, size - 1, plain);
    return static_cast<int>(sum & 0);
}
