#pragma once
// Server ids derived from a server's network identity. Servers that do not
// send their own 64-bit id (1.x servers, REST and engine-managed servers, the
// edition variant's server list) get one made from their MAC address, or from
// their IPv4 address and port, and the role they play. Every station derives
// the same id from the same identity, so the ids match what other clients of
// the installation use.
#include <cstddef>
#include <cstdint>
#include <string>

// Roles a derived id is made for; other kinds give no id.
enum EServerIdKind : int {
    kServerIdRecording = 1,  // no tag
    kServerIdMetadata = 2,   // tag "Mtdata"
    kServerIdManagement = 4, // tag "Manage"
};

constexpr int kServerIdBufferSize = 64;
constexpr int kServerIdValueLength = 6;

// The id for a dotted IPv4 text (four decimals 0 to 255) and a port; 0 for
// any other text (a host name, a missing or too large number).
uint64_t MakeServerIdFromAddress(int kind, const std::string& ipv4Text, int port);

// The id for a 6-byte identity (a MAC address in text order, or an IPv4
// address followed by the port low byte first); 0 for another length, six
// zero bytes or an unknown kind.
uint64_t MakeServerIdFromBytes(int kind, const uint8_t* value, int length);

// Zeroes `size` bytes and lays the identity out at 17 and 23 and the tag (no
// terminating zero) at 41; returns the length used, 29 without a tag and 41
// plus the tag's length with one. 0, with nothing written, when `size` cannot
// hold that length.
int BuildServerIdBuffer(uint8_t* buffer, int size, const uint8_t* value, const char* tag);

// FNV-1a 64 over the buffer up to its last non-zero byte, the zero bytes
// before it numbered 1, 2, ... first; xor-folded to `bits` (33 to 64).
// 0 for no data, no non-zero byte or a width outside 33 to 64.
uint64_t HashServerIdBuffer(const uint8_t* data, int length, int bits);

constexpr uint64_t kFnv64OffsetBasis = 0xcbf29ce484222325ULL;
constexpr uint64_t kFnv64Prime = 0x100000001b3ULL;

uint64_t Fnv1a64(const uint8_t* data, size_t count, uint64_t basis);
uint64_t Fnv1a64Folded(const uint8_t* data, size_t count, uint64_t basis, int bits);

// Twelve hexadecimal digits, two per byte, at most six bytes; a pair that is
// not two hexadecimal digits, and a byte the text does not reach, read as 0.
// False (nothing written) unless `size` is 6.
bool ParseMacText(const std::string& text, uint8_t* out, int size);
// The same with one separator character of any kind after each pair
// ("00:1a:2b:3c:4d:5e", "00-1A-...").
bool ParseMacTextWithSeparators(const std::string& text, uint8_t* out, int size);

// Three 64-bit ids, a lookup key of the device manager and its log cache.
// Held as six 32-bit words, compared word by word.
struct SIdTriple {
    uint32_t words[6] = {};

    SIdTriple() = default;
    SIdTriple(uint64_t first, uint64_t second, uint64_t third);

    uint64_t Id(int index) const;
    bool operator==(const SIdTriple&) const = default;
};

// Hash of a key in Qt's hashed containers: the sum of the low 32 bits of the
// three ids, modulo 2^32, combined with the container's seed (a seed of 0
// gives the sum itself).
size_t qHash(const SIdTriple& key, size_t seed = 0) noexcept;
