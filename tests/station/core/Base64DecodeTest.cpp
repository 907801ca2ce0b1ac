// Base64 as analytics data arrives, against Python's base64 module.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "station/core/Base64Decode.h"
#include "tests/support/Python.h"

namespace {

TEST(DecodeBase64, AgreesWithPythonAndReportsWhatDidNotFit)
{
    struct Case {
        const char* text;
        size_t capacity;
        int result;
        const char* python; // what Python's decoder makes of the cleaned text
    };
    const Case cases[] = {
        {"TWFu", 3, 1, "TWFu"},
        {"TWE=", 3, 1, "TWE="},
        {"TQ==", 3, 1, "TQ=="},
        {"TW\r\nFu TWE", 5, 1, "TWFuTWE="},       // line breaks, blanks skipped
        {"T=W=F=u", 3, 1, "TWFu"},                  // "=" anywhere is skipped
        {"TWFuTWFu", 4, 0, "TWFuTWFu"},             // does not fit
        {"", 0, 1, ""},
        {"T", 3, 1, ""},                            // one character makes no byte
    };
    const std::string script = "import base64, sys\n"
                               "print(base64.b64decode(open(sys.argv[1]).read()).hex())\n";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const std::vector<std::string> lines = xatest::AskPython(script, c.python);
        ASSERT_EQ(lines.size(), 1u);
        std::vector<uint8_t> out(c.capacity + 1, 0xEE);
        size_t size = c.capacity;
        EXPECT_EQ(DecodeBase64(c.text, std::string(c.text).size(), out.data(), &size), c.result);
        EXPECT_EQ(size * 2, lines[0].size());
        std::string hex;
        for (size_t i = 0; i < std::min(size, c.capacity); ++i) {
            static const char digits[] = "0123456789abcdef";
            hex += digits[out[i] >> 4];
            hex += digits[out[i] & 15];
        }
        EXPECT_EQ(hex, lines[0].substr(0, hex.size()));
        EXPECT_EQ(out[c.capacity], 0xEE); // nothing written past the buffer
    }
    size_t size = 4;
    uint8_t out[4];
    EXPECT_EQ(DecodeBase64(nullptr, 4, out, &size), 0);
    EXPECT_EQ(DecodeBase64("TWFu", 4, out, nullptr), 0);
    size = 4;
    EXPECT_EQ(DecodeBase64("TW\0Fu", 5, out, &size), 1); // a zero byte ends the text
    EXPECT_EQ(size, 1u);
}

} // namespace
