// The scripted agent library (see FakeXaAgentControl.h): the entry object, an
// event dispatcher whose logins end as scripted, a device manager holding the
// test's cameras and metadata devices, and stream clients that emit what the
// test delivers.
#include "tests/peers/xaagent/FakeXaAgentControl.h"

#include <QList>
#include <QString>

#include <atomic>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "agent/api/AgentMetaTypes.h"
#include "agent/api/ICameraAgent.h"
#include "agent/api/IDeviceManager.h"
#include "agent/api/IEventDispatcher.h"
#include "agent/api/ILiveMetadataStreamClient.h"
#include "agent/api/ILiveVideoStreamClient.h"
#include "agent/api/IMetadataAgent.h"
#include "agent/api/IPlaybackControllerManager.h"
#include "agent/api/IRecordingServerAgent.h"
#include "agent/api/IXaAgentCore.h"
#include "agent/api/RefcntPointer.h"
#include "agent/failover/FailoverPeriod.h"
#include "tests/station/bridge/PlaybackFakes.h"

namespace {

// Counts the FrameObject instances alive: the constructor raises it and the destructor lowers it.
// LiveFrameObjects reports it, so a test can see whether every delivered frame was released.
std::atomic<int> g_liveFrames{0};

// One picture or block: a byte copy with its own count.
class FrameObject : public SysUtils::IRefcntObject {
public:
    explicit FrameObject(std::vector<uint8_t> bytes) : m_bytes(std::move(bytes)) { ++g_liveFrames; }
    ~FrameObject() override { --g_liveFrames; }
    // Release only lowers the count and returns the new value; nothing in this class deletes the
    // object at zero.
    void AddRef() override { ++m_count; }
    long Release() override { return --m_count; }
    // An empty frame reports a null data pointer rather than the empty vector's address.
    void* Data() override { return m_bytes.empty() ? nullptr : m_bytes.data(); }

private:
    // Starts at 1, the reference that MakeFrame hands over.
    std::atomic<long> m_count{1};
    std::vector<uint8_t> m_bytes;
};

// Copies the bytes, so the caller's buffer may go away once the emit returns. A negative length
// gives an empty frame, and a null pointer with a positive length gives that many zero bytes.
SysUtils::RefcntPointer MakeFrame(const void* bytes, int length)
{
    std::vector<uint8_t> copy(length > 0 ? static_cast<size_t>(length) : 0);
    if (!copy.empty() && bytes != nullptr)
        std::memcpy(copy.data(), bytes, copy.size());
    return SysUtils::RefcntPointer(nullptr, new FrameObject(std::move(copy)));
}

// ---- agents

class FakeDevice : public virtual IDeviceAgent {
public:
    // Each subclass passes its kind: 2 for cameras, 7 for metadata devices, 1 for recording
    // servers. Every device reports the loopback host, port 0, and its server id as original,
    // target and parent server.
    FakeDevice(quint64 serverId, quint64 deviceId, int kind, std::string name)
        : m_serverId(serverId), m_deviceId(deviceId), m_kind(kind), m_name(std::move(name))
    {
    }
    quint64 GetOriginalServerId() const override { return m_serverId; }
    quint64 GetTargetServerId() const override { return m_serverId; }
    std::string GetHostAddress() const override { return "127.0.0.1"; }
    int GetPort() const override { return 0; }
    QString GetDisplayName() const override { return QString::fromStdString(m_name); }
    std::string GetUserName() const override { return {}; }
    std::string GetPassword() const override { return {}; }
    int GetDeviceKind() const override { return m_kind; }
    quint64 GetDeviceId() const override { return m_deviceId; }
    quint64 GetParentId() const override { return m_serverId; }
    bool HasChildren() const override { return false; }

protected:
    const quint64 m_serverId;
    const quint64 m_deviceId;
    const int m_kind;
    std::string m_name;
};

// What both kinds of stream client share: receivers, properties, counters.
class StreamState {
public:
    // Guards every field below; both the stream client and Control take it.
    std::mutex lock;
    // Each receiver appears at most once, because RegisterReceiver uses the insert result to skip
    // duplicates.
    std::set<QObject*> receivers;
    std::string codec = "H264";
    int width = 0;
    int height = 0;
    double bitrate = 0;
    double frameRate = 0;
    bool audio = false;
    // Counts UnregisterReceiver calls by their wait flag, including calls for receivers never
    // registered.
    int waitedDetaches = 0;
    int unwaitedDetaches = 0;
};

// Base is the live video or live metadata interface. Control emits FrameGot, AudioGot and
// ErrorOccurred through the IStreamClient pointer, and these connections carry them to the
// receivers.
template <typename Base>
class FakeStreamClient : public Base {
public:
    FakeStreamClient(IDeviceAgent* owner, int profile) : m_owner(owner), m_profile(profile) {}

    StreamState& State() { return m_state; }

