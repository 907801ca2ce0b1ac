#pragma once
// A management server for the agent tests: the fake management server (every
// operation answers what the test scripted: a response, a fault, attachments)
// behind the checks a real server makes first (ScriptedServerGate: HTTP 401
// for wrong credentials, errorData 1004 for an unknown sessionId).
// Every call is logged (operation, session id, commit id, request XML),
// refused ones included.
//
//   ScriptedManagementServer server({.bindAddress = "127.0.0.2", .user = "admin", .password = "pw"});
//   server.AcceptSession(7);
//   server.Fake().SetReply("beginCommit", reply);
//   server.FailWith("endCommit", 1036, "busy");
//   ... call server.Endpoint() ...
//   server.Calls()
#include <string>
#include <vector>

#include "tests/peers/soap/FakeManagementServer.h"
#include "tests/peers/soapmgmt/ScriptedServerGate.h"

namespace xatest {

using ScriptedManagementOptions = ScriptedServerOptions;

class ScriptedManagementServer {
public:
    static constexpr int kSessionNotFound = ScriptedServerGate::kSessionNotFound;

    explicit ScriptedManagementServer(const ScriptedManagementOptions& options);

    bool IsListening() const { return m_fake.IsListening(); }
    std::string Endpoint() const { return m_fake.Endpoint(); }
    // Scripting of the answers.
    FakeManagementServer& Fake() { return m_fake; }

    // Sessions the server knows; requests with any other sessionId fail.
    void AcceptSession(unsigned sessionId) { m_gate.AcceptSession(sessionId); }
    // The operation answers with a server fault carrying errorData.
    void FailWith(const std::string& operation, int errorCode, const std::string& errorInfo);
    // The call log, in order.
    std::vector<FakeManagementCall> Calls() const { return m_fake.Calls(); }

    static std::string ErrorDataXml(int errorCode, const std::string& errorInfo)
    {
        return ScriptedServerGate::ErrorDataXml(errorCode, errorInfo);
    }

private:
    ScriptedServerGate m_gate;
    FakeManagementServer m_fake;
};

} // namespace xatest
