// The version-3 text cipher against a decipher written apart from it in
// Python (zlib for the payload, its own CRC for the checksum): both directions
// for texts of 0 to 64 KiB, and every way a damaged text must fail.
#include "agent/core/StringCipher.h"

#include <QStringList>
#include <QtGlobal>

#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <set>
#include <sstream>

#include "agent/core/CipherKeySetting.h"
#include "tests/agent/support/OracleScript.h"
#include "tests/support/TempDir.h"

namespace {

constexpr uint64_t kOtherKey = 0x0123456789abcdefULL;

CStringCipher CipherOf(uint64_t key)
{
    // Builds the cipher from a 64-bit key by passing the low 32 bits first and the high 32 bits
    // second, so kOtherKey gives 0x89abcdef then 0x01234567; KeyHex below must print the same
    // 64-bit value for the oracle to use the same key.
    return CStringCipher(static_cast<uint32_t>(key), static_cast<uint32_t>(key >> 32));
}

std::string KeyHex(uint64_t key)
{
    char text[17];
    // Always 16 lowercase hex digits, zero-padded, and the 17th byte holds the terminator, so
    // 0x0123456789abcdef prints as "0123456789abcdef".
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(key));
    return text;
}

std::string Hex(const QByteArray& bytes)
{
    // Lowercase hex with no separators, the form the oracle prints after "ok " and reads back as
    // input.
    return bytes.toHex().toStdString();
}

// Texts of every size class the agents store: empty, short, compressible and
// not, ASCII and not, up to 64 KiB.
std::vector<QString> SampleTexts()
{
    // A fixed seed makes the list identical on every call, which the damage test relies on when it
    // takes SampleTexts()[9]: the six fixed texts take indexes 0 to 5 and sizes 3, 17, 100 and
    // 1000 follow, so index 9 is the 1000-byte random text.
    std::mt19937 random(33);
    const char32_t alphabet[] = {U'a', U'Z', U'7', U' ', U'é', U'ß', U'中', U'文', U'😀', U'\n', U'\t', U'ё'};
    std::vector<QString> texts = {QString(), QStringLiteral("a"), QStringLiteral("ab"),
                                  QStringLiteral("password"), QString::fromUtf8("pässwörd 密码 😀"),
                                  QString(1000, QLatin1Char('x'))};
    for (const int size : {3, 17, 100, 1000, 4096, 20000, 65536}) {
        std::u32string chars;
        for (int i = 0; i < size; ++i)
            chars += alphabet[random() % std::size(alphabet)];
        // Each random text is built from code points, so the 4-byte emoji and 2- and 3-byte
        // letters mix with ASCII and the UTF-8 length runs well past the target size before the
        // cut.
        QString text = QString::fromUcs4(chars.data(), static_cast<qsizetype>(chars.size()));
        // Cut to the size in UTF-8 bytes, on a character boundary.
        QByteArray utf8 = text.toUtf8().left(size);
        // A byte cut inside a multi-byte character does not survive decoding and re-encoding
        // unchanged, so bytes are dropped until it does; an emoji cut after 2 of its 4 bytes loses
        // those 2.
        while (!utf8.isEmpty() && QString::fromUtf8(utf8).toUtf8() != utf8)
            utf8.chop(1);
        texts.push_back(QString::fromUtf8(utf8));
    }
    texts.push_back(QString(65536, QLatin1Char('q'))); // compresses
    return texts;
}

// Writes the input lines to a file in a fresh temporary directory and runs the Python cipher with
// the mode, the key as 16 hex digits and the file's path; each output line of the script comes
// back as one string.
std::vector<std::string> RunCipherOracle(const std::string& mode, uint64_t key, const std::string& input)
{
    xatest::TempDir dir;
    const std::string path = dir.File("lines");
    xatest::WriteFile(path, input);
    return xatest::RunAgentOracle(XA_AGENT_ORACLES, "cipher_v3.py", {mode, KeyHex(key), path});
}

