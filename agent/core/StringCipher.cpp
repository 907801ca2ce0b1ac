/*
 * Implements the version-3 text cipher. Encryption may compress the plain bytes, then puts a
 * checksum or SHA-1 digest of that payload and one random byte in front of it. It chains the key
 * stream over this body and prefixes the version and flags. Decryption undoes these steps in
 * reverse order; any failed step returns an empty array and sets m_lastError, except the too-short
 * case. The string forms wrap the byte forms in UTF-8 and Base64.
 */
#include "agent/core/StringCipher.h"

#include <QCryptographicHash>
#include <QRandomGenerator>
#include <QtDebug>

namespace {

constexpr char kFlagCompressed = 1;
constexpr char kFlagChecksum = 2;
constexpr char kFlagHash = 4;
constexpr qsizetype kChecksumLength = 2;
constexpr qsizetype kDigestLength = 20;
constexpr qsizetype kHeaderLength = 2;

QByteArray ChecksumBytes(const QByteArray& payload)
{
    // The 16-bit checksum is stored high byte first: 0x1234 becomes 12 34.
    const quint16 sum = qChecksum(QByteArrayView(payload));
    QByteArray bytes(kChecksumLength, '\0');
    bytes[0] = static_cast<char>(sum >> 8);
    bytes[1] = static_cast<char>(sum & 0xff);
    return bytes;
}

QByteArray Digest(const QByteArray& payload)
{
    return QCryptographicHash::hash(payload, QCryptographicHash::Sha1);
}

// qCompress's form leads with the unpacked size, 32-bit big-endian.
bool ClaimsAcceptableSize(const QByteArray& packed, qsizetype limit, quint32& claimed)
{
    if (packed.size() < 4)
        return false;
    const auto* bytes = reinterpret_cast<const uchar*>(packed.constData());
    claimed = (quint32{bytes[0]} << 24) | (quint32{bytes[1]} << 16) | (quint32{bytes[2]} << 8) | bytes[3];
    // The claim is compared before qUncompress runs, so an oversized claim allocates nothing.
    return claimed <= static_cast<quint32>(limit);
}

} // namespace

CStringCipher::CStringCipher(uint32_t keyLow, uint32_t keyHigh)
{
    // keyHigh supplies the upper half, and the bytes are taken low first. Example: keyLow
    // 0x04030201 with keyHigh 0 gives 01 02 03 04 00 00 00 00.
    const uint64_t key = (uint64_t{keyHigh} << 32) | keyLow;
    // m_keyBytes stays empty, and both encrypt and decrypt test for that.
    if (key == 0)
        return;
    m_keyBytes.resize(8);
    for (int i = 0; i < 8; ++i)
        m_keyBytes[i] = static_cast<char>((key >> (8 * i)) & 0xff);
}

void CStringCipher::Scramble(QByteArray& body) const
{
    char previous = 0;
    for (qsizetype i = 0; i < body.size(); ++i) {
        // Each output byte is the input xor the key byte at i mod 8 xor the previous output byte.
        // A change in one byte therefore changes every later byte.
        body[i] = static_cast<char>(body[i] ^ m_keyBytes[i % 8] ^ previous);
        previous = body[i];
    }
}

void CStringCipher::Unscramble(QByteArray& body) const
{
    char previous = 0;
    for (qsizetype i = 0; i < body.size(); ++i) {
        const char scrambled = body[i];
        // The scrambled byte, not the result, is kept as `previous`, because Scramble chained on
        // its own outputs.
        body[i] = static_cast<char>(scrambled ^ previous ^ m_keyBytes[i % 8]);
        previous = scrambled;
    }
}

