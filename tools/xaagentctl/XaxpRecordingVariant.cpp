/*
 * Supplies the xaxp variant as a new Xaxp recording-server agent.
 */
#include "XaxpRecordingVariant.h"

#include "agent/servers/RecordingServerAgentXaxp.h"

std::unique_ptr<CRecordingServerAgent> MakeXaxpRecordingVariant()
{
    return std::make_unique<CRecordingServerAgentXaxp>();
}
