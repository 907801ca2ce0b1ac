#pragma once
// Audio decompression of one stream audio type through the codec library.
// Used by its decoder thread only, so it has no lock.
#include "decoder/XaAudioCodeWrapper.h"

class CXaAudioDecompressor : public CXaAudioCodeWrapper {
public:
    explicit CXaAudioDecompressor(uint32_t kind, const XaCodecEntryPoints& codec = LinkedXaCodec())
        : CXaAudioCodeWrapper(kind, codec)
    {
    }

    bool Begin(uint32_t channels, uint32_t bits, uint32_t rate);
    // Decodes input into output (capacity *outputLength on entry, bytes
    // written on return). extra is set to -1 before the call.
    bool Decompress(const uint8_t* input, int inputLength, uint8_t* output, int* outputLength, int* extra);
};
