// The management service's metadata source operations: request and response
// elements. Imported by management.h after the schema types. An operation
// the agents call is a service operation (it gets a call stub); the others
// are element structs, with readers and writers but no stub.
//
// The requests that change a server's metadata setup (plug-in installs and
// removals, node trees, node parameters) carry the commitId of a bracket
// opened with np:beginCommit; the reads carry only the sessionId.
//
// inputXMLString and resultXMLString are literal XML: the user-interface
// descriptions and parameter documents of the servers' metadata plug-ins,
// written between their tags byte for byte and read back with their markup.
// Only well-formed fragments that the agents hold (or a server sent) belong
// there; a null member writes an element with nothing inside and is never
// required.

// ---------------------------------------------------------------------------
// Plug-ins a server (or, from the V2 form on, each metadata manager) offers.
// The agents ask with the form the server's version understands.

struct np__getSupportMetadataPluginInfoResponse
{
    struct SupportMetadataPluginList supportMetadataPluginList;
};

int np__getSupportMetadataPluginInfo(unsigned int sessionId, ULONG64 serverId,
                                     struct np__getSupportMetadataPluginInfoResponse* result);

struct np__getSupportMetadataPluginInfoV2Response
{
    struct SupportMetadataPluginManagerItemList_V2 supportMetadataPluginManagerList;
};

int np__getSupportMetadataPluginInfoV2(unsigned int sessionId, ULONG64 serverId,
                                       struct np__getSupportMetadataPluginInfoV2Response* result);

// Both install forms answer with the first form of the plug-in item (no
// eventSourceId), also when the plug-in went to a metadata manager.
struct np__installMetadataSourceDevicePlugin
{
    unsigned int sessionId;
    unsigned int commitId;
    ULONG64 serverId;
};

struct np__installMetadataSourceDevicePluginResponse
{
    struct SupportMetadataPluginItem installInfo;
};

struct np__installMetadataSourceDevicePluginV2
{
    unsigned int sessionId;
    unsigned int commitId;
    ULONG64 managerId;
};

struct np__installMetadataSourceDevicePluginV2Response
{
    struct SupportMetadataPluginItem installInfo;
};

struct np__uninstallMetadataSourceDevicePlugin
{
    unsigned int sessionId;
    unsigned int commitId;
    ULONG64 serverId;
    struct stringList pluginIdList;
};

// The plug-ins that could not be removed, by plug-in id.
struct np__uninstallMetadataSourceDevicePluginResponse
{
    struct FailConfigItem2List failList;
};

struct np__uninstallMetadataSourceDevicePluginV2
{
    unsigned int sessionId;
    unsigned int commitId;
    ULONG64 managerId;
    struct stringList pluginIdList;
};

struct np__uninstallMetadataSourceDevicePluginV2Response
{
    struct FailConfigItem2List failList;
};

// ---------------------------------------------------------------------------
// User-interface descriptions and parameters of source devices and source
// nodes, as the plug-ins' own documents (literal XML both ways).

struct np__getMetadataSourceDevicePropertyUIInfo
{
    unsigned int sessionId;
    ULONG64 serverId;
    _XML inputXMLString 0;
};

struct np__getMetadataSourceDevicePropertyUIInfoResponse
{
    _XML resultXMLString 0;
};

struct np__getMetadataSourceDeviceUIParameter
{
    unsigned int sessionId;
    ULONG64 serverId;
    _XML inputXMLString 0;
};

struct np__getMetadataSourceDeviceUIParameterResponse
{
    _XML resultXMLString 0;
};

struct np__setMetadataSourceDeviceUIParameter
{
    unsigned int sessionId;
    unsigned int commitId;
    ULONG64 serverId;
    _XML inputXMLString 0;
};

struct np__setMetadataSourceDeviceUIParameterResponse
{
    _XML resultXMLString 0;
};

struct np__getMetadataSourceNodePropertyUIInfo
{
    unsigned int sessionId;
    ULONG64 serverId;
    _XML inputXMLString 0;
};

struct np__getMetadataSourceNodePropertyUIInfoResponse
{
    _XML resultXMLString 0;
};

struct np__getMetadataSourceNodeUIParameter
{
    unsigned int sessionId;
    ULONG64 serverId;
    _XML inputXMLString 0;
};

