/*
 * Implements the checks shared by both scripted servers. AcceptSession adds ids to m_sessions
 * under m_lock, and Check reads the set under the same lock, so sessions may be accepted while
 * requests are being checked. ErrorDataXml builds the errorData detail used both by ErrorDataFault
 * and by the unknown-session answer.
 */
#include "tests/peers/soapmgmt/ScriptedServerGate.h"

namespace xatest {

namespace {

// Escapes &, < and > only, enough for element text: "x & y" becomes "x &amp; y".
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

void ScriptedServerGate::AcceptSession(unsigned sessionId)
{
    const std::lock_guard lock(m_lock);
    m_sessions.insert(sessionId);
}

FakeFault ScriptedServerGate::ErrorDataFault(int errorCode, const std::string& errorInfo)
{
    return {true, "operation failed", ErrorDataXml(errorCode, errorInfo)};
}

std::string ScriptedServerGate::ErrorDataXml(int errorCode, const std::string& errorInfo)
{
    return "<errorData><errorCode>" + std::to_string(errorCode) + "</errorCode><errorInfo>" + Escaped(errorInfo)
           + "</errorInfo></errorData>";
}

FakeGateVerdict ScriptedServerGate::Check(const FakeRequestInfo& request)
{
    constexpr int kHttpUnauthorized = 401;
    // A wrong user or password yields 401 before any session is looked at.
    if (request.user != m_options.user || request.password != m_options.password)
        return {kHttpUnauthorized, {}};
    // Requests without a sessionId pass this step unchecked.
    if (request.sessionId) {
        const std::lock_guard lock(m_lock);
        if (!m_sessions.count(*request.sessionId))
            return {0, FakeFault{true, "session not found", ErrorDataXml(kSessionNotFound, "session not found")}};
    }
    return {};
}

} // namespace xatest
