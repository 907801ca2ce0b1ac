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
#import "recordingcommon.h"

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
