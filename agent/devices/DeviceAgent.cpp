#include "agent/devices/DeviceAgent.h"

#include <algorithm>

#include "agent/core/Progress.h"

namespace {

// Session texts are login tokens: the cut is logged by length only.
std::string FitSessionText(const std::string& text, char which, uint64_t deviceId)
{
    if (text.size() <= CDeviceAgent::kSessionTextLimit)
        return text;
    xaagent::PrintProgressOf("device ", deviceId, ": session text ", which, " of ", text.size(),
                             " bytes cut to ", CDeviceAgent::kSessionTextLimit, "\n");
    return text.substr(0, CDeviceAgent::kSessionTextLimit);
}

} // namespace

quint64 CDeviceAgent::GetOriginalServerId() const
{
    const std::lock_guard lock(m_lock);
    return m_originalServerId;
}

quint64 CDeviceAgent::GetTargetServerId() const
{
    const std::lock_guard lock(m_lock);
    return m_targetServerId;
}

std::string CDeviceAgent::GetHostAddress() const
{
    const std::lock_guard lock(m_lock);
    return m_hostAddress;
}

int CDeviceAgent::GetPort() const
{
    const std::lock_guard lock(m_lock);
    return m_port;
}

QString CDeviceAgent::GetDisplayName() const
{
    const std::lock_guard lock(m_lock);
    return QString::fromStdString(m_displayName);
}

std::string CDeviceAgent::GetUserName() const
{
    const std::lock_guard lock(m_lock);
    return m_userName;
}

std::string CDeviceAgent::GetPassword() const
{
    const std::lock_guard lock(m_lock);
    return m_password;
}

int CDeviceAgent::GetDeviceKind() const
{
    const std::lock_guard lock(m_lock);
    return m_deviceKind;
}

quint64 CDeviceAgent::GetDeviceId() const
{
    const std::lock_guard lock(m_lock);
    return m_deviceId;
}

quint64 CDeviceAgent::GetParentId() const
{
    const std::lock_guard lock(m_lock);
    return m_parentId;
}

bool CDeviceAgent::HasChildren() const
{
    const std::lock_guard lock(m_lock);
    return !m_runtime.children.empty();
}

std::string CDeviceAgent::GetSessionTextA() const
{
    const std::lock_guard lock(m_lock);
    return m_sessionTextA;
}

std::string CDeviceAgent::GetSessionTextB() const
{
    const std::lock_guard lock(m_lock);
    return m_sessionTextB;
}

void CDeviceAgent::SetSessionId(int32_t sessionId)
{
    const std::lock_guard lock(m_lock);
    m_sessionId = sessionId;
}

void CDeviceAgent::SetConnection(const std::string& hostAddress, int32_t port, uint64_t originalServerId,
                                 uint64_t targetServerId)
{
    const std::lock_guard lock(m_lock);
    m_hostAddress = hostAddress;
    m_port = port;
    m_originalServerId = originalServerId;
    m_targetServerId = targetServerId;
}

void CDeviceAgent::SetSessionTextA(const std::string& text)
{
    std::string fitted = FitSessionText(text, 'A', GetDeviceId());
    const std::lock_guard lock(m_lock);
    m_sessionTextA = std::move(fitted);
}

void CDeviceAgent::SetSessionTextB(const std::string& text)
{
    std::string fitted = FitSessionText(text, 'B', GetDeviceId());
    const std::lock_guard lock(m_lock);
    m_sessionTextB = std::move(fitted);
}

bool CDeviceAgent::FillConnectSession(SConnectSessionInfo& record, int /*streamKind*/)
{
    record.Clear();
    const int32_t connectKind = GetConnectKind();
    // A JQD edition addresses every session of its devices through the
    // server that hosts them.
    const bool viaHost = connectKind == kConnectKindJqd;
    record.originalServerId = viaHost ? GetHostServerId() : GetOriginalServerId();
    record.targetServerId = viaHost ? GetHostServerId() : GetTargetServerId();
    record.deviceId = GetDeviceId();
    record.SetHostAddress(GetHostAddress());
    record.port = GetPort();
    record.SetUserName(GetUserName());
    record.SetPassword(GetPassword());
    record.sessionId = GetSessionId();
    record.SetSessionTextB(GetSessionTextB());
    record.SetSessionTextA(GetSessionTextA());
    record.connectKind = connectKind;
    const std::lock_guard lock(m_lock);
    std::copy(m_runtime.loginBlock.begin(), m_runtime.loginBlock.end(), record.loginBlock);
    return true;
}

void CDeviceAgent::SetHostServerId(uint64_t id)
{
    const std::lock_guard lock(m_lock);
    m_hostServerId = id;
}

void CDeviceAgent::SetDeviceId(uint64_t id)
{
    const std::lock_guard lock(m_lock);
    m_deviceId = id;
}

void CDeviceAgent::SetParentId(uint64_t id)
{
    const std::lock_guard lock(m_lock);
    m_parentId = id;
}

void CDeviceAgent::SetConnectKind(int32_t kind)
{
    const std::lock_guard lock(m_lock);
    m_connectKind = kind;
}

void CDeviceAgent::SetDisplayName(const std::string& utf8Name)
{
    const std::lock_guard lock(m_lock);
    m_displayName = utf8Name;
}

void CDeviceAgent::SetCredentials(const std::string& userName, const std::string& password)
{
    const std::lock_guard lock(m_lock);
    m_userName = userName;
    m_password = password;
}

void CDeviceAgent::SetLoginSessionBlock(std::span<const uint8_t, 16> block)
{
    const std::lock_guard lock(m_lock);
    std::copy(block.begin(), block.end(), m_runtime.loginBlock.begin());
}

void CDeviceAgent::UpdateChildEntry(const SDeviceChildKey& key, bool insert)
{
    const std::lock_guard lock(m_lock);
    if (insert)
        m_runtime.children.insert(key);
    else
        m_runtime.children.erase(key);
}

int32_t CDeviceAgent::GetSessionId() const
{
    const std::lock_guard lock(m_lock);
    return m_sessionId;
}

int32_t CDeviceAgent::GetConnectKind() const
{
    const std::lock_guard lock(m_lock);
    return m_connectKind;
}

uint64_t CDeviceAgent::GetHostServerId() const
{
    const std::lock_guard lock(m_lock);
    return m_hostServerId;
}

void CDeviceAgent::SetDeviceKind(int32_t kind)
{
    const std::lock_guard lock(m_lock);
    m_deviceKind = kind;
}
