// The management service's session, status and failover operations: request and response
// elements. Imported by management.h after the schema types. An operation
// the agents call is a service operation (it gets a call stub); the others
// are element structs, with readers and writers but no stub.
// np:getPresentServerBasicStatus, which all three services offer, is in
// common.h.

// ---- The commit bracket. Every configuration write goes between
// np:beginCommit and np:endCommit and carries the commit's number; the agents
// close a commit whether the write succeeded or not. The server-type probe
// sends np:beginCommit with session 0 and judges the server by the result.

struct np__beginCommitResponse
{
    unsigned int commitId;
};

int np__beginCommit(unsigned int sessionId, struct np__beginCommitResponse* result);

struct np__endCommitResponse
{
};

int np__endCommit(unsigned int sessionId, unsigned int commitId, struct np__endCommitResponse* result);

// ---- Address confirmation and the edition query. Neither request names a
// login: both are sent before there is one.

// Both elements are empty: an address that answers is a management service.
struct np__managementServiceAddressConfirmResponse
{
};

int np__managementServiceAddressConfirm(struct np__managementServiceAddressConfirmResponse* result);

// The server's edition text for the codes the caller sends.
struct np__getSyncOEMStringResponse
{
    std::string syncOEMString;
};

int np__getSyncOEMString(struct OEMStringCodeList oemStringCodeList, struct np__getSyncOEMStringResponse* result);

// ---- Server status and migration.

struct np__getServerConnectionStatusResponse
{
    struct FailConfigItem6List failList;
    struct ServerConnectionStatusList statusList;
};

int np__getServerConnectionStatus(unsigned int sessionId, struct ServerIDItemList serverIdList,
                                  struct np__getServerConnectionStatusResponse* result);

// The failures on the source side and on the target side come back apart.
struct np__migrateServerResponse
{
    struct FailConfigItem6List failSourceList;
    struct FailConfigItem6List failTargetList;
};

int np__migrateServer(unsigned int sessionId, struct MigrateItemList serverIdList,
                      struct np__migrateServerResponse* result);

struct np__getServerDetailStatusOverview
{
    unsigned int sessionId;
    struct ServerIDItemList serverIdList;
};

struct np__getServerDetailStatusOverviewResponse
{
    struct FailConfigItem6List failList;
    struct ServerDetailStatusOverviewList statusOverviewList;
};

struct np__getClientConnectStatus
{
    unsigned int sessionId;
};

struct np__getClientConnectStatusResponse
{
    struct ClientConnectStatus* clientConnectStatus 0;
};

// The permitted ranges of twelve configuration items, always all twelve.
struct np__getSpecificConfigItemValueRange
{
    unsigned int sessionId;
};

struct np__getSpecificConfigItemValueRangeResponse
{
    struct SIGNED_BITS64_ValueRange ptzPriorityRange;
    struct SIGNED_BITS64_ValueRange talkPriorityRange;
    struct SIGNED_BITS64_ValueRange viewPriorityRange;
    struct SIGNED_BITS64_ValueRange matrixPriorityRange;
    struct SIGNED_BITS64_ValueRange retentionRange;
    struct SIGNED_BITS64_ValueRange metadataEventTriggerCompareConditionValueRange;
    struct SIGNED_BITS64_ValueRange metadataEventTriggerFrequencyCountRange;
    struct SIGNED_BITS64_ValueRange metadataEventTriggerFrequencyPeriodRange;
    struct SIGNED_BITS64_ValueRange metadataTransactionTimeOutRange;
    struct SIGNED_BITS64_ValueRange closeEventTimeRange;
    struct SIGNED_BITS64_ValueRange preRecordTimeRange;
    struct SIGNED_BITS64_ValueRange postRecordTimeRange;
};

// The character sets each listed metadata server supports.
struct np__getSupportCharsetList
{
    unsigned int sessionId;
    struct BITS64_IDList metadataServerIdList;
};

struct np__getSupportCharsetListResponse
{
    struct FailConfigItemList failList;
    struct AllCharsetList allCharsetList;
};

// ---- Failover: the groups, their simulation and the log of the standard
// servers between two times.

struct np__getFailoverLogResponse
{
    struct FailConfigItemList failList;
    struct FailoverLogList failoverLogList;
};

int np__getFailoverLog(unsigned int sessionId, struct BITS64_IDList standardServerIdList, LONG64 startTime,
                       LONG64 endTime, struct np__getFailoverLogResponse* result);

struct np__getConfigFailover
{
    unsigned int sessionId;
};

struct np__getConfigFailoverResponse
{
    struct FailoverGroupList* failoverGroupList 0;
};

// A configuration write: inside a commit.
struct np__setConfigFailover
{
    unsigned int sessionId;
    unsigned int commitId;
    struct FailoverGroupList* failoverGroupList 0;
};

struct np__setConfigFailoverResponse
{
};

struct np__doFailoverSimulate
{
    unsigned int sessionId;
    ULONG64 serverId;
    unsigned int simulateTotalTime;
};

struct np__doFailoverSimulateResponse
{
};

struct np__stopFailoverSimulate
{
    unsigned int sessionId;
    ULONG64 serverId;
};

struct np__stopFailoverSimulateResponse
{
};
