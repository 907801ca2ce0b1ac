#pragma once
// The logger of the live view and its connect workers: connects,
// disconnects, lost streams and folded-away commands.
#include "common/Logger.h"

inline Logger* LiveViewLogger()
{
    static Logger* logger = LoggerMgr::Instance().GetLogger("LIVEVIEWE_CONN_LOGGER");
    return logger;
}
