#pragma once
// Encodes talk audio (PCM s16le, 8 kHz, mono) with one of three fixed
// encoders: 0 G.711 mu-law, 1 G.711 A-law, 2 G.726 at 16 kbit/s.

class IAudioEncoder {
public:
    // `output` has room for `*outputBytes` bytes; on success that becomes the
    // bytes written. False for an encoder number other than 0, 1 or 2 (then
    // nothing is encoded) or when the encoder fails.
    virtual bool Encode(const unsigned char* input, int inputBytes, unsigned char* output, int* outputBytes,
                        int encoder) = 0;
    virtual ~IAudioEncoder() = default;
};
