/*
 * Reset restores a source record to its unconfigured defaults, empties the camera list and marks
 * both meta IDs as kNoId.
 */
#include "xasp/POSSourceSetting.h"

#include "common/SharedConstants.h"

void CPOSSourceSetting::Reset()
{
    cameras.clear();
    PosId = 0;
    Status = "OK";
    Name.clear();
    IP.clear();
    Port = 4000;
    bActive = 0;
    bShowOSD = 1;
    bDisplayTimeout = 0;
    DisplayTimeout = 10;
    bRecord = 1;
    ScrollDelayTime = 1;
    TagFilterName = "Default";
    SerialBoxType = "TRQ-M48";
    reservedText = "None";
    Baudrate = "9600";
    DataBits = std::string("8");
    Parity = "None";
    StopBits = std::string("1");
    DataSourceType = "SerialBox";
    FlowControl = "None";
    FIFOStatus = "Enable";
    reservedText2.clear();
    reservedText3.clear();
    // kNoId has every bit set, so it stays apart from a real ID of 0.
    MetaSourceID = kNoId;
    MetaChannelID = kNoId;
    SourceName.clear();
    MetaSourceType = kPosSourceCategory;
    sourceId = DeviceUniqueId{};
}
