#include "agent/core/AudioEncoder.h"

#include "agent/core/DynamicLibrary.h"

namespace {

// Encoder 0 G.711 mu-law, 1 G.711 A-law, 2 G.726 at 16 kbit/s.
struct SEncoderSetting {
    int kind;
    const char* parameter;
    int value;
};
constexpr SEncoderSetting kSettings[CAudioEncoder::kEncoderCount] = {
    {5, "Type", 0}, {5, "Type", 1}, {7, "Bitrate", 16}};

} // namespace

CAudioEncoder::CAudioEncoder(const char* libraryName) : m_library(std::make_unique<CDynamicLibrary>(libraryName))
{
    m_create = m_library->Entry<CreateAudioEncoderFunction>("CreateAudioEncoder");
    m_release = m_library->Entry<ReleaseAudioEncoderFunction>("ReleaseAudioEncoder");
    // A missing library or entry leaves the encoders empty: Encode then
    // fails instead of calling through a null pointer.
    if (!m_create)
        return;
    for (int i = 0; i < kEncoderCount; ++i) {
        m_encoders[i] = m_create(kSettings[i].kind);
        if (m_encoders[i])
            m_encoders[i]->SetParameter(kSettings[i].parameter, kSettings[i].value);
    }
}

CAudioEncoder::~CAudioEncoder()
{
    if (m_release)
        for (IXaAudioCodecEncoder*& encoder : m_encoders)
            m_release(&encoder);
    m_library.reset();
}

bool CAudioEncoder::Encode(const unsigned char* input, int inputBytes, unsigned char* output, int* outputBytes,
                           int encoder)
{
    if (encoder < 0 || encoder >= kEncoderCount || !m_encoders[encoder])
        return false;
    return m_encoders[encoder]->Encode(input, inputBytes, output, outputBytes) == 0;
}
