/*
 * Resets the login and server records to their declared defaults.
 */
#include "station/bridge/FacadeRecords.h"

void XAPPLoginRecord::Reset()
{
    *this = XAPPLoginRecord();
}

void XAPPServerRecord::Reset()
{
    values = {0, 0};
    texts = {};
    texts[0] = kUnknownText;
}