    void RegisterReceiver(QObject* receiver, const char* frameSlot, const char* audioSlot,
                          const char* errorSlot) override
    {
        if (receiver == nullptr)
            return;
        {
            std::lock_guard guard(m_state.lock);
            // A receiver already in the set returns before any connect, so registering twice never
            // makes its slots fire twice. The state lock is released before connecting.
            if (!m_state.receivers.insert(receiver).second)
                return;
        }
        // Each slot is optional. Direct connections run a slot on the emitting thread, inside the
        // Deliver call that emitted it.
        if (frameSlot != nullptr)
            QObject::connect(this,
                             SIGNAL(FrameGot(time64_t, SysUtils::RefcntPointer, int, int, int, IPBPlayer::frameInfo,
                                             IStreamClient*)),
                             receiver, frameSlot, Qt::DirectConnection);
        if (audioSlot != nullptr)
            QObject::connect(this, SIGNAL(AudioGot(time64_t, char*, int, int, int, int, IStreamClient*)), receiver,
                             audioSlot, Qt::DirectConnection);
        if (errorSlot != nullptr)
            QObject::connect(this, SIGNAL(ErrorOccurred(IStreamClient::ErrorType, IStreamClient*)), receiver,
                             errorSlot, Qt::DirectConnection);
    }
    void UnregisterReceiver(QObject* receiver, bool wait) override
    {
        {
            std::lock_guard guard(m_state.lock);
            // The counter rises before the lookup, so every call is counted even when the receiver
            // is unknown and nothing is disconnected.
            ++(wait ? m_state.waitedDetaches : m_state.unwaitedDetaches);
            if (m_state.receivers.erase(receiver) == 0)
                return;
        }
        // Cuts every signal of this client from the receiver, outside the state lock.
        QObject::disconnect(this, nullptr, receiver, nullptr);
    }
    void PauseSignals() override {}
    void ResumeSignals() override {}
    void Reconnect() override {}
    bool HasReceivers() const override
    {
        // m_state is mutable, so this const method can lock it.
        std::lock_guard guard(m_state.lock);
        return !m_state.receivers.empty();
    }
    std::string& GetHostAddress(std::string& address) const override
    {
        address = m_owner->GetHostAddress();
        return address;
    }
    int GetPort() const override { return m_owner->GetPort(); }
    quint64 GetOriginalServerId() const override { return m_owner->GetOriginalServerId(); }
    quint64 GetParentId() const override { return m_owner->GetParentId(); }
    quint64 GetDeviceId() const override { return m_owner->GetDeviceId(); }
    int GetStreamProfileNumber() const override { return m_profile; }
    IDeviceAgent* GetDeviceAgent() const override { return m_owner; }
    double GetBitrate() const override { return Read(&StreamState::bitrate); }
    double GetFrameRate() const override { return Read(&StreamState::frameRate); }
    int GetFrameWidth() const override { return Read(&StreamState::width); }
    int GetFrameHeight() const override { return Read(&StreamState::height); }
    QString GetCodecName() const override { return QString::fromStdString(Read(&StreamState::codec)); }
    void ResetCounters() override {}
    void EnableAudio(bool enable) override
    {
        std::lock_guard guard(m_state.lock);
        m_state.audio = enable;
    }
    bool SetSessionValue(int) override { return false; }
    bool IsAudioEnabled() const override { return Read(&StreamState::audio); }

private:
    // Copies one StreamState member under the lock, chosen by member pointer; for example,
    // Read(&StreamState::width) returns the width.
    template <typename T>
    T Read(T StreamState::*member) const
    {
        std::lock_guard guard(m_state.lock);
        return m_state.*member;
    }

    IDeviceAgent* const m_owner;
    const int m_profile;
    mutable StreamState m_state;
};

class FakeVideoClient : public FakeStreamClient<ILiveVideoStreamClient> {
public:
    using FakeStreamClient::FakeStreamClient;
    // A fake video client never has a last frame to give.
    bool GetLastFrame(SysUtils::RefcntPointer&, int&, int&) const override { return false; }
};

using FakeMetadataClient = FakeStreamClient<ILiveMetadataStreamClient>;

class FakeCamera : public FakeDevice, public ICameraAgent {
public:
    // Cameras keep the model and profile list given at creation; GetInfoText1 returns the model.
    FakeCamera(quint64 serverId, quint64 deviceId, std::string name, std::string model,
               std::vector<SStreamProfile> profiles)
        : FakeDevice(serverId, deviceId, 2, std::move(name)), m_model(std::move(model)),
          m_profiles(std::move(profiles))
    {
    }

    // FakeCamera derives from both FakeDevice and ICameraAgent, so these methods are restated and
    // forwarded to FakeDevice to give one final definition for both bases.
    quint64 GetOriginalServerId() const override { return FakeDevice::GetOriginalServerId(); }
    quint64 GetTargetServerId() const override { return FakeDevice::GetTargetServerId(); }
    std::string GetHostAddress() const override { return FakeDevice::GetHostAddress(); }
    int GetPort() const override { return FakeDevice::GetPort(); }
    QString GetDisplayName() const override { return FakeDevice::GetDisplayName(); }
    std::string GetUserName() const override { return {}; }
    std::string GetPassword() const override { return {}; }
    int GetDeviceKind() const override { return FakeDevice::GetDeviceKind(); }
    quint64 GetDeviceId() const override { return FakeDevice::GetDeviceId(); }
    quint64 GetParentId() const override { return FakeDevice::GetParentId(); }
    bool HasChildren() const override { return false; }

