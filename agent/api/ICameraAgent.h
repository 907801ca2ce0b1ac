#pragma once
// The camera agent as the station and the device manager's readers see it:
// the camera's stream profiles and live clients, what the management server
// says about the camera, and its recording switch. The management agents
// recognise camera agents among a server's device agents by casting to this.
#include <map>
#include <string>
#include <vector>

#include <QList>

#include "agent/api/AgentTypes.h"
#include "agent/api/IServerAgent.h"
#include "agent/api/StreamProfile.h"

class ILiveVideoStreamClient;
class IRecordingSchedule;

class ICameraAgent : public virtual IAgent, public virtual IDeviceAgent {
public:
    // Id pairs of the devices associated with a camera.
    using AssociationList = QList<SDeviceIDItem>;
    // Edge-event type to name (UTF-8).
    using EdgeEventNames = std::map<unsigned, std::string>;

    // A copy of the profile, or an empty one (numbers 0, texts empty).
    virtual SStreamProfile GetStreamProfile(int profileNumber) const = 0;
    // Copies in ascending profile number.
    virtual std::vector<SStreamProfile> GetStreamProfiles() const = 0;
    // The camera's live client of that profile, made on the first request
    // (also for a number the profile list lacks) and the same one after.
    virtual ILiveVideoStreamClient* GetLiveVideoStreamClient(int profileNumber) = 0;
    virtual int GetLensSetting() const = 0;
    virtual int GetLensSdkId() const = 0;
    // The calibration text for a picture of about this size (within 10
    // pixels both ways), else the default one.
    virtual std::string GetFisheyeCalibration(int width, int height) const = 0;
    virtual AssociationList GetAssociationListA() const = 0;
    virtual AssociationList GetAssociationListB() const = 0;
    virtual AssociationList GetAssociationListE() const = 0;
    virtual AssociationList GetAssociationListG() const = 0;
    virtual AssociationList GetAssociationListH() const = 0;
    // Bits per second of all live clients of the camera together.
    virtual double GetLiveBitrate() const = 0;
    virtual std::string GetInfoText0() const = 0;
    virtual std::string GetInfoText1() const = 0;
    virtual std::string GetInfoText2() const = 0;
    virtual std::string GetInfoText3() const = 0;
    virtual std::string GetInfoText4() const = 0;
    // The camera's own schedules, still owned by the camera: each stays
    // valid until the schedules have been replaced twice.
    virtual std::vector<IRecordingSchedule*> GetRecordingSchedules() const = 0;
    // New copies of the schedules, owned by the caller and released with
    // ReleaseRecordingSchedule.
    virtual std::vector<IRecordingSchedule*> CreateRecordingSchedule() const = 0;
    // Deletes a copy made by CreateRecordingSchedule and nulls the caller's
    // pointer; false for a null pointer or an object of another kind.
    virtual bool ReleaseRecordingSchedule(IRecordingSchedule** schedule) const = 0;
    // Asks the camera's recording server to start or stop manual recording.
    virtual void StartRecording(bool start) = 0;
    // True when the pair is in list A, B, C, D, G or H.
    virtual bool IsAssociated(quint64 first, quint64 second) const = 0;
    virtual bool IsConnected() const = 0;
    virtual bool IsRecording() const = 0;
    virtual bool IsSecondStreamRecording() const = 0;
    virtual bool IsManualRecording() const = 0;
    // A UTF-8 name; null sets an empty one.
    virtual void SetDisplayName(const char* name) = 0;
    virtual EdgeEventNames GetEdgeEventNames() const = 0;
    virtual void ResetStreamCounters() = 0;
};
