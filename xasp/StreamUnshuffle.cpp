/*
 * Turns a scrambled media payload back into plain bytes. UnshuffleStreamPayload checks the zero
 * prefix, then walks the input block by block, passing block n through UnshuffleBlock with
 * transform n modulo 16 and skipping the filler bytes UnshuffleFillerBytes gives for that
 * transform. It stops when fewer than 8 bytes are left, which are copied unchanged. Words are read
 * and written little-endian, so the result does not depend on the host's byte order.
 */
#include "xasp/StreamUnshuffle.h"

#include "xasp/LittleEndian.h"

namespace {

uint32_t Swap16(uint32_t word)
{
    return (word << 16) | (word >> 16);
}

uint32_t ByteSwap(uint32_t word)
{
    return (word >> 24) | ((word >> 8) & 0x0000FF00u) | ((word << 8) & 0x00FF0000u) | (word << 24);
}

// Rearranges the bytes of a block: out[i] = in[order[i]].
void Permute(const uint8_t* in, uint8_t* out, const uint8_t (&order)[kXaspScrambleBlock])
{
    for (size_t i = 0; i < kXaspScrambleBlock; ++i)
        out[i] = in[order[i]];
}

struct Words {
    uint32_t a;
    uint32_t b;
};

Words WordTransform(int index, uint32_t a, uint32_t b)
{
    // Indices 3, 6, 8, 11 and 13 are handled by UnshuffleBlock's permutations before this switch
    // is reached.
    switch (index) {
    case 0:
        return {a ^ 0x5A17C3E9u, b ^ 0x2D8B4F61u};
    case 1:
        return {Swap16(a), Swap16(b)};
    case 2:
        return {b, a};
    case 4:
        return {Swap16(a) ^ 0x13579BDFu, b ^ 0x02468ACEu};
    case 5:
        return {b ^ 0x7F3E1D2Cu, Swap16(a)};
    case 7:
        return {a ^ 0xA5A5A5A5u, Swap16(b) ^ 0x5A5A5A5Au};
    case 9:
        return {Swap16(b), a ^ 0xC0FFEE11u};
    case 10:
        return {a ^ 0x0BADF00Du, b ^ 0xFEEDFACEu};
    case 12:
        return {Swap16(a) ^ 0x31415926u, Swap16(b) ^ 0x27182818u};
    case 14:
        return {b, Swap16(a) ^ 0x8BADF00Du};
    case 15:
        return {ByteSwap(b) ^ 0x1F2E3D4Cu, ByteSwap(a)};
    default:
        return {a, b};
    }
}

constexpr uint8_t kReverse[kXaspScrambleBlock] = {7, 6, 5, 4, 3, 2, 1, 0};
constexpr uint8_t kEvenThenOdd[kXaspScrambleBlock] = {0, 2, 4, 6, 1, 3, 5, 7};
constexpr uint8_t kRotateBy3[kXaspScrambleBlock] = {3, 4, 5, 6, 7, 0, 1, 2};
constexpr uint8_t kPairSwap[kXaspScrambleBlock] = {1, 0, 3, 2, 5, 4, 7, 6};
constexpr uint8_t kStride3[kXaspScrambleBlock] = {0, 3, 6, 1, 4, 7, 2, 5};

constexpr int kFiller[kXaspScrambleTransforms] = {0, 1, 0, 2, 0, 3, 0, 1, 0, 2, 0, 1, 0, 3, 0, 2};

} // namespace

int UnshuffleFillerBytes(int index)
{
    // The index is masked like UnshuffleBlock's, so index 17 reads the entry of index 1.
    return kFiller[index & (kXaspScrambleTransforms - 1)];
}

void UnshuffleBlock(int index, const uint8_t in[kXaspScrambleBlock], uint8_t out[kXaspScrambleBlock])
{
    index &= kXaspScrambleTransforms - 1;
    switch (index) {
    case 3:
        Permute(in, out, kReverse);
        return;
    case 6:
        Permute(in, out, kEvenThenOdd);
        return;
    case 8:
        Permute(in, out, kRotateBy3);
        return;
    case 11:
        Permute(in, out, kPairSwap);
        return;
    case 13:
        Permute(in, out, kStride3);
        // After the permutation only the first four bytes change; the last four stay as permuted.
        xasp::WriteLE32(out, xasp::ReadLE32(out) ^ 0x600DCAFEu);
        return;
    default:
        break;
    }
    const Words words = WordTransform(index, xasp::ReadLE32(in), xasp::ReadLE32(in + 4));
    xasp::WriteLE32(out, words.a);
    xasp::WriteLE32(out + 4, words.b);
}

bool UnshuffleStreamPayload(const uint8_t* input, size_t length, CXaShuffleBuffer& output)
{
    output.Clear();
    // Output is cleared first, so a refused payload leaves it empty.
    if (length < 4 || xasp::ReadLE32(input) != 0)
        return false;
    size_t at = 4;
    // The block number wraps from 15 back to 0, so the 17th block uses transform 0 again.
    for (int block = 0;; block = (block + 1) % kXaspScrambleTransforms) {
        const size_t left = length - at;
        // The tail, possibly empty, is appended unchanged and ends the payload; a block is never
        // split.
        if (left < kXaspScrambleBlock)
            return output.Append(input + at, left);
        uint8_t plain[kXaspScrambleBlock];
        UnshuffleBlock(block, input + at, plain);
        if (!output.Append(plain, sizeof(plain)))
            return false;
        at += kXaspScrambleBlock;
        const size_t filler = static_cast<size_t>(UnshuffleFillerBytes(block));
        // Filler that would run past the input's end fails the whole payload, so `at` never passes
        // `length`.
        if (length - at < filler)
            return false;
        at += filler;
    }
}
