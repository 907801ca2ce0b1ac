// The text cipher's key from the product settings file, and its fallback to
// the built-in key.
#include "agent/core/CipherKeySetting.h"

#include <gtest/gtest.h>

#include "tests/agent/support/ProgressCapture.h"
#include "tests/support/TempDir.h"

namespace {

// ParseCipherKeyHex takes exactly sixteen hex digits in either case, with no "0x" prefix; a text
// one digit short or long, one non-hex digit, or an empty text is refused.
TEST(CipherKeySetting, ParsesSixteenHexDigits)
{
    struct Case {
        const char* text;
        bool read;
        uint64_t key;
    };
    const Case cases[] = {
        {"0123456789abcdef", true, 0x0123456789abcdefULL},
        {"FFFFFFFFFFFFFFFF", true, ~0ULL},
        {"0123456789abcde", false, 0},
        {"0123456789abcdef0", false, 0},
        {"0123456789abcdeg", false, 0},
        {"0x23456789abcdef", false, 0},
        {"", false, 0},
    };
    for (const auto& c : cases) {
        // The key starts at 7 so the check below shows that a refused text leaves the caller's
        // value as it was, with no partial result written.
        uint64_t key = 7;
        EXPECT_EQ(ParseCipherKeyHex(c.text, key), c.read) << c.text;
        EXPECT_EQ(key, c.read ? c.key : 7) << c.text;
    }
}

TEST(CipherKeySetting, ReadsTheSetupSectionOrFallsBackToTheBuiltInKey)
{
    struct Case {
        const char* file; // nullptr: no file
        uint64_t key;
        bool reported;
    };
    // The key is read only from the [SETUP] section, with CRLF line ends and leading spaces
    // allowed; no file or no key line falls back silently, while a value the reader refuses falls
    // back and is reported.
    const Case cases[] = {
        {nullptr, kDefaultStringCipherKey, false},
        {"[SETUP]\r\n CARD_TYPE=1\r\n", kDefaultStringCipherKey, false},
        {"[SETUP]\r\n AGENT_CIPHER_KEY=0123456789ABCDEF\r\n", 0x0123456789abcdefULL, false},
        {"[OTHER]\nAGENT_CIPHER_KEY=0123456789abcdef\n", kDefaultStringCipherKey, false},
        {"[SETUP]\nAGENT_CIPHER_KEY=secret-not-hex\n", kDefaultStringCipherKey, true},
        {"[SETUP]\nAGENT_CIPHER_KEY=0000000000000000\n", kDefaultStringCipherKey, true},
    };
    for (const auto& c : cases) {
        xatest::TempDir dir;
        const std::string path = dir.File("xa_config.ini");
        if (c.file != nullptr)
            xatest::WriteFile(path, c.file);
        // A fresh capture for each case, so its text holds only this read's report.
        const xatest::ProgressCapture progress;
        EXPECT_EQ(ReadStringCipherKey(path), c.key) << (c.file ? c.file : "no file");
        EXPECT_EQ(!progress.Text().empty(), c.reported) << progress.Text();
        // The report names the setting, never its value.
        EXPECT_EQ(progress.Text().find("secret"), std::string::npos);
    }
}

} // namespace
