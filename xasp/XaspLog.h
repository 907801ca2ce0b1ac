#pragma once
// The one logger of the XASP client: command requests, media connections and
// live sessions write their failures to it.
#include "common/Logger.h"

inline Logger* XaspLogger()
{
    static Logger* logger = LoggerMgr::Instance().GetLogger("XASP_CLIENT_LOGGER");
    return logger;
}
