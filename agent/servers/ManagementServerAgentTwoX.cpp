/*
 * Sets up the 2.x/3.x management agent: the constructor installs an e-map image agent built over
 * the setting cache, the destructor stops the request thread, and two helpers build read and write
 * call frames for the current login.
 */
#include "agent/servers/ManagementServerAgentTwoX.h"

#include "agent/servers/EMapImageAgentTwoX.h"

CManagementServerAgentTwoX::CManagementServerAgentTwoX(IDeviceManagerOperations* owner, const QString& cacheKeyFile)
    : CManagementServerAgent(owner, cacheKeyFile)
{
    SetEMapAgent(std::make_unique<CEMapImageAgentTwoX>(&SettingCache()));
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
    // A write transaction frame carries no operation name, so an empty view is passed.
    return CManagementCallFrame(CallTarget(), CManagementCallFrame::Write, {});
}
