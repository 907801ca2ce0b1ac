/*
 * Builds a login request whose time-zone field holds the encoded local time-zone record.
 */
#include "station/command/XaspLoginRequest.h"

XaspLoginRequest::XaspLoginRequest() : timeZoneInformation(EncodeTimeZoneRecord(LocalTimeZoneRecord()))
{
}
