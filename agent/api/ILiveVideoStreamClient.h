#pragma once
// The live video client of one stream profile of a camera, as the station
// and the camera agent see it.
#include "agent/api/IStreamClient.h"

class ILiveVideoStreamClient : public virtual IStreamClient {
public:
    // The last picture with its size: false (outputs unchanged) before any
    // picture or after one without a size.
    virtual bool GetLastFrame(SysUtils::RefcntPointer& frame, int& width, int& height) const = 0;
};
