#pragma once
// The event dispatcher centre: the object the agent library's factory hands
// out. It keeps one session (CEventDispatcher) per server, keyed by the
// server's address text (MakeHttpAddress); the first one made is the master.
// It relays the sessions' signals as its own, merges their answers, and owns
// the failover detector and the stream switch detector that the sessions and
// their device managers feed.
//
// Its own thread is never started; the sessions' signals reach it through
// Qt's automatic connections, so the creating thread runs an event loop.
//
// Lock order: map mutex, then background-login mutex. The session calls made
// under the map mutex only queue requests or read values.
#include <QList>
#include <QMap>
#include <QMutex>
#include <QPair>
#include <QString>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "agent/api/IEventDispatcher.h"
#include "agent/failover/DetectorPacer.h"
#include "agent/failover/FailoverDetector.h"
#include "agent/failover/SwitchStreamDetector.h"
#include "agent/playback/PlaybackControllerManager.h"
#include "agent/session/FailoverSegments.h"

class CDeviceManager;
class CEventDispatcher;

class CEventDispatcherCentre : public IEventDispatcher {
    Q_OBJECT

public:
    // Makes one server's session; the manager may be null. Tests hand in
    // sessions of their own.
    using DispatcherMaker = std::function<CEventDispatcher*(IPlaybackControllerManager* manager)>;

    struct Options {
        DispatcherMaker makeDispatcher;  // empty: a real session
        // Empty: a pass once a second.
        std::unique_ptr<IDetectorPacer> failoverPacer;
        std::unique_ptr<IDetectorPacer> switchPacer;
        // Empty: controllers over the engine library.
        CPlaybackControllerManager::ControllerMaker makePlaybackController;
    };

    CEventDispatcherCentre();
    explicit CEventDispatcherCentre(Options options);
    // Removes every session; the detectors stop with the centre.
    ~CEventDispatcherCentre() override;

    CEventDispatcherCentre(const CEventDispatcherCentre&) = delete;
    CEventDispatcherCentre& operator=(const CEventDispatcherCentre&) = delete;

    void SetEventReactionEnabled(bool enabled) override;
    void LogIn(const std::string& address, int port, const std::string& user, const std::string& password,
               SClientIdentity identity, int serverType, const std::string& sessionKey,
               const std::string& extraLoginText, bool changePassword, const std::string& newPassword, bool isMaster,
               int notMaster) override;
    void BgLogIn() override;
    void LogOut(const std::string& address, int port) override;
    void LogOutAll() override;
    void SetBgLogInImmediate(bool immediate) override;
    void OpenLocalSource(const std::string& folder, int filterA, int filterB, const std::string& serverName) override;
    int GetLogInState() override;
    // Before any login there is no master: isSet false and 0.
    void GetMasterSessionValue(qint64* value, bool* isSet) override;
    // The master session's device manager (null before the first login)
    // until the device manager centre that merges the sessions' device
    // managers is part of the library.
    IDeviceManager* GetDeviceManager() override;
    // The playback controller manager, made on the first call with that
    // kind (0 remote, 1 local) and the same one afterwards; its default
    // controller is a handler of the stream switch detector.
    IPlaybackControllerManager* GetPlaybackControllerManager(int kind) override;
    IExportController* GetExportController(qulonglong serverId) override;
    // Null until the audio encoder is part of the library.
    IAudioEncoder* GetAudioEncoder() override;
    // Before any login there is no master: false and 0.
    void GetMasterSessionFlag(bool* flag, qint64* value) override;
    void SetLogInInfo(const std::string& address, int port, const std::string& user, const std::string& password,
                      const std::string& extraLoginText, SClientIdentity identity, bool changePassword,
                      const std::string& newPassword, bool isMaster) override;
    void GetLogInInfo(std::string* address, int* port, std::string* user, std::string* password,
                      std::string* extraLoginText, SClientIdentity* identity) override;
    std::vector<SFailoverPeriod> GetFailoverPeriods(qulonglong serverId, time64_t start, time64_t end) override;
    // Both take effect at the next LogIn.
    void SetCacheFolder(int kind, const QString& root, const QString& sub) override;
    void SetCacheFolderName(const QString& name) override;
    void CloseEvents(const std::list<SEventInfo>& events) override;

