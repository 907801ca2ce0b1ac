/*
 * Builds the basic status from what the agent already holds (display name, device id, host address
 * and time-zone text) and emits it as a success without asking the server anything.
 */
#include "agent/servers/RecordingServerAgentXaProtocol.h"

CRecordingServerAgentXaProtocol::~CRecordingServerAgentXaProtocol()
{
    StopAgentThread();
}

void CRecordingServerAgentXaProtocol::RefreshServerBasicStatus()
{
    stArchiveBasicStatus status;
    status.displayName = GetDisplayName();
    status.serverId = GetDeviceId();
    status.hostAddress = GetHostAddress();
    status.timeZoneText = GetTimeZoneText();
    emit ArchiveBasicStatusArrival(kResultSuccess, status);
}
