#pragma once
// Base64 (RFC 4648 alphabet) as the analytics data arrives in text-session
// messages: configuration blocks and the cell maps of metadata documents.
#include <array>
#include <cstddef>
#include <cstdint>

// 6-bit value of every character code: 'A'..'Z' 0..25, 'a'..'z' 26..51,
// '0'..'9' 52..61, '+' 62, '/' 63, every other character 0. The cell maps of
// metadata documents rely on the 0 for characters outside the alphabet.
const std::array<uint8_t, 256>& Base64DecodingTable();

// Decodes `text` (at most `length` characters; a zero byte ends it earlier)
// into `out`, which holds `*size` bytes. Characters outside the alphabet, "="
// included, are skipped; every four characters give three bytes, a short
// final group of two or three characters one or two. Bytes are written only
// while they fit; `*size` becomes the decoded length. Returns 1 when the whole
// output fit, 0 when it did not or when `text` or `size` is missing.
int DecodeBase64(const char* text, size_t length, uint8_t* out, size_t* size);
