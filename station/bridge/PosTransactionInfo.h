#pragma once
// One point-of-sale display record: the receipt text of one camera's till with
// where, how long and how it scrolls over the camera's pane. The text session
// keeps one per camera id; agent streams deliver them through the same list.
#include <cstdint>
#include <string>

#include "common/FileDateTime.h"

struct PosTransactionInfo {
    uint64_t posId = 0;
    // From an agent stream: the server id of the metadata device; else 0.
    uint64_t secondId = 0;
    int serverId = 0;
    uint64_t cameraId = 0;
    // Display lines separated by "\r\n".
    std::string text;
    std::string multipartDocument;
    CFileDateTime completionTime{0};
    CFileDateTime scrollStartTime{0};
    // Seconds after completion until the text is cleared; 0 = never.
    int displayTimeout = 0;
    int firstScrollingLine = 0;
    int secondsPerScrollStep = 1;
    // 1 plus the number of "\r\n" in the text.
    int lineCount = 0;
    int newTransaction = 1;
    int complete = 0;
    int scrollStarted = 0;
    int useDefaultRect = 1;
    // Rectangle in thousandths of the pane.
    int top = 0;
    int bottom = 0;
    int left = 0;
    int right = 0;
    uint32_t codePage = 0;
};

// 1 plus the number of "\r\n" in a display text.
int CountPosLines(const std::string& text);

// The signature of the POS callbacks of agent streams: a finished record and
// the user value given with the callback.
using PosTransactionCallback = void (*)(const PosTransactionInfo& record, void* user);
