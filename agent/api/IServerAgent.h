/*
 * Three interface layers stack here: IAgent holds the connection identity and credentials,
 * IDeviceAgent adds a kind, a parent id and a child flag, and IServerAgent adds a QObject with
 * address lists, listener registration and the result signals. Both steps inherit virtually, so a
 * concrete agent that reaches IAgent through several interfaces still holds a single IAgent. The
 * enums are declared with Q_ENUM and as metatypes so they can travel through signals and print by
 * name.
 */
#pragma once
// What the station and the device manager see of every server agent
// (management, recording, metadata, analytics): identity, the server's
// address lists and time zone, its connect status, the listener lists of the
// event and log queries, and the signals the agents emit.
#include <cstdint>
#include <list>
#include <string>

#include <QDate>
#include <QList>
#include <QObject>
#include <QString>
#include <QtGlobal>

#include "agent/api/CalibrateParameterList.h"
#include "agent/api/ServerAgentTypes.h"

// Listeners are only passed by pointer here, so forward declarations are enough.
class IEventQueryListener;
class ILogListener;

// The identity and connection of every agent.
class IAgent {
public:
    // Virtual, so deleting an agent through an IAgent pointer runs the concrete class's
    // destructor.
    virtual ~IAgent() = default;
    virtual quint64 GetOriginalServerId() const = 0;
    virtual quint64 GetTargetServerId() const = 0;
    virtual std::string GetHostAddress() const = 0;
    virtual int GetPort() const = 0;
    virtual QString GetDisplayName() const = 0;
    virtual std::string GetUserName() const = 0;
    virtual std::string GetPassword() const = 0;
};

// Every device and server agent.
class IDeviceAgent : public virtual IAgent {
public:
    virtual int GetDeviceKind() const = 0;
    // A server agent's own id: the server id the station knows it by.
    virtual quint64 GetDeviceId() const = 0;
    virtual quint64 GetParentId() const = 0;
    virtual bool HasChildren() const = 0;
};

// One address of a server with its port (LAN, WAN or talk).
struct SRelationEntry {
    std::string address;
    quint32 port = 0;

    // Defaulted ==, comparing address then port, also makes whole RelationLists comparable with
    // ==, element by element in order.
    bool operator==(const SRelationEntry&) const = default;
};
using RelationList = std::list<SRelationEntry>;

// QObject must be the first base for moc; IDeviceAgent is inherited virtually so IAgent stays
// shared with the object's other agent interfaces.
class IServerAgent : public QObject, public virtual IDeviceAgent {
    Q_OBJECT
public:
    // Connected is 0, so a status used as a truth value reads false when connected: if (status) is
    // true for NotConnected (1).
    enum EConnectStatus : qint32 { Connected = 0, NotConnected = 1 };
    // Q_ENUM lets QMetaEnum and qDebug give names, e.g. NotConnected prints as
    // IServerAgent::NotConnected rather than 1.
    Q_ENUM(EConnectStatus)

    // Which kind of server data an agent has just received (from the server
    // or from its local cache).
    enum ERemotelyGotDataType : qint32 {
        ServerList = 0,
        DeviceList = 1,
        RecordingScheduleConfig = 2,
        MetadataSourceNodeAdditionalParameters = 3,
        CameraAssociationList = 4,
        MatrixList = 5,
        AccessRightBitStreamTable = 6,
        CurrentRole = 7,
        PrivateViews = 8,
        PublicViews = 9,
        PrivateViewProfiles = 10,
        PublicViewProfiles = 11,
        ViewLayoutList = 12,
        EMapTreeList = 13,
        PanoramaList = 14,
        EMapImageIdList = 15,
        EMapIconImageIdList = 16,
        EventCouplesList = 17,
        EventActionItemList = 18,
        SupportedEventActionList = 19,
        CustomEventList = 20,
        EdgeEventList = 21,
        MetadataSourceNodeTags = 22,
        ManagementVolume = 23,
        FailoverLog = 24,
        // The numbering skips 25 and 27: 36 names with values up to 37, so the values cannot index
        // an array sized by the count of names.
        MetadataDisplayOption = 26,
        DeviceGroups = 28,
        WebBookmarks = 29,
        AppLaunchers = 30,
        Schedules = 31,
        RoleList = 32,
        UserGroupList = 33,
        UserGroupMapping = 34,
        UserList = 35,
        Users = 36,
        UserGroups = 37,
    };
    // QMetaEnum::valueToKey(14) gives "PanoramaList", useful when logging which data arrived.
    Q_ENUM(ERemotelyGotDataType)

    explicit IServerAgent(QObject* parent = nullptr) : QObject(parent) {}
    // Declared here and defined out of line.
    ~IServerAgent() override;

