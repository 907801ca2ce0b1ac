/*
 * Puts the fake recording server behind a ScriptedServerGate and scripts errorData faults for it.
 */
#include "tests/peers/soapmgmt/ScriptedRecordingServer.h"

namespace xatest {

ScriptedRecordingServer::ScriptedRecordingServer(const ScriptedServerOptions& options)
    : m_gate(options), m_fake(options.bindAddress)
{
    m_fake.SetGate([this](const FakeRequestInfo& request) { return m_gate.Check(request); });
}

void ScriptedRecordingServer::FailWith(const std::string& operation, int errorCode, const std::string& errorInfo)
{
    // The fault comes from the gate's shared builder, so it matches the management server's
    // errorData form.
    m_fake.SetFault(operation, ScriptedServerGate::ErrorDataFault(errorCode, errorInfo));
}

} // namespace xatest
