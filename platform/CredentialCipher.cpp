/*
 * Seals and opens secrets with libsodium's secretbox under a key that LoadKey reads once and
 * caches in m_key. Only Encrypt may create the key file, so reading a sealed value never makes a
 * new key. A sealed value is kPrefix and the Base64 of the nonce followed by secretbox_easy's MAC
 * and cipher text. Key-file problems go to the log sink, and the destructor wipes the cached key.
 */
#include "platform/CredentialCipher.h"

#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "platform/DebugOutput.h"
#include "platform/FdIo.h"

namespace platform {

namespace {

bool SodiumReady()
{
    // The static runs sodium_init once per process; a failure there makes every key load fail.
    static const bool ready = sodium_init() >= 0;
    return ready;
}

// The key file holds exactly the key; a longer file is not a key of ours.
bool ReadKeyFile(int fd, unsigned char* key, size_t length)
{
    unsigned char extra = 0;
    // After the key, the read must hit end of file, so a file longer than the key is refused.
    return ReadExact(fd, key, length) && ::read(fd, &extra, 1) == 0;
}

} // namespace

CredentialCipher::CredentialCipher(std::string keyPath, LogSink log)
    : m_keyPath(std::move(keyPath)), m_log(std::move(log))
{
}

CredentialCipher::~CredentialCipher()
{
    if (!m_key.empty())
        sodium_memzero(m_key.data(), m_key.size());
}

bool CredentialCipher::IsEncrypted(const std::string& stored)
{
    return stored.rfind(kPrefix, 0) == 0;
}

bool CredentialCipher::LoadKey(bool create)
{
    // Once loaded, the key is kept; later changes to the file are not seen by this object.
    if (!m_key.empty())
        return true;
    if (!SodiumReady())
        return false;
    std::vector<unsigned char> key(crypto_secretbox_KEYBYTES);
    int fd = ::open(m_keyPath.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
        const bool read = ReadKeyFile(fd, key.data(), key.size());
        ::close(fd);
        if (!read) {
            // A partly read key is wiped before it is dropped.
            sodium_memzero(key.data(), key.size());
            Log("credential key " + m_keyPath + " is not a key of this installation; values sealed with it cannot be read");
            return false;
        }
        m_key = std::move(key);
        return true;
    }
    // errno still comes from open. A missing file without create fails silently, so opening a
    // sealed value with no key file logs nothing.
    if (errno != ENOENT || !create) {
        if (errno != ENOENT)
            Log("cannot read the credential key " + m_keyPath + ": " + std::strerror(errno));
        return false;
    }
    // Written in full under another name and linked into place, so no
    // process ever reads half a key; link fails when another process made
    // the key first, whose key is then the one to use.
    std::string temporary = m_keyPath + ".XXXXXX";
    // mkostemp replaces the XXXXXX with a unique suffix and opens the new file.
    fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0) {
        Log("cannot create the credential key " + m_keyPath + ": " + std::strerror(errno));
        return false;
    }
    randombytes_buf(key.data(), key.size());
    // fsync runs before link, so the final name only ever names a key already on disk.
    const bool written = ::fchmod(fd, 0600) == 0 && WriteExact(fd, key.data(), key.size()) &&
                         ::fsync(fd) == 0;
    ::close(fd);
    const bool linked = written && ::link(temporary.c_str(), m_keyPath.c_str()) == 0;
    // Saved before unlink, which may overwrite errno.
    const int linkError = errno;
    ::unlink(temporary.c_str());
    // The local copy is wiped and the key is read back from the file, so this process uses exactly
    // what the file holds.
    sodium_memzero(key.data(), key.size());
    if (!linked) {
        // EEXIST means another process linked its key first; that key is loaded instead.
        if (written && linkError == EEXIST)
            return LoadKey(false);
        Log("cannot write the credential key " + m_keyPath);
        return false;
    }
    return LoadKey(false);
}

bool CredentialCipher::Encrypt(const std::string& plain, std::string& stored)
{
    // An empty value is stored as empty; Decrypt returns it unchanged because it has no prefix.
    if (plain.empty()) {
        stored.clear();
        return true;
    }
    if (!LoadKey(true))
        return false;
    // Layout: 24 nonce bytes, 16 MAC bytes, then the cipher text; 5 plain bytes give a 45-byte
    // box.
    std::vector<unsigned char> box(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES + plain.size());
    unsigned char* nonce = box.data();
    randombytes_buf(nonce, crypto_secretbox_NONCEBYTES);
    crypto_secretbox_easy(nonce + crypto_secretbox_NONCEBYTES, reinterpret_cast<const unsigned char*>(plain.data()),
                          plain.size(), nonce, m_key.data());
    // The encoded length counts a terminator; the resize drops it, so 45 bytes give 60 characters.
    std::string text(sodium_base64_ENCODED_LEN(box.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
    sodium_bin2base64(text.data(), text.size(), box.data(), box.size(), sodium_base64_VARIANT_ORIGINAL);
    text.resize(std::strlen(text.c_str()));
    stored = kPrefix + text;
    return true;
}

bool CredentialCipher::Decrypt(const std::string& stored, std::string& plain)
{
    if (!IsEncrypted(stored)) {
        plain = stored;
        return true;
    }
    if (!LoadKey(false))
        return false;
    // A value that is only the prefix is refused.
    const std::string text = stored.substr(std::strlen(kPrefix));
    if (text.empty())
        return false;
    // Base64 decodes to fewer bytes than its text has characters, so this size is always enough.
    std::vector<unsigned char> box(text.size());
    size_t length = 0;
    if (sodium_base642bin(box.data(), box.size(), text.data(), text.size(), nullptr, &length, nullptr,
                          sodium_base64_VARIANT_ORIGINAL) != 0 ||
        length < crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES)
        return false;
    const unsigned char* nonce = box.data();
    const size_t cipherLength = length - crypto_secretbox_NONCEBYTES;
    std::string opened(cipherLength - crypto_secretbox_MACBYTES, '\0');
    // Fails for another key or any changed byte; `plain` is then left as it was.
    if (crypto_secretbox_open_easy(reinterpret_cast<unsigned char*>(opened.data()), nonce + crypto_secretbox_NONCEBYTES,
                                   cipherLength, nonce, m_key.data()) != 0)
        return false;
    plain = std::move(opened);
    return true;
}

void CredentialCipher::Log(const std::string& text) const
{
    if (m_log)
        m_log(text);
    else
        DebugOutput(text);
}

} // namespace platform