    // Linear search by profileNumber, where the first match wins. An unknown number yields a
    // default-constructed profile.
    SStreamProfile GetStreamProfile(int number) const override
    {
        for (const SStreamProfile& profile : m_profiles)
            if (profile.profileNumber == number)
                return profile;
        return {};
    }
    std::vector<SStreamProfile> GetStreamProfiles() const override { return m_profiles; }
    // Any profile number, listed or not, gets a client on first request. Later requests return the
    // same pointer, which lives as long as the camera.
    ILiveVideoStreamClient* GetLiveVideoStreamClient(int number) override
    {
        std::lock_guard guard(m_lock);
        auto& client = m_clients[number];
        if (!client)
            client = std::make_unique<FakeVideoClient>(this, number);
        return client.get();
    }
    int GetLensSetting() const override { return -1; }
    int GetLensSdkId() const override { return 0; }
    std::string GetFisheyeCalibration(int, int) const override { return {}; }
    AssociationList GetAssociationListA() const override { return {}; }
    AssociationList GetAssociationListB() const override { return {}; }
    AssociationList GetAssociationListE() const override { return {}; }
    // List G holds the pairs added by Associate, read under m_lock; every other list is empty.
    AssociationList GetAssociationListG() const override
    {
        std::lock_guard guard(m_lock);
        return m_metadata;
    }
    AssociationList GetAssociationListH() const override { return {}; }
    double GetLiveBitrate() const override { return 0; }
    std::string GetInfoText0() const override { return {}; }
    std::string GetInfoText1() const override { return m_model; }
    std::string GetInfoText2() const override { return {}; }
    std::string GetInfoText3() const override { return {}; }
    std::string GetInfoText4() const override { return {}; }
    std::vector<IRecordingSchedule*> GetRecordingSchedules() const override { return {}; }
    std::vector<IRecordingSchedule*> CreateRecordingSchedule() const override { return {}; }
    bool ReleaseRecordingSchedule(IRecordingSchedule**) const override { return false; }
    void StartRecording(bool) override {}
    // Checks the (server, device) pair against list G.
    bool IsAssociated(quint64 server, quint64 device) const override
    {
        return GetAssociationListG().contains(SDeviceIDItem{server, device});
    }
    bool IsConnected() const override { return true; }
    bool IsRecording() const override { return false; }
    bool IsSecondStreamRecording() const override { return false; }
    bool IsManualRecording() const override { return false; }
    // A null name becomes empty.
    void SetDisplayName(const char* name) override { m_name = name != nullptr ? name : ""; }
    EdgeEventNames GetEdgeEventNames() const override { return {}; }
    void ResetStreamCounters() override {}

    // Appends without checking for duplicates, so repeated calls add repeated entries.
    void Associate(quint64 server, quint64 device)
    {
        std::lock_guard guard(m_lock);
        m_metadata.append(SDeviceIDItem{server, device});
    }

private:
    const std::string m_model;
    const std::vector<SStreamProfile> m_profiles;
    mutable std::mutex m_lock;
    std::map<int, std::unique_ptr<FakeVideoClient>> m_clients;
    AssociationList m_metadata;
};

class FakeMetadataDevice : public FakeDevice, public IMetadataAgent {
public:
    // Metadata devices are named "pos". Without withClient, GetLiveMetadataStreamClient returns
    // null; with it, the one client uses profile 0.
    FakeMetadataDevice(quint64 serverId, quint64 deviceId, bool withClient)
        : FakeDevice(serverId, deviceId, 7, "pos")
    {
        if (withClient)
            m_client = std::make_unique<FakeMetadataClient>(this, 0);
    }
    quint64 GetOriginalServerId() const override { return FakeDevice::GetOriginalServerId(); }
    quint64 GetTargetServerId() const override { return FakeDevice::GetTargetServerId(); }
    std::string GetHostAddress() const override { return FakeDevice::GetHostAddress(); }
    int GetPort() const override { return FakeDevice::GetPort(); }
    QString GetDisplayName() const override { return FakeDevice::GetDisplayName(); }
    std::string GetUserName() const override { return {}; }
    std::string GetPassword() const override { return {}; }
    int GetDeviceKind() const override { return FakeDevice::GetDeviceKind(); }
    quint64 GetDeviceId() const override { return FakeDevice::GetDeviceId(); }
    quint64 GetParentId() const override { return FakeDevice::GetParentId(); }
    bool HasChildren() const override { return false; }

    ILiveMetadataStreamClient* GetLiveMetadataStreamClient() override { return m_client.get(); }
    SMetadataNodeOsdInfo GetNodeInfo() const override { return {}; }
    std::string GetDescriptionText() const override { return {}; }
    MetadataEventNames GetEventNames() const override { return {}; }
    void ResetStreamCounters() override {}

private:
    std::unique_ptr<FakeMetadataClient> m_client;
};

// A recording server listed by the device manager (its devices are those
// added with its id).
class FakeRecordingServer : public FakeDevice, public IRecordingServerAgent {
public:
    // The device id equals the server id.
    explicit FakeRecordingServer(quint64 serverId) : FakeDevice(serverId, serverId, 1, "recording") {}
    int GetServerMode() override { return 0; }
    int IsFailoverActive() override { return 0; }
    void RequestDeviceStatus(const std::vector<qulonglong>&) override {}
    void RequestFisheyeCalibration(qulonglong) override {}
    // Every bookmark call answers kResultNotSupported.
    int RequestBookmarks() override { return kResultNotSupported; }
    int AddBookmark(const SBookmarkItem&, quint32&) override { return kResultNotSupported; }
    int RemoveBookmark(const SBookmarkItem&) override { return kResultNotSupported; }
    int ModifyBookmark(const SBookmarkItem&) override { return kResultNotSupported; }
    std::vector<SBookmarkItem> GetCachedBookmarks(quint64) override { return {}; }
    quint64 QueryBackupDataSize(std::pair<quint64, quint64>, time64_t, time64_t, int& resultCode) override
    {
        resultCode = kResultNotSupported;
        return 0;
    }
    bool IsStorageStatusFlagged() override { return false; }
    bool IsServingFailover() override { return false; }
};

// ---- the device manager

class FakeDeviceManager : public IDeviceManager {
public:
    // Guards devices, recordingServers and observers. These hold raw pointers to objects that
    // Control owns.
    mutable std::mutex lock;
    std::map<std::pair<quint64, quint64>, IDeviceAgent*> devices;

