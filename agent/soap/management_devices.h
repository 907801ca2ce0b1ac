// The management service's device, server, product and talk operations: request and response
// elements. Imported by management.h after the schema types. An operation
// the agents call is a service operation (it gets a call stub); the others
// are element structs, with readers and writers but no stub.
//
// Every request begins with the caller's sessionId; the writing requests
// carry the commitId that np:beginCommit handed out right after it. A member held by value is required: a strict
// read fails with SOAP_OCCURS without it. Pointers, lists of text and literal
// XML members are optional.
//
// Literal XML members (inputXMLString, resultXMLString) are written byte for
// byte and read as the member's whole content, markup included: only
// well-formed fragments the agents hold belong in them.

// ---- Servers. The agents learn the servers a management server administers
// from np:getServerList; the reply's list holds each server by its own class.

struct np__getServerListResponse
{
    struct FailConfigItem6List failList;
    struct ServerEntityList serverList;
};

int np__getServerList(unsigned int sessionId, struct ServerIDItemList serverIdList,
                      struct np__getServerListResponse* result);

struct np__setServerList
{
    unsigned int sessionId;
    unsigned int commitId;
    struct ServerEntityBasicConfigList serverList;
};

struct np__setServerListResponse
{
    struct FailConfigItem6List failList;
};

struct np__removeServerList
{
    unsigned int sessionId;
    unsigned int commitId;
    struct ServerIDItemList serverIdList;
};

struct np__removeServerListResponse
{
    struct FailConfigItem6List failList;
};

// ---- The device tree of a recording server: its unit devices, each holding
// its channel entities in childList.

struct np__getDeviceListResponse
{
    struct FailConfigItemList failList;
    struct EntityList deviceList;
};

int np__getDeviceList(unsigned int sessionId, ULONG64 serverId, struct BITS64_IDList unitDeviceIdList,
                      struct np__getDeviceListResponse* result);

struct np__modifyDeviceBasicInfo
{
    unsigned int sessionId;
    unsigned int commitId;
    ULONG64 serverId;
    struct EntityList deviceBasicInfoList;
};

struct np__modifyDeviceBasicInfoResponse
{
    struct FailConfigItemList failList;
};

// Adding a unit device answers the ids the server gave to the unit
// (allocatedIdList, a failure-list type under another name) and to its
// channel entities.
struct np__addUnitDevices
{
    unsigned int sessionId;
    unsigned int commitId;
    ULONG64 serverId;
    struct EntityList unitDeviceList;
};

struct np__addUnitDevicesResponse
{
    struct FailConfigItemList allocatedIdList;
    struct AllocatedChildIdList allocatedChildIdList;
};

struct np__modifyUnitDevices
{
    unsigned int sessionId;
    unsigned int commitId;
    ULONG64 serverId;
    struct EntityList unitDeviceList;
};

struct np__modifyUnitDevicesResponse
{
    struct FailConfigItemList failList;
    struct AllocatedChildIdList allocatedChildIdList;
};

struct np__removeUnitDevices
{
    unsigned int sessionId;
    unsigned int commitId;
    ULONG64 serverId;
    struct BITS64_IDList unitDeviceIdList;
};

struct np__removeUnitDevicesResponse
{
    struct FailConfigItemList failList;
};

// ---- Finding devices on the network. A search is started with
// np:searchDevice, which answers a searchId; np:getSearchDeviceResult fetches
// what it found. Detecting a device's brand and model works the same way with
// a testId. The password is the device's login, sent as the server needs it;
// nothing here prints or logs it.

struct np__searchDevice
{
    unsigned int sessionId;
    ULONG64 serverId;
    unsigned int searchTotalTime;
};

struct np__searchDeviceResponse
{
    unsigned int searchId;
};

struct np__getSearchDeviceResult
{
    unsigned int sessionId;
    ULONG64 serverId;
    unsigned int searchId;
};

struct np__getSearchDeviceResultResponse
{
    SearchedDeviceList* searchedDeviceList;
};

struct np__detectUnitDeviceBrandModel
{
    unsigned int sessionId;
    ULONG64 serverId;
    std::string ip;
    unsigned int port;
    std::string user;
    std::string password;
    unsigned int detectTotalTime;
};

