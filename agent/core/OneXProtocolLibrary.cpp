/*
 * Pairs a loaded protocol library with the single object its create entry makes. The object is
 * made only when both entry points were found, so whenever there is an object, there is also a
 * release entry to give it back. SetUp and SetTimeouts do nothing without the object.
 */
#include "agent/core/OneXProtocolLibrary.h"

#include "agent/core/Progress.h"

COneXProtocolLibrary::COneXProtocolLibrary(bool report, const char* libraryName) : m_library(libraryName)
{
    if (m_library.m_hModule == nullptr) {
        if (report)
            xaagent::PrintProgress("Load Vorun1XRPCProtocol.dll fail");
        return;
    }
    const auto create = m_library.Entry<CreateVorun1XRPCProtocolFunction>("createVorun1XRPCProtocol");
    // The release entry is looked up even when create is missing, so that each missing entry is
    // reported.
    m_release = m_library.Entry<ReleaseVorun1XRPCProtocolFunction>("releaseVorun1XRPCProtocol");
    if (create == nullptr && report)
        xaagent::PrintProgress("Load createVorun1XRPCProtocol fail");
    if (m_release == nullptr && report)
        xaagent::PrintProgress("Load releaseVorun1XRPCProtocol fail");
    if (create != nullptr && m_release != nullptr)
        m_object = create();
}

COneXProtocolLibrary::~COneXProtocolLibrary()
{
    // This runs before the member library is destroyed, so the release entry is still mapped when
    // it is called.
    if (m_object != nullptr)
        m_release(m_object);
}

bool COneXProtocolLibrary::SetUp(int timeoutSeconds, const std::string& address, const std::string& userName,
                                 const std::string& password) const
{
    if (m_object == nullptr)
        return false;
    SetTimeouts(timeoutSeconds);
    m_object->setServerAddress(address.c_str());
    m_object->setUserName(userName.c_str());
    m_object->setPassword(password.c_str());
    return true;
}

void COneXProtocolLibrary::SetTimeouts(int seconds) const
{
    if (m_object == nullptr)
        return;
    m_object->setTimeoutA(seconds);
    m_object->setTimeoutB(seconds);
    m_object->setTimeoutC(seconds);
}
