#pragma once
// The talk-audio encoder: the library "XaAudioCodec" with three encoders made
// and configured up front, chosen per call by number (IAudioEncoder).
#include <memory>

#include "agent/api/IAudioEncoder.h"
#include "agent/api/XaAudioCodec.h"

class CDynamicLibrary;

class CAudioEncoder : public IAudioEncoder {
public:
    // `libraryName` is for tests: another library in its place.
    explicit CAudioEncoder(const char* libraryName = "XaAudioCodec");
    ~CAudioEncoder() override;
    CAudioEncoder(const CAudioEncoder&) = delete;
    CAudioEncoder& operator=(const CAudioEncoder&) = delete;

    bool Encode(const unsigned char* input, int inputBytes, unsigned char* output, int* outputBytes,
                int encoder) override;

    static constexpr int kEncoderCount = 3;

private:
    std::unique_ptr<CDynamicLibrary> m_library;
    CreateAudioEncoderFunction m_create = nullptr;
    ReleaseAudioEncoderFunction m_release = nullptr;
    IXaAudioCodecEncoder* m_encoders[kEncoderCount] = {};
};
