/*
 * Holds one audio handle of the codec library, opened in the constructor and closed in the
 * destructor, and sends every call through the entry-point table. Each method first checks the
 * handle. GetTypeCode gathers info and parameters into one description and maps it to a stream
 * audio type.
 */
#include "decoder/XaAudioCodeWrapper.h"

CXaAudioCodeWrapper::CXaAudioCodeWrapper(uint32_t kind, const XaCodecEntryPoints& codec)
    : m_codec(codec), m_kind(kind), m_handle(codec.audioCodecOpen(1, static_cast<int>(kind)))
{
}

CXaAudioCodeWrapper::~CXaAudioCodeWrapper()
{
    if (m_handle != nullptr)
        m_codec.audioCodecClose(m_handle);
}

bool CXaAudioCodeWrapper::GetInfo(uint32_t& kind, uint32_t& bits, uint32_t& rate, uint32_t& format,
                                  uint32_t& channels)
{
    if (m_handle == nullptr)
        return false;
    int k = 0, b = 0, r = 0, f = 0, c = 0;
    if (m_codec.audioCodecGetInfo(m_handle, &k, &b, &r, &f, &c) != XA_CODEC_OK)
        return false;
    kind = static_cast<uint32_t>(k);
    bits = static_cast<uint32_t>(b);
    rate = static_cast<uint32_t>(r);
    channels = static_cast<uint32_t>(c);
    // The format comes from the bit depth alone: 16 bits gives the 16-bit format, and any other
    // depth gives the 8-bit one.
    format = bits == 16 ? kAudioFormat16Bit : kAudioFormat8Bit;
    return true;
}

bool CXaAudioCodeWrapper::GetParams(std::vector<AudioCodecParam>& params, int& count)
{
    count = 0;
    params.clear();
    if (m_handle == nullptr)
        return false;
    int n = 0;
    // A failed or zero count still answers true, with an empty list and a count of 0.
    if (m_codec.audioCodecGetParamNum(m_handle, &n) == XA_CODEC_OK && n > 0) {
        params.resize(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i) {
            AudioCodecParam& param = params[static_cast<size_t>(i)];
            m_codec.audioCodecGetParam(m_handle, i, param.name, &param.value);
            // The last byte of the name is always set to zero, whatever the codec wrote.
            param.name[sizeof param.name - 1] = '\0';
        }
        count = n;
    }
    return true;
}

bool CXaAudioCodeWrapper::SetParam(const char* name, uint32_t value)
{
    return m_handle != nullptr && m_codec.audioCodecSetParam(m_handle, name, value) == XA_CODEC_OK;
}

uint32_t CXaAudioCodeWrapper::GetTypeCode()
{
    AudioCodecParams description;
    // The results of GetInfo and GetParams are not checked: on a closed codec the description
    // keeps its initial values.
    GetInfo(description.kind, description.bits, description.rate, description.format, description.channels);
    int count = 0;
    GetParams(description.params, count);
    uint32_t type = 0;
    AudioParamsToTypeCode(type, description);
    return type;
}