    // Deletes every session; the next LogIn makes a master again.
    void RemoveAllDispatchers();

    // The session of a server key, or null; the master, or null.
    CEventDispatcher* FindDispatcher(const QString& key);
    CEventDispatcher* Master();
    int DispatcherCount();

    CFailoverDetector& FailoverDetector() { return failoverDetector; }
    CSwitchStreamDetector& SwitchStreamDetector() { return switchStreamDetector; }
    int SuspendCount() { return suspendCounter.Count(); }

    // The callbacks the sessions and their device managers get; `context`
    // is the centre, and a null one does nothing.
    static void SuspendCallback(bool begin, void* context);
    static bool FailoverLogCallback(quint64 recordingServerId, quint64 failoverServerId, int eventId, time64_t time,
                                    void* context);
    static void FailoverServerListCallback(const XavoVorunManagementService::FailoverLogList& list, void* context);
    static void FailoverPeriodCallback(quint64 serverId, quint64 deviceId, const QDate& day,
                                       const QList<SRecordingLogEntry>& logs, void* context);
    static void FailoverResolver(std::vector<SFailoverSegment>& pieces, quint64 recordingServerId, quint64 deviceId,
                                 quint64 start, quint64 end, void* context);
    // The playback controller manager's registration callback: adds the
    // handler to the failover detector (true) or removes it (false).
    static void RegisterFailoverHandler(IFailoverHandler* handler, bool add, void* context);
    // The playback address resolver: host and port of the recording server
    // `serverId` as the first session's device manager that knows it has
    // them; nothing for an unknown id.
    static void ResolveServerAddress(quint64 serverId, std::string& host, int& port, void* context);
    static void SwitchStreamResolver(std::vector<SFailoverPeriod>& pieces, quint64 serverId, quint64 deviceId,
                                     time64_t start, time64_t end, void* context);

public slots:
    void OnLoggedIn(std::string address, int port);
    // The master's password after a change the server accepted.
    void OnUpdateLogInPassword(std::string password);

private:
    struct SMasterLogInInfo {
        std::string address;
        int port = 0;
        std::string user;
        std::string password;
        std::string extraLoginText;
        SClientIdentity identity;
    };

    // Under the map mutex.
    CEventDispatcher* AddDispatcherLocked(const std::string& address, int port, IPlaybackControllerManager* manager);
    void InstallCallbacks(CEventDispatcher* dispatcher);
    void ConnectSignals(CEventDispatcher* dispatcher);
    // The key of the session whose device manager knows the management
    // server `serverId`, or that owns the server; empty when none does.
    QString KeyOfManagementServer(quint64 serverId);

    DispatcherMaker makeDispatcher;
    CFailoverDetector failoverDetector;
    CSwitchStreamDetector switchStreamDetector;
    // Made on first use; goes before the detectors (its controllers leave
    // them as they go).
    CPlaybackControllerManager::ControllerMaker playbackControllerMaker;
    QMutex playbackMutex;
    std::unique_ptr<CPlaybackControllerManager> playbackManager;
    CFailoverSuspendCounter suspendCounter{failoverDetector};

    QMutex infoMutex;
    SMasterLogInInfo masterLogInInfo;

    // The sessions' device managers in the order they came, for the
    // playback address resolver.
    QMutex addressMutex;
    QList<CDeviceManager*> addressSources;

    QMutex mapMutex;
    QMap<QString, CEventDispatcher*> dispatchers;
    // Sessions a later one replaced under their key; deleted with the rest.
    QList<CEventDispatcher*> retired;
    CEventDispatcher* master = nullptr;

    QMutex bgLogInMutex;
    bool bgLogInImmediate = true;
    QList<CEventDispatcher*> pendingBgLogIns;

    QMutex cacheMutex;
    QMap<int, QPair<QString, QString>> cacheFolders;
    QString cacheFolderName;
};
