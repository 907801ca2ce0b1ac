/*
 * Hashes and checks the station password in libsodium's Argon2 string format, and still checks
 * plain stored values, comparing those through fixed-length digests.
 */
#include "station/core/StoreSecrets.h"

#include <sodium.h>

namespace {

bool SodiumReady()
{
    // sodium_init runs once, on the first call; if it fails, every later hash is empty and every
    // check against a nonempty stored value is false.
    static const bool ready = sodium_init() >= 0;
    return ready;
}

// Compares two texts as digests of one length, so the time taken tells
// neither where the first difference lies nor how long the stored text is.
bool EqualInConstantTime(const std::string& a, const std::string& b)
{
    unsigned char digestA[crypto_generichash_BYTES];
    unsigned char digestB[crypto_generichash_BYTES];
    // BLAKE2b digests give both sides the same length before sodium_memcmp compares them in
    // constant time.
    crypto_generichash(digestA, sizeof digestA, reinterpret_cast<const unsigned char*>(a.data()), a.size(), nullptr, 0);
    crypto_generichash(digestB, sizeof digestB, reinterpret_cast<const unsigned char*>(b.data()), b.size(), nullptr, 0);
    return sodium_memcmp(digestA, digestB, sizeof digestA) == 0;
}

} // namespace

PasswordHashCost PasswordHashCost::Interactive()
{
    return {crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE};
}

PasswordHashCost PasswordHashCost::Minimum()
{
    return {crypto_pwhash_OPSLIMIT_MIN, crypto_pwhash_MEMLIMIT_MIN};
}

bool IsStationPasswordHash(const std::string& stored)
{
    // rfind at position 0 is a prefix test.
    return stored.rfind("$argon2id$", 0) == 0 || stored.rfind("$argon2i$", 0) == 0;
}

std::string HashStationPassword(const std::string& plain, const PasswordHashCost& cost)
{
    if (plain.empty() || !SodiumReady())
        return {};
    char hash[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(hash, plain.data(), plain.size(), cost.opsLimit, cost.memLimit) != 0)
        return {};
    // crypto_pwhash_str fills the buffer with a NUL-terminated text that holds the algorithm, the
    // cost and the salt, so verifying needs nothing else.
    return hash;
}

bool CheckStationPassword(const std::string& stored, const std::string& typed)
{
    if (stored.empty())
        return typed.empty();
    if (!IsStationPasswordHash(stored))
        return SodiumReady() && EqualInConstantTime(stored, typed);
    return SodiumReady() && crypto_pwhash_str_verify(stored.c_str(), typed.data(), typed.size()) == 0;
}
