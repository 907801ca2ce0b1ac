#pragma once
// The short-lived gSOAP context one agent request (or a short series of them)
// runs through: HTTP Basic credentials, UTF-8 strings both ways, time-outs and
// the caps on what a reply may cost.
#include <cstdint>
#include <string>

struct soap;

namespace xaagent {

// Reply size caps: every request, and the reads of long lists (devices,
// servers, views, profiles, users, ...).
constexpr std::uint64_t kSoapReplyBytes = 16ull * 1024 * 1024;
constexpr std::uint64_t kSoapLongListReplyBytes = 64ull * 1024 * 1024;

class SoapContextWrapper {
public:
    SoapContextWrapper();
    SoapContextWrapper(const char* userName, const char* password, int connectTimeout, int receiveTimeout,
                       int sendTimeout, std::uint64_t maxReplyBytes = kSoapReplyBytes);
    virtual ~SoapContextWrapper();
    SoapContextWrapper(const SoapContextWrapper&) = delete;
    SoapContextWrapper& operator=(const SoapContextWrapper&) = delete;

    // Shuts the context down and sets it up again, for a second request over
    // the same wrapper. Objects of the earlier replies are freed.
    void Reset();
    // Sets the credentials again: gSOAP clears them once a request has gone,
    // so each further request on the same context (a write transaction's
    // beginCommit, write and endCommit) calls this first. Earlier replies
    // stay where they are.
    void ApplyCredentials();

    // Null only when the context could not be allocated.
    soap* Context() const { return m_soap; }

    // The public member the call sites hand to the stubs.
    soap* const& soapCtx = m_soap;

private:
    void Configure();

    soap* m_soap = nullptr;
    std::string m_userName;
    std::string m_password;
    int m_connectTimeout = 15;
    int m_receiveTimeout = 15;
    int m_sendTimeout = 15;
    std::uint64_t m_maxReplyBytes = kSoapReplyBytes;
};

} // namespace xaagent