TEST(StringCipher, RoundTripsTextsOfEverySize)
{
    // Both the default key and a second key are used, so the round trip does not depend on one
    // key's value.
    for (const uint64_t key : {kDefaultStringCipherKey, kOtherKey}) {
        CStringCipher cipher = CipherOf(key);
        for (const QString& text : SampleTexts()) {
            const QString sealed = cipher.EncryptToString(text);
            // A zero lastError after each call means the call succeeded, as in every other test
            // here.
            EXPECT_EQ(cipher.lastError(), 0);
            EXPECT_EQ(cipher.DecryptToString(sealed), text) << text.size();
            EXPECT_EQ(cipher.lastError(), 0);
        }
    }
}

TEST(StringCipher, PythonDeciphersWhatTheLibraryWrites)
{
    CStringCipher cipher = CipherOf(kOtherKey);
    const std::vector<QString> texts = SampleTexts();
    std::ostringstream input;
    bool anyCompressed = false;
    bool anyPlain = false;
    for (const QString& text : texts) {
        const QByteArray sealed = cipher.EncryptToByteArray(text.toUtf8());
        // Bit 0 of byte 1 marks a compressed body, as the layout test shows with 2 for stored and
        // 3 for compressed; both flags must be seen so the oracle runs its zlib path and its plain
        // path.
        anyCompressed = anyCompressed || (sealed[1] & 1);
        anyPlain = anyPlain || !(sealed[1] & 1);
        // One base64 text per line; the oracle answers each line in order with "ok " and the hex
        // of the deciphered bytes.
        input << sealed.toBase64().toStdString() << "\n";
    }
    EXPECT_TRUE(anyCompressed);
    EXPECT_TRUE(anyPlain);
    // The oracle is given the same key the texts were sealed with.
    const std::vector<std::string> opened = RunCipherOracle("decrypt", kOtherKey, input.str());
    ASSERT_EQ(opened.size(), texts.size());
    for (size_t i = 0; i < texts.size(); ++i)
        EXPECT_EQ(opened[i], "ok " + Hex(texts[i].toUtf8())) << i;
}

TEST(StringCipher, LibraryOpensWhatPythonWrites)
{
    const std::vector<QString> texts = SampleTexts();
    std::ostringstream input;
    for (const QString& text : texts)
        input << Hex(text.toUtf8()) << "\n";
    // The oracle seals each line of hex and prints the base64 text, which DecryptToString takes as
    // it is.
    const std::vector<std::string> sealed = RunCipherOracle("encrypt", kDefaultStringCipherKey, input.str());
    ASSERT_EQ(sealed.size(), texts.size());
    CStringCipher cipher = CipherOf(kDefaultStringCipherKey);
    for (size_t i = 0; i < texts.size(); ++i) {
        EXPECT_EQ(cipher.DecryptToString(QString::fromStdString(sealed[i])), texts[i]) << i;
        EXPECT_EQ(cipher.lastError(), 0) << i;
    }
}

TEST(StringCipher, LayoutOfShortAndCompressedTexts)
{
    CStringCipher cipher = CipherOf(kDefaultStringCipherKey);
    // The empty text: version 3, checksum only, random byte and checksum.
    const QByteArray empty = cipher.EncryptToByteArray(QByteArray());
    // 5 bytes are the version, the flags byte, one random byte and a 2-byte checksum, with no text
    // after them.
    ASSERT_EQ(empty.size(), 5);
    EXPECT_EQ(empty[0], 3);
    EXPECT_EQ(empty[1], 2);
    EXPECT_EQ(cipher.DecryptToByteArray(empty), QByteArray());
    EXPECT_EQ(cipher.lastError(), 0);
    // A short text that does not compress smaller is stored as it is.
    const QByteArray shortText = cipher.EncryptToByteArray("abc");
    EXPECT_EQ(shortText[1], 2);
    // 2 header bytes, 1 random byte and 2 checksum bytes come before the 3 text bytes: 8 in all.
    EXPECT_EQ(shortText.size(), 2 + 1 + 2 + 3);
    // A long repetitive one is compressed, in qCompress's form.
    const QByteArray longText = cipher.EncryptToByteArray(QByteArray(10000, 'q'));
    EXPECT_EQ(longText[1], 3);
    // 10000 equal bytes fit in under 200, so this text must take the compressed path.
    EXPECT_LT(longText.size(), 200);
}

