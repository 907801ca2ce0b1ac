#pragma once
// The identity every agent carries: which servers and which device it stands
// for, how to reach its server and with which credentials, and the login
// values the streaming engine needs. The device manager sets it; stream
// clients, controllers and the server agents read it from their own threads.
#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "agent/api/ConnectSessionInfo.h"
#include "agent/api/IServerAgent.h"
#include "agent/core/EventActionPairItem.h"

// One active alarm source of a device: server id, device id, event value.
struct SDeviceChildKey {
    uint64_t serverId = 0;
    uint64_t deviceId = 0;
    int32_t value = 0;

    auto operator<=>(const SDeviceChildKey&) const = default;
};

// What the device manager keeps on an agent and edits in place.
struct SDeviceRuntimeInfo {
    std::vector<CEventActionPairItem> eventActions;
    std::array<uint8_t, 16> loginBlock{};
    std::set<SDeviceChildKey> children;
};

class CDeviceAgent : public virtual IAgent, public virtual IDeviceAgent {
public:
    // The connect kinds of the streaming engine.
    static constexpr int kConnectKind1x = 0;
    static constexpr int kConnectKind2x = 1;
    static constexpr int kConnectKindJqd = 3;
    static constexpr int kConnectKindRest = 4;
    static constexpr int kConnectKindXaxp = 5;
    // The longest session text the connect record holds.
    static constexpr size_t kSessionTextLimit = SConnectSessionInfo::kSessionTextLimit;

    CDeviceAgent() = default;
    CDeviceAgent(const CDeviceAgent&) = delete;
    CDeviceAgent& operator=(const CDeviceAgent&) = delete;
    ~CDeviceAgent() override = default;

    // IAgent
    quint64 GetOriginalServerId() const override { return m_originalServerId.load(); }
    quint64 GetTargetServerId() const override { return m_targetServerId.load(); }
    std::string GetHostAddress() const override;
    int GetPort() const override { return m_port.load(); }
    QString GetDisplayName() const override;
    std::string GetUserName() const override;
    std::string GetPassword() const override;
    // IDeviceAgent
    int GetDeviceKind() const override { return m_deviceKind.load(); }
    quint64 GetDeviceId() const override { return m_deviceId.load(); }
    quint64 GetParentId() const override { return m_parentId.load(); }
    bool HasChildren() const override;

    virtual std::string GetSessionTextA() const;
    virtual std::string GetSessionTextB() const;
    virtual void SetSessionId(int32_t sessionId) { m_sessionId.store(sessionId); }
    virtual void SetConnection(const std::string& hostAddress, int32_t port, uint64_t originalServerId,
                               uint64_t targetServerId);
    // A text longer than the connect record holds is cut there, and the cut
    // is logged.
    virtual void SetSessionTextA(const std::string& text);
    virtual void SetSessionTextB(const std::string& text);
    // Clears `record` and fills the identity, credentials and login values
    // into it. The getters are called through the interfaces, so an agent
    // that overrides one changes the record too. The stream kind is for the
    // agents that open streams. False when a value the session needs does
    // not fit the record (it is logged, never cut): the record is then left
    // cleared, without a host, so that nothing is opened with it.
    virtual bool FillConnectSession(SConnectSessionInfo& record, int streamKind);

    void SetHostServerId(uint64_t id) { m_hostServerId.store(id); }
    void SetDeviceId(uint64_t id) { m_deviceId.store(id); }
    // The server that serves the device now (a failover server while it
    // stands in); the connection data stay as they are.
    void SetTargetServerId(uint64_t id) { m_targetServerId.store(id); }
    void SetParentId(uint64_t id) { m_parentId.store(id); }
    void SetConnectKind(int32_t kind) { m_connectKind.store(kind); }
    void SetDisplayName(const std::string& utf8Name);
    void SetCredentials(const std::string& userName, const std::string& password);
    void SetLoginSessionBlock(std::span<const uint8_t, 16> block);
    // Inserts the key when `insert` is true, removes it otherwise.
    void UpdateChildEntry(const SDeviceChildKey& key, bool insert);
    // The block the device manager reads and edits in place on its own
    // thread (its rules; the child set changes through UpdateChildEntry).
    SDeviceRuntimeInfo* GetRuntimeInfo() { return &m_runtime; }
    // The entity kind, stored for whoever creates the agent; 0 until set.
    void SetDeviceKind(int32_t kind) { m_deviceKind.store(kind); }

    int32_t GetSessionId() const { return m_sessionId.load(); }
    int32_t GetConnectKind() const { return m_connectKind.load(); }
    uint64_t GetHostServerId() const { return m_hostServerId.load(); }

private:
    // The numbers are atomic; the texts and the run-time block are guarded
    // by m_lock: the identity is read by stream clients on engine threads
    // while a relogin sets it again.
    std::atomic<int32_t> m_sessionId{0};
    std::atomic<int32_t> m_deviceKind{0};
    std::atomic<uint64_t> m_deviceId{0};
    std::atomic<uint64_t> m_parentId{0};
    std::atomic<uint64_t> m_originalServerId{0};
    std::atomic<uint64_t> m_targetServerId{0};
    std::atomic<int32_t> m_port{0};
    std::atomic<int32_t> m_connectKind{kConnectKind2x};
    std::atomic<uint64_t> m_hostServerId{0};
    mutable std::mutex m_lock;
    std::string m_hostAddress;
    std::string m_displayName;
    std::string m_userName;
    std::string m_password;
    std::string m_sessionTextA;
    std::string m_sessionTextB;
    SDeviceRuntimeInfo m_runtime;
};
