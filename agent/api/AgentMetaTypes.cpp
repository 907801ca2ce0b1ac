#include "agent/api/AgentMetaTypes.h"

#include "agent/api/CalibrateParameterList.h"
#include "agent/api/IStreamClient.h"

void RegisterAgentMetaTypes()
{
    qRegisterMetaType<CalibrateParameterList>("CalibrateParameterList");
    // The stream clients' signals; the station connects them by name, and
    // queued connections copy the values.
    qRegisterMetaType<time64_t>("time64_t");
    qRegisterMetaType<SysUtils::RefcntPointer>("SysUtils::RefcntPointer");
    qRegisterMetaType<IPBPlayer::frameInfo>("IPBPlayer::frameInfo");
    qRegisterMetaType<IStreamClient::ErrorType>("IStreamClient::ErrorType");
    qRegisterMetaType<IStreamClient*>("IStreamClient*");
}