    QList<IServerAgent*> GetServerAgentsOf(quint64) override { return {}; }
    QList<IServerAgent*> GetAllServerAgents() override { return {}; }
    QList<IRecordingServerAgent*> GetRecordingServerAgentsOf(quint64) override { return {}; }
    QList<IRecordingServerAgent*> GetRecordingServerAgents() override
    {
        std::lock_guard guard(lock);
        return recordingServers;
    }
    QList<IMetadataServerAgent*> GetMetadataServerAgentsOf(quint64) override { return {}; }
    QList<IMetadataServerAgent*> GetMetadataServerAgents() override { return {}; }
    QList<IIVSServerAgent*> GetIVSServerAgentsOf(quint64) override { return {}; }
    QList<IIVSServerAgent*> GetIVSServerAgents() override { return {}; }
    QList<IServerAgent*> GetManagementServerAgents() override { return {}; }
    IServerAgent* GetServerAgent(quint64) override { return nullptr; }
    IServerAgent* GetServerAgentByAddress(const std::string&, int) override { return nullptr; }
    IRecordingServerAgent* GetRecordingServerAgent(quint64) override { return nullptr; }
    IRecordingServerAgent* GetRecordingServerAgentByAddress(const std::string&, int) override { return nullptr; }
    IMetadataServerAgent* GetMetadataServerAgent(quint64) override { return nullptr; }
    IMetadataServerAgent* GetMetadataServerAgentByAddress(const std::string&, int) override { return nullptr; }
    IIVSServerAgent* GetIVSServerAgent(quint64) override { return nullptr; }
    IIVSServerAgent* GetIVSServerAgentByAddress(const std::string&, int) override { return nullptr; }
    IManagementServerAgent* GetManagementServerAgentById(quint64) override { return nullptr; }
    IServerAgent* GetManagementServerAgentByAddress(const std::string&, int) override { return nullptr; }
    IManagementServerAgent* GetOwningManagementServerAgent(quint64) override { return nullptr; }
    QList<IDeviceUnitAgent*> GetDeviceUnitAgents(quint64) override { return {}; }
    IDeviceUnitAgent* GetDeviceUnitAgent(quint64, quint64) override { return nullptr; }
    IDeviceUnitAgent* GetDeviceUnitAgentOfDevice(quint64, quint64) override { return nullptr; }
    QList<QPair<qulonglong, qulonglong>> GetCamerasAssociatedWith(quint64, quint64) override { return {}; }
    // The map is ordered by (server, device), so the list comes out in ascending device id.
    QList<IDeviceAgent*> GetDeviceAgentsOfServer(quint64 serverId) override
    {
        std::lock_guard guard(lock);
        QList<IDeviceAgent*> list;
        for (const auto& [key, agent] : devices)
            if (key.first == serverId)
                list.append(agent);
        return list;
    }
    // Exact pair lookup; null when the pair is absent.
    IDeviceAgent* GetDeviceAgent(quint64 serverId, quint64 deviceId) override
    {
        std::lock_guard guard(lock);
        const auto found = devices.find({serverId, deviceId});
        return found != devices.end() ? found->second : nullptr;
    }
    ICameraAgent* FindDeviceAssociatedWith(quint64, quint64) override { return nullptr; }
    QList<CEMapWrapper*> GetEMaps() override { return {}; }
    QList<CPanoramaWrapper*> GetPanoramas() override { return {}; }
    QList<CWebDataWrapper*> GetWebBookmarks() override { return {}; }
    QList<CAPPDataWrapper*> GetAPPLaunchers() override { return {}; }
    CEMapWrapper* GetEMap(quint64) override { return nullptr; }
    CEMapWrapper* GetParentEMap(quint64) override { return nullptr; }
    CPanoramaWrapper* GetPanorama(quint64) override { return nullptr; }
    CWebDataWrapper* GetWebBookmark(quint64) override { return nullptr; }
    CAPPDataWrapper* GetAPPLauncher(quint64) override { return nullptr; }
    void DeleteRetiredAgents() override {}
    QList<SStreamProfile> GetDefaultStreamProfiles() override { return {}; }
    IManagementServerAgent* GetManagementServerAgent() override { return nullptr; }
    // Only counted, for RecordingLogRequestCount; no log is produced.
    void GetRecordingLogs(const DeviceKeyList&, const QDateTime&, const QDateTime&) override { ++logRequests; }
    void GetEventLogs(const DeviceKeyList&, const QDateTime&, const QDateTime&) override {}
    IRemoteInfoGetter* GetRemoteInfoGetter() override { return nullptr; }
    void SetLogCacheEnabled(bool) override {}
    void SetLogCacheAutoRefresh(bool) override {}
    void SetLogCacheWhiteList(const DeviceKeyList&) override {}
    void ClearLogCache() override {}
    void RequestRecordingDates(const QList<SDeviceIDItem>&, const QDate&, int) override {}
    void ClearRecordingDatesCaches() override {}
    void MapRequestToRecordingServers(const SEventQueryParameter&, QMap<IServerAgent*, SEventQueryParameter>&) override
    {
    }
    void ProcessServerRequests(const SEventQueryParameter&) override {}
    void AddObserverToRecordingServers(const SEventQueryParameter&, IEventQueryListener*) override {}
    void RemoveObserverFromAllServers(IEventQueryListener*) override {}
    CEMapWrapper* CreateEMap(quint64) override { return nullptr; }
    CPanoramaWrapper* CreatePanorama() override { return nullptr; }
    CWebDataWrapper* CreateWebBookmark() override { return nullptr; }
    CAPPDataWrapper* CreateAPPLauncher() override { return nullptr; }
    void RemoveEMap(quint64) override {}
    void RemovePanorama(quint64) override {}
    void RemoveWebBookmark(quint64) override {}
    void RemoveAPPLauncher(quint64) override {}
    int CountPanoramasNamed(const QString&) override { return 0; }
    // Every access right is granted.
    bool HasAccessRight(int, int, quint64, quint64) override { return true; }
    bool HasAccessRightOnAnyDevice(int, int) override { return true; }
    void ResetDeviceAgents() override {}
    // The observers form a set, so adding the same observer twice counts once.
    void AddDeviceManagerObserver(ILogListener* observer) override
    {
        std::lock_guard guard(lock);
        observers.insert(observer);
    }
    void RemoveDeviceManagerObserver(ILogListener* observer) override
    {
        std::lock_guard guard(lock);
        observers.erase(observer);
    }
    bool HasDeviceManagerObserver(ILogListener* observer) override
    {
        std::lock_guard guard(lock);
        return observers.count(observer) != 0;
    }

