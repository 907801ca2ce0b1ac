// The management service's system configuration operations: request and response
// elements. Imported by management.h after the schema types. An operation
// the agents call is a service operation (it gets a call stub); the others
// are element structs, with readers and writers but no stub.
//
// Numbers, bools and records held by value are required; the configuration
// records themselves travel through optional pointers, so a get reply without
// one reads as a null pointer, and a set request may leave it out.

// ---------------------------------------------------------------------------
// Address books. The multisite helper reads the server address book without
// a session, and keeps it in its settings file as the text of
// np:getServerAddressBookResponse; it stores a user's address books inside a
// commit.

struct np__getConfigAddressBook
{
    unsigned int sessionId;
};

struct np__getConfigAddressBookResponse
{
    struct AddressBook* addressBook 0;
};

struct np__setConfigAddressBook
{
    unsigned int sessionId;
    unsigned int commitId;
    struct AddressBook* addressBook 0;
};

struct np__setConfigAddressBookResponse
{
};

struct np__getServerAddressBookResponse
{
    struct ServerAddressBook* serverAddressBook 0;
};

int np__getServerAddressBook(struct np__getServerAddressBookResponse* result);

struct np__getConfigServerAddressBook
{
    unsigned int sessionId;
    struct BITS64_IDList* userIdList 0;
};

struct np__getConfigServerAddressBookResponse
{
    struct FailConfigItemList* failList 0;
    UserServerAddressBookList* userServerAddressBookList 0;
};

struct np__setConfigServerAddressBookResponse
{
    struct FailConfigItemList* failList 0;
};

int np__setConfigServerAddressBook(unsigned int sessionId, unsigned int commitId,
                                   UserServerAddressBookList* userServerAddressBookList,
                                   struct np__setConfigServerAddressBookResponse* result);

// ---------------------------------------------------------------------------
// Client-defined data: named documents the clients keep on the server, one
// kind per `type` (the agents keep their device groups, web bookmarks and
// application launchers there). In the set request `type` comes before
// `commitId`, as the servers expect it.

struct np__getConfigDefinedByClientResponse
{
    struct FailConfigItem4List* failList 0;
    struct ClientDefinedDataList* dataList 0;
};

int np__getConfigDefinedByClient(unsigned int sessionId, unsigned int type, struct stringList* nameList,
                                 struct np__getConfigDefinedByClientResponse* result);

struct np__setConfigDefinedByClientResponse
{
    struct FailConfigItem4List* failList 0;
};

int np__setConfigDefinedByClient(unsigned int sessionId, unsigned int type, unsigned int commitId,
                                 struct ClientDefinedDataList* dataList,
                                 struct np__setConfigDefinedByClientResponse* result);

// ---------------------------------------------------------------------------
// Settings of one recording server: automatic backup, edge retrieval and the
// local display.

struct np__getConfigAutoBackup
{
    unsigned int sessionId;
    ULONG64 serverId;
};

struct np__getConfigAutoBackupResponse
{
    struct AutoBackupConfig* autoBackupConfig 0;
};

struct np__setConfigAutoBackup
{
    unsigned int sessionId;
    unsigned int commitId;
    ULONG64 serverId;
    struct AutoBackupConfig* autoBackupConfig 0;
};

struct np__setConfigAutoBackupResponse
{
};

struct np__getConfigEdgeRetrieve
{
    unsigned int sessionId;
    ULONG64 serverId;
};

struct np__getConfigEdgeRetrieveResponse
{
    struct EdgeRetrieveConfig* edgeRetrieveConfig 0;
};

struct np__setConfigEdgeRetrieve
{
    unsigned int sessionId;
    unsigned int commitId;
    ULONG64 serverId;
    struct EdgeRetrieveConfig* edgeRetrieveConfig 0;
};

struct np__setConfigEdgeRetrieveResponse
{
};

struct np__getConfigLocalDisplay
{
    unsigned int sessionId;
    ULONG64 serverId;
};

struct np__getConfigLocalDisplayResponse
{
    struct LocalDisplaySetting* localDisplayConfig 0;
};

struct np__setConfigLocalDisplay
{
    unsigned int sessionId;
    unsigned int commitId;
    ULONG64 serverId;
    struct LocalDisplaySetting* localDisplayConfig 0;
};

struct np__setConfigLocalDisplayResponse
{
};

// What the user interface may offer for a server's local display.
struct np__getConfigLocalDisplayUIOptions
{
    unsigned int sessionId;
    ULONG64 serverId;
};

struct np__getConfigLocalDisplayUIOptionsResponse
{
    struct ParametersUIOptions* options 0;
};

// ---------------------------------------------------------------------------
// E-mail and LDAP settings, and the e-mail and FTP tests. A test runs on the
// server for at most `testTotalTime`; its start answers a test identifier
// that the result request names again.

struct np__getConfigEmail
{
    unsigned int sessionId;
};

