#pragma once
// The device agent of one camera channel of a recording server. It keeps
// what the management server says about the camera (profiles, channel and
// stream port, information texts, associated devices, recording schedules,
// edge-event names, fisheye calibration, lens values, states) and owns the
// camera's live video clients, one per stream profile for the agent's whole
// life. It also builds the engine's stream path of the camera's sessions.
//
// Locks, never nested: m_lock (the camera's texts and tables), m_clientLock
// (the client map), m_scheduleLock (the schedules); numbers and states are
// atomic. None is held while a client is
// reconnected or asked for its bit rate, since clients call back into the
// camera (profiles, lens values, a sibling profile's client).
#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <QMutex>
#include <QString>

#include "agent/api/CalibrateParameterList.h"
#include "agent/api/ICameraAgent.h"
#include "agent/devices/DeviceAgent.h"
#include "agent/streams/ILiveVideoCamera.h"

class CLiveVideoStreamClient;
class IDeviceUnitRpcMediator;

class CCameraAgent : public ICameraAgent, public CDeviceAgent, public ILiveVideoCamera {
public:
    static constexpr int kDefaultStreamPort = 554;
    // The stream kinds of FillConnectSession.
    static constexpr int kStreamKindLive = 1;
    static constexpr int kStreamKindPlayback = 2;
    static constexpr int kStreamKindPlaybackOther = 3;
    // FindEdgeEventName's answers for a type the map lacks.
    static constexpr int kUnknownEdgeEvent = -1;
    static constexpr int kUnknownLargeEdgeEvent = 10000;

    // `mediator` reaches the camera's recording server (may be null: the
    // recording switch then does nothing).
    explicit CCameraAgent(IDeviceUnitRpcMediator* mediator);
    ~CCameraAgent() override;

    // ICameraAgent (and ILiveVideoCamera)
    SStreamProfile GetStreamProfile(int profileNumber) const override;
    std::vector<SStreamProfile> GetStreamProfiles() const override;
    ILiveVideoStreamClient* GetLiveVideoStreamClient(int profileNumber) override;
    int GetLensSetting() const override { return m_lensSetting.load(); }
    int GetLensSdkId() const override { return m_lensSdkId.load(); }
    std::string GetFisheyeCalibration(int width, int height) const override;
    AssociationList GetAssociationListA() const override;
    AssociationList GetAssociationListB() const override;
    AssociationList GetAssociationListE() const override;
    AssociationList GetAssociationListG() const override;
    AssociationList GetAssociationListH() const override;
    double GetLiveBitrate() const override;
    std::string GetInfoText0() const override;
    std::string GetInfoText1() const override;
    std::string GetInfoText2() const override;
    std::string GetInfoText3() const override;
    std::string GetInfoText4() const override;
    std::vector<IRecordingSchedule*> GetRecordingSchedules() const override;
    std::vector<IRecordingSchedule*> CreateRecordingSchedule() const override;
    bool ReleaseRecordingSchedule(IRecordingSchedule** schedule) const override;
    void StartRecording(bool start) override;
    bool IsAssociated(quint64 first, quint64 second) const override;
    bool IsConnected() const override { return m_connected.load(); }
    bool IsRecording() const override { return m_recording.load(); }
    bool IsSecondStreamRecording() const override { return m_secondStreamRecording.load(); }
    bool IsManualRecording() const override { return m_manualRecording.load(); }
    void SetDisplayName(const char* name) override;
    using CDeviceAgent::SetDisplayName;
    EdgeEventNames GetEdgeEventNames() const override;
    void ResetStreamCounters() override;

    // ILiveVideoCamera: the live clients store the lens values of every
    // picture from their engine threads.
    void SetLensSetting(int lensSetting) override { m_lensSetting.store(lensSetting); }
    void SetLensSdkId(int lensSdkId) override { m_lensSdkId.store(lensSdkId); }

    // CDeviceAgent: store, then reconnect the live clients that have
    // receivers.
    void SetSessionId(int32_t sessionId) override;
    void SetConnection(const std::string& hostAddress, int32_t port, uint64_t originalServerId,
                       uint64_t targetServerId) override;
    // Adds the stream path and, on a REST server, the camera's stream port.
    bool FillConnectSession(SConnectSessionInfo& record, int streamKind) override;