struct np__getMetadataSourceNodeUIParameterResponse
{
    _XML resultXMLString 0;
};

struct np__setMetadataSourceNodeUIParameter
{
    unsigned int sessionId;
    unsigned int commitId;
    ULONG64 serverId;
    _XML inputXMLString 0;
};

struct np__setMetadataSourceNodeUIParameterResponse
{
    _XML resultXMLString 0;
};

// ---------------------------------------------------------------------------
// Tags, display options and icons of source nodes, by plug-in node id. The
// fail lists name the node kinds the server could not answer for.

struct np__getMetadataSourceNodeTagResponse
{
    struct FailConfigItem2List failList;
    struct SourceNodeTagList sourceNodeTagList;
};

int np__getMetadataSourceNodeTag(unsigned int sessionId, ULONG64 serverId, struct stringList pluginNodeIdList,
                                 struct np__getMetadataSourceNodeTagResponse* result);

struct np__getMetadataDisplayOptionResponse
{
    struct FailConfigItem2List failList;
    struct SourceNodeDisplayOptionList sourceNodeDisplayOptionList;
};

int np__getMetadataDisplayOption(unsigned int sessionId, ULONG64 managerId, struct stringList pluginNodeIdList,
                                 struct np__getMetadataDisplayOptionResponse* result);

// Asks for the icons of the listed plug-ins and node kinds; the response
// holds the two lists of ids.
struct np__getMetadataIcon
{
    unsigned int sessionId;
    ULONG64 serverId;
    struct stringList pluginIdList;
    struct stringList pluginNodeIdList;
};

struct np__getMetadataIconResponse
{
    struct stringList pluginIdList;
    struct stringList pluginNodeIdList;
};

// ---------------------------------------------------------------------------
// Settings of metadata source nodes: their additional parameters (filter
// profile, retention, schedules, on-screen display) and the node tree under
// each source device.

struct np__getMetadataSourceNodeAdditionalParameterResponse
{
    struct FailConfigItemList failList;
    struct MetadataNodeInfoList metadataNodeInfoList;
};

int np__getMetadataSourceNodeAdditionalParameter(unsigned int sessionId, ULONG64 serverId,
                                                 struct BITS64_IDList sourceNodeIdList,
                                                 struct np__getMetadataSourceNodeAdditionalParameterResponse* result);

struct np__setMetadataSourceNodeAdditionalParameter
{
    unsigned int sessionId;
    unsigned int commitId;
    ULONG64 serverId;
    struct MetadataNodeInfoList metadataNodeInfoList;
};

struct np__setMetadataSourceNodeAdditionalParameterResponse
{
    struct FailConfigItemList failList;
};

// The response holds the items that failed and a node tree.
struct np__setMetadataNodeTreeList
{
    unsigned int sessionId;
    unsigned int commitId;
    ULONG64 serverId;
    struct MetadataNodeTreeList metadataNodeTreeList;
};

struct np__setMetadataNodeTreeListResponse
{
    struct FailConfigItemList failList;
    struct MetadataNodeTreeList metadataNodeTreeList;
};

// Where the server keeps its metadata database, and how full it is.
struct np__getMetadataDBInfo
{
    unsigned int sessionId;
    ULONG64 serverId;
};

struct np__getMetadataDBInfoResponse
{
    struct MetadataDBInfo metadataDBInfo;
};

// ---------------------------------------------------------------------------
// Connection test of a source device: np:testConnectMetadataSourceDevice
// starts it with the device's settings (inputXMLString) through the plug-in
// pluginId and answers the testId; np:getTestConnectMetadataSourceDeviceResult
// asks after that test by its id. Its response has no members.

struct np__testConnectMetadataSourceDevice
{
    unsigned int sessionId;
    ULONG64 serverId;
    std::string pluginId;
    _XML inputXMLString 0;
    unsigned int testTotalTime;
};

struct np__testConnectMetadataSourceDeviceResponse
{
    unsigned int testId;
};

struct np__getTestConnectMetadataSourceDeviceResult
{
    unsigned int sessionId;
    ULONG64 serverId;
    unsigned int testId;
};

struct np__getTestConnectMetadataSourceDeviceResultResponse
{
};
