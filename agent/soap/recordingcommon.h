// What the recording service and its basic subset state alike: the device
// status tree and the operations both offer with the same request and
// response. Each of the two service headers imports this file, so each
// binding has its own copy in its own namespace.

// One named status value of a device.
struct DeviceStatus
{
    std::string name;
    std::string value;
};

struct DeviceStatusList
{
    std::vector<struct DeviceStatus> item;
};

struct DeviceStatusInfo;

// The child devices of a status tree node; the tree nests to any depth.
struct DeviceStatusInfoList
{
    std::vector<struct DeviceStatusInfo> item;
};

struct DeviceStatusInfo
{
    ULONG64 id;
    struct DeviceStatusList statusList;
    struct DeviceStatusInfoList childDeviceList;
};

// A device unit at the root of a status tree.
struct UnitDeviceItem
{
    ULONG64 id;
    struct DeviceStatusList statusList;
    struct DeviceStatusInfoList childDeviceList;
};

struct UnitDeviceList
{
    std::vector<struct UnitDeviceItem> item;
};

struct np__AddressConfirmResponse
{
};

int np__AddressConfirm(unsigned int sessionId, ULONG64 serverId, struct np__AddressConfirmResponse* result);

struct np__getDeviceStatusResponse
{
    struct FailConfigItemList failList;
    struct UnitDeviceList unitDeviceList;
};

int np__getDeviceStatus(unsigned int sessionId, ULONG64 serverId, ULONG64 deviceServerId,
                        struct BITS64_IDList unitDeviceIdList, struct np__getDeviceStatusResponse* result);

struct np__getRecordingDatesResponse
{
    std::string recordingDates;
};

// One "cameraIdList" element per camera.
int np__getRecordingDates(unsigned int sessionId, ULONG64 serverId, std::vector<struct DeviceIDItem> cameraIdList,
                          LONG64 startDate, LONG64 endDate, int areaCode, int dst,
                          struct np__getRecordingDatesResponse* result);
