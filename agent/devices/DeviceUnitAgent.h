#pragma once
// The agent of one device unit of a server (device kinds 5 and 6 with their
// cameras, digital inputs and outputs and PTZ heads; a metadata source; an
// analytics device). The device manager attaches the channel agents (the unit
// does not own them) and hands the unit the status the recording agent
// fetched; the unit applies it to the channels and announces the changes.
// Connection changes of the unit reach every attached channel.
//
// m_lock guards the channel maps; it is held while the signals are emitted
// (the device manager connects them directly, so its slots must not attach,
// detach or list on the same unit).
#include <map>
#include <string>
#include <vector>

#include <QMutex>
#include <QObject>
#include <QString>

#include "agent/api/DeviceStatusNode.h"
#include "agent/api/IDeviceUnitAgent.h"
#include "agent/api/IDeviceUnitMediator.h"
#include "agent/devices/DeviceAgent.h"

class CCameraAgent;
class CDIOAgent;
class CIVSAgent;
class CMetadataAgent;
class CPTZAgent;

class CDeviceUnitAgent : public QObject, public CDeviceAgent, public IDeviceUnitAgent, public IDeviceUnitMediator {
    Q_OBJECT

public:
    // The status values the unit reads.
    static constexpr int kLockLocked = 3804;
    static constexpr int kLockUnlocked = 3805;
    static constexpr int kTriggerInputActive = 3400;
    static constexpr int kTriggerOutputOn = 3502;
    static constexpr int kConnectionLost = 3600;

    CDeviceUnitAgent() = default;
    ~CDeviceUnitAgent() override;

    // IDeviceUnitAgent
    std::vector<ICameraAgent*> GetCameraAgents() const override;
    std::vector<IDIOAgent*> GetDigitalIOAgents() const override;
    std::vector<IPTZAgent*> GetPTZAgents() const override;
    std::vector<IMetadataAgent*> GetMetadataAgents() const override;
    std::vector<IIVSAgent*> GetIVSAgents() const override;
    int GetUnitKind() const override;
    std::string GetUnitTextB() const override;
    std::string GetUnitTextA() const override;

    // IDeviceUnitMediator
    bool HasPTZAgent() const override;
    bool GetUnitFlag() const override { return m_unitFlag; }
    bool GetUnitFlagB() const override { return false; }

    // Stores the values, then passes them to every attached channel: PTZ
    // heads, inputs and outputs, cameras, metadata sources, analytics.
    void SetConnection(const std::string& hostAddress, int32_t port, uint64_t originalServerId,
                       uint64_t targetServerId) override;

    // Each enters the agent under its current device id (replacing one with
    // the same id); false for a null agent.
    bool AttachCameraAgent(CCameraAgent* agent);
    bool AttachDigitalIOAgent(CDIOAgent* agent);
    bool AttachPTZAgent(CPTZAgent* agent);
    bool AttachMetadataAgent(CMetadataAgent* agent);
    bool AttachIVSAgent(CIVSAgent* agent);
    void DetachAll();

    // Applies the unit's status node (its children are the channels; a
    // channel without a child node, or a key missing from it, keeps its
    // state). Values are decimal texts; text that is not a number reads as 0.
    void OnDeviceUnitStatus(const SDeviceStatusNode& node);
    // The PTZ control lock of one head changed (the device manager's relay).
    void UpdateAttachedState(qulonglong deviceId, bool locked);

    void SetUnitTextA(const std::string& text);
    void SetUnitTextB(const std::string& text);
    void SetUnitKind(int kind);

    // A status value as an int: leading blanks and sign, then the digits up
    // to the first other character; 0 without digits; clamped to int.
    static int ReadStatusValue(const std::string& text);

signals:
    void UpdateConnectionStatus(qulonglong serverId, qulonglong deviceId, bool connected);
    void StartRecording(qulonglong serverId, qulonglong deviceId, bool recording);
    void StartSecondStreamRecording(qulonglong serverId, qulonglong deviceId, bool recording);
    void StartManualRecording(qulonglong serverId, qulonglong deviceId, bool recording);
    void UpdatePTZControlLock(qulonglong serverId, qulonglong deviceId, bool locked, QString message);
    void IOStateUpdated(qulonglong serverId, qulonglong deviceId, bool state);

private:
    std::map<qulonglong, CCameraAgent*> m_cameraAgents;
    std::map<qulonglong, CDIOAgent*> m_dioAgents;
    std::map<qulonglong, CPTZAgent*> m_ptzAgents;
    std::map<qulonglong, CMetadataAgent*> m_metadataAgents;
    std::map<qulonglong, CIVSAgent*> m_ivsAgents;
    mutable QMutex m_lock;
    const bool m_unitFlag = true;
    // Kind and texts are also guarded by m_lock.
    int m_unitKind = 0;
    std::string m_unitTextB;
    std::string m_unitTextA;
};
