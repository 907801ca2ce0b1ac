/*
 * Puts the fake management server behind a gate and scripts its faults. The constructor installs
 * Check as the fake's gate. Check tests the credentials from the options first. When the request
 * carries a sessionId, Check then looks it up in the session set that AcceptSession fills under
 * m_lock. FailWith stores a fault whose detail is the errorData XML from ErrorDataXml, so the
 * named operation answers with that code and text.
 */
#include "tests/peers/soapmgmt/ScriptedManagementServer.h"

namespace xatest {

namespace {

// Escapes only the three characters that matter in XML element text: "a<b&c" becomes
// "a&lt;b&amp;c". Quotes pass unchanged.
std::string Escaped(const std::string& text)
{
    std::string out;
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        default: out += c;
        }
    }
    return out;
}

} // namespace

ScriptedManagementServer::ScriptedManagementServer(const ScriptedManagementOptions& options)
    : m_options(options), m_fake(options.bindAddress)
{
    m_fake.SetGate([this](const FakeRequestInfo& request) { return Check(request); });
}

void ScriptedManagementServer::AcceptSession(unsigned sessionId)
{
    const std::lock_guard lock(m_lock);
    m_sessions.insert(sessionId);
}

void ScriptedManagementServer::FailWith(const std::string& operation, int errorCode, const std::string& errorInfo)
{
    m_fake.SetFault(operation, {true, "operation failed", ErrorDataXml(errorCode, errorInfo)});
}

std::string ScriptedManagementServer::ErrorDataXml(int errorCode, const std::string& errorInfo)
{
    return "<errorData><errorCode>" + std::to_string(errorCode) + "</errorCode><errorInfo>" + Escaped(errorInfo)
           + "</errorInfo></errorData>";
}

FakeGateVerdict ScriptedManagementServer::Check(const FakeRequestInfo& request)
{
    constexpr int kHttpUnauthorized = 401;
    // Credentials are tested before the session, so a wrong password with an unknown session gets
    // 401, not the 1004 fault.
    if (request.user != m_options.user || request.password != m_options.password)
        return {kHttpUnauthorized, {}};
    // A request with no sessionId skips the session lookup entirely.
    if (request.sessionId) {
        const std::lock_guard lock(m_lock);
        if (!m_sessions.count(*request.sessionId))
            return {0, FakeFault{true, "session not found", ErrorDataXml(kSessionNotFound, "session not found")}};
    }
    return {};
}

} // namespace xatest