TEST(StringCipher, TwoEncryptionsOfOneTextDiffer)
{
    CStringCipher cipher = CipherOf(kDefaultStringCipherKey);
    // One random byte leads the body, so any two may agree by chance (1 in
    // 256); eight all agreeing would mean no randomness at all.
    std::set<QString> seen;
    for (int i = 0; i < 8; ++i) {
        const QString sealed = cipher.EncryptToString(QStringLiteral("same text"));
        EXPECT_EQ(cipher.DecryptToString(sealed), QStringLiteral("same text"));
        seen.insert(sealed);
    }
    // If every encryption were uniformly random in its lead byte, all eight would agree with a
    // chance of only (1/256)^7.
    EXPECT_GT(seen.size(), 1u);
}

TEST(StringCipher, DamagedTextsFail)
{
    CStringCipher cipher = CipherOf(kOtherKey);
    for (const QString& text : {QString(), QStringLiteral("x"), QString::fromUtf8("pässwörd 密码"),
                                QString(3000, QLatin1Char('z')), SampleTexts()[9]}) {
        const QByteArray sealed = cipher.EncryptToByteArray(text.toUtf8());
        // Every flipped body byte changes two deciphered bytes (or the last
        // one), which the checksum always notices.
        for (qsizetype i = 2; i < sealed.size(); ++i) {
            // Flipping the lowest bit, the highest bit and all eight bits covers single-bit and
            // whole-byte damage. ASSERT stops at the first miss, so a failure names a single byte.
            for (const char flip : {'\x01', '\x80', '\xff'}) {
                QByteArray damaged = sealed;
                damaged[i] = static_cast<char>(damaged[i] ^ flip);
                EXPECT_TRUE(cipher.DecryptToByteArray(damaged).isEmpty());
                ASSERT_EQ(cipher.lastError(), CStringCipher::ErrorIntegrityFailed) << "byte " << i;
            }
        }
        // Another version.
        QByteArray otherVersion = sealed;
        // Only byte 0 changes, so the unknown version is reported even though the rest of the text
        // is intact.
        otherVersion[0] = 2;
        EXPECT_TRUE(cipher.DecryptToByteArray(otherVersion).isEmpty());
        EXPECT_EQ(cipher.lastError(), CStringCipher::ErrorUnknownVersion);
        // Another key: the checksum fails.
        CStringCipher otherKey = CipherOf(kDefaultStringCipherKey);
        EXPECT_TRUE(otherKey.DecryptToByteArray(sealed).isEmpty());
        EXPECT_EQ(otherKey.lastError(), CStringCipher::ErrorIntegrityFailed);
    }
}

TEST(StringCipher, ShortAndUndecodableTextsGiveTheEmptyTextAndLeaveLastError)
{
    CStringCipher cipher = CipherOf(kOtherKey);
    // lastError is set to ErrorUnknownVersion on purpose, so any input below that changed it would
    // show.
    QByteArray otherVersion = cipher.EncryptToByteArray("x");
    otherVersion[0] = 2;
    cipher.DecryptToByteArray(otherVersion);
    ASSERT_EQ(cipher.lastError(), CStringCipher::ErrorUnknownVersion);
    // Empty, short, non-base64 and malformed texts all return the empty text and report no error
    // of their own.
    const char* const texts[] = {"", "AA==", "AAA=", "!!!!not base64!!!!", "AwIA\x01"};
    for (const char* text : texts) {
        EXPECT_TRUE(cipher.DecryptToString(QString::fromLatin1(text)).isEmpty()) << text;
        EXPECT_EQ(cipher.lastError(), CStringCipher::ErrorUnknownVersion) << text;
    }
    // Two header bytes alone are shorter than the 5-byte minimum seen in the layout test.
    EXPECT_TRUE(cipher.DecryptToByteArray(QByteArray("\x03\x02", 2)).isEmpty());
    EXPECT_EQ(cipher.lastError(), CStringCipher::ErrorUnknownVersion);
}

