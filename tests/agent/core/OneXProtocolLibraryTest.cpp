// The older servers' protocol library as the agents load it: the stand-in's
// logins and connection tests against fixture servers, and the loader's
// texts when the library or its entry points are missing.
#include "agent/core/OneXProtocolLibrary.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "tests/agent/support/ProgressCapture.h"
#include "tests/support/TempDir.h"

namespace {

// Each test gets a fresh temporary folder with one JSON fixture per server, named by address and
// port, and points the library at it through the environment variable. TearDown removes the
// variable so a later test starts without it.
class OneXProtocolLibraryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Port 8080 takes two accounts, one with an empty password, so the cases can show that an
        // empty password still logs in.
        Write("127.0.0.1:8080.json", R"({"accounts": [{"user": "admin", "password": "secret"},
                                                      {"user": "guest", "password": ""}]})");
        // Port 8081 takes 20 seconds to answer, which the cases pair with time-outs of 15 (too
        // short) and 45 (long enough).
        Write("127.0.0.1:8081.json", R"({"accounts": [{"user": "admin", "password": "secret"}],
                                         "answerSeconds": 20})");
        // Port 8082 holds text that is not JSON, and port 8083 names its user by a number. Neither
        // fixture lets any login through: the first gives the unreachable code, the second gives
        // 401 even for the user "7".
        Write("127.0.0.1:8082.json", "accounts: admin");
        Write("127.0.0.1:8083.json", R"({"accounts": [{"user": 7, "password": "secret"}]})");
        ::setenv("XA_VORUN1X_FIXTURES", m_folder.Path().c_str(), 1);
    }
    void TearDown() override { ::unsetenv("XA_VORUN1X_FIXTURES"); }

    // The stream is a temporary, so the file is flushed and closed before the next fixture is
    // written or the test reads it.
    void Write(const std::string& name, const std::string& text) { std::ofstream(m_folder.File(name)) << text; }

    xatest::TempDir m_folder;
};

TEST_F(OneXProtocolLibraryTest, LoginAndConnectionTestAnswerAsTheFixtureServers)
{
    struct Case {
        const char* address;
        const char* user;
        const char* password;
        int timeout;
        int expected;
    };
    // The cases show that the scheme is optional, and that a port written with a leading zero or
    // followed by a slash still reaches the 8080 fixture.
    const Case cases[] = {
        {"http://127.0.0.1:8080", "admin", "secret", 15, 0},
        {"127.0.0.1:8080", "guest", "", 15, 0},
        {"http://127.0.0.1:08080/", "admin", "secret", 15, 0},
        {"http://127.0.0.1:8080", "admin", "Secret", 15, 401},
        {"http://127.0.0.1:8080", "", "", 15, 401},
        {"http://127.0.0.1:8083", "7", "secret", 15, 401},
        {"http://127.0.0.1:9999", "admin", "secret", 15, 10003},
        // A server slower than the receive time-out is out of reach.
        {"http://127.0.0.1:8081", "admin", "secret", 15, 10003},
        {"http://127.0.0.1:8081", "admin", "secret", 45, 0},
        // A fixture that is not the server's JSON counts as missing.
        {"http://127.0.0.1:8082", "admin", "secret", 15, 10003},
        // Addresses never name a file outside the fixture folder.
        {"http://..:8080", "admin", "secret", 15, 10003},
        {"http://x/../127.0.0.1:8080", "admin", "secret", 15, 10003},
        {"http://127.0.0.1:0", "admin", "secret", 15, 10003},
        {"http://127.0.0.1:", "admin", "secret", 15, 10003},
        {"", "admin", "secret", 15, 10003},
    };
    // Four protocol versions are offered on every login in the loop; the final check offers none.
    const char* const versions[] = {"1.0.0.0", "1.0.0.3", "1.0.0.4", "1.0.0.5"};
    // The flag decides whether load failures are printed as progress text, as the last test shows
    // for both values.
    COneXProtocolLibrary library(true);
    ASSERT_NE(library.Object(), nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.address) + " " + c.user + " " + std::to_string(c.timeout));
        // SetUp is called again on the same object for each case, so address, credentials and
        // time-out change without the library being reloaded.
        ASSERT_TRUE(library.SetUp(c.timeout, c.address, c.user, c.password));
        int login = -1;
        // close runs before the result is checked, and checkLogin afterwards must still give the
        // same code as login. Both start at -1 so a call that writes nothing is caught.
        library.Object()->login(4, versions, &login);
        library.Object()->close();
        EXPECT_EQ(login, c.expected);
        int check = -1;
        library.Object()->checkLogin(&check);
        EXPECT_EQ(check, c.expected);
    }
    // Without a protocol version offered no login is accepted.
    ASSERT_TRUE(library.SetUp(15, "http://127.0.0.1:8080", "admin", "secret"));
    int result = -1;
    // A count of 0 offers no versions, although the account and address are ones the loop
    // accepted.
    library.Object()->login(0, versions, &result);
    EXPECT_EQ(result, 401);
}

TEST_F(OneXProtocolLibraryTest, WithoutTheFixtureFolderNoServerIsReached)
{
    ::unsetenv("XA_VORUN1X_FIXTURES");
    COneXProtocolLibrary library(false);
    ASSERT_TRUE(library.SetUp(15, "http://127.0.0.1:8080", "admin", "secret"));
    int result = -1;
    library.Object()->checkLogin(&result);
    EXPECT_EQ(result, 10003);
}

TEST(OneXProtocolLibrary, MissingLibraryOrEntryPointsMakeNoObject)
{
    struct Case {
        const char* library;
        bool report;
        const char* printed;
    };
    // Printed texts run together because progress text has no line ends. A library that loads but
    // has neither entry point prints one message for each of them.
    const Case cases[] = {
        {"NoSuchProtocolLibrary", true, "Load Vorun1XRPCProtocol.dll fail"},
        {"NoSuchProtocolLibrary", false, ""},
        // A library without either entry point.
        {"XaAgentApi", true, "Load createVorun1XRPCProtocol failLoad releaseVorun1XRPCProtocol fail"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.library);
        xatest::ProgressCapture progress;
        {
            COneXProtocolLibrary library(c.report, c.library);
            EXPECT_EQ(library.Object(), nullptr);
            // With no object, SetUp fails and SetTimeouts must still be callable.
            EXPECT_FALSE(library.SetUp(15, "http://127.0.0.1:8080", "admin", "secret"));
            library.SetTimeouts(45);
        }
        EXPECT_EQ(progress.Text(), c.printed);
    }
}

} // namespace
