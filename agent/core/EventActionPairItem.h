#pragma once
// The server's event-to-action rules as the agents keep them. Only the video
// pop-up action (type 6) carries parameters; an item owns its parameter and a
// copy of an item owns a copy of it.
#include <QList>

#include <cstdint>

#include "agent/api/AgentTypes.h"

class CActionParameter {
public:
    CActionParameter() = default;
    CActionParameter(const CActionParameter&) = default;
    CActionParameter& operator=(const CActionParameter&) = default;
    virtual ~CActionParameter() = default;
};

struct SMatrixTargets {
    uint64_t matrixId = 0;
    QList<uint> targets;

    bool operator==(const SMatrixTargets&) const = default;
};

class CVideoPopupActionParameter : public CActionParameter {
public:
    CVideoPopupActionParameter() = default;
    CVideoPopupActionParameter(const CVideoPopupActionParameter&) = default;
    CVideoPopupActionParameter& operator=(const CVideoPopupActionParameter&) = default;

    void AddIndex(uint target) { m_targets.append(target); }
    void AddIndexList(const SMatrixTargets& targets) { m_matrixTargets.append(targets); }
    void AddDevice(const SDeviceIDItem& device) { m_devices.append(device); }

    QList<uint>& GetTargets() { return m_targets; }
    QList<SMatrixTargets>& GetMatrixTargets() { return m_matrixTargets; }
    QList<SDeviceIDItem>& GetDevices() { return m_devices; }
    const QList<uint>& GetTargets() const { return m_targets; }
    const QList<SMatrixTargets>& GetMatrixTargets() const { return m_matrixTargets; }
    const QList<SDeviceIDItem>& GetDevices() const { return m_devices; }

private:
    // For clients that take the general target list (screens or channels).
    QList<uint> m_targets;
    QList<SMatrixTargets> m_matrixTargets;
    QList<SDeviceIDItem> m_devices;
};

class CEventActionPairItem {
public:
    // Action types the session's reactions run.
    static constexpr int kActionAlarmState = 1;
    static constexpr int kActionAlertSound = 5;
    static constexpr int kActionVideoPopup = 6;

    CEventActionPairItem() = default;
    // Takes over `parameter`.
    CEventActionPairItem(uint64_t serverId, uint64_t sourceId, int eventKind, int actionType,
                         CActionParameter* parameter, uint8_t stopMode, int duration);
    CEventActionPairItem(const CEventActionPairItem& other);
    CEventActionPairItem& operator=(const CEventActionPairItem& other);
    virtual ~CEventActionPairItem();

    uint64_t GetServerId() const { return m_serverId; }
    uint64_t GetSourceId() const { return m_sourceId; }
    int GetEventKind() const { return m_eventKind; }
    int GetActionType() const { return m_actionType; }
    CActionParameter* GetParameter() const { return m_parameter; }
    uint8_t GetStopMode() const { return m_stopMode; }
    int GetDuration() const { return m_duration; }

private:
    // The copy's own parameter: a deep copy of a video pop-up parameter of a
    // type-6 item, otherwise none.
    static CActionParameter* CopyParameterOf(const CEventActionPairItem& other);

    uint64_t m_serverId = 0;
    uint64_t m_sourceId = 0;
    int m_eventKind = 0;
    int m_actionType = 0;
    CActionParameter* m_parameter = nullptr;
    uint8_t m_stopMode = 0;
    int m_duration = 0;
};