struct np__detectUnitDeviceBrandModelResponse
{
    unsigned int testId;
};

struct np__detectUnitDeviceBrandModelResult
{
    unsigned int sessionId;
    ULONG64 serverId;
    unsigned int testId;
};

struct np__detectUnitDeviceBrandModelResultResponse
{
    std::string brand;
    std::string model;
    std::string feasibleBrand;
    std::string feasibleModel;
};

// ---- What a recording server supports: vendors and models of video devices,
// I/O devices.

struct np__getSupportVideoDeviceVenderModelList
{
    unsigned int sessionId;
    ULONG64 serverId;
};

struct np__getSupportVideoDeviceVenderModelListResponse
{
    struct SupportVideoDeviceVenderModelList* supportVideoDeviceVenderModelList;
};

struct np__getSupportIODeviceList
{
    unsigned int sessionId;
    ULONG64 serverId;
};

struct np__getSupportIODeviceListResponse
{
    struct SupportIODeviceList* supportIODeviceList;
};

// ---- Products and their attributes. The lists answer texts, each an "item"
// element.

struct np__getSupportMainProducts
{
    unsigned int sessionId;
};

struct np__getSupportMainProductsResponse
{
    std::vector<std::string> item;
};

struct np__getAvailableProductAttributes
{
    unsigned int sessionId;
};

struct np__getAvailableProductAttributesResponse
{
    std::vector<std::string> item;
};

struct np__getAvailableKeysOfProductAttribute
{
    unsigned int sessionId;
    std::string attribute;
};

struct np__getAvailableKeysOfProductAttributeResponse
{
    std::vector<std::string> item;
};

struct np__getAttributeValueByProduct
{
    unsigned int sessionId;
    std::string product;
    std::string attribute;
};

struct np__getAttributeValueByProductResponse
{
    std::string value;
};

struct np__getProductByAttribute
{
    unsigned int sessionId;
    std::string attribute;
};

struct np__getProductByAttributeResponse
{
    std::vector<std::string> item;
};

struct np__getProductByAttributeValue
{
    unsigned int sessionId;
    std::string attribute;
    std::string value;
};

struct np__getProductByAttributeValueResponse
{
    std::vector<std::string> item;
};

// ---- Camera associations: per server, per camera, the devices that belong
// with the camera. The agents read them and keep the reply.

struct np__getCameraAssociateListResponse
{
    CameraAssociateServerList cameraAssociateList;
};

int np__getCameraAssociateList(unsigned int sessionId, struct np__getCameraAssociateListResponse* result);

struct np__setCameraAssociateList
{
    unsigned int sessionId;
    unsigned int commitId;
    CameraAssociateServerList cameraAssociateList;
};

struct np__setCameraAssociateListResponse
{
};

// ---- A camera's parameters, as the server's own XML documents: the question
// (inputXMLString) and the answer (resultXMLString).

struct np__getCameraParameter
{
    unsigned int sessionId;
    struct DeviceIDItem id;
    _XML inputXMLString;
};

struct np__getCameraParameterResponse
{
    _XML resultXMLString;
};

struct np__getCameraParameterType
{
    unsigned int sessionId;
    struct DeviceIDItem id;
};

struct np__getCameraParameterTypeResponse
{
    _XML resultXMLString;
};

struct np__setCameraParameter
{
    unsigned int sessionId;
    unsigned int commitId;
    struct DeviceIDItem id;
    _XML inputXMLString;
};

struct np__setCameraParameterResponse
{
};

// ---- Talk audio of a device (the names begin with a capital G on the wire).
// Each answer is the server's XML document.

struct np__GetTalkSoundCodec
{
    unsigned int sessionId;
    struct DeviceIDItem id;
};

struct np__GetTalkSoundCodecResponse
{
    _XML resultXMLString;
};

struct np__GetTalkSoundCustomParam
{
    unsigned int sessionId;
    struct DeviceIDItem id;
};

struct np__GetTalkSoundCustomParamResponse
{
    _XML resultXMLString;
};

struct np__GetTalkSoundSampleRequest
{
    unsigned int sessionId;
    struct DeviceIDItem id;
};

struct np__GetTalkSoundSampleRequestResponse
{
    _XML resultXMLString;
};
