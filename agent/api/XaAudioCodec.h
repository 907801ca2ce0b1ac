#pragma once
// The talk-audio encoder library, loaded by name as "XaAudioCodec"
// ("libXaAudioCodec.so" beside the program). It exports
//   IXaAudioCodecEncoder* CreateAudioEncoder(int kind);   null for an unknown kind
//   void ReleaseAudioEncoder(IXaAudioCodecEncoder** encoder);  frees it, sets null
// Kinds: 5 is G.711 (parameter "Type" 0 = mu-law, 1 = A-law), 7 is G.726
// (parameter "Bitrate" in kbit/s, 16 / 24 / 32 / 40). Input is always PCM,
// signed 16-bit little-endian, 8 kHz, mono.

class IXaAudioCodecEncoder {
public:
    // The kind the encoder was made for.
    virtual int GetKind() const = 0;
    // Encodes `inputBytes` bytes of PCM into `output`, whose room in bytes
    // `*outputBytes` gives; on return it holds the bytes written. 0 on
    // success; non-zero for bad arguments, too little room or a codec error.
    // G.726 packs four (16 kbit/s) samples per byte: samples left over from
    // one call open the next one's output, so a stream cut into buffers
    // encodes as one.
    virtual int Encode(const unsigned char* input, int inputBytes, unsigned char* output, int* outputBytes) = 0;
    // Sets a parameter by name; unknown names and values are ignored.
    virtual void SetParameter(const char* name, int value) = 0;

protected:
    ~IXaAudioCodecEncoder() = default;
};

extern "C" {
using CreateAudioEncoderFunction = IXaAudioCodecEncoder* (*)(int kind);
using ReleaseAudioEncoderFunction = void (*)(IXaAudioCodecEncoder** encoder);
}
