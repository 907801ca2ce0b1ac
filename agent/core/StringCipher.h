#pragma once
// The agents' text cipher, version 3: an 8-byte key stream chained over the
// bytes, a random first byte, a checksum and optional compression, carried as
// Base64 text. It is obfuscation, not encryption: its key is built into every
// client (and configurable, see CipherKeySetting.h). It stays byte-exact
// because the server-side multisite address book and existing local files
// carry texts in this form; new local secrets use platform::CredentialCipher.
//
// Cipher bytes: version (3), flags (1 compressed, 2 checksum, 4 SHA-1), then
// the scrambled body: random byte, checksum (2 bytes, big-endian) or digest
// (20 bytes), payload (qCompress form when compressed).
#include <QByteArray>
#include <QString>

#include <cstdint>

class CStringCipher {
public:
    enum CompressionMode { CompressionAuto = 0, CompressionAlways = 1, CompressionNever = 2 };
    enum IntegrityMode { IntegrityNone = 0, IntegrityChecksum = 1, IntegrityHash = 2 };
    enum Error { ErrorNone = 0, ErrorNoKeySet = 1, ErrorUnknownVersion = 2, ErrorIntegrityFailed = 3 };

    static constexpr char kVersion = 3;
    // A compressed payload that claims to unpack to more than this is refused
    // before anything is allocated for it.
    static constexpr qsizetype kMaxUncompressedSize = 16 * 1024 * 1024;

    // A zero key (both halves 0) counts as no key: every call fails with
    // ErrorNoKeySet.
    CStringCipher(uint32_t keyLow, uint32_t keyHigh);

    QByteArray EncryptToByteArray(const QByteArray& plain);
    // Empty for fewer than 3 bytes (lastError unchanged), another version
    // (ErrorUnknownVersion), a failed check or a payload that does not unpack
    // (ErrorIntegrityFailed).
    QByteArray DecryptToByteArray(const QByteArray& cipher);
    // The UTF-8 bytes of the text, encrypted, as Base64 (Latin-1) text.
    QString EncryptToString(const QString& text);
    // Base64 text that does not decode strictly gives the empty text with
    // lastError unchanged, as too short a text does.
    QString DecryptToString(const QString& text);

    int lastError() const { return m_lastError; }
    void setCompressionMode(CompressionMode mode) { m_compressionMode = mode; }
    void setIntegrityMode(IntegrityMode mode) { m_integrityMode = mode; }

private:
    void Scramble(QByteArray& body) const;
    void Unscramble(QByteArray& body) const;
    bool CheckAndStrip(char flags, QByteArray& rest) const;

    QByteArray m_keyBytes;
    CompressionMode m_compressionMode = CompressionAuto;
    IntegrityMode m_integrityMode = IntegrityChecksum;
    int m_lastError = ErrorNone;
};
