/*
 * Turns a command type number into its enumeration name for logs.
 */
#include "station/command/MatrixCommand.h"

const char* MatrixCommandName(int type)
{
    static const char* const names[] = {
        "MATRIX_CMD_UNKNOWN",        "MATRIX_CMD_HIDE_CAMERA",    "MATRIX_CMD_SHOW_CAMERA",
        "MATRIX_CMD_SWITCH_CAMERA",  "MATRIX_CMD_IMV_OPERATION",  "MATRIX_CMD_DPTZ_OPERATION",
        "MATRIX_CMD_ENABLE_ALARM",   "MATRIX_CMD_DISABLE_ALARM",  "MATRIX_CMD_GOTO_VIEW",
        "MATRIX_CMD_TOUR",           "MATRIX_CMD_FOCUS_CAMERA",   "MATRIX_CMD_IVS_OPERATION",
        "MATRIX_CMD_VIEW_SETTING",   "MATRIX_CMD_CHANGE_PROFILE", "MATRIX_CMD_RECONNECT",
        "MATRIX_CMD_FAILOVER",
    };
    // The table must list the names in MatrixCommandType order, from 0 to 15. A negative type, or
    // 16 and above, gives "Error".
    if (type < 0 || type >= static_cast<int>(sizeof(names) / sizeof(names[0])))
        return "Error";
    return names[type];
}