    // Atomic, so Control can read and reset it without taking lock.
    std::atomic<int> logRequests{0};
    // Non-owning; the servers live in Control's m_recordingServers.
    QList<IRecordingServerAgent*> recordingServers;
    std::set<ILogListener*> observers;
};

// ---- playback: one scripted controller per widget

class FakePlaybackManager : public IPlaybackControllerManager {
public:
    IPlaybackController* GetDefaultController() override { return nullptr; }
    // Made on a widget's first request with the recorded media list; later requests for that
    // widget return the same controller.
    IPlaybackController* GetControllerForWidget(QObject* widget) override
    {
        std::lock_guard guard(lock);
        std::unique_ptr<playbackfake::Controller>& controller = controllers[widget];
        if (!controller)
            controller = std::make_unique<playbackfake::Controller>(nullptr, recording);
        return controller.get();
    }
    void ReleaseWidget(QObject*) override {}
    void ResetAllClientCounters() override {}
    bool AttachWidget(QObject*, CPlaybackController*) override { return false; }

    // Joins every controller while holding lock. Reset calls this before clearing controllers, so
    // none is destroyed while its playback still runs.
    void WaitForPlayback()
    {
        std::lock_guard guard(lock);
        for (auto& entry : controllers)
            entry.second->Join();
    }
    // Sums the stops of all controllers ever made since the last Reset.
    int StopCount() const
    {
        std::lock_guard guard(lock);
        int stops = 0;
        for (const auto& entry : controllers)
            stops += entry.second->stops;
        return stops;
    }

    mutable std::mutex lock;
    // The media that AddRecordedMedia appends, which new controllers are given.
    std::vector<playbackfake::Media> recording;
    // Kept until Reset: a widget's controller outlives the widget's
    // destruction, which stops it.
    std::map<QObject*, std::unique_ptr<playbackfake::Controller>> controllers;
};

// Declared ahead because FakeDispatcher holds a Control reference. The dispatcher methods that
// call Control are defined after it.
class Control;
Control& TheControl();

// ---- the event dispatcher

class FakeDispatcher : public IEventDispatcher {
public:
    FakeDispatcher(Control& control, IDeviceManager* manager) : m_control(control), m_manager(manager) {}
    // Joins every answer thread, so none keeps running after the dispatcher is deleted.
    ~FakeDispatcher() override
    {
        for (std::thread& answer : m_answers)
            answer.join();
    }