QByteArray CStringCipher::EncryptToByteArray(const QByteArray& plain)
{
    if (m_keyBytes.isEmpty()) {
        qWarning("No key set.");
        m_lastError = ErrorNoKeySet;
        return {};
    }
    char flags = 0;
    QByteArray payload = plain;
    // Always keeps the packed form even when it is larger. Auto keeps it only when it is strictly
    // smaller. Never leaves the plain bytes. The compressed flag is set exactly when the packed
    // form is kept.
    if (m_compressionMode == CompressionAlways) {
        payload = qCompress(plain, 9);
        flags |= kFlagCompressed;
    } else if (m_compressionMode == CompressionAuto) {
        QByteArray packed = qCompress(plain, 9);
        if (packed.size() < plain.size()) {
            payload = std::move(packed);
            flags |= kFlagCompressed;
        }
    }
    QByteArray integrity;
    // The check covers the payload as stored, compressed or not, rather than the plain text.
    if (m_integrityMode == IntegrityChecksum) {
        flags |= kFlagChecksum;
        integrity = ChecksumBytes(payload);
    } else if (m_integrityMode == IntegrityHash) {
        flags |= kFlagHash;
        integrity = Digest(payload);
    }
    QByteArray body;
    body.reserve(1 + integrity.size() + payload.size());
    // Through the chaining, this random leading byte makes equal plain texts give different cipher
    // texts.
    body.append(static_cast<char>(QRandomGenerator::system()->generate() & 0xff));
    body.append(integrity);
    body.append(payload);
    Scramble(body);

    QByteArray cipher;
    cipher.reserve(kHeaderLength + body.size());
    // Version and flags stay outside the scrambled body, so decryption can read them before
    // unscrambling.
    cipher.append(kVersion);
    cipher.append(flags);
    cipher.append(body);
    m_lastError = ErrorNone;
    return cipher;
}

bool CStringCipher::CheckAndStrip(char flags, QByteArray& rest) const
{
    // When both integrity flags are set the checksum wins; with neither flag nothing is checked.
    // The stored value is removed before the rest is checked against it.
    if (flags & kFlagChecksum) {
        if (rest.size() < kChecksumLength)
            return false;
        const QByteArray stored = rest.left(kChecksumLength);
        rest.remove(0, kChecksumLength);
        return ChecksumBytes(rest) == stored;
    }
    if (flags & kFlagHash) {
        if (rest.size() < kDigestLength)
            return false;
        const QByteArray stored = rest.left(kDigestLength);
        rest.remove(0, kDigestLength);
        return Digest(rest) == stored;
    }
    return true;
}

QByteArray CStringCipher::DecryptToByteArray(const QByteArray& cipher)
{
    if (m_keyBytes.isEmpty()) {
        qWarning("No key set.");
        m_lastError = ErrorNoKeySet;
        return {};
    }
    // Three bytes is the least a cipher text can have: version, flags and the random byte.
    if (cipher.size() < 3)
        return {};
    if (cipher[0] != kVersion) {
        m_lastError = ErrorUnknownVersion;
        qWarning("Invalid version or not a cyphertext.");
        return {};
    }
    const char flags = cipher[1];
    QByteArray rest = cipher.mid(kHeaderLength);
    Unscramble(rest);
    // The random byte is needed only for the chaining and is dropped once unscrambled.
    rest.remove(0, 1);
    if (!CheckAndStrip(flags, rest)) {
        m_lastError = ErrorIntegrityFailed;
        return {};
    }
    if (flags & kFlagCompressed) {
        // A payload that claims more than the limit, or that does not unpack
        // to what it claims, is a damaged text, not an empty one.
        quint32 claimed = 0;
        if (!ClaimsAcceptableSize(rest, kMaxUncompressedSize, claimed)) {
            m_lastError = ErrorIntegrityFailed;
            return {};
        }
        QByteArray unpacked = qUncompress(rest);
        // Comparing with the claimed size also catches a failed unpack that returns an empty
        // array.
        if (static_cast<quint32>(unpacked.size()) != claimed) {
            m_lastError = ErrorIntegrityFailed;
            return {};
        }
        rest = std::move(unpacked);
    }
    m_lastError = ErrorNone;
    return rest;
}

QString CStringCipher::EncryptToString(const QString& text)
{
    const QByteArray cipher = EncryptToByteArray(text.toUtf8());
    // With no key the cipher is empty, and so is its Base64 text.
    return QString::fromLatin1(cipher.toBase64());
}

QString CStringCipher::DecryptToString(const QString& text)
{
    const auto decoded = QByteArray::fromBase64Encoding(text.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    // The decoding result reads as false when the Base64 is not strictly valid.
    if (!decoded)
        return {};
    return QString::fromUtf8(DecryptToByteArray(decoded.decoded));
}
