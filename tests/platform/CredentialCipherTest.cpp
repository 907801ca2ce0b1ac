// Sealed secrets: round trips, plain older values, the key file's making and
// mode, and every way a sealed value must fail to open.
#include "platform/CredentialCipher.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>
#include <thread>
#include <vector>

#include "tests/support/TempDir.h"

namespace {

using platform::CredentialCipher;

// Only the permission bits, and 0 when the file does not exist, which the tests use to see that no
// key file was made.
mode_t ModeOf(const std::string& path)
{
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 ? (info.st_mode & 0777) : 0;
}

TEST(CredentialCipher, SealsAndOpensUnderTheInstallationKey)
{
    xatest::TempDir dir;
    const std::string keyPath = dir.File("agent.key");
    CredentialCipher cipher(keyPath);
    // The texts cover one byte, multibyte UTF-8, a 100000-byte value and one holding a NUL.
    const std::vector<std::string> texts = {"a", "pässwörd 密码", std::string(100000, 'x'), std::string("\0z", 2)};
    for (const std::string& text : texts) {
        std::string stored;
        ASSERT_TRUE(cipher.Encrypt(text, stored));
        EXPECT_TRUE(CredentialCipher::IsEncrypted(stored));
        // Base64 may hold a one-letter text by chance, never a longer one.
        if (text.size() > 2) {
            EXPECT_EQ(stored.find(text), std::string::npos);
        }
        // Another object, as a later run reads it.
        CredentialCipher reader(keyPath);
        std::string plain;
        ASSERT_TRUE(reader.Decrypt(stored, plain));
        EXPECT_EQ(plain, text);
    }
    // The key file made by the first seal is readable by its owner only.
    EXPECT_EQ(ModeOf(keyPath), 0600u);
    std::string first;
    std::string second;
    ASSERT_TRUE(cipher.Encrypt("same", first));
    ASSERT_TRUE(cipher.Encrypt("same", second));
    // Two seals of the same text differ, so sealing is not deterministic.
    EXPECT_NE(first, second);
}

TEST(CredentialCipher, EmptyAndPlainValuesPassThrough)
{
    xatest::TempDir dir;
    CredentialCipher cipher(dir.File("agent.key"));
    std::string stored = "x";
    // Sealing an empty text yields an empty value, replacing the "x".
    ASSERT_TRUE(cipher.Encrypt("", stored));
    EXPECT_EQ(stored, "");
    std::string plain;
    ASSERT_TRUE(cipher.Decrypt("written before sealing", plain));
    EXPECT_EQ(plain, "written before sealing");
    // No key file is made until something is sealed.
    EXPECT_EQ(ModeOf(dir.File("agent.key")), 0u);
}

TEST(CredentialCipher, ValuesThatCannotBeOpened)
{
    xatest::TempDir dir;
    CredentialCipher cipher(dir.File("agent.key"));
    std::string stored;
    ASSERT_TRUE(cipher.Encrypt("secret", stored));
    std::string flipped = stored;
    // One letter in the middle is swapped for another Base64 letter, so the value still decodes
    // and the damage lies in the sealed bytes.
    flipped[flipped.size() / 2] = flipped[flipped.size() / 2] == 'A' ? 'B' : 'A';
    // The damaged forms: a changed letter, a value cut by four letters, the prefix followed by
    // text that is not Base64, and the prefix alone.
    const std::vector<std::string> damaged = {flipped, stored.substr(0, stored.size() - 4),
                                              std::string(CredentialCipher::kPrefix) + "!!!", CredentialCipher::kPrefix};
    for (const std::string& value : damaged) {
        // Each failure must leave plain holding its earlier value.
        std::string plain = "untouched";
        EXPECT_FALSE(cipher.Decrypt(value, plain)) << value;
        EXPECT_EQ(plain, "untouched");
    }
    // Another installation's key.
    xatest::TempDir other;
    std::string reported;
    CredentialCipher otherCipher(other.File("agent.key"), [&](const std::string& text) { reported += text; });
    std::string plain;
    // A cipher over another directory's key path cannot open the value.
    EXPECT_FALSE(otherCipher.Decrypt(stored, plain));
    // A key file of the wrong size is not taken as a key, and reported
    // without its content.
    xatest::WriteFile(other.File("agent.key"), "short key");
    CredentialCipher shortKey(other.File("agent.key"), [&](const std::string& text) { reported += text; });
    EXPECT_FALSE(shortKey.Encrypt("x", plain));
    // The report names the file but must not carry its content.
    EXPECT_NE(reported.find("agent.key"), std::string::npos);
    EXPECT_EQ(reported.find("short key"), std::string::npos);
}

TEST(CredentialCipher, ObjectsMakingTheKeyAtOnceShareOne)
{
    xatest::TempDir dir;
    const std::string keyPath = dir.File("agent.key");
    std::vector<std::string> stored(8);
    std::vector<std::thread> threads;
    for (size_t i = 0; i < stored.size(); ++i) {
        // Eight threads each build a cipher on the same key path, with no key file yet, and seal
        // at once; one reader opening all eight shows they sealed under one key.
        threads.emplace_back([&, i] {
            CredentialCipher cipher(keyPath);
            EXPECT_TRUE(cipher.Encrypt("value " + std::to_string(i), stored[i]));
        });
    }
    for (auto& thread : threads)
        thread.join();
    CredentialCipher reader(keyPath);
    for (size_t i = 0; i < stored.size(); ++i) {
        std::string plain;
        ASSERT_TRUE(reader.Decrypt(stored[i], plain)) << i;
        EXPECT_EQ(plain, "value " + std::to_string(i));
    }
}

} // namespace
