/*
 * Fills an entry from an event body: keys are read in order up to the first missing one, then the
 * "DateTime:" text is split into six numbers, set as a date and moved from UTC to local time;
 * valid becomes 1 only when every step succeeds.
 */
#include "station/bridge/TextSessionEvent.h"

#include <cstdlib>
#include <vector>

#include "xasp/XaspReply.h"

namespace {

// Six decimal fields between runs of "-"; empty pieces are dropped.
bool ParseEventTime(const std::string& text, int32_t (&fields)[6])
{
    std::vector<std::string> pieces;
    size_t start = 0;
    // Looping while start equals the size takes the piece after the last '-'; "1--2-3-4-5-6" still
    // gives six pieces, since the empty one between the two dashes is dropped.
    while (start <= text.size()) {
        size_t end = text.find('-', start);
        if (end == std::string::npos)
            end = text.size();
        if (end > start)
            pieces.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    if (pieces.size() != 6)
        return false;
    for (size_t i = 0; i < 6; ++i) {
        // Nine digits at most stay below 2^31, so the cast to int32_t cannot overflow; a sign or
        // space rejects the piece.
        if (pieces[i].size() > 9 || pieces[i].find_first_not_of("0123456789") != std::string::npos)
            return false;
        fields[i] = static_cast<int32_t>(std::strtol(pieces[i].c_str(), nullptr, 10));
    }
    return true;
}

} // namespace

void CTextSessionEvent::Parse(std::string_view body)
{
    valid = 0;
    std::string dateTime;
    int channelValue = 0;
    if (!GetXaspUInt(body, "EventID:", eventId) || !GetXaspLine(body, "DateTime:", dateTime) ||
        !GetXaspUInt(body, "EventType:", eventType) || !GetXaspLine(body, "EventName:", eventName) ||
        !GetXaspInt(body, "Channel:", channelValue))
        return;
    channel = channelValue;
    if (!GetXaspLine(body, "Description:", description))
        return;
    int32_t fields[6] = {};
    if (!ParseEventTime(dateTime, fields))
        return;
    CFileDateTime utc;
    if (!utc.SetDateTime(fields[0], fields[1], fields[2], fields[3], fields[4], fields[5]) || !utc.UtcToLocal())
        return;
    time = utc;
    valid = 1;
}
