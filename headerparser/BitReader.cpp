/*
 * Serves bytes from memory to a bit reader that takes fields most significant bit first, decodes
 * Exp-Golomb codes on top of it, and finds Annex-B start codes. Any read past the data throws
 * BitReaderEndOfData instead of answering a value, so a parse can read freely and catch the end
 * once.
 */
#include "headerparser/BitReader.h"

// A null pointer or a non-positive size makes an empty source whose first read throws.
CMemInputSource::CMemInputSource(const uint8_t* data, int size)
    : m_data(data), m_size(data != nullptr && size > 0 ? size : 0)
{
}

int CMemInputSource::ReadByte()
{
    if (m_position >= m_size)
        throw BitReaderEndOfData{};
    return m_data[m_position++];
}

int CMemInputSource::StepBack()
{
    if (m_position <= 0)
        throw BitReaderEndOfData{};
    return --m_position;
}

uint32_t BitReaderReadBits(BitReader& reader, int n)
{
    if (n <= 0)
        return 0;
    uint32_t result = 0;
    // Example: asking for 12 bits with 3 left takes those 3, then a whole fresh byte, then 1 bit
    // of the next. Bits beyond 32 fall off the top of result.
    while (n > reader.bitsLeft) {
        if (reader.bitsLeft > 0)
            result = (result << reader.bitsLeft) | (reader.current >> (8 - reader.bitsLeft));
        n -= reader.bitsLeft;
        reader.current = static_cast<uint8_t>(reader.source->ReadByte());
        reader.bitsLeft = 8;
    }
    result = (result << n) | (reader.current >> (8 - n));
    reader.current = static_cast<uint8_t>(reader.current << n);
    reader.bitsLeft -= n;
    return result;
}

uint32_t BitReaderReadUE(BitReader& reader)
{
    int leadingZeroBits = 0;
    while (BitReaderReadBits(reader, 1) == 0) {
        if (++leadingZeroBits > 31)
            throw BitReaderEndOfData{};
    }
    if (leadingZeroBits == 0)
        return 0;
    // Example: bits 00111 give two zeros and then 11, so 3 + 3 = 6.
    return ((1u << leadingZeroBits) - 1u) + BitReaderReadBits(reader, leadingZeroBits);
}

int BitReaderReadSE(BitReader& reader)
{
    const uint32_t k = BitReaderReadUE(reader);
    // 64-bit arithmetic keeps k + 1 from overflowing when k is 0xFFFFFFFF.
    const int64_t half = (static_cast<int64_t>(k) + 1) / 2;
    return static_cast<int>((k & 1u) ? half : -half);
}

const uint8_t* FindStartCode(const uint8_t* data, int length, int wantedType)
{
    if (data == nullptr)
        return nullptr;
    // Stopping at length - 5 keeps the header byte of a four-byte code inside the data. A
    // three-byte code starting in the last four bytes is not found.
    for (int i = 0; i <= length - 5; ++i) {
        if (data[i] != 0 || data[i + 1] != 0)
            continue;
        int header;
        // A third zero byte followed by 01 counts as a four-byte start code.
        if (data[i + 2] == 0 && data[i + 3] == 1)
            header = i + 4;
        else if (data[i + 2] == 1)
            header = i + 3;
        else
            continue;
        if (wantedType < 0 || ((data[header] >> 1) & 0x3F) == wantedType)
            return data + i;
    }
    return nullptr;
}

int StartCodeLength(const uint8_t* startCode)
{
    return startCode[2] == 0 ? 4 : 3;
}