    // A number already present keeps its old profile.
    void AddStreamProfile(const SStreamProfile& profile);
    void ClearStreamProfiles();
    // Append one id pair to lists A, B, H, G, C, E and D respectively (list F
    // has no adder).
    void AddAssociatedItemA(quint64 first, quint64 second);
    void AddAssociatedItemB(quint64 first, quint64 second);
    void AddAssociatedItemC(quint64 first, quint64 second);
    void AddAssociatedItemD(quint64 first, quint64 second);
    void AddAssociatedItemE(quint64 first, quint64 second);
    void AddAssociatedItemF(quint64 first, quint64 second);
    void AddAssociatedItemG(quint64 first, quint64 second);
    void ClearAssociatedItems();
    void SetConnected(bool connected) { m_connected.store(connected); }
    void SetRecording(bool recording) { m_recording.store(recording); }
    void SetSecondStreamRecording(bool recording) { m_secondStreamRecording.store(recording); }
    void SetManualRecording(bool recording) { m_manualRecording.store(recording); }
    void SetInfoText0(const std::string& text);
    void SetInfoText1(const std::string& text);
    void SetInfoText2(const std::string& text);
    void SetInfoText34(const std::string& text3, const std::string& text4);
    void SetChannel(int32_t channel) { m_channel.store(channel); }
    int32_t GetChannel() const { return m_channel.load(); }
    void SetStreamPort(int32_t port) { m_streamPort.store(port); }
    int32_t GetStreamPort() const { return m_streamPort.load(); }
    // Replaces the schedules with deep copies of `schedules`. The replaced
    // ones stay alive until the next replacement, so that a reader of
    // GetRecordingSchedules is not left with freed objects at once.
    void SetRecordingSchedules(const std::vector<IRecordingSchedule*>& schedules);
    void SetScheduleFlag(bool flag) { m_scheduleFlag.store(flag); }
    bool GetScheduleFlag() const { return m_scheduleFlag.load(); }
    void SetScheduleValue(int32_t value) { m_scheduleValue.store(value); }
    int32_t GetScheduleValue() const { return m_scheduleValue.load(); }
    void SetFisheyeCalibration(const CalibrateParameterList& calibration);
    CalibrateParameterList GetFisheyeCalibrationAll() const;
    void AssignEdgeEventNames(const EdgeEventNames& names);
    // 0 and the name when the type is known; otherwise -1 for types up to
    // 10000 and 10000 for larger ones (the name is left as it is).
    int FindEdgeEventName(unsigned eventType, QString& name) const;
    // The engine path of the camera's recorded stream: REST servers
    // "/PB/ch<channel>/Record1", Xaxp servers the channel number, else empty.
    std::string GetPlaybackPath() const;

private:
    // Writes `path` whole into the record, or logs and answers false when it
    // does not fit.
    bool PutStreamPath(SConnectSessionInfo& record, const std::string& path) const;
    std::vector<CLiveVideoStreamClient*> LiveClients() const;
    void ReconnectClientsWithReceivers();

    enum AssociationIndex { ListA, ListB, ListC, ListD, ListE, ListF, ListG, ListH, ListCount };
    void AddAssociatedItem(AssociationIndex list, quint64 first, quint64 second);
    AssociationList AssociationListOf(AssociationIndex list) const;

    IDeviceUnitRpcMediator* const m_mediator;

    mutable std::mutex m_lock;
    AssociationList m_associations[ListCount];
    std::map<int, SStreamProfile> m_profiles;
    CalibrateParameterList m_calibration;
    std::string m_infoTexts[5];
    EdgeEventNames m_edgeEventNames;

    mutable std::mutex m_clientLock;
    std::map<int, std::unique_ptr<CLiveVideoStreamClient>> m_clients;

    std::atomic<bool> m_connected{true};
    std::atomic<bool> m_recording{false};
    std::atomic<bool> m_secondStreamRecording{false};
    std::atomic<bool> m_manualRecording{false};
    std::atomic<int> m_lensSetting{-1};
    std::atomic<int> m_lensSdkId{0};
    std::atomic<bool> m_scheduleFlag{true};
    std::atomic<int32_t> m_scheduleValue{-1};
    std::atomic<int32_t> m_channel{0};
    std::atomic<int32_t> m_streamPort{kDefaultStreamPort};

    mutable QMutex m_scheduleLock;
    std::vector<std::unique_ptr<IRecordingSchedule>> m_schedules;
    std::vector<std::unique_ptr<IRecordingSchedule>> m_replacedSchedules;
};
