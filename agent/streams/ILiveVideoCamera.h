#pragma once
// What a live video client asks of the camera agent that owns it: the
// camera's profiles and its live client per profile (for a bridged profile
// switch) and the lens values that travel with every picture. The camera
// agent implements it beside CDeviceAgent; the client reaches it by casting
// its owner.
#include <vector>

#include "agent/api/StreamProfile.h"

class ILiveVideoStreamClient;

class ILiveVideoCamera {
public:
    virtual ~ILiveVideoCamera() = default;
    // Copies of the profiles in ascending profile number.
    virtual std::vector<SStreamProfile> GetStreamProfiles() const = 0;
    // The camera's client of that profile, made on the first request.
    virtual ILiveVideoStreamClient* GetLiveVideoStreamClient(int profileNumber) = 0;
    virtual int GetLensSetting() const = 0;
    virtual int GetLensSdkId() const = 0;
    // Called from engine callback threads for every picture.
    virtual void SetLensSetting(int lensSetting) = 0;
    virtual void SetLensSdkId(int lensSdkId) = 0;
};
