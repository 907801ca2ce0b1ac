#pragma once
// The part the analytics and metadata device agents share: one live
// metadata client made on the first request, a description text and the
// event-name table. `Interface` is IIVSAgent or IMetadataAgent.
//
// Locks, never nested: m_lock (texts and names), m_clientLock (the client).
// None is held while the client reconnects.
#include <memory>
#include <mutex>
#include <string>

#include <QString>

#include "agent/api/MetadataEventNames.h"
#include "agent/devices/DeviceAgent.h"

class CLiveMetadataStreamClient;
class ILiveMetadataStreamClient;

template <typename Interface>
class TMetadataSourceAgent : public Interface, public CDeviceAgent {
public:
    // The codes of FindEventName for a type the table lacks.
    static constexpr int kUnknownPluginEvent = 8000;
    static constexpr int kUnknownEvent = -1;

    TMetadataSourceAgent();
    ~TMetadataSourceAgent() override;

    ILiveMetadataStreamClient* GetLiveMetadataStreamClient() override;
    std::string GetDescriptionText() const override;
    MetadataEventNames GetEventNames() const override;
    void ResetStreamCounters() override;

    // CDeviceAgent: store, then reconnect the live client when it has
    // receivers.
    void SetSessionId(int32_t sessionId) override;
    void SetConnection(const std::string& hostAddress, int32_t port, uint64_t originalServerId,
                       uint64_t targetServerId) override;

    void SetDescriptionText(const std::string& text);
    void AssignEventNames(const MetadataEventNames& names);
    // 0 and the name when the type is known; otherwise 8000 for types 8001
    // to 8020 and -1 for every other type (the name is left as it is).
    int FindEventName(unsigned eventType, QString& name) const;

private:
    CLiveMetadataStreamClient* LiveClient() const;
    void ReconnectClientWithReceivers();

    mutable std::mutex m_lock;
    std::string m_description;
    MetadataEventNames m_eventNames;
    mutable std::mutex m_clientLock;
    std::unique_ptr<CLiveMetadataStreamClient> m_client;
};
