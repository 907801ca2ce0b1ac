// Schema types that the management, recording and basic recording services
// share, with the same XML names, members and member order in each, and the
// operation np:getPresentServerBasicStatus that all three offer. Each service
// header imports this file, so every binding has its own copy in its own
// namespace. An underscore in a name here is a hyphen on the wire
// ("BITS64_IDList" is "BITS64-IDList").

#import "stlvector.h"

// Identity of a device: the server that owns it and the device's id there.
struct DeviceIDItem
{
    @ULONG64 server;
    @ULONG64 device;
};

struct DeviceIDItem_NotAttribute
{
    ULONG64 server;
    ULONG64 device;
};

struct DeviceIDList
{
    std::vector<struct DeviceIDItem> id;
};

struct DeviceIDList_NotAttribute
{
    std::vector<struct DeviceIDItem_NotAttribute> id;
};

struct ServerIDItem
{
    unsigned int type;
    ULONG64 id;
};

struct ServerIDItemList
{
    std::vector<struct ServerIDItem> item;
};

struct BITS32_IDList
{
    std::vector<unsigned int> id;
};

struct BITS64_IDList
{
    std::vector<ULONG64> id;
};

struct BITS32_ValueRange
{
    unsigned int min;
    unsigned int max;
};

struct SIGNED_BITS64_ValueRange
{
    LONG64 min;
    LONG64 max;
};

// One item a server did not process, with its result code for it; the six
// forms differ only in how the item is named.
struct FailConfigItem
{
    ULONG64 id;
    unsigned int errorCode;
};

struct FailConfigItemList
{
    std::vector<struct FailConfigItem> item;
};

struct FailConfigItem2
{
    std::string id;
    unsigned int errorCode;
};

struct FailConfigItem2List
{
    std::vector<struct FailConfigItem2> item;
};

struct FailConfigItem3
{
    unsigned int id;
    unsigned int errorCode;
};

struct FailConfigItem3List
{
    std::vector<struct FailConfigItem3> item;
};

struct FailConfigItem4
{
    std::string name;
    unsigned int errorCode;
};

struct FailConfigItem4List
{
    std::vector<struct FailConfigItem4> item;
};

struct FailConfigItem5
{
    struct DeviceIDItem id;
    unsigned int errorCode;
};

struct FailConfigItem5List
{
    std::vector<struct FailConfigItem5> item;
};

struct FailConfigItem6
{
    struct ServerIDItem serverId;
    unsigned int errorCode;
};

struct FailConfigItem6List
{
    std::vector<struct FailConfigItem6> item;
};

struct NameValueStringPairItem
{
    std::string name;
    std::string value;
};

struct NameValueStringPairList
{
    std::vector<struct NameValueStringPairItem> item;
};

struct TimeValue
{
    LONG64 time;
    int milliSecond;
};

struct TimeZone
{
    int areaCode;
    int dst;
};

// One storage volume: its index (a number, never a character) and capacity.
struct VolumeCapacityItem
{
    unsigned char index;
    unsigned int capacity;
};

struct VolumeCapacityList
{
    std::vector<struct VolumeCapacityItem> item;
};

struct stringList
{
    std::vector<std::string> item;
};

struct np__getPresentServerBasicStatusResponse
{
    unsigned char bitrateUnit;
    unsigned int validBitMask;
    unsigned int ulBitrate1;
    unsigned int dlBitrate1;
    unsigned int ulBitrate2;
    unsigned int dlBitrate2;
    float cpuTemperature;
    float systemTemperature;
    unsigned short cpuFanSpeed;
    unsigned short systemFanSpeed;
    float cpuLoading;
    struct VolumeCapacityList volumeCapacityList;
    unsigned char storageModuleStatus;
};

// Bit rates, temperatures, fan speeds, load and volumes of the server asked.
int np__getPresentServerBasicStatus(unsigned int sessionId, ULONG64 serverId,
                                    struct np__getPresentServerBasicStatusResponse* result);
