#pragma once
// One audio codec of the codec library, opened for a codec kind. A wrapper
// whose codec could not be opened fails every operation.
#include <cstdint>
#include <vector>

#include "decoder/AudioCodecTables.h"
#include "decoder/XaCodecEntryPoints.h"

class CXaAudioCodeWrapper {
public:
    explicit CXaAudioCodeWrapper(uint32_t kind, const XaCodecEntryPoints& codec = LinkedXaCodec());
    virtual ~CXaAudioCodeWrapper();
    CXaAudioCodeWrapper(const CXaAudioCodeWrapper&) = delete;
    CXaAudioCodeWrapper& operator=(const CXaAudioCodeWrapper&) = delete;

    bool IsOpen() const { return m_handle != nullptr; }
    // The codec's kind, bits, rate, format (101 for 16 bits, else 100) and
    // channels.
    bool GetInfo(uint32_t& kind, uint32_t& bits, uint32_t& rate, uint32_t& format, uint32_t& channels);
    // The codec's named parameters; the list is emptied first. False without
    // a codec.
    bool GetParams(std::vector<AudioCodecParam>& params, int& count);
    bool SetParam(const char* name, uint32_t value);
    // The stream audio type of the open codec; 0 when no type matches.
    uint32_t GetTypeCode();

protected:
    const XaCodecEntryPoints& m_codec;
    uint32_t m_kind;
    XA_AUDIO_HANDLE m_handle = nullptr;
};
