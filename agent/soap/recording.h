// The recording service: its schema and operations. The build fills in the
// "np" namespace URI from the XA_SOAP_NAMESPACE setting.

//gsoap np service name: XavoVorunRecordingService
//gsoap np service namespace: @XA_SOAP_NAMESPACE@
//gsoap np schema namespace: @XA_SOAP_NAMESPACE@
//gsoap np service style: document
//gsoap np service encoding: literal

#import "common.h"
#import "idname.h"
