/*
 * Checks the password cipher. PasswordCipherApply enciphers a buffer in place, and its output must
 * match standard test vectors and a Python reference, so applying it twice with the same key gives
 * back the text. PasswordCipherString applies it with the key taken from ProductConfig.
 * PasswordCipherBase64 adds a Base64 form with a length limit, and WipeSecret empties a secret.
 * Apply wraps the in-place call around a copy.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/station/xasp/ScopedLoginKey.h"
#include "tests/support/ByteView.h"
#include "tests/support/Python.h"
#include "xasp/PasswordCipher.h"

namespace {

std::string Apply(const std::string& key, std::string data)
{
    // Runs over data.size() bytes of the copy, so an empty text gives an empty result and zero
    // bytes are enciphered like any other byte.
    PasswordCipherApply(key, reinterpret_cast<uint8_t*>(data.data()), data.size());
    return data;
}

} // namespace

// Published RC4 vectors: the key schedule and output rule are the standard
// ones, so any server's decoder reads what the station writes.
TEST(PasswordCipher, StandardStreamCipherVectors)
{
    struct Case {
        std::string key;
        std::string plain;
        std::string hex;
    };
    const Case cases[] = {
        {"Key", "Plaintext", "bbf316e8d940af0ad3"},
        {"Wiki", "pedia", "1021bf0420"},
        {"Secret", "Attack at dawn", "4543cb48deea40ac797757fb1333"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(xatest::Hex(Apply(c.key, c.plain)), c.hex) << c.key;
        // Enciphering twice with one key restores the plain text, because the same keystream is
        // XORed in both times.
        EXPECT_EQ(Apply(c.key, Apply(c.key, c.plain)), c.plain) << c.key;
    }
}

// Against python3-cryptography's RC4 (which takes keys of 5 to 32 bytes in
// fixed steps) and, for the 12-byte default key it refuses, a plain Python
// RC4; over texts of many lengths, also far beyond a 256-byte buffer, and
// with zero bytes.
TEST(PasswordCipher, MatchesPythonOverManyLengths)
{
    // The keys are 16, 32 and 12 bytes long; only the 12-byte key falls outside the library's key
    // sizes, so the script's own routine answers it.
    const std::vector<std::string> keys = {"0123456789abcdef", std::string(32, 'K'), "XaVoLoginKey"};
    const std::vector<std::string> texts = {"", "a", "ab", "admin", std::string("p\0w", 3), std::string(255, 'x'),
                                            std::string(256, 'y'), std::string(5000, 'z')};
    std::string input;
    for (const std::string& key : keys)
        for (const std::string& text : texts)
            input += xatest::Hex(key) + " " + xatest::Hex(text) + "\n";
    const std::string script = R"(
import sys, warnings
warnings.simplefilter('ignore')
from cryptography.hazmat.primitives.ciphers import Cipher, algorithms
try:
    from cryptography.hazmat.decrepit.ciphers.algorithms import ARC4
except ImportError:
    ARC4 = algorithms.ARC4

def plain_rc4(key, data):
    s = list(range(256))
    j = 0
    for i in range(256):
        j = (j + s[i] + key[i % len(key)]) % 256
        s[i], s[j] = s[j], s[i]
    out = bytearray()
    i = j = 0
    for byte in data:
        i = (i + 1) % 256
        j = (j + s[i]) % 256
        s[i], s[j] = s[j], s[i]
        out.append(byte ^ s[(s[i] + s[j]) % 256])
    return bytes(out)

for line in open(sys.argv[1]):
    key_hex, data_hex = line.split()
    key = bytes.fromhex(key_hex)
    data = b'' if data_hex == '-' else bytes.fromhex(data_hex)
    if len(key) * 8 in ARC4.key_sizes:
        print(Cipher(ARC4(key), mode=None).encryptor().update(data).hex() or '-')
    else:
        print(plain_rc4(key, data).hex() or '-')
)";
    const std::vector<std::string> expected = xatest::AskPython(script, input);
    // Three keys by eight texts gives 24 lines, one per pair.
    ASSERT_EQ(expected.size(), keys.size() * texts.size());
    size_t line = 0;
    for (const std::string& key : keys) {
        for (const std::string& text : texts) {
            const std::string encoded = Apply(key, text);
            EXPECT_EQ(xatest::Hex(encoded), expected[line]) << key << " text " << text.size();
            ++line;
        }
    }
    // The default key is the one in force without a setting.
    EXPECT_EQ(PasswordCipherString("admin"), Apply("XaVoLoginKey", "admin"));
    // The output has exactly the input's length, with no padding or length prefix added.
    EXPECT_EQ(PasswordCipherString(std::string(5000, 'z')).size(), 5000u);
}

TEST(PasswordCipher, Base64FormAndItsLimit)
{
    EXPECT_EQ(PasswordCipherString(""), "");
    EXPECT_EQ(PasswordCipherBase64(""), "");
    EXPECT_EQ(EncodeBase64(""), "");
    EXPECT_EQ(EncodeBase64("f"), "Zg==");
    EXPECT_EQ(EncodeBase64("fo"), "Zm8=");
    EXPECT_EQ(EncodeBase64("foo"), "Zm9v");
    EXPECT_EQ(EncodeBase64("foobar"), "Zm9vYmFy");
    EXPECT_EQ(EncodeBase64(std::string("\xff\xfe\x00", 3)), "//4A");
    EXPECT_EQ(PasswordCipherBase64("a").size(), 4u);
    // One byte encodes to four characters, the last two of which are padding.
    EXPECT_EQ(PasswordCipherBase64("a").substr(2), "==");
    EXPECT_EQ(PasswordCipherBase64("ab").substr(3), "=");
    EXPECT_EQ(PasswordCipherBase64("secret"), EncodeBase64(PasswordCipherString("secret")));
    // 768 bytes encode to exactly 768 / 3 * 4 = 1024 characters; 769 would need 1028, and past
    // that limit the result is an empty string instead of a shortened one.
    EXPECT_EQ(PasswordCipherBase64(std::string(768, 'q')).size(), 1024u);
    EXPECT_EQ(PasswordCipherBase64(std::string(769, 'q')), "");
}

TEST(PasswordCipher, KeyComesFromTheProductSetting)
{
    const std::string plain = "admin123";
    // Without a ScopedLoginKey in scope, the setting holds the default key.
    EXPECT_EQ(PasswordCipherKey(), "XaVoLoginKey");
    EXPECT_EQ(PasswordCipherString(plain), Apply("XaVoLoginKey", plain));
    // Replaces the setting until the end of this test, and the next PasswordCipherString call
    // reads the new key.
    ScopedLoginKey key("AnotherKey12");
    EXPECT_EQ(PasswordCipherString(plain), Apply("AnotherKey12", plain));
}

TEST(PasswordCipher, WipeSecretEmptiesTheText)
{
    std::string secret = "hunter2";
    // Only the emptiness of the string is checked here, not what became of its old characters.
    WipeSecret(secret);
    EXPECT_TRUE(secret.empty());
}
