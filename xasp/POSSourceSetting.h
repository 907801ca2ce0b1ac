#pragma once
// The settings of one point-of-sale or metadata source as the XASP client
// reads and writes them (QUERYPOSSETTING, SETPOSSETTING) and the agent facade
// reports them. A new record has empty texts; every user calls Reset before
// filling one.
#include <cstdint>
#include <string>
#include <vector>

#include "xasp/DeviceUniqueId.h"

// One camera that shows the source's text, with the text rectangle in
// thousandths of the pane (used unless bUseDefault).
struct POSCameraAssociation {
    uint32_t CameraId = 0;
    int bUseDefault = 1;
    uint32_t Left = 0;
    uint32_t Top = 0;
    uint32_t Right = 0;
    uint32_t Bottom = 0;
};

class CPOSSourceSetting {
public:
    static constexpr uint32_t kNoId = ~uint32_t{0};

    CPOSSourceSetting() = default;
    virtual ~CPOSSourceSetting() = default;
    CPOSSourceSetting(const CPOSSourceSetting&) = default;
    CPOSSourceSetting& operator=(const CPOSSourceSetting&) = default;

    // The values of a source nobody has configured yet.
    void Reset();

    std::vector<POSCameraAssociation> cameras;
    uint32_t PosId = 0;
    std::string Status;
    std::string Name;
    std::string IP;
    uint32_t Port = 0;
    int bActive = 0;
    int bShowOSD = 0;
    int bDisplayTimeout = 0;
    int DisplayTimeout = 0;
    int bRecord = 0;
    int ScrollDelayTime = 0;
    std::string TagFilterName;
    std::string SerialBoxType;
    // Carried with the record; no request reads or writes it.
    std::string reservedText;
    std::string Baudrate;
    std::string DataBits;
    std::string Parity;
    std::string StopBits;
    std::string DataSourceType;
    std::string FlowControl;
    std::string FIFOStatus;
    std::string reservedText2;
    std::string reservedText3;
    uint32_t MetaSourceID = 0;
    uint32_t MetaChannelID = 0;
    std::string SourceName;
    std::string MetaSourceType;
    DeviceUniqueId sourceId;
};
