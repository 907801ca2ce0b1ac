#pragma once
// Byte sources, the MSB-first bit reader with the Exp-Golomb codes of H.264 and
// H.265, and the Annex-B start-code search. The header parser library and the
// station's own picture-size code compile this same source, so both read
// headers bit for bit alike.
#include <cstdint>

// Thrown by a byte source when a read runs past its data (or steps back before
// its start). Every parser operation catches it and answers its failure
// result; it never leaves the header parser library.
struct BitReaderEndOfData {
    int code = 1;
};

class CInputSource {
public:
    virtual ~CInputSource() = default;
    // The next byte, 0..255.
    virtual int ReadByte() = 0;
    // Steps back one byte and answers the new position.
    virtual int StepBack() = 0;
};

// A byte source over memory the caller keeps alive.
class CMemInputSource : public CInputSource {
public:
    CMemInputSource(const uint8_t* data, int size);

    int ReadByte() override;
    int StepBack() override;
    int Position() const { return m_position; }

private:
    const uint8_t* m_data;
    int m_size;
    int m_position = 0;
};

// Unread bits of the current byte sit at its top. The reader owns nothing.
struct BitReader {
    explicit BitReader(CInputSource& source) : source(&source) {}

    uint8_t current = 0;
    int bitsLeft = 0;
    CInputSource* source;
};

// The next n bits, most significant first. n above 32 keeps only the last 32
// bits read (a 44-bit field leaves its low 32 bits); n of 0 or less gives 0.
uint32_t BitReaderReadBits(BitReader& reader, int n);

// ue(v). More than 31 leading zero bits cannot be a valid code (the value
// would not fit 32 bits) and counts as the end of the data.
uint32_t BitReaderReadUE(BitReader& reader);

// se(v): k = ue(v); (k + 1) / 2 for odd k, -(k / 2) for even k.
int BitReaderReadSE(BitReader& reader);

// Searches start positions 0 to length - 5 for 00 00 00 01 (four-byte start
// code) or 00 00 01 (three-byte), the NAL header byte following it. A wanted
// type below 0 takes the first start code; otherwise the H.265 NAL unit type
// of the header byte ((byte >> 1) & 0x3F) must equal it. Answers the first
// byte of the start code, or null.
const uint8_t* FindStartCode(const uint8_t* data, int length, int wantedType);

// 4 for 00 00 00 01, else 3; `startCode` is a result of FindStartCode.
int StartCodeLength(const uint8_t* startCode);
