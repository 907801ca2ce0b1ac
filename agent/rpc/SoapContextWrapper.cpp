/*
 * Owns one gSOAP context along with the credentials, time-outs and reply cap it is configured
 * with. Configure applies them on creation and again after each Reset, and the credential strings
 * are overwritten with zeros when the wrapper is destroyed.
 */
#include "agent/rpc/SoapContextWrapper.h"

#include <stdsoap2.h>

#include "agent/soap/SoapLimits.h"
#include "agent/soap/SoapNamespaces.h"

namespace xaagent {

namespace {

// Overwrites a secret before its memory goes back to the allocator.
void Wipe(std::string& text)
{
    volatile char* bytes = text.data();
    for (std::size_t i = 0; i < text.size(); ++i)
        bytes[i] = 0;
    text.clear();
    text.shrink_to_fit();
}

} // namespace

// Defaults: empty credentials, 15 for each time-out and the default reply cap.
SoapContextWrapper::SoapContextWrapper() : SoapContextWrapper("", "", 15, 15, 15) {}

SoapContextWrapper::SoapContextWrapper(const char* userName, const char* password, int connectTimeout,
                                       int receiveTimeout, int sendTimeout, std::uint64_t maxReplyBytes)
    : m_userName(userName ? userName : ""),
      m_password(password ? password : ""),
      m_connectTimeout(connectTimeout),
      m_receiveTimeout(receiveTimeout),
      m_sendTimeout(sendTimeout),
      m_maxReplyBytes(maxReplyBytes)
{
    m_soap = soap_new();
    // A failed allocation leaves m_soap null, and Reset, ApplyCredentials and the destructor then
    // return early.
    if (m_soap)
        Configure();
}

SoapContextWrapper::~SoapContextWrapper()
{
    if (m_soap) {
        // Deserialized objects, then temporary data, then the context itself are freed, in that
        // order.
        soap_destroy(m_soap);
        soap_end(m_soap);
        soap_free(m_soap);
        m_soap = nullptr;
    }
    Wipe(m_userName);
    Wipe(m_password);
}

void SoapContextWrapper::Reset()
{
    if (!m_soap)
        return;
    soap_destroy(m_soap);
    soap_end(m_soap);
    soap_clr_mime(m_soap);
    // soap_done followed by soap_init reinitialises the same allocation and drops earlier
    // settings, so Configure must run again.
    soap_done(m_soap);
    soap_init(m_soap);
    Configure();
}

void SoapContextWrapper::ApplyCredentials()
{
    if (!m_soap)
        return;
    // The context points into the wrapper's own strings, which must outlive it; the destructor
    // frees the context before wiping them.
    m_soap->userid = m_userName.c_str();
    m_soap->passwd = m_password.c_str();
}

void SoapContextWrapper::Configure()
{
    soap_set_namespaces(m_soap, xasoap::SoapNamespaceTable());
    xasoap::ApplySoapLimits(m_soap);  // depth, list length, UTF-8 both ways, transport watch
    m_soap->recv_maxlength = m_maxReplyBytes;
    // The same cap goes to both limits, narrowed to long for maxlength.
    m_soap->maxlength = static_cast<long>(m_maxReplyBytes);
    m_soap->userid = m_userName.c_str();
    m_soap->passwd = m_password.c_str();
    xasoap::ApplySoapTimeouts(m_soap, {m_connectTimeout, m_receiveTimeout, m_sendTimeout});
}

} // namespace xaagent