    virtual std::string GetInfoText() const = 0;
    virtual RelationList GetRelationListA() const = 0;  // LAN addresses
    virtual RelationList GetRelationListB() const = 0;  // WAN addresses
    virtual RelationList GetRelationListC() const = 0;  // talk addresses
    virtual qint32 GetTimeZoneOffset() const = 0;       // minutes
    virtual qint32 GetTimeZoneExtra() const = 0;        // daylight-saving value
    virtual void RequestBasicStatus() = 0;
    virtual EConnectStatus GetConnectStatus() const = 0;
    // Queues an event query whose results go to the event-query listeners.
    virtual void QueryEvents(const SEventQueryParameter& parameter) = 0;
    // Cancels the running or else the next event query.
    virtual void CancelEventQuery() = 0;
    virtual void AddEventQueryListener(IEventQueryListener* listener) = 0;
    virtual void RemoveEventQueryListener(IEventQueryListener* listener) = 0;
    virtual void AddLogListener(ILogListener* listener) = 0;
    virtual void RemoveLogListener(ILogListener* listener) = 0;
    virtual bool HasLogListener(ILogListener* listener) const = 0;
    // True when the server's first talk address has a port.
    virtual bool IsRelationFlagSet() const = 0;

signals:
    // The bool,int pairs of the Finished signals are (success, result code);
    // 1000 is success.
    void ArchiveBasicStatusArrival(int protocolResult, stArchiveBasicStatus response);
    void FailoverActivated(bool bActivated, qulonglong serverID, qulonglong failoverServerID);
    // Carries only the server id; receivers read the new state with GetConnectStatus on that
    // server's agent.
    void ConnectionStatusChanged(qulonglong serverID);
    void FailoverStatusChanged(qulonglong serverID);
    void RecordingDatesArrival(qulonglong serverID, qulonglong sourceID, QDate startDate, QString dates);
    // Carries serverID, id and bTurnOn before the (success, code) pair, so a receiver can match
    // the reply to the output it switched.
    void ControlDigitalOutputFinished(qulonglong serverID, qulonglong id, bool bTurnOn, bool bSuccess, int faultCode);
    // These preset, patrol and auto-pan control replies carry only a protocol result; no data
    // travels with them.
    void GetPresetsFinished(int protocolResult);
    void SetPresetsFinished(int protocolResult);
    void RemovePresetsFinished(int protocolResult);
    void GetPatrolConstraintsFinished(int protocolResult, qulonglong serverID, qulonglong sourceID,
                                      SPatrolConstraints constraints);
    void GetPatrolStatusFinished(int protocolResult, qulonglong serverID, qulonglong sourceID, SPatrolStatus status);
    void GetPatrolSettingsFinished(int protocolResult, qulonglong serverID, qulonglong sourceID,
                                   SPatrolSettings settings);
    void SetPatrolSettingsFinished(int protocolResult, qulonglong serverID, qulonglong sourceID);
    void StartPatrolFinished(int protocolResult);
    void StopPatrolFinished(int protocolResult);
    void StartAutoPanFinished(int protocolResult);
    void StopAutoPanFinished(int protocolResult);
    void GetPTZSpeedParameterFinished(int protocolResult, qulonglong serverID, qulonglong sourceID, qulonglong cameraID,
                                      uint streamProfileID, QString parameter);
    void SetPTZSpeedParameterFinished(int protocolResult, qulonglong serverID, qulonglong sourceID, qulonglong cameraID,
                                      uint streamProfileID);
    // Carries no result code; bLocked and bIsLockOwner are separate flags, so a lock can be
    // reported held (true) while bIsLockOwner is false.
    void SetPTZControlLockFinished(qulonglong serverID, qulonglong sourceID, bool bLocked, QString sMessage,
                                   bool bIsLockOwner);
    void RuDodivorCalibrationUpdated(qulonglong serverID, qulonglong sourceID, CalibrateParameterList paramList);
    // Only the result and the server id travel with it.
    void GetBookmarkFinished(int protocolResult, qulonglong serverID);
    // The save replies share the (success, fault code) shape, so one slot signature can take any
    // of them.
    void SavePrivateViewsFinished(bool bSuccess, int faultCode);
    void SaveSharedViewsFinished(bool bSuccess, int faultCode);
    void SavePrivateProfilesFinished(bool bSuccess, int faultCode);
    void SaveSharedProfilesFinished(bool bSuccess, int faultCode);
    void SaveEMapsFinished(bool bSuccess, int faultCode);
    void SavePanoramasFinished(bool bSuccess, int faultCode);
    void SaveWebBookmarksFinished(bool bSuccess, int faultCode);
    void SaveAPPLaunchersFinished(bool bSuccess, int faultCode);
    void SaveDeviceGroupsFinished(bool bSuccess, int faultCode);
    void SaveMatrixsFinished(bool bSuccess, int faultCode);
    void ChangePasswordFinished(bool bSuccess, int faultCode);
    void CompareUserMatrixPriorityFinished(bool bSuceess, int faultCode);
    void MigrateServerFinished(bool bSuceess, int faultCode, QList<FailServer> listFailServer);
    // Shares its enum with LocallyGotData, the two differing by where the data came from; the type
    // is spelled fully qualified so the signature matches the registered metatype name.
    void RemotelyGotData(IServerAgent::ERemotelyGotDataType gotDataType);
    void LocallyGotData(IServerAgent::ERemotelyGotDataType gotDataType);
    void SaveUserGroupMappingFinished(bool bSuccess, int faultCode);
    void SaveUserGroupListFinished(bool bSuccess, int faultCode);
    void SaveUserListFinished(bool bSuccess, int faultCode);
    // These six share one shape: the (success, code) pair plus a QList<FailListItem>.
    void RemoveUsersFinished(bool bSuccess, int faultCode, QList<FailListItem> failList);
    void RemoveUserGroupsFinished(bool bSuccess, int faultCode, QList<FailListItem> failList);
    void AddUsersFinished(bool bSuccess, int faultCode, QList<FailListItem> failList);
    void ModifyUsersFinished(bool bSuccess, int faultCode, QList<FailListItem> failList);
    void AddUserGroupsFinished(bool bSuccess, int faultCode, QList<FailListItem> failList);
    void ModifyUserGroupsFinished(bool bSuccess, int faultCode, QList<FailListItem> failList);
    // Unlike the other user save replies, reports everything through one
    // SCommitUserGroupsUsersResult.
    void CommitUserGroupsUsersFinished(SCommitUserGroupsUsersResult result);
};

// Lets QVariant hold these enums; queued connections also need qRegisterMetaType at run time.
Q_DECLARE_METATYPE(IServerAgent::EConnectStatus)
Q_DECLARE_METATYPE(IServerAgent::ERemotelyGotDataType)
