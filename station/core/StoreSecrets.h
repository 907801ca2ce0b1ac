#pragma once
// The secrets of the configuration store at rest. The station password is
// only ever checked, so the store keeps a salted Argon2id hash of it. The
// passwords of the facade servers must be sent to those servers, so they are
// sealed with platform::CredentialCipher under a key of this installation.
// Values written before either was introduced (plain text) are still
// accepted.
#include <cstdint>
#include <string>

// Cost of the password hash; Interactive() is what the station uses. Tests
// may pass a cheaper one (the cost is recorded in every hash).
struct PasswordHashCost {
    uint64_t opsLimit;
    size_t memLimit;
    static PasswordHashCost Interactive();
    static PasswordHashCost Minimum();
};

// True when the stored value is a hash made by HashStationPassword.
bool IsStationPasswordHash(const std::string& stored);

// The hash of a station password; the empty password stays the empty text
// (no password set). Empty on failure (out of memory).
std::string HashStationPassword(const std::string& plain, const PasswordHashCost& cost);

// Exact comparison of what was typed with what is stored: a hash is
// verified, a plain value (written by older stations) compared as it is; an
// empty stored value matches only an empty entry.
bool CheckStationPassword(const std::string& stored, const std::string& typed);
