/*
 * Checks how ProductConfig reads the SETUP section of an INI file: which keys it takes, what each
 * holds when the file, key or value is missing, and how out-of-range or oversized values fall
 * back. Each case writes its own file in a fresh temporary folder, so no case sees another's
 * settings. DebugCapture collects debug output to check what is logged and that the login key is
 * not.
 */
#include <gtest/gtest.h>

#include "common/ProductConfig.h"
#include "tests/support/DebugCapture.h"
#include "tests/support/TempDir.h"

namespace {

TEST(ProductConfig, ReadsTheSetupSection)
{
    struct Case {
        const char* name;
        const char* file;  // nullptr: no file
        int cardType;
        const char* developerType;
        const char* appDataType;
        const char* archivePassword;
    };
    // With no file the types keep built-in defaults, but a file without those keys leaves them
    // empty; leading spaces and CRLF line ends are accepted. CARD_TYPE takes its leading digits,
    // so 2abc gives 2, while empty, non-numeric, negative or above-3 values give 0. Keys outside
    // SETUP and unknown keys change nothing, and only a non-empty ARCHIVE_PASSWORD replaces the
    // default.
    const Case cases[] = {
        {"missing file keeps every default", nullptr, 0, "ZEDAZU", "XAVO", "HVQLD3862?"},
        {"all keys", " [SETUP]\r\n CARD_TYPE=2\r\n DEVELOPER_TYPE=ACME\r\n APPDATA_TYPE=AcmeData\r\n", 2, "ACME",
         "AcmeData", "HVQLD3862?"},
        {"leading digits count", "[SETUP]\nCARD_TYPE=2abc\n", 2, "", "", "HVQLD3862?"},
        {"empty card type", "[SETUP]\nCARD_TYPE=\nDEVELOPER_TYPE=X\n", 0, "X", "", "HVQLD3862?"},
        {"no number", "[SETUP]\nCARD_TYPE=abc\n", 0, "", "", "HVQLD3862?"},
        {"out of range is refused", "[SETUP]\nCARD_TYPE=7\n", 0, "", "", "HVQLD3862?"},
        {"negative is refused", "[SETUP]\nCARD_TYPE=-1\n", 0, "", "", "HVQLD3862?"},
        {"other sections ignored", "[OTHER]\nCARD_TYPE=3\n[SETUP]\nRESOURCE_TYPE=1\nA_WINDOW_TEXT=t\n", 0, "", "",
         "HVQLD3862?"},
        {"archive password setting", "[SETUP]\nARCHIVE_PASSWORD=n3w pass\n", 0, "", "", "n3w pass"},
        {"empty archive password keeps the default", "[SETUP]\nARCHIVE_PASSWORD=\n", 0, "", "", "HVQLD3862?"},
    };
    // A fresh folder per case, so the case without a file truly has none.
    for (const auto& c : cases) {
        xatest::TempDir dir;
        const std::string path = dir.File("xa_config.ini");
        if (c.file != nullptr)
            xatest::WriteFile(path, c.file);
        const ProductConfig config(path);
        EXPECT_EQ(config.GetCardType(), c.cardType) << c.name;
        EXPECT_EQ(config.developerType, c.developerType) << c.name;
        EXPECT_EQ(config.GetAppDataFolder(), c.appDataType) << c.name;
        EXPECT_EQ(config.GetArchivePassword(), c.archivePassword) << c.name;
    }
}

TEST(ProductConfig, XaspLoginKeySetting)
{
    struct Case {
        std::string file;
        std::string key;
    };
    // A key of up to 256 characters is taken as written; 257 characters or an empty value keep the
    // default key.
    const Case cases[] = {
        {"[SETUP]\nCARD_TYPE=1\n", "XaVoLoginKey"},
        {"[SETUP]\nXASP_LOGIN_KEY=Site key 7\n", "Site key 7"},
        {"[SETUP]\nXASP_LOGIN_KEY=\n", "XaVoLoginKey"},
        {"[SETUP]\nXASP_LOGIN_KEY=" + std::string(256, 'k') + "\n", std::string(256, 'k')},
        {"[SETUP]\nXASP_LOGIN_KEY=" + std::string(257, 'k') + "\n", "XaVoLoginKey"},
    };
    for (const Case& c : cases) {
        xatest::TempDir dir;
        xatest::WriteFile(dir.File("xa_config.ini"), c.file);
        // Capture starts before the constructor, so anything logged while reading is seen.
        xatest::DebugCapture capture;
        const ProductConfig config(dir.File("xa_config.ini"));
        EXPECT_EQ(config.xaspLoginKey, c.key) << c.file;
        EXPECT_FALSE(capture.Contains("kkkk")) << "the key is never logged";
    }
}

TEST(ProductConfig, ACardTypeOutOfRangeIsLogged)
{
    xatest::TempDir dir;
    xatest::WriteFile(dir.File("xa_config.ini"), "[SETUP]\nCARD_TYPE=9\n");
    xatest::DebugCapture capture;
    const ProductConfig config(dir.File("xa_config.ini"));
    // 9 falls back to card type 0, and the refusal is logged with the value and the allowed range.
    EXPECT_EQ(config.GetCardType(), 0);
    EXPECT_TRUE(capture.Contains("CARD_TYPE 9 is not 0 to 3"));
}

TEST(ProductConfig, TheProcessInstanceReadsBesideTheProgram)
{
    // Instance returns the same object on every call, read from an xa_config.ini path.
    const ProductConfig& config = ProductConfig::Instance();
    EXPECT_EQ(&config, &ProductConfig::Instance());
    EXPECT_NE(config.Path().find("/xa_config.ini"), std::string::npos);
}

} // namespace
