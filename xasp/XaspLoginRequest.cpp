/*
 * Fills the time-zone record from the station's local zone on construction.
 */
#include "xasp/XaspLoginRequest.h"

XaspLoginRequest::XaspLoginRequest() : timeZoneInformation(EncodeTimeZoneRecord(LocalTimeZoneRecord()))
{
}
