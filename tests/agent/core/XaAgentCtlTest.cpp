// xaagentctl as a person runs it: ids against a Python implementation over
// random identities, time values, versions and the cipher, JSON on standard
// output and the documented exit statuses.
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <sys/wait.h>
#include <vector>

#include "agent/soap/SoapBindings.h"
#include "agent/soap/SoapNamespaces.h"
#include "tests/agent/support/OracleScript.h"
#include "tests/peers/soap/PythonSoapPeer.h"
#include "tests/peers/soapmgmt/ScriptedManagementServer.h"
#include "tests/support/LoopbackPeer.h"
#include "tests/support/TempDir.h"

namespace {

struct CtlRun {
    // -1 stays only if the tool never set a status; the JSON is what it printed on standard
    // output, parsed.
    int status = -1;
    QJsonObject json;
    std::string output;
};

std::string Quote(const std::string& word)
{
    std::string quoted = "'";
    for (const char c : word)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

CtlRun Ctl(const std::vector<std::string>& args)
{
    std::string command = XA_AGENTCTL;
    for (const std::string& arg : args) {
        command += ' ';
        command += Quote(arg);
    }
    CtlRun run;
    // Standard error is thrown away, so output holds standard output alone.
    const int raw = xatest::RunCommand(command + " 2>/dev/null", &run.output);
    // On a normal exit the status is the exit code; otherwise the raw wait status is kept, which
    // never equals the expected codes 0, 1, 2 or 64.
    run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : raw;
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray::fromStdString(run.output));
    // Output that is not a JSON object gives an empty object, so every field then reads as empty.
    run.json = document.object();
    return run;
}

std::string Text(const QJsonObject& json, const char* key)
{
    // A missing member reads as the empty string.
    return json.value(QLatin1String(key)).toString().toStdString();
}

TEST(XaAgentCtl, IdsAgreeWithPythonOverRandomIdentities)
{
    const std::vector<std::string> cases = xatest::RunAgentOracle(XA_AGENT_ORACLES, "server_id.py", {"33", "40"});
    // The oracle prints one line per case, 80 in all, each as form, kind, address and port or MAC,
    // and the expected id.
    ASSERT_EQ(cases.size(), 80u);
    int nonZero = 0;
    for (const std::string& line : cases) {
        std::istringstream fields(line);
        std::string form, kind, first, expected;
        fields >> form >> kind >> first;
        CtlRun run;
        if (form == "address") {
            std::string port;
            fields >> port >> expected;
            run = Ctl({"id", "--kind", kind, "--address", first, "--port", port});
        } else {
            fields >> expected;
            run = Ctl({"id", "--kind", kind, "--mac", first});
        }
        ASSERT_EQ(Text(run.json, "id"), expected) << line;
        // An id of 0 is a failure and exits with 1; any other id exits with 0.
        EXPECT_EQ(run.status, expected == "0" ? 1 : 0) << line;
        nonZero += expected != "0" ? 1 : 0;
        // One object on one line.
        EXPECT_EQ(run.output.find('\n'), run.output.size() - 1) << run.output;
    }
    // More than 25 non-zero ids out of 80 mean the random identities do not mostly fall on the
    // failing path.
    EXPECT_GT(nonZero, 25);
}

TEST(XaAgentCtl, Commands)
{
    struct Case {
        std::vector<std::string> args;
        int status;
        std::vector<std::pair<const char*, std::string>> fields;
    };
    // Exit 0 is success, 1 a failed operation that still prints JSON, and 64 a usage error that
    // prints nothing on standard output: no command, an unknown command, a missing or out-of-range
    // argument, or two conflicting modes.
    const Case cases[] = {
        {{"id", "--kind", "4", "--address", "192.168.1.10", "--port", "5150"}, 0, {{"id", "2919670027719528467"}}},
        {{"id", "--kind", "1", "--address", "192.168.1.10", "--port", "5150"}, 0, {{"id", "13799125293987297744"}}},
        {{"id", "--kind", "4", "--address", "my-host", "--port", "5150"}, 1, {{"id", "0"}}},
        {{"id", "--kind", "1", "--mac", "00:00:00:00:00:00"}, 1, {{"id", "0"}}},
        {{"time", "--from-iso", "2000-02-29T13:05:07.123Z"}, 0, {{"ticks", "125963031071230000"}}},
        {{"time", "--from-iso", "1970-01-01T00:00:00Z"}, 0, {{"ticks", "116444736000000000"}}},
        {{"time", "--to-iso", "125963031071234567"}, 0, {{"iso", "2000-02-29T13:05:07.123Z"}}},
        {{"time", "--to-iso", "0"}, 0, {{"iso", "1601-01-01T00:00:00.000Z"}}},
        {{"time", "--from-iso", "yesterday"}, 1, {}},
        {{"version", "3.10.0.0", "3.9.9.9"}, 0, {{"a", "3.10.0.0"}, {"b", "3.9.9.9"}}},
        {{"cipher", "--decrypt", "AAA="}, 1, {}},
        {{"cipher", "--decrypt", "not base64!"}, 1, {}},
        {{}, 64, {}},
        {{"fly"}, 64, {}},
        {{"id", "--kind", "4"}, 64, {}},
        {{"id", "--kind", "4", "--address", "1.2.3.4"}, 64, {}},
        {{"id", "--kind", "4", "--address", "1.2.3.4", "--port", "70000"}, 64, {}},
        {{"time", "--from-iso", "2000-01-01T00:00:00Z", "--to-iso", "0"}, 64, {}},
        {{"time", "--to-iso", "-5"}, 64, {}},
        {{"version", "1.0"}, 64, {}},
        {{"cipher", "--encrypt", "x", "--key", "123"}, 64, {}},
        {{"cipher", "--encrypt"}, 64, {}},
    };
    for (const auto& c : cases) {
        const CtlRun run = Ctl(c.args);
        std::string shown;
        for (const auto& arg : c.args)
            shown += arg + " ";
        EXPECT_EQ(run.status, c.status) << shown << "\n" << run.output;
        for (const auto& [key, value] : c.fields)
            EXPECT_EQ(Text(run.json, key), value) << shown << key;
        if (c.status == 64) {
            // A usage error prints nothing on standard output, not even an empty JSON object.
            EXPECT_TRUE(run.output.empty()) << shown;
        }
    }
    const CtlRun version = Ctl({"version", "3.10.0.0", "3.9.9.9"});
    EXPECT_FALSE(version.json.value("aLessThanB").toBool());
    EXPECT_TRUE(version.json.value("bLessThanA").toBool());
}

TEST(XaAgentCtl, CipherRoundTripsWithAndWithoutAKey)
{
    const std::string text = "pässwörd 密码 😀 \"quoted\"\n";
    // The text is sealed and opened once with the tool's own key and once with a key given as 16
    // hex digits.
    for (const std::vector<std::string>& key : {std::vector<std::string>{},
                                               std::vector<std::string>{"--key", "0123456789ABCDEF"}}) {
        std::vector<std::string> encrypt = {"cipher", "--encrypt", text};
        encrypt.insert(encrypt.end(), key.begin(), key.end());
        const CtlRun sealed = Ctl(encrypt);
        ASSERT_EQ(sealed.status, 0) << sealed.output;
        std::vector<std::string> decrypt = {"cipher", "--decrypt", Text(sealed.json, "cipher")};
        decrypt.insert(decrypt.end(), key.begin(), key.end());
        const CtlRun opened = Ctl(decrypt);
        EXPECT_EQ(opened.status, 0) << opened.output;
        EXPECT_EQ(Text(opened.json, "text"), text);
        EXPECT_EQ(opened.json.value("lastError").toInt(), 0);
    }
    // The other key does not open it.
    const CtlRun sealed = Ctl({"cipher", "--encrypt", text});
    // The text was sealed without --key and is opened with a key given, so the keys differ and the
    // decrypt must fail.
    const CtlRun wrongKey = Ctl({"cipher", "--decrypt", Text(sealed.json, "cipher"), "--key", "0123456789abcdef"});
    EXPECT_EQ(wrongKey.status, 1);
    EXPECT_EQ(wrongKey.json.value("lastError").toInt(), 3);
}

} // namespace