    void SetEventReactionEnabled(bool) override {}
    void LogIn(const std::string& address, int port, const std::string& user, const std::string& password,
               SClientIdentity, int, const std::string&, const std::string&, bool, const std::string&, bool,
               int) override;
    void BgLogIn() override {}
    // LogOut emits LoggedOut, while LogOutAll only changes the state and sends no signal.
    void LogOut(const std::string& address, int port) override
    {
        m_state = kLoggedOut;
        emit LoggedOut(address, port);
    }
    void LogOutAll() override { m_state = kLoggedOut; }
    void SetBgLogInImmediate(bool) override {}
    void OpenLocalSource(const std::string&, int, int, const std::string&) override {}
    int GetLogInState() override { return m_state; }
    void GetMasterSessionValue(qint64* value, bool* isSet) override
    {
        if (value)
            *value = 0;
        if (isSet)
            *isSet = false;
    }
    // This is Control's m_manager, shared by every dispatcher.
    IDeviceManager* GetDeviceManager() override { return m_manager; }
    IPlaybackControllerManager* GetPlaybackControllerManager(int) override;
    IExportController* GetExportController(qulonglong) override { return nullptr; }
    IAudioEncoder* GetAudioEncoder() override { return nullptr; }
    void GetMasterSessionFlag(bool* flag, qint64* value) override
    {
        if (flag)
            *flag = false;
        if (value)
            *value = 0;
    }
    // The password is not stored, and GetLogInInfo always clears it.
    void SetLogInInfo(const std::string& address, int port, const std::string& user, const std::string&,
                      const std::string& extra, SClientIdentity identity, bool, const std::string&, bool) override
    {
        std::lock_guard guard(m_infoLock);
        m_address = address;
        m_port = port;
        m_user = user;
        m_extra = extra;
        m_identity = identity;
    }
    // Each output pointer may be null and is then skipped.
    void GetLogInInfo(std::string* address, int* port, std::string* user, std::string* password,
                      std::string* extra, SClientIdentity* identity) override
    {
        std::lock_guard guard(m_infoLock);
        if (address)
            *address = m_address;
        if (port)
            *port = m_port;
        if (user)
            *user = m_user;
        if (password)
            password->clear();
        if (extra)
            *extra = m_extra;
        if (identity)
            *identity = m_identity;
    }
    std::vector<SFailoverPeriod> GetFailoverPeriods(qulonglong, time64_t, time64_t) override { return {}; }
    void SetCacheFolder(int, const QString&, const QString&) override {}
    void SetCacheFolderName(const QString&) override {}
    void CloseEvents(const std::list<SEventInfo>&) override {}

private:
    Control& m_control;
    IDeviceManager* const m_manager;
    // Atomic because answer threads write it while callers read it through GetLogInState.
    std::atomic<int> m_state{kLoggedOut};
    // Grows by one thread per answered LogIn and is joined only by the destructor.
    std::vector<std::thread> m_answers;
    std::mutex m_infoLock;
    std::string m_address;
    int m_port = 0;
    std::string m_user;
    std::string m_extra;
    SClientIdentity m_identity;
};

// ---- the control and the entry

class Control : public IFakeXaAgentControl, public IXaAgentCore {
public:
    // Registers the agent's meta types when TheControl first builds the control.
    Control() { RegisterAgentMetaTypes(); }

    // IFakeXaAgentControl
    void Reset() override
    {
        // Takes m_lock before m_manager.lock, as the Add methods do; keeping one order prevents a
        // deadlock between them. The table is emptied before m_cameras and m_metadata free the
        // objects it pointed to. m_liveDispatchers is not reset.
        std::lock_guard guard(m_lock);
        m_manager.devices.clear();
        m_manager.logRequests = 0;
        {
            std::lock_guard table(m_manager.lock);
            m_manager.recordingServers.clear();
        }
        m_recordingServers.clear();
        {
            std::lock_guard table(m_manager.lock);
            m_manager.observers.clear();
        }
        {
            // WaitForPlayback takes m_playback.lock itself, so it must run before the guard below
            // takes that same non-recursive mutex.
            m_playback.WaitForPlayback();
            std::lock_guard playback(m_playback.lock);
            m_playback.controllers.clear();
            m_playback.recording.clear();
        }
        // Destroying the cameras also destroys their video clients, so client pointers from before
        // Reset no longer hold.
        m_cameras.clear();
        m_metadata.clear();
        // Logins return to being answered, with error code 0.
        m_loginMode = kLoginAnswered;
        m_errorCode = 0;
        m_logins = 0;
        m_address.clear();
        m_port = 0;
        m_user.clear();
    }
    void SetLoginMode(int mode, int errorCode) override
    {
        std::lock_guard guard(m_lock);
        m_loginMode = mode;
        m_errorCode = errorCode;
    }
    int LoginCount() const override
    {
        std::lock_guard guard(m_lock);
        return m_logins;
    }
    std::string LastLoginAddress() const override
    {
        std::lock_guard guard(m_lock);
        return m_address;
    }
    int LastLoginPort() const override
    {
        std::lock_guard guard(m_lock);
        return m_port;
    }
    std::string LastLoginUser() const override
    {
        std::lock_guard guard(m_lock);
        return m_user;
    }
    // Atomic, so it is read without m_lock.
    int LiveDispatcherCount() const override { return m_liveDispatchers; }

