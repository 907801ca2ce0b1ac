#pragma once
// The queued command of the matrix server and the internal items of its
// queue. An XAMX handler fills a command, the matrix server's enqueue
// operation pushes it, and the queue thread carries it out on the matrix
// server (CMatrixQueueHandler).
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "station/command/PaneCameraInfo.h"

// The numbers are those management clients and logs know the commands by.
enum MatrixCommandType {
    MATRIX_CMD_UNKNOWN = 0,
    MATRIX_CMD_HIDE_CAMERA = 1,
    MATRIX_CMD_SHOW_CAMERA = 2,
    MATRIX_CMD_SWITCH_CAMERA = 3,
    MATRIX_CMD_IMV_OPERATION = 4,
    MATRIX_CMD_DPTZ_OPERATION = 5,
    MATRIX_CMD_ENABLE_ALARM = 6,
    MATRIX_CMD_DISABLE_ALARM = 7,
    MATRIX_CMD_GOTO_VIEW = 8,
    MATRIX_CMD_TOUR = 9,
    MATRIX_CMD_FOCUS_CAMERA = 10,
    MATRIX_CMD_IVS_OPERATION = 11,
    MATRIX_CMD_VIEW_SETTING = 12,
    MATRIX_CMD_CHANGE_PROFILE = 13,
    MATRIX_CMD_RECONNECT = 14,
    MATRIX_CMD_FAILOVER = 15,
};

// The enumeration name of a type ("MATRIX_CMD_SHOW_CAMERA"); "Error" for any
// other number.
const char* MatrixCommandName(int type);

// A view's cameras per position (page * pane count + pane index).
using ViewPaneMap = std::map<int, std::vector<PaneCameraInfo>>;

struct MatrixCommand {
    int active = 1;  // 0: cancelled while waiting, never carried out
    int type = MATRIX_CMD_UNKNOWN;
    PaneCameraInfo paneCamera;
    // VIEWSETTING
    int viewSettingViewIndex = 0;
    int viewSettingLayoutType = 0;
    ViewPaneMap viewSettingPanes;
    // RECONNECT
    int reconnectCell = -1;
    // STARTFAILOVER
    std::string failoverServerName;
    std::string failoverOriginalAddress;
    std::string failoverAddress;
    int failoverPort = 5180;
    int failoverStart = 0;
    // SHOW and HIDE: the matrix server's command counter after this command.
    uint64_t sequenceNumber = 0;
    // How often the queue has put the command back for another try.
    int retries = 0;
};

// Internal items run before any command.
enum MatrixQueueItemKind {
    MATRIX_ITEM_RESET = 1,
    MATRIX_ITEM_CHANGE_GRID = 2,
    MATRIX_ITEM_CANCEL_SHOWS = 3,
    MATRIX_ITEM_CANCEL_SHOWS_OF_URL = 4,
};

struct MatrixQueueItem {
    int kind = 0;
    // CHANGE_GRID: [0] grid type. CANCEL_*: [0] grid type, [1] and [2] the
    // sequence number (low, high), [3] view index, [4] grid index.
    int values[5] = {0, 0, 0, 0, 0};
    std::string text;  // CANCEL_SHOWS_OF_URL: the URL
};
