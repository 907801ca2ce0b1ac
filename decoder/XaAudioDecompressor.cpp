/*
 * Begin and Decompress pass straight through the codec library table, and both answer false when
 * the codec was never opened.
 */
#include "decoder/XaAudioDecompressor.h"

bool CXaAudioDecompressor::Begin(uint32_t channels, uint32_t bits, uint32_t rate)
{
    return m_handle != nullptr &&
           m_codec.audioCodecDecompressBegin(m_handle, static_cast<int>(channels), static_cast<int>(bits),
                                             static_cast<int>(rate)) == XA_CODEC_OK;
}

bool CXaAudioDecompressor::Decompress(const uint8_t* input, int inputLength, uint8_t* output, int* outputLength,
                                      int* extra)
{
    if (m_handle == nullptr)
        return false;
    // When the caller passes no extra pointer, a local receives the codec's value instead.
    int unusedExtra = -1;
    int* extraOut = extra != nullptr ? extra : &unusedExtra;
    *extraOut = -1;
    // The input length goes in a copy, so the codec may change it without touching the caller's
    // value.
    int length = inputLength;
    return m_codec.audioCodecDecompress(m_handle, input, &length, output, outputLength, extraOut) == XA_CODEC_OK;
}