    // The new camera replaces any table entry for the same pair, but a replaced camera stays owned
    // by m_cameras until Reset. The returned pointer is valid until Reset.
    ICameraAgent* AddCamera(quint64 serverId, quint64 deviceId, const std::string& name, const std::string& model,
                            const std::vector<SStreamProfile>& profiles) override
    {
        auto camera = std::make_unique<FakeCamera>(serverId, deviceId, name, model, profiles);
        FakeCamera* made = camera.get();
        std::lock_guard guard(m_lock);
        m_cameras.push_back(std::move(camera));
        std::lock_guard table(m_manager.lock);
        m_manager.devices[{serverId, deviceId}] = made;
        return made;
    }
    // Listed for GetRecordingServerAgents only; it is not put in the device table.
    void AddRecordingServer(quint64 serverId) override
    {
        auto server = std::make_unique<FakeRecordingServer>(serverId);
        std::lock_guard guard(m_lock);
        std::lock_guard table(m_manager.lock);
        m_manager.recordingServers.append(server.get());
        m_recordingServers.push_back(std::move(server));
    }
    IMetadataAgent* AddMetadataDevice(quint64 serverId, quint64 deviceId, bool withStreamClient) override
    {
        auto device = std::make_unique<FakeMetadataDevice>(serverId, deviceId, withStreamClient);
        FakeMetadataDevice* made = device.get();
        std::lock_guard guard(m_lock);
        m_metadata.push_back(std::move(device));
        std::lock_guard table(m_manager.lock);
        m_manager.devices[{serverId, deviceId}] = made;
        return made;
    }
    void AssociateMetadataDevice(ICameraAgent* camera, quint64 serverId, quint64 deviceId) override
    {
        // Only cameras made by AddCamera are associated; other pointers are ignored.
        if (auto* fake = dynamic_cast<FakeCamera*>(camera))
            fake->Associate(serverId, deviceId);
    }
    void SetStreamProperties(IStreamClient* client, const std::string& codec, int width, int height,
                             double bitsPerSecond, double framesPerSecond) override
    {
        // Clients not made here are ignored.
        if (StreamState* state = StateOf(client)) {
            std::lock_guard guard(state->lock);
            state->codec = codec;
            state->width = width;
            state->height = height;
            state->bitrate = bitsPerSecond;
            state->frameRate = framesPerSecond;
        }
    }
    // Returns 0 for a null or foreign client; the two detach counters below do the same.
    int ReceiverCount(IStreamClient* client) const override
    {
        StreamState* state = StateOf(client);
        if (state == nullptr)
            return 0;
        std::lock_guard guard(state->lock);
        return static_cast<int>(state->receivers.size());
    }
    // Asks the client itself, so it also works for clients not made here.
    bool AudioEnabled(IStreamClient* client) const override { return client != nullptr && client->IsAudioEnabled(); }
    int WaitedDetachCount(IStreamClient* client) const override
    {
        StreamState* state = StateOf(client);
        if (state == nullptr)
            return 0;
        std::lock_guard guard(state->lock);
        return state->waitedDetaches;
    }
    int UnwaitedDetachCount(IStreamClient* client) const override
    {
        StreamState* state = StateOf(client);
        if (state == nullptr)
            return 0;
        std::lock_guard guard(state->lock);
        return state->unwaitedDetaches;
    }
    void DeliverFrame(IStreamClient* client, time64_t time, const void* bytes, int length, int width,
                      int height) override
    {
        if (client == nullptr)
            return;
        IPBPlayer::frameInfo info;
        // Emits on the client itself, so each direct-connected frame slot runs before this
        // returns. length is passed as given, even when negative, while the frame holds
        // max(length, 0) bytes.
        emit client->FrameGot(time, MakeFrame(bytes, length), length, width, height, info, client);
    }
    int DeliverFramesFromFile(IStreamClient* client, const std::string& path, int width, int height,
                              int count) override
    {
        // A null client or a non-positive size delivers nothing and returns 0.
        if (client == nullptr || width <= 0 || height <= 0)
            return 0;
        // Size of one planar 4:2:0 picture: width×height luma plus two chroma planes at half width
        // and half height, rounded up. A 5×3 picture gives 15 + 2×(3×2) = 27 bytes.
        const size_t size = static_cast<size_t>(width) * static_cast<size_t>(height) +
                            2 * (static_cast<size_t>((width + 1) / 2) * static_cast<size_t>((height + 1) / 2));
        std::ifstream file(path, std::ios::binary);
        std::vector<char> picture(size);
        int delivered = 0;
        // Only whole pictures are delivered, so a short tail or a missing file ends the loop.
        // Frame n gets time n × 400000, and the result is the number delivered, at most count.
        while (delivered < count && file.read(picture.data(), static_cast<std::streamsize>(size))) {
            DeliverFrame(client, static_cast<time64_t>(delivered) * 400000, picture.data(), static_cast<int>(size),
                         width, height);
            ++delivered;
        }
        return delivered;
    }
    void DeliverAudio(IStreamClient* client, time64_t time, const void* bytes, int length, int bitsPerSample,
                      int samplesPerSecond, int channels) override
    {
        if (client == nullptr)
            return;
        // The copy keeps the samples alive while the direct-connected slots run and is freed on
        // return, so the data is valid only during the slot call. When length ≤ 0, the copy is
        // empty and the slot gets its data() pointer.
        std::vector<char> copy(length > 0 ? static_cast<size_t>(length) : 0);
        if (!copy.empty() && bytes != nullptr)
            std::memcpy(copy.data(), bytes, copy.size());
        emit client->AudioGot(time, copy.data(), length, bitsPerSample, samplesPerSecond, channels, client);
    }
    void DeliverError(IStreamClient* client, int error) override
    {
        if (client != nullptr)
            emit client->ErrorOccurred(static_cast<IStreamClient::ErrorType>(error), client);
    }
    void DeliverMetadata(IStreamClient* client, time64_t time, const std::string& text) override
    {
        if (client == nullptr)
            return;
        IPBPlayer::frameInfo info;
        // Metadata travels as a frame of the text's bytes, with width and height 0.
        emit client->FrameGot(time, MakeFrame(text.data(), static_cast<int>(text.size())),
                              static_cast<int>(text.size()), 0, 0, info, client);
    }
    int LiveFrameObjects() const override { return g_liveFrames; }

    void AddRecordedMedia(time64_t time, bool audio, bool key, int length) override
    {
        playbackfake::Media media;
        media.time = time;
        media.audio = audio;
        media.key = key;
        // Fills the payload with time / 10000 truncated to a byte; time 123456 gives 12 in every
        // byte.
        media.bytes.assign(length > 0 ? static_cast<size_t>(length) : 0,
                           static_cast<uint8_t>(time / 10000));
        std::lock_guard guard(m_playback.lock);
        m_playback.recording.push_back(std::move(media));
    }
    void WaitForPlayback() override { m_playback.WaitForPlayback(); }
    int PlaybackControllerCount() const override
    {
        std::lock_guard guard(m_playback.lock);
        return static_cast<int>(m_playback.controllers.size());
    }
    int PlaybackStopCount() const override { return m_playback.StopCount(); }
    int RecordingLogRequestCount() const override { return m_manager.logRequests; }
    int LogObserverCount() const override
    {
        std::lock_guard guard(m_manager.lock);
        return static_cast<int>(m_manager.observers.size());
    }
    IPlaybackControllerManager* PlaybackManager() { return &m_playback; }

