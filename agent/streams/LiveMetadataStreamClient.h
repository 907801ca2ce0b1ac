#pragma once
// The live metadata of an analytics or metadata device: each block arrives
// as FrameGot with width and height 0 and a default frame record.
#include "agent/api/ILiveMetadataStreamClient.h"
#include "agent/streams/LiveStreamClient.h"

class CLiveMetadataStreamClient : public CLiveStreamClient, public ILiveMetadataStreamClient {
public:
    // `record` carries session type 3 and profile 1.
    CLiveMetadataStreamClient(CDeviceAgent* owner, const SConnectSessionInfo& record);
    ~CLiveMetadataStreamClient() override;

    int GetStreamProfileNumber() const override { return 0; }
    void OpenEngineSession() override;

private:
    static void OnMetadata(time64_t time, SysUtils::RefcntPointer data, int size, void* context);
    static void OnEngineStatus(int status, void* context);

    // Touched only by the metadata callback.
    SysUtils::RefcntPointer m_lastMetadata;
};
