#pragma once
// The station's whole view of the servers it works with: logins to
// management servers, the signals that report logins, logouts, failures,
// server events and actions, and the device manager through which devices,
// streams and playback are reached. One session thread per server implements
// it (CEventDispatcher); the centre that the factory hands out keeps one per
// server and relays their signals.
#include <QList>
#include <QString>
#include <QThread>
#include <QtGlobal>

#include <list>
#include <string>
#include <vector>

#include "agent/api/AgentTypes.h"
#include "agent/api/IServerAgent.h"
#include "agent/session/SessionEvent.h"

class IDeviceManager;
class IPlaybackControllerManager;
class IExportController;
class IAudioEncoder;
struct SFailoverPeriod;

// Who the client is, for actions that depend on it (video pop-up targets).
struct SClientIdentity {
    // Kinds of clientKind.
    static constexpr qint32 kMatrix = 6;   // a matrix named by clientId
    static constexpr qint32 kStation = 7;  // takes the general target list

    qint32 clientKind = kStation;
    quint64 clientId = 0;  // the matrix id for kind 6, else 0

    bool operator==(const SClientIdentity&) const = default;
};

class IEventDispatcher : public QThread {
    Q_OBJECT

public:
    // Login states (GetLogInState).
    static constexpr int kLoggedOut = 0;
    static constexpr int kLoggingIn = 1;
    static constexpr int kLoggedIn = 2;
    static constexpr int kLoggingOut = 3;

    explicit IEventDispatcher(QObject* parent = nullptr) : QThread(parent) {}
    ~IEventDispatcher() override = default;

    virtual void SetEventReactionEnabled(bool enabled) = 0;
    // Queues a login of the management server at address and port. A
    // serverType of -1 finds out the kind of server first.
    virtual void LogIn(const std::string& address, int port, const std::string& user, const std::string& password,
                       SClientIdentity identity, int serverType, const std::string& sessionKey,
                       const std::string& extraLoginText, bool changePassword, const std::string& newPassword,
                       bool isMaster, int notMaster) = 0;
    virtual void BgLogIn() = 0;
    virtual void LogOut(const std::string& address, int port) = 0;
    virtual void LogOutAll() = 0;
    virtual void SetBgLogInImmediate(bool immediate) = 0;
    virtual void OpenLocalSource(const std::string& folder, int filterA, int filterB,
                                 const std::string& serverName) = 0;
    virtual int GetLogInState() = 0;
    virtual void GetMasterSessionValue(qint64* value, bool* isSet) = 0;
    virtual IDeviceManager* GetDeviceManager() = 0;
    virtual IPlaybackControllerManager* GetPlaybackControllerManager(int kind) = 0;
    virtual IExportController* GetExportController(qulonglong serverId) = 0;
    virtual IAudioEncoder* GetAudioEncoder() = 0;
    virtual void GetMasterSessionFlag(bool* flag, qint64* value) = 0;
    virtual void SetLogInInfo(const std::string& address, int port, const std::string& user,
                              const std::string& password, const std::string& extraLoginText,
                              SClientIdentity identity, bool changePassword, const std::string& newPassword,
                              bool isMaster) = 0;
    virtual void GetLogInInfo(std::string* address, int* port, std::string* user, std::string* password,
                              std::string* extraLoginText, SClientIdentity* identity) = 0;
    virtual std::vector<SFailoverPeriod> GetFailoverPeriods(qulonglong serverId, time64_t start, time64_t end) = 0;
    virtual void SetCacheFolder(int kind, const QString& root, const QString& sub) = 0;
    virtual void SetCacheFolderName(const QString& name) = 0;
    virtual void CloseEvents(const std::list<SEventInfo>& events) = 0;

signals:
    void LoggedIn(std::string address, int port);
    void BgLoggedIn(std::string address, int port);
    void LoggedOut(std::string address, int port);
    void ReLoggedIn(std::string address, int port);
    void ErrorOccurred(std::string address, int port, int code);
    void EventNotified(SEventInfo event);
    void ManualCloseEventNotified(SEventInfo event);
    void VolumeAbnormalEventNotified(SEventInfo event);
    void LicenseEventNotified(SEventInfo event);
    void ServerAddressBookChanged(std::string address, int port);
    void ServerSettingUpdate(qulonglong serverId, int eventId);
    void ServerConnectionChanged(qulonglong serverId, IServerAgent::EConnectStatus status);
    void ChangeServerConnection(qulonglong serverId, IServerAgent::EConnectStatus status);
    void StartAlertSound();
    void StopAlertSound();
    void StartVideoPopup(SEventInfo event, QList<uint> targets, QList<SDeviceIDItem> devices);
    void StopVideoPopupByTimer(SEventInfo event, QList<uint> targets);
    void StopVideoPopupByEvent(qulonglong serverId, qulonglong sourceId, uint eventId, QList<uint> targets);
    void CompareUserMatrixPriorityFinished(bool success, int faultCode);
    void UpdateLogInPassword(std::string password);
};

Q_DECLARE_METATYPE(SClientIdentity)
