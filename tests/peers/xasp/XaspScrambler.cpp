/*
 * Scrambles stream payloads as the fake server sends them: after four zero bytes, each whole
 * 8-byte block goes through one of 16 fixed transforms chosen by its position modulo 16, some
 * followed by filler bytes from a linear congruential generator, and the last partial block is
 * copied unchanged. Blocks are read and written as little-endian 32-bit words.
 */
#include "tests/peers/xasp/XaspScrambler.h"

#include <cstring>

namespace xatest {

namespace {

uint32_t Load(const uint8_t* p)
{
    // p[3] is widened first because a byte shifted by 24 as int could reach the sign bit.
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

void Store(uint8_t* p, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<uint8_t>(v >> (8 * i));
}

// Swaps the 16-bit halves: 0x11223344 becomes 0x33441122.
uint32_t Halves(uint32_t v)
{
    return (v >> 16) | (v << 16);
}

// Reverses byte order: 0x11223344 becomes 0x44332211.
uint32_t Reverse4(uint32_t v)
{
    return ((v & 0xFF) << 24) | ((v & 0xFF00) << 8) | ((v >> 8) & 0xFF00) | (v >> 24);
}

// The unscrambler puts in[from[i]] at out[i]; scrambling puts plain[i] back
// at scrambled[from[i]].
void Scatter(const uint8_t* plain, uint8_t* scrambled, const int (&from)[8])
{
    for (int i = 0; i < 8; ++i)
        scrambled[from[i]] = plain[i];
}

} // namespace

int ScrambleFillerBytes(int index)
{
    // Transforms 1, 7, 11 take one filler byte, 3, 9, 15 two, 5 and 13 three.
    switch (index & 15) {
    case 1:
    case 7:
    case 11:
        return 1;
    case 3:
    case 9:
    case 15:
        return 2;
    case 5:
    case 13:
        return 3;
    default:
        return 0;
    }
}

void ScrambleBlock(int index, const uint8_t plain[8], uint8_t scrambled[8])
{
    const uint32_t x = Load(plain);
    const uint32_t y = Load(plain + 4);
    uint32_t a = 0;
    uint32_t b = 0;
    // Word cases mask, swap or rotate the two words and store them after the switch; byte cases 3,
    // 6, 8, 11 and 13 write scrambled directly and return, case 13 masking the first word before
    // scattering.
    switch (index & 15) {
    case 0: a = x ^ 0x5A17C3E9u; b = y ^ 0x2D8B4F61u; break;
    case 1: a = Halves(x); b = Halves(y); break;
    case 2: a = y; b = x; break;
    case 3: for (int i = 0; i < 8; ++i) scrambled[i] = plain[7 - i]; return;
    case 4: a = Halves(x ^ 0x13579BDFu); b = y ^ 0x02468ACEu; break;
    case 5: a = Halves(y); b = x ^ 0x7F3E1D2Cu; break;
    case 6: Scatter(plain, scrambled, {0, 2, 4, 6, 1, 3, 5, 7}); return;
    case 7: a = x ^ 0xA5A5A5A5u; b = Halves(y ^ 0x5A5A5A5Au); break;
    case 8: Scatter(plain, scrambled, {3, 4, 5, 6, 7, 0, 1, 2}); return;
    case 9: a = y ^ 0xC0FFEE11u; b = Halves(x); break;
    case 10: a = x ^ 0x0BADF00Du; b = y ^ 0xFEEDFACEu; break;
    case 11: Scatter(plain, scrambled, {1, 0, 3, 2, 5, 4, 7, 6}); return;
    case 12: a = Halves(x ^ 0x31415926u); b = Halves(y ^ 0x27182818u); break;
    case 13: {
        uint8_t unmasked[8];
        std::memcpy(unmasked, plain, 8);
        Store(unmasked, x ^ 0x600DCAFEu);
        Scatter(unmasked, scrambled, {0, 3, 6, 1, 4, 7, 2, 5});
        return;
    }
    case 14: a = Halves(y ^ 0x8BADF00Du); b = x; break;
    case 15: a = Reverse4(y); b = Reverse4(x ^ 0x1F2E3D4Cu); break;
    }
    Store(scrambled, a);
    Store(scrambled + 4, b);
}

std::string ScrambleStreamPayload(const std::string& plain, uint32_t fillerSeed)
{
    std::string out(4, '\0');
    uint32_t noise = fillerSeed;
    size_t at = 0;
    // at only moves in steps of 8 while 8 or more bytes remain, so the subtraction never wraps. A
    // 20-byte payload gives 4 zero bytes, block 0 with no filler, block 1 with one filler byte and
    // the 4-byte tail: 25 bytes.
    for (int block = 0; plain.size() - at >= 8; block = (block + 1) % 16, at += 8) {
        uint8_t scrambled[8];
        ScrambleBlock(block, reinterpret_cast<const uint8_t*>(plain.data() + at), scrambled);
        out.append(reinterpret_cast<const char*>(scrambled), 8);
        for (int i = 0; i < ScrambleFillerBytes(block); ++i) {
            noise = noise * 1103515245u + 12345u;
            out.push_back(static_cast<char>(noise >> 16));
        }
    }
    out.append(plain, at, std::string::npos);
    return out;
}

} // namespace xatest
