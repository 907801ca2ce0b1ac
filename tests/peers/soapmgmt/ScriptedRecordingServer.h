#pragma once
// A recording server for the agent tests: the fake recording server (every
// operation answers the reply or fault the test scripted) behind the same
// checks as ScriptedManagementServer (HTTP 401 for wrong credentials,
// errorData 1004 for an unknown sessionId). Every call is logged (operation,
// session id, request XML), refused ones included.
//
//   ScriptedRecordingServer server({.bindAddress = "127.0.0.3", .user = "admin", .password = "pw"});
//   server.AcceptSession(7);
//   server.Fake().SetReplies(replies);
//   server.FailWith("startRecording", 1036, "busy");
#include <string>
#include <vector>

#include "tests/peers/soap/FakeRecordingServer.h"
#include "tests/peers/soapmgmt/ScriptedServerGate.h"

namespace xatest {

class ScriptedRecordingServer {
public:
    explicit ScriptedRecordingServer(const ScriptedServerOptions& options);

    bool IsListening() const { return m_fake.IsListening(); }
    std::string Endpoint() const { return m_fake.Endpoint(); }
    // Scripting of the answers.
    FakeRecordingServer& Fake() { return m_fake; }

    // Sessions the server knows; requests with any other sessionId fail.
    void AcceptSession(unsigned sessionId) { m_gate.AcceptSession(sessionId); }
    // The operation answers with a server fault carrying errorData.
    void FailWith(const std::string& operation, int errorCode, const std::string& errorInfo);
    // The call log, in order.
    std::vector<FakeRecordingCall> Calls() const { return m_fake.Calls(); }

private:
    ScriptedServerGate m_gate;
    FakeRecordingServer m_fake;
};

} // namespace xatest
