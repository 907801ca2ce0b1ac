#pragma once
// One entry of a text session's active-event table: an event a server
// reported as started (EVENTACTIONINFO with "EventOccured: 1") and has not
// yet reported as ended.
#include <cstdint>
#include <string>
#include <string_view>

#include "common/FileDateTime.h"

class CTextSessionEvent {
public:
    // Local time of the event (the server sends UTC).
    CFileDateTime time{0, DateTimeStatus::Null};
    uint32_t eventType = 0;
    std::string eventName;
    int channel = 0;
    std::string description;
    uint32_t eventId = 0;
    int serverId = 0;
    // 1 when every key was read and the time is "Y-M-D-h-m-s".
    int valid = 0;

    // Reads "EventID:", "DateTime:", "EventType:", "EventName:", "Channel:"
    // and "Description:" from lines of the body, in this order; the first
    // missing key ends the reading (what was read stays). The time is six
    // decimal fields between runs of "-", any other form makes the entry not
    // valid.
    void Parse(std::string_view body);
};
