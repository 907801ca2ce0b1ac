/*
 * CConsoleTwoXAgent hands itself to the CConsoleDeviceManager it is built with, so the two point
 * at each other from construction on. Every update call of the manager is dropped. Its lookups
 * answer only with that one agent: by comparing the agent's device id, or with no comparison for
 * the owning management agent. Recording, metadata, IVS and device lookups are always empty or
 * null.
 */
#pragma once
// The 2.x management agent as the steps and write commands run it: logged in
// with the command's values, asserting no right of its own, beside a device
// manager that knows only this agent (its lists go nowhere).
#include <QList>

#include "agent/servers/DeviceManagerOperations.h"
#include "agent/servers/ManagementServerAgentTwoX.h"
#include "CommandOptions.h"

class CConsoleDeviceManager : public IDeviceManagerOperations {
public:
    // Not owned. CConsoleTwoXAgent's constructor sets it, and before that every lookup returns
    // null or an empty list.
    void SetManagementAgent(CManagementServerAgentTwoX* agent) { m_agent = agent; }

    // These overrides store nothing, so server lists, events, schedules and maps pushed from the
    // agent leave no trace.
    void UpdateServers(const std::vector<SServerListItem>&) override {}
    void UpdateDevices(quint64, const std::vector<SDeviceListItem>&) override {}
    void RemoveVanishedServers(const std::vector<quint64>&, const std::vector<SServerListItem>&) override {}
    void RemoveVanishedDevices(quint64, const std::vector<quint64>&, const std::vector<SDeviceListItem>&) override {}
    void RemoveDevice(quint64, quint64) override {}
    void UpdateCameraAssociations(const std::vector<SCameraAssociationGroup>&) override {}
    void UpdateCustomEvents(quint64, const std::vector<SSupportedEventEntry>&) override {}
    void UpdateEdgeEvents(quint64, const std::vector<SSupportedEventEntry>&) override {}
    void UpdateEventActionItems(quint64, const std::vector<CEventActionPairItem>&) override {}
    void UpdateMetadataNodeParameters(const std::map<DeviceKey, SMetadataNodeOsdInfo>&) override {}
    void UpdateRecordingSchedules(quint64, quint64, bool, int, const std::vector<CRecordingSchedule*>&) override {}
    void UpdateEMaps(const QList<SEMapIndicatorItem>&) override {}
    void UpdatePanoramas(const QList<CPanoramaWrapper*>&) override {}
    void UpdateWebBookmarks(const QList<CWebDataWrapper*>&) override {}
    void UpdateAPPLaunchers(const QList<CAPPDataWrapper*>&) override {}
    void ApplyFailoverStatus(quint64) override {}
    void EmitDeviceUpdated(quint64) override {}
    // Session ids and session texts are not kept either.
    void SetAgentsSessionId(qint32) override {}
    void SetAgentsSessionTextA(const std::string&) override {}
    void SetAgentsSessionTextB(const std::string&) override {}

    QList<IServerAgent*> GetAllServerAgents() override
    {
        // The one agent is the only server listed; the list is empty before SetManagementAgent.
        return m_agent ? QList<IServerAgent*>{m_agent} : QList<IServerAgent*>{};
    }
    QList<IRecordingServerAgent*> GetRecordingServerAgents() override { return {}; }
    QList<IMetadataServerAgent*> GetMetadataServerAgents() override { return {}; }
    QList<IIVSServerAgent*> GetIVSServerAgents() override { return {}; }
    IServerAgent* GetServerAgent(quint64 serverId) override
    {
        // Matches only the agent's device id, which CConsoleTwoXAgent sets to its serverId. Built
        // with serverId 7, GetServerAgent(7) gives the agent and GetServerAgent(8) gives null.
        return m_agent && m_agent->GetDeviceId() == serverId ? m_agent : nullptr;
    }
    IRecordingServerAgent* GetRecordingServerAgent(quint64) override { return nullptr; }
    IMetadataServerAgent* GetMetadataServerAgent(quint64) override { return nullptr; }
    IManagementServerAgent* GetManagementServerAgent() override { return m_agent; }
    IManagementServerAgent* GetManagementServerAgentById(quint64 id) override
    {
        return m_agent && m_agent->GetDeviceId() == id ? m_agent : nullptr;
    }
    // The id is ignored, so every server counts as owned by the one agent, even ids that the
    // lookups above do not match.
    IManagementServerAgent* GetOwningManagementServerAgent(quint64) override { return m_agent; }
    QList<IDeviceUnitAgent*> GetDeviceUnitAgents(quint64) override { return {}; }
    IDeviceUnitAgent* GetDeviceUnitAgent(quint64, quint64) override { return nullptr; }
    QList<IDeviceAgent*> GetDeviceAgentsOfServer(quint64) override { return {}; }
    IDeviceAgent* GetDeviceAgent(quint64, quint64) override { return nullptr; }
    const std::vector<CEventActionPairItem>* GetEventActionItems(quint64, quint64) override { return nullptr; }

private:
    CManagementServerAgentTwoX* m_agent = nullptr;
};

class CConsoleTwoXAgent : public CManagementServerAgentTwoX {
public:
    // Logged in with `login` (its password is wiped once handed over); the
    // agent's server id is `serverId`.
    CConsoleTwoXAgent(CConsoleDeviceManager& manager, SServerLoginOptions& login, quint64 serverId)
        : CManagementServerAgentTwoX(&manager)
    {
        // From here on the manager's lookups return this agent.
        manager.SetManagementAgent(this);
        // The same server id goes into both id arguments, and SetDeviceId below sets it again as
        // the device id that the manager's id comparisons read.
        SetConnection(login.address, login.port, serverId, serverId);
        SetAccount(login.user, login.password);
        SetSessionId(static_cast<int32_t>(login.session));
        SetDeviceId(serverId);
        // `login` is taken by non-const reference so that the caller's password can be overwritten
        // with zeros of the same length once SetAccount has received it.
        login.password.assign(login.password.size(), '\0');
    }
    // Both privilege checks answer false for every right they are asked about.
    bool CheckPrivilege(int, int, const std::vector<quint64>&) override { return false; }
    bool HasPrivilege(int, int) override { return false; }
};