namespace {

// xaagentctl rpc against the scriptable management server: the result code
// and text of each operation, and the exit statuses.
TEST(XaAgentCtl, RpcPrintsResultCodeAndText)
{
    // The server accepts user "op" with password "secret", knows session 12, and answers
    // beginCommit with commitId 31.
    xatest::ScriptedManagementServer server({"127.0.0.3", "op", "secret"});
    ASSERT_TRUE(server.IsListening());
    server.AcceptSession(12);
    XavoVorunManagementService::np__beginCommitResponse reply;
    reply.commitId = 31;
    server.Fake().SetReply("beginCommit", reply);
    // The tool is given the server's endpoint without its /api/RPC path.
    const std::string endpoint = server.Endpoint().substr(0, server.Endpoint().find("/api/RPC"));

    const struct {
        std::vector<std::string> args;
        int status;
        int code;
        std::string text;
    } cases[] = {
        {{"--password", "secret", "--op", "beginCommit", "--session", "12"}, 0, 1000, "RPC OK"},
        {{"--password", "secret", "--op", "beginCommit", "--session", "13"}, 1, 1004,
         "RPC Failed, error code:1004, error info:session not found"},
        {{"--password", "wrong", "--op", "serviceConfirm"}, 1, 401, "RPC Failed, retCode:401"},
        {{"--password", "secret", "--op", "serviceConfirm"}, 0, 1000, "RPC OK"},
        // The management server has no recording operation: a client fault.
        {{"--password", "secret", "--op", "addressConfirm", "--session", "12", "--server", "18446744073709551615"}, 1,
         SOAP_CLI_FAULT, ""},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args{"rpc", "--endpoint", endpoint, "--user", "op"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const CtlRun run = Ctl(args);
        SCOPED_TRACE(run.output);
        EXPECT_EQ(run.status, c.status);
        EXPECT_EQ(run.json.value("code").toInt(), c.code);
        if (!c.text.empty()) {
            EXPECT_EQ(Text(run.json, "text"), c.text);
        }
    }
    EXPECT_EQ(Ctl({"rpc", "--endpoint", endpoint, "--user", "op", "--password", "secret", "--op", "beginCommit",
                   "--session", "12"})
                  .json.value("commitId")
                  .toInt(),
              31);
    // The password never shows in what the tool prints.
    const CtlRun printed = Ctl({"rpc", "--endpoint", endpoint, "--user", "op", "--password", "secret", "--op",
                                "serviceConfirm"});
    // The word secret must not appear anywhere in standard output.
    EXPECT_EQ(printed.output.find("secret"), std::string::npos);

    xatest::ClosedPort closed;
    const CtlRun refused = Ctl({"rpc", "--endpoint", "http://127.0.0.1:" + std::to_string(closed.Port()), "--user",
                                "op", "--op", "beginCommit"});
    // A refused connection is its own status, 2, with SOAP_TCP_ERROR as the code.
    EXPECT_EQ(refused.status, 2);
    EXPECT_EQ(refused.json.value("code").toInt(), SOAP_TCP_ERROR);
    // Each of these is a usage error: an ftp endpoint, an unknown operation, a session of 2^32
    // (one more than 32 bits hold), a session with no value, and port 70000, which 16 bits would
    // turn into 4464.
    for (const std::vector<std::string>& bad :
         {std::vector<std::string>{"rpc", "--endpoint", "ftp://x", "--op", "beginCommit"},
          {"rpc", "--endpoint", endpoint, "--op", "delete"},
          {"rpc", "--endpoint", endpoint, "--op", "beginCommit", "--session", "4294967296"},
          {"rpc", "--endpoint", endpoint, "--op", "beginCommit", "--session"},
          // gSOAP would narrow the number to 16 bits and call port 4464.
          {"rpc", "--endpoint", "http://127.0.0.1:70000", "--user", "op", "--op", "beginCommit"}})
        EXPECT_EQ(Ctl(bad).status, 64);
}

// A management server that refuses the connection is "no answer" for read
// and steps as for rpc, whichever protocol the kind speaks.
TEST(XaAgentCtl, ReadAndStepsTellAServerThatDoesNotAnswer)
{
    xatest::ClosedPort closed;
    const std::string port = std::to_string(closed.Port());
    // Every case connects to a port nothing listens on, so the kind and step never matter to the
    // outcome.
    const std::vector<std::string> login{"--address", "127.0.0.1", "--port", port, "--user", "op", "--password", "pw"};
    const struct {
        std::vector<std::string> args;
        int status;
    } cases[] = {
        {{"read", "--kind", "1", "--step", "1"}, 2},
        {{"read", "--kind", "3", "--step", "1"}, 2},
        {{"read", "--kind", "0", "--step", "1"}, 2},
        {{"steps", "--list", "post-login"}, 2},
        {{"steps", "--list", "background"}, 2},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = c.args;
        args.insert(args.end(), login.begin(), login.end());
        const CtlRun run = Ctl(args);
        EXPECT_EQ(run.status, c.status) << c.args[0] << " " << c.args[2] << "\n" << run.output;
    }
}

} // namespace

namespace {

// gSOAP reads past elements it does not know: a reply whose response holds
// none of the operation's members must not pass for a success with the
// members at their defaults. What the reply held is told instead.
TEST(XaAgentCtl, RpcTellsWhatAReplyWithoutTheOperationsMembersHeld)
{
    xatest::PythonSoapPeer peer;
    ASSERT_NE(peer.Port(), 0);
    // Wraps a body in a SOAP 1.1 envelope that binds the np prefix to the agents' namespace.
    const auto envelope = [](const std::string& body) {
        return std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?><SOAP-ENV:Envelope "
                           "xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\" xmlns:np=\"")
               + xasoap::NpNamespace() + "\"><SOAP-ENV:Body>" + body + "</SOAP-ENV:Body></SOAP-ENV:Envelope>";
    };
    const struct {
        const char* op;
        std::string body;
        int status;
        int code;
        std::string text;
        std::string read;      // empty: no "read" member
        // -1 means the reply must not produce a commitId member at all.
        int commitId;          // -1: no "commitId" member
    } cases[] = {
        {"beginCommit", "<np:beginCommitResponse><np:sessionState>7</np:sessionState><extra><commitId>5</commitId>"
                        "</extra></np:beginCommitResponse>",
         1, SOAP_OCCURS, "RPC Failed, retCode:44",
         "np:beginCommitResponse without commitId; read past: np:sessionState, extra", -1},
        {"beginCommit", "<np:beginCommitResponse/>", 1, SOAP_OCCURS, "RPC Failed, retCode:44",
         "np:beginCommitResponse without commitId; nothing else in it", -1},
        // Unknown elements beside the member are read past, as the agents do.
        {"beginCommit", "<np:beginCommitResponse><later>1</later><commitId>9</commitId></np:beginCommitResponse>", 0,
         1000, "RPC OK", "", 9},
        {"beginCommit", "<np:beginCommitResponse><commitId>0</commitId></np:beginCommitResponse>", 0, 1000, "RPC OK",
         "", 0},
        // A response without members holds all it has to.
        {"serviceConfirm",
         "<np:managementServiceAddressConfirmResponse><later/></np:managementServiceAddressConfirmResponse>", 0, 1000,
         "RPC OK", "", -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        // Each run gets its own reply, queued before the tool connects.
        ASSERT_TRUE(peer.Reply(200, envelope(c.body)));
        const CtlRun run = Ctl({"rpc", "--endpoint", "http://127.0.0.1:" + std::to_string(peer.Port()), "--user",
                                "op", "--password", "secret", "--op", c.op, "--session", "3"});
        SCOPED_TRACE(run.output);
        EXPECT_EQ(run.status, c.status);
        EXPECT_EQ(run.json.value("code").toInt(), c.code);
        EXPECT_EQ(Text(run.json, "text"), c.text);
        EXPECT_EQ(Text(run.json, "read"), c.read);
        // commitId shows in the output only when the response held one; a commitId of 0 still
        // shows.
        EXPECT_EQ(run.json.contains("commitId"), c.commitId >= 0);
        if (c.commitId >= 0) {
            EXPECT_EQ(run.json.value("commitId").toInt(), c.commitId);
        }
    }
}

} // namespace
