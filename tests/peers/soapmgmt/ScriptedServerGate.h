#pragma once
// The checks a real management or recording server makes before it answers,
// as a gate for the fake servers of tests/peers/soap:
//  - HTTP Basic credentials: a request without the configured user and
//    password is answered with HTTP 401;
//  - sessionId: a request carrying a session the server did not hand out gets
//    a fault with errorData 1004.
#include <mutex>
#include <set>
#include <string>

#include "tests/peers/soap/FakeGate.h"

namespace xatest {

struct ScriptedServerOptions {
    std::string bindAddress = "127.0.0.1";
    std::string user;
    std::string password;
};

class ScriptedServerGate {
public:
    static constexpr int kSessionNotFound = 1004;

    explicit ScriptedServerGate(const ScriptedServerOptions& options) : m_options(options) {}

    // Sessions the server knows; requests with any other sessionId fail.
    void AcceptSession(unsigned sessionId);
    FakeGateVerdict Check(const FakeRequestInfo& request);

    // A server fault whose detail is errorData with this code and text.
    static FakeFault ErrorDataFault(int errorCode, const std::string& errorInfo);
    static std::string ErrorDataXml(int errorCode, const std::string& errorInfo);

private:
    ScriptedServerOptions m_options;
    std::mutex m_lock;
    std::set<unsigned> m_sessions;
};

} // namespace xatest
