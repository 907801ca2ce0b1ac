// Server address texts: made from host and port and split again.
#include "agent/core/HttpAddress.h"

#include <gtest/gtest.h>

namespace {

TEST(HttpAddress, Making)
{
    EXPECT_EQ(MakeHttpAddress("10.0.0.5", 80), "http://10.0.0.5:80");
    EXPECT_EQ(MakeHttpAddress("http://nvr.example", 8080), "http://nvr.example:8080");
    EXPECT_EQ(MakeHttpAddress("proxy/http://nvr", 1), "proxy/http://nvr:1");
    EXPECT_EQ(MakeHttpAddress("HTTP://nvr", 2), "http://HTTP://nvr:2");
    EXPECT_EQ(MakeHttpAddress("nvr:81", 80), "http://nvr:81:80");
    EXPECT_EQ(MakeHttpAddress("kamera-süd", 0), QString::fromUtf8("http://kamera-süd:0"));
}

TEST(HttpAddress, Parsing)
{
    struct Case {
        const char* text;
        bool ok;
        const char* host; // "keep": left as it was
        int port;         // -7: left as it was
    };
    // A missing colon leaves host and port untouched; in the other refused cases the host up to
    // the first colon is already written and the port set to 0. Trailing text, an uppercase
    // scheme, a bracketed IPv6 host and an empty port are all refused.
    const Case cases[] = {
        {"http://10.0.0.5:80", true, "10.0.0.5", 80},
        {"10.0.0.5:80", true, "10.0.0.5", 80},
        {"10.0.0.5", false, "keep", -7},
        {"http://10.0.0.5", false, "keep", -7},
        {"http://10.0.0.5:80/api/RPC", false, "10.0.0.5", 0},
        {"HTTP://10.0.0.5:80", false, "HTTP", 0},
        {"http://[fe80::1]:80", false, "[fe80", 0},
        {"http://fe80:1:2", true, "fe80", 1},
        {":80", true, "", 80},
        {"http://h:", false, "h", 0},
        {"", false, "keep", -7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::string host = "keep";
        int port = -7;
        EXPECT_EQ(ParseHttpAddress(QString::fromUtf8(c.text), host, port), c.ok);
        EXPECT_EQ(host, c.host);
        EXPECT_EQ(port, c.port);
    }
    std::string host;
    int port = 0;
    // A non-ASCII host survives making and parsing again unchanged.
    EXPECT_TRUE(ParseHttpAddress(MakeHttpAddress("kamera-süd", 554), host, port));
    EXPECT_EQ(host, "kamera-süd");
    EXPECT_EQ(port, 554);
}

} // namespace
