#include "agent/api/AgentMetaTypes.h"

#include "agent/api/CalibrateParameterList.h"

void RegisterAgentMetaTypes()
{
    qRegisterMetaType<CalibrateParameterList>("CalibrateParameterList");
}
