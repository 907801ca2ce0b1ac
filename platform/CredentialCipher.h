#pragma once
// Sealed storage of secrets that must be recovered (passwords sent to
// servers, cached server replies): authenticated encryption (XSalsa20-Poly1305)
// under a random key of this installation, kept in a file of its own that
// only the owning user may read (mode 0600). A sealed value is the prefix
// "{SB1}" and the Base64 text of nonce, tag and cipher text; anything else is
// a plain value written before sealing was introduced, taken as it is.
#include <functional>
#include <string>
#include <vector>

namespace platform {

class CredentialCipher {
public:
    // Where problems with the key file are reported (never a secret); the
    // debug output when none is given.
    using LogSink = std::function<void(const std::string&)>;

    // The key file is made (32 random bytes, mode 0600) when the first value
    // is sealed. Several processes may share it: the first to make it wins
    // and the others use its key. The caller serialises its own writers.
    explicit CredentialCipher(std::string keyPath, LogSink log = {});
    ~CredentialCipher();
    CredentialCipher(const CredentialCipher&) = delete;
    CredentialCipher& operator=(const CredentialCipher&) = delete;

    // Prefix of a sealed value; anything else is a plain (older) value.
    static constexpr const char* kPrefix = "{SB1}";
    static bool IsEncrypted(const std::string& stored);

    // The value to store for `plain` (empty stays empty); false when the
    // key can be neither read nor made.
    bool Encrypt(const std::string& plain, std::string& stored);
    // The plain text of a stored value; a plain value is returned as it is.
    // False when a sealed value cannot be opened (other key, damaged).
    bool Decrypt(const std::string& stored, std::string& plain);

private:
    bool LoadKey(bool create);
    void Log(const std::string& text) const;

    std::string m_keyPath;
    LogSink m_log;
    std::vector<unsigned char> m_key;
};

} // namespace platform