struct np__getConfigEmailResponse
{
    struct EMailSetting* emailConfig 0;
};

struct np__setConfigEmail
{
    unsigned int sessionId;
    unsigned int commitId;
    struct EMailSetting* emailConfig 0;
};

struct np__setConfigEmailResponse
{
};

struct np__getConfigLDAP
{
    unsigned int sessionId;
};

struct np__getConfigLDAPResponse
{
    struct LDAPConfig* ldapConfig 0;
};

struct np__setConfigLDAP
{
    unsigned int sessionId;
    unsigned int commitId;
    struct LDAPConfig* ldapConfig 0;
};

struct np__setConfigLDAPResponse
{
};

struct np__testEmail
{
    unsigned int sessionId;
    struct EMailSetting* emailSetting 0;
    unsigned int testTotalTime;
};

struct np__testEmailResponse
{
    unsigned int testId;
};

struct np__getTestEmailResult
{
    unsigned int sessionId;
    unsigned int testId;
};

struct np__getTestEmailResultResponse
{
};

struct np__testFTP
{
    unsigned int sessionId;
    ULONG64 serverId;
    struct FTPConfig* ftpConfig 0;
    unsigned int testTotalTime;
};

struct np__testFTPResponse
{
    unsigned int testId;
};

struct np__getTestFTPResult
{
    unsigned int sessionId;
    ULONG64 serverId;
    unsigned int testId;
};

struct np__getTestFTPResultResponse
{
};

// ---------------------------------------------------------------------------
// When each server last took the configuration; the reply always carries the
// list, empty or not.

struct np__getConfigSyncTime
{
    unsigned int sessionId;
};

struct np__getConfigSyncTimeResponse
{
    ULONG64 syncFlag;
    struct ConfigSyncTimeList configSyncTimeList;
};

// ---------------------------------------------------------------------------
// Volumes: the volume groups of a recording server, and the volume the
// management server keeps its configuration on. The volume lists of the
// replies are always there. The identifiers that np:setConfigVolumeGroup
// allocates come back in a list of the fail-list type, and that list is
// always there too.

struct np__getConfigVolumeGroup
{
    unsigned int sessionId;
    ULONG64 serverId;
};

struct np__getConfigVolumeGroupResponse
{
    struct VolumeGroupList* volumeGroupList 0;
    struct VolumeList systemVolumeList;
};

struct np__setConfigVolumeGroup
{
    unsigned int sessionId;
    unsigned int commitId;
    ULONG64 serverId;
    struct VolumeGroupList* volumeGroupList 0;
};

struct np__setConfigVolumeGroupResponse
{
    struct FailConfigItemList allocatedIdList;
};

struct np__getManagementVolumeResponse
{
    unsigned int currentSelectVolumeId;
    struct VolumeList allVolumeList;
};

int np__getManagementVolume(unsigned int sessionId, struct np__getManagementVolumeResponse* result);

struct np__setManagementVolume
{
    unsigned int sessionId;
    unsigned int commitId;
    unsigned int selectVolumeId;
    bool applyConfigInSelectedVolume;
};

struct np__setManagementVolumeResponse
{
};

// ---------------------------------------------------------------------------
// String filter profiles. One member name, `stringFilterProfileList`, holds
// the profiles themselves in the get, add and modify elements, the listing's
// read items in np:getStringFilterProfileListResponse and the new order in
// np:setStringFilterProfileList.

struct np__getStringFilterProfileList
{
    unsigned int sessionId;
};

struct np__getStringFilterProfileListResponse
{
    SysConfigReadBasicSimpleItemList* stringFilterProfileList 0;
};

struct np__setStringFilterProfileList
{
    unsigned int sessionId;
    unsigned int commitId;
    SysConfigBasicSimpleItemList* stringFilterProfileList 0;
};

struct np__setStringFilterProfileListResponse
{
};

struct np__getStringFilterProfiles
{
    unsigned int sessionId;
    struct BITS64_IDList* stringFilterProfileIdList 0;
};

struct np__getStringFilterProfilesResponse
{
    struct FailConfigItemList* failList 0;
    StringFilterProfileList* stringFilterProfileList 0;
};

struct np__addStringFilterProfiles
{
    unsigned int sessionId;
    unsigned int commitId;
    StringFilterProfileList* stringFilterProfileList 0;
};

struct np__addStringFilterProfilesResponse
{
    struct FailConfigItemList* failList 0;
};

struct np__modifyStringFilterProfiles
{
    unsigned int sessionId;
    unsigned int commitId;
    StringFilterProfileList* stringFilterProfileList 0;
};

struct np__modifyStringFilterProfilesResponse
{
    struct FailConfigItemList* failList 0;
};

struct np__removeStringFilterProfiles
{
    unsigned int sessionId;
    unsigned int commitId;
    struct BITS64_IDList* stringFilterProfileIdList 0;
};

struct np__removeStringFilterProfilesResponse
{
    struct FailConfigItemList* failList 0;
};