TEST(StringCipher, ZeroKeyIsNoKey)
{
    CStringCipher cipher(0, 0);
    EXPECT_TRUE(cipher.EncryptToByteArray("text").isEmpty());
    EXPECT_EQ(cipher.lastError(), CStringCipher::ErrorNoKeySet);
    // Even a text sealed with a working key is refused with ErrorNoKeySet, so the missing key is
    // reported before anything is deciphered.
    EXPECT_TRUE(cipher.DecryptToString(CipherOf(kOtherKey).EncryptToString("text")).isEmpty());
    EXPECT_EQ(cipher.lastError(), CStringCipher::ErrorNoKeySet);
}

// Payloads as stored, sealed by the oracle with a valid checksum, so only
// the unpacking can refuse them.
TEST(StringCipher, CompressedPayloadsAreCheckedBeforeAndAfterUnpacking)
{
    // qCompress writes a 4-byte big-endian length before the zlib stream; the cases below change
    // that length to claim too much, far too much or a wrong amount.
    const QByteArray small = qCompress(QByteArray("hello"), 9);
    QByteArray tooLarge = small;
    tooLarge[0] = 0x01; // claims 16 MiB + 5
    QByteArray huge = small;
    huge[0] = static_cast<char>(0x7f); // claims about 2 GiB
    QByteArray wrongLength = small;
    wrongLength[3] = 6; // claims 6, holds 5
    // A text of exactly kMaxUncompressedSize bytes must still open, so the limit itself is
    // allowed.
    QByteArray limit = qCompress(QByteArray(CStringCipher::kMaxUncompressedSize, 'a'), 9);
    struct Case {
        QByteArray payload;
        bool opens;
    };
    const Case cases[] = {
        {small, true},
        {limit, true},
        {tooLarge, false},
        {huge, false},
        {wrongLength, false},
        {QByteArray("\x00\x00", 2), false},            // no length
        {QByteArray("\x00\x00\x00\x05zzzz", 8), false}, // not a zlib stream
    };
    std::ostringstream input;
    for (const auto& c : cases)
        input << Hex(c.payload) << "\n";
    // The oracle seals each hex payload as it stands, with a valid checksum and the compressed
    // form, so a refusal can only come from unpacking.
    const std::vector<std::string> sealed = RunCipherOracle("encrypt-raw:3", kOtherKey, input.str());
    ASSERT_EQ(sealed.size(), std::size(cases));
    CStringCipher cipher = CipherOf(kOtherKey);
    for (size_t i = 0; i < std::size(cases); ++i) {
        const QByteArray plain =
            cipher.DecryptToByteArray(QByteArray::fromBase64(QByteArray::fromStdString(sealed[i])));
        if (cases[i].opens) {
            EXPECT_EQ(cipher.lastError(), 0) << i;
            // An opened payload must equal what qUncompress gives for the same bytes.
            EXPECT_EQ(plain, qUncompress(cases[i].payload)) << i;
        } else {
            // Refused payloads report ErrorIntegrityFailed, the same error as a bad checksum.
            EXPECT_EQ(cipher.lastError(), CStringCipher::ErrorIntegrityFailed) << i;
            EXPECT_TRUE(plain.isEmpty()) << i;
        }
    }
}

TEST(StringCipher, WarningsNameTheProblem)
{
    // A message handler is a plain function pointer, so the lambda cannot capture; a static list
    // is the only place it can write to, and it is cleared first in case the test runs again.
    static QStringList warnings;
    warnings.clear();
    const QtMessageHandler previous = qInstallMessageHandler(
        [](QtMsgType type, const QMessageLogContext&, const QString& text) {
            if (type == QtWarningMsg)
                warnings << text;
        });
    CStringCipher none(0, 0);
    none.DecryptToByteArray("abc");
    CStringCipher cipher = CipherOf(kOtherKey);
    QByteArray otherVersion = cipher.EncryptToByteArray("x");
    otherVersion[0] = 2;
    cipher.DecryptToByteArray(otherVersion);
    cipher.DecryptToByteArray("ab"); // too short: no warning
    // The earlier handler comes back before the checks, so later test output is logged as usual.
    qInstallMessageHandler(previous);
    // Exactly two warnings are expected, in this order: the missing key and then the wrong
    // version; the too-short text adds none.
    EXPECT_EQ(warnings, QStringList({"No key set.", "Invalid version or not a cyphertext."}));
}

} // namespace
