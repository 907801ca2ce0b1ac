#pragma once
// The matrix server's logger, on the debugger output: server logins, the
// user session, views, and camera requests whose camera no pane can show.
#include "common/Logger.h"

inline Logger* MatrixServerLogger()
{
    static Logger* logger = LoggerMgr::Instance().GetLogger("MATRIX_SERVER_LOGGER");
    return logger;
}
