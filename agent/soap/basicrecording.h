// The basic recording service: the small binding that analytics and metadata
// servers offer. The agents call np:getPresentServerBasicStatus through it;
// the other six operations are carried whole so that any of their elements
// can be read or written by type. The build fills in the "np" namespace URI
// from the XA_SOAP_NAMESPACE setting.

//gsoap np service name: XavoVorunBasicRecordingService
//gsoap np service namespace: @XA_SOAP_NAMESPACE@
//gsoap np schema namespace: @XA_SOAP_NAMESPACE@
//gsoap np service style: document
//gsoap np service encoding: literal

#import "common.h"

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

struct np__getServerDetailStatusResponse
{
    struct NameValueStringPairList statusList;
};

int np__getServerDetailStatus(unsigned int sessionId, ULONG64 serverId,
                              struct np__getServerDetailStatusResponse* result);

struct np__startRecordingResponse
{
};

int np__startRecording(unsigned int sessionId, ULONG64 serverId, struct DeviceIDItem sourceNodeId,
                       struct np__startRecordingResponse* result);

struct np__stopRecordingResponse
{
};

int np__stopRecording(unsigned int sessionId, ULONG64 serverId, struct DeviceIDItem sourceNodeId,
                      struct np__stopRecordingResponse* result);
