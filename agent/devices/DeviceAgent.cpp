/*
 * Implements the locked text accessors of the device identity, the cut of over-long session texts,
 * and the building of a connect record from the getters. Numeric fields go through atomics, while
 * texts and the run-time block go under m_lock through CopyUnder and AssignUnder.
 * FillConnectSession reads each field through its own getter, so the fields come from separate
 * lock takes and can mix an old and a new login.
 */
#include "agent/devices/DeviceAgent.h"

#include <algorithm>

#include "agent/core/Progress.h"
#include "agent/devices/GuardedCopy.h"

using xaagent::AssignUnder;
using xaagent::CopyUnder;

namespace {

// Session texts are login tokens: the cut is logged by length only.
std::string FitSessionText(const std::string& text, char which, uint64_t deviceId)
{
    // A text of exactly kSessionTextLimit bytes passes whole. One byte more and substr keeps the
    // first kSessionTextLimit bytes, cutting by bytes, not characters.
    if (text.size() <= CDeviceAgent::kSessionTextLimit)
        return text;
    xaagent::PrintProgressOf("device ", deviceId, ": session text ", which, " of ", text.size(),
                             " bytes cut to ", CDeviceAgent::kSessionTextLimit, "\n");
    return text.substr(0, CDeviceAgent::kSessionTextLimit);
}

} // namespace

std::string CDeviceAgent::GetHostAddress() const
{
    return CopyUnder(m_lock, m_hostAddress);
}

QString CDeviceAgent::GetDisplayName() const
{
    return QString::fromStdString(CopyUnder(m_lock, m_displayName));
}

std::string CDeviceAgent::GetUserName() const
{
    return CopyUnder(m_lock, m_userName);
}

std::string CDeviceAgent::GetPassword() const
{
    return CopyUnder(m_lock, m_password);
}

bool CDeviceAgent::HasChildren() const
{
    const std::lock_guard lock(m_lock);
    return !m_runtime.children.empty();
}

std::string CDeviceAgent::GetSessionTextA() const
{
    return CopyUnder(m_lock, m_sessionTextA);
}

std::string CDeviceAgent::GetSessionTextB() const
{
    return CopyUnder(m_lock, m_sessionTextB);
}

void CDeviceAgent::SetConnection(const std::string& hostAddress, int32_t port, uint64_t originalServerId,
                                 uint64_t targetServerId)
{
    // The four values are stored one by one, not as a unit, so a reader between these lines can
    // see the new host with the old port or server ids.
    AssignUnder(m_lock, m_hostAddress, hostAddress);
    m_port.store(port);
    m_originalServerId.store(originalServerId);
    m_targetServerId.store(targetServerId);
}

void CDeviceAgent::SetSessionTextA(const std::string& text)
{
    AssignUnder(m_lock, m_sessionTextA, FitSessionText(text, 'A', GetDeviceId()));
}

void CDeviceAgent::SetSessionTextB(const std::string& text)
{
    AssignUnder(m_lock, m_sessionTextB, FitSessionText(text, 'B', GetDeviceId()));
}

bool CDeviceAgent::FillConnectSession(SConnectSessionInfo& record, int /*streamKind*/)
{
    record.Clear();
    const int32_t connectKind = GetConnectKind();
    // A JQD edition addresses every session of its devices through the
    // server that hosts them.
    const bool viaHost = connectKind == kConnectKindJqd;
    // For a JQD edition both ids become the host server id, so the ids stored by SetConnection are
    // not used.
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
    // The lock is taken only after every getter above has returned, because each getter takes
    // m_lock itself and std::mutex is not recursive.
    const std::lock_guard lock(m_lock);
    std::copy(m_runtime.loginBlock.begin(), m_runtime.loginBlock.end(), record.loginBlock);
    return true;
}

void CDeviceAgent::SetDisplayName(const std::string& utf8Name)
{
    AssignUnder(m_lock, m_displayName, utf8Name);
}

void CDeviceAgent::SetCredentials(const std::string& userName, const std::string& password)
{
    // Both credentials change under one lock hold, but each getter locks separately, so a caller
    // reading both can still see a mix of old and new.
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
    // Inserting a key already present, or erasing a missing one, leaves the set unchanged. Keys
    // order by server id, then device id, then value.
    if (insert)
        m_runtime.children.insert(key);
    else
        m_runtime.children.erase(key);
}
