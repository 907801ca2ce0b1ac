#include "agent/servers/ManagementServerAgentTwoX.h"

CManagementServerAgentTwoX::CManagementServerAgentTwoX(IDeviceManagerOperations* owner, const QString& cacheKeyFile)
    : CManagementServerAgent(owner, cacheKeyFile)
{
}

CManagementServerAgentTwoX::~CManagementServerAgentTwoX()
{
    StopAgentThread();
}

CManagementCallFrame CManagementServerAgentTwoX::ReadFrame(std::string_view operation)
{
    return CManagementCallFrame(CallTarget(), CManagementCallFrame::Read, operation);
}

CManagementCallFrame CManagementServerAgentTwoX::WriteFrame()
{
    return CManagementCallFrame(CallTarget(), CManagementCallFrame::Write, {});
}
