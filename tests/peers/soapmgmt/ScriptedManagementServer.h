#pragma once
// A management server for the agent tests: the fake management server (every
// operation answers what the test scripted: a response, a fault, attachments)
// behind the checks a real server makes first:
//  - HTTP Basic credentials: a request without the configured user and
//    password is answered with HTTP 401;
//  - sessionId: a request carrying a session the server did not hand out gets
//    a fault with errorData 1004.
// Every call is logged (operation, session id, commit id, request XML),
// refused ones included.
//
//   ScriptedManagementServer server({.bindAddress = "127.0.0.2", .user = "admin", .password = "pw"});
//   server.AcceptSession(7);
//   server.Fake().SetReply("beginCommit", reply);
//   server.FailWith("endCommit", 1036, "busy");
//   ... call server.Endpoint() ...
//   server.Calls()
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "tests/peers/soap/FakeManagementServer.h"

namespace xatest {

struct ScriptedManagementOptions {
    std::string bindAddress = "127.0.0.1";
    std::string user;
    std::string password;
};

class ScriptedManagementServer {
public:
    static constexpr int kSessionNotFound = 1004;

    explicit ScriptedManagementServer(const ScriptedManagementOptions& options);

    bool IsListening() const { return m_fake.IsListening(); }
    std::string Endpoint() const { return m_fake.Endpoint(); }
    // Scripting of the answers.
    FakeManagementServer& Fake() { return m_fake; }

    // Sessions the server knows; requests with any other sessionId fail.
    void AcceptSession(unsigned sessionId);
    // The operation answers with a server fault carrying errorData.
    void FailWith(const std::string& operation, int errorCode, const std::string& errorInfo);
    // The call log, in order.
    std::vector<FakeManagementCall> Calls() const { return m_fake.Calls(); }

    static std::string ErrorDataXml(int errorCode, const std::string& errorInfo);

private:
    FakeGateVerdict Check(const FakeRequestInfo& request);

    ScriptedManagementOptions m_options;
    std::mutex m_lock;
    std::set<unsigned> m_sessions;
    FakeManagementServer m_fake;
};

} // namespace xatest