    // IXaAgentCore
    void Initialize(const std::string&) override {}
    bool CreateEventDispatcher(IEventDispatcher** out) override
    {
        if (out == nullptr)
            return false;
        // Each dispatcher counts as live until ReleaseEventDispatcher.
        ++m_liveDispatchers;
        *out = new FakeDispatcher(*this, &m_manager);
        return true;
    }
    void ReleaseEventDispatcher(IEventDispatcher* dispatcher) override
    {
        // Only dispatchers made here are counted down and deleted, and deletion joins their answer
        // threads.
        if (auto* fake = dynamic_cast<FakeDispatcher*>(dispatcher)) {
            --m_liveDispatchers;
            delete fake;
        }
    }
    bool CreateMultisiteHelper(QObject*, const std::string&, const std::string&, IMultisiteHelper**) override
    {
        return false;
    }
    void ReleaseMultisiteHelper(IMultisiteHelper*) override {}
    bool CreateBackupController(int, IBackupController**) override { return false; }
    void ReleaseBackupController(IBackupController*) override {}
    bool CreateDataWrapperFactory(IDataWrapperFactory**) override { return false; }
    void ReleaseDataWrapperFactory(IDataWrapperFactory*) override {}
    bool CreateTaskManager(ITaskManager** out) override
    {
        // Reports no task manager, nulling the output first.
        if (out != nullptr)
            *out = nullptr;
        return false;
    }
    void ReleaseTaskManager(ITaskManager**) override {}

    // A login as scripted: the mode and code to answer with.
    std::pair<int, int> NoteLogin(const std::string& address, int port, const std::string& user)
    {
        // Reads the mode and the code under the lock that SetLoginMode uses, so a login never
        // pairs the mode of one call with the code of another.
        std::lock_guard guard(m_lock);
        ++m_logins;
        m_address = address;
        m_port = port;
        m_user = user;
        return {m_loginMode, m_errorCode};
    }

private:
    // Tries the video client, then the metadata client. Any other client yields null, which
    // callers turn into 0 or no change.
    static StreamState* StateOf(IStreamClient* client)
    {
        if (auto* video = dynamic_cast<FakeVideoClient*>(client))
            return &video->State();
        if (auto* metadata = dynamic_cast<FakeMetadataClient*>(client))
            return &metadata->State();
        return nullptr;
    }

    mutable std::mutex m_lock;
    FakeDeviceManager m_manager;
    FakePlaybackManager m_playback;
    std::vector<std::unique_ptr<FakeCamera>> m_cameras;
    std::vector<std::unique_ptr<FakeMetadataDevice>> m_metadata;
    std::vector<std::unique_ptr<FakeRecordingServer>> m_recordingServers;
    int m_loginMode = kLoginAnswered;
    int m_errorCode = 0;
    int m_logins = 0;
    std::string m_address;
    int m_port = 0;
    std::string m_user;
    std::atomic<int> m_liveDispatchers{0};
};

Control& TheControl()
{
    // Not deleted, so no exit-time destruction runs for the control or the devices it owns.
    static Control* control = new Control; // lives as long as the library
    return *control;
}

IPlaybackControllerManager* FakeDispatcher::GetPlaybackControllerManager(int)
{
    // Every dispatcher shares the control's one playback manager, whatever the argument.
    return m_control.PlaybackManager();
}

void FakeDispatcher::LogIn(const std::string& address, int port, const std::string& user, const std::string&,
                           SClientIdentity, int, const std::string&, const std::string&, bool, const std::string&,
                           bool, int)
{
    // Every login is recorded before its scripted answer is chosen.
    const auto [mode, code] = m_control.NoteLogin(address, port, user);
    // A login that is never answered stays in kLoggingIn with no signal until LogOut or LogOutAll.
    if (mode == IFakeXaAgentControl::kLoginNeverAnswered) {
        m_state = kLoggingIn;
        return;
    }
    m_state = kLoggingIn;
    // Answered from the library's own thread once LogIn has returned, as the
    // real session thread does.
    m_answers.emplace_back([this, address, port, mode = mode, code = code] {
        // kLoginError emits ErrorOccurred with the scripted code; any other mode counts as success
        // and emits LoggedIn.
        if (mode == IFakeXaAgentControl::kLoginError) {
            m_state = kLoggedOut;
            emit ErrorOccurred(address, port, code);
        } else {
            m_state = kLoggedIn;
            emit LoggedIn(address, port);
        }
    });
}

} // namespace

// Exported with C linkage and default visibility so the name can be looked up unmangled in the
// built library. Both entry points return the same control.
extern "C" __attribute__((visibility("default"))) IFakeXaAgentControl* GetFakeXaAgentControl()
{
    return &TheControl();
}

#ifndef XA_FAKE_AGENT_WITHOUT_ENTRY
// Defining XA_FAKE_AGENT_WITHOUT_ENTRY leaves out this entry and keeps only the control entry.
extern "C" __attribute__((visibility("default"))) IXaAgentCore* GetXaAgentCore()
{
    return &TheControl();
}
#endif
