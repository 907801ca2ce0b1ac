#pragma once
// The secrets of the configuration store at rest. The station password is
// only ever checked, so the store keeps a salted Argon2id hash of it. The
// passwords of the facade servers must be sent to those servers, so they are
// encrypted (XSalsa20-Poly1305) under a key of this installation, kept in a
// file of its own that only the station's user may read. Values written
// before either was introduced (plain text) are still accepted.
#include <cstdint>
#include <string>
#include <vector>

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

// Encrypts and decrypts the recoverable credentials of the store. The key
// file is made (32 random bytes, mode 0600) when the first value is
// encrypted; the caller holds the configuration lock file meanwhile.
class CredentialCipher {
public:
    explicit CredentialCipher(std::string keyPath);
    ~CredentialCipher();
    CredentialCipher(const CredentialCipher&) = delete;
    CredentialCipher& operator=(const CredentialCipher&) = delete;

    // Prefix of an encrypted value; anything else is a plain (older) value.
    static constexpr const char* kPrefix = "{SB1}";
    static bool IsEncrypted(const std::string& stored);

    // The value to store for `plain` (empty stays empty); false when the
    // key can be neither read nor made.
    bool Encrypt(const std::string& plain, std::string& stored);
    // The plain text of a stored value; a plain value is returned as it is.
    // False when an encrypted value cannot be opened (other key, damaged).
    bool Decrypt(const std::string& stored, std::string& plain);

private:
    bool LoadKey(bool create);

    std::string m_keyPath;
    std::vector<unsigned char> m_key;
};
