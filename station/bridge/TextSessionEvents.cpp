// EVENTACTIONINFO: event starts and ends (the active-event table) and event
// actions (window messages and the event observers).
//
// Keys are read at the start of body lines, as XASP replies are read: the
// servers' event bodies carry "IsEventDeviceID:" beside "DeviceID:", and an
// anywhere search would read the device id out of the longer key's line.
#include <cstdio>

#include "common/CodePage.h"
#include "station/bridge/TextSessionClient.h"
#include "station/core/StringResources.h"
#include "station/core/XaTrans.h"
#include "xasp/XaspReply.h"

namespace {

// Event types of analytics rules: only switched on and off.
constexpr int kFirstAnalyticsType = 100;
// Types 100 through 113 inclusive take the short path in OnEventActionInfo: no message text, no
// mark regions and no enable observer.
constexpr int kLastAnalyticsType = 113;
// Event type whose message carries two numbers ("%d_%d").
constexpr int kPairEventType = 60;
// ActionType values acted on; with any other value a non-analytics message reaches only the enable
// observer.
constexpr int kActionText = 0;
constexpr int kActionPopup = 1;
constexpr int kActionEnableNotice = 9;
// A converted event text keeps at most this many bytes.
constexpr size_t kMaxEventTextBytes = 128;

std::string LanguageText(uint32_t entry)
{
    std::string text;
    LoadTranslatedString(text, entry);
    return text;
}

// The entry's text with its "%d" conversions replaced by the numbers in
// order ("%%" is a percent sign). Translation files are only ever asked for
// integers here, so no other conversion is taken from them.
std::string FormatNumbers(const std::string& pattern, std::initializer_list<int> numbers)
{
    // A '%' that ends the pattern or is followed by anything but '%' or 'd', and a "%d" left after
    // the numbers run out, are copied as they stand: "%d of %d%%" with {2} gives "2 of %d%".
    std::string text;
    auto next = numbers.begin();
    for (size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] == '%' && i + 1 < pattern.size()) {
            if (pattern[i + 1] == '%') {
                text += '%';
                ++i;
                continue;
            }
            if (pattern[i + 1] == 'd' && next != numbers.end()) {
                text += std::to_string(*next++);
                ++i;
                continue;
            }
        }
        text += pattern[i];
    }
    return text;
}

// The language entry of an event type whose message came empty; 0 for none.
// `nameFirst`: the event's name, when it has one, is used instead.
uint32_t DefaultTextEntry(int eventType, bool& nameFirst)
{
    // Cleared first so every type without a name preference, unknown ones included, reports false.
    nameFirst = false;
    switch (eventType) {
    case 0:
        nameFirst = true;
        return StationString::kEventMotion;
    case 1:
        return StationString::kEventDigitalInput;
    case 2:
        return StationString::kEventVideoLoss;
    case 3:
        return StationString::kEventVideoRecovered;
    case 4:
        return StationString::kEventDiskFull;
    case 5:
    case 6:
    case 7:
    case 8:
        nameFirst = true;
        // The four audio entries follow kEventAudio in type order: type 7 gives kEventAudio + 2.
        return StationString::kEventAudio + static_cast<uint32_t>(eventType - 5);
    case 9:
    case 400:
        nameFirst = true;
        return StationString::kEventAnalytics;
    case 200:
        return StationString::kEventAccess;
    case 300:
        return StationString::kEventSessionStart;
    case 301:
        return StationString::kEventSessionEnd;
    case 302:
        return StationString::kEventStorageError;
    case 304:
        return StationString::kEventFanFailure;
    default:
        return 0;
    }
}

// Event types whose enable-notice action (9) from a podline server is posted as kEventEnable.
bool IsPodlineNoticeType(int eventType)
{
    return eventType == 0 || eventType == 50 || eventType == 200 || eventType == 400;
}

} // namespace

std::map<uint32_t, CTextSessionEvent> CTextSessionClient::ActiveEvents() const
{
    // The table is copied under the lock, so a caller can walk the copy while the session thread
    // keeps adding and erasing entries.
    std::lock_guard lock(m_eventLock);
    return m_activeEvents;
}

void CTextSessionClient::UpdateActiveEvents(int occurred, uint32_t eventId, const std::string& body)
{
    std::lock_guard lock(m_eventLock);
    // An end erases the id, doing nothing when it was never recorded; a start stores the parsed
    // entry even when Parse left it not valid, replacing any entry with the same id.
    if (occurred == 0) {
        m_activeEvents.erase(eventId);
        return;
    }
    CTextSessionEvent event;
    event.Parse(body);
    event.serverId = ServerId();
    m_activeEvents[eventId] = event;
}

std::string CTextSessionClient::EventMessageText(int eventType, uint32_t eventEnable, std::string message,
                                                 const std::string& eventName) const
{
    // For type 60 switched on, the message is read as two numbers: "3_7" fills both, and a number
    // sscanf cannot read stays -1.
    if (eventType == kPairEventType && eventEnable != 0) {
        int first = -1;
        int second = -1;
        std::sscanf(message.c_str(), "%d_%d", &first, &second);
        return FormatNumbers(LanguageText(StationString::kEventPairFormat), {first, second});
    }
    // Types 10000..19999 and 30000..40000 show only their name when the message is empty.
    const bool named = (eventType >= 10000 && eventType <= 19999) || (eventType >= 30000 && eventType <= 40000);
    if (message.empty()) {
        if (named)
            return eventName;
        // Types 305..314 number sensors 1..10: type 308 formats 4 into the sensor entry unless the
        // event has a name.
        if (eventType >= 305 && eventType <= 314)
            return !eventName.empty() ? eventName
                                      : FormatNumbers(LanguageText(StationString::kEventSensorFormat),
                                                      {eventType - 304});
        bool nameFirst = false;
        const uint32_t entry = DefaultTextEntry(eventType, nameFirst);
        if (nameFirst && !eventName.empty())
            return eventName;
        // A type with no entry and no usable name gives empty text.
        return entry != 0 ? LanguageText(entry) : std::string();
    }
    // A server code page of 0 returns the message unconverted and without the size cap.
    if (m_serverCodePage == 0)
        return message;
    // The server's UTF-8 as the station's own 8-bit text, within the size
    // the event records keep.
    if (!Utf8ToAnsiInPlace(message))
        return {};
    // Over 128 bytes, the cut starts at byte 128 and moves back while that byte has the form
    // 10xxxxxx, then everything from the cut on is dropped: if bytes 128 and 127 have that form
    // and byte 126 does not, 126 bytes remain.
    if (message.size() > kMaxEventTextBytes) {
        size_t cut = kMaxEventTextBytes;
        while (cut > 0 && (static_cast<unsigned char>(message[cut]) & 0xC0) == 0x80)
            --cut;
        message.resize(cut);
    }
    return message;
}

void CTextSessionClient::OnEventActionInfo(const Message& message)
{
    // The body is copied only up to its first NUL byte.
    const std::string body(message.body.c_str());
    const int serverId = ServerId();
    int occurred = 0;
    // A body with "EventOccured:" is the start or end of an event: it updates the active table,
    // may post kEventState and reaches no observer; without "EventID:" it is dropped.
    if (GetXaspInt(body, "EventOccured:", occurred)) {
        uint32_t eventId = 0;
        if (!GetXaspUInt(body, "EventID:", eventId))
            return;
        UpdateActiveEvents(occurred, eventId, body);
        if (m_eventStateMessages.load() != 0) {
            TextSessionMessage posted;
            posted.message = TextSessionMsg::kEventState;
            // The server id passes through uint32_t so a negative id fills only the low 32 bits
            // instead of being sign-extended.
            posted.wParam = static_cast<uint64_t>(static_cast<uint32_t>(serverId));
            posted.lParam = static_cast<int64_t>(eventId);
            Post(std::move(posted));
        }
        return;
    }

    int eventType = 0;
    uint32_t eventEnable = 0;
    int actionType = 0;
    GetXaspInt(body, "EventType:", eventType);
    GetXaspUIntKeep(body, "EventEnable:", eventEnable);
    GetXaspInt(body, "ActionType:", actionType);
    // One read of the action slot serves every action observer call below.
    const auto action = GetSlot(m_eventAction);

    if (eventType >= kFirstAnalyticsType && eventType <= kLastAnalyticsType) {
        if (eventEnable != 0) {
            TextSessionMessage posted;
            posted.message = TextSessionMsg::kEventAction;
            posted.wParam = static_cast<uint64_t>(static_cast<uint32_t>(eventType));
            posted.lParam = serverId;
            Post(std::move(posted));
        }
        // Analytics popups reach the observer with empty text, device -1 and no regions, whether
        // the event was switched on or off.
        if (actionType == kActionPopup && action.observer != nullptr)
            action.observer(eventType, eventEnable, std::string(), serverId, -1, kActionPopup, {}, 0, 0, 0,
                            action.user);
        return;
    }

    std::string eventMessage;
    std::string eventName;
    uint32_t deviceId = 0;
    uint32_t isEventDevice = 0;
    int regionCount = 0;
    GetXaspLine(body, "EventMsg:", eventMessage);
    GetXaspUInt(body, "DeviceID:", deviceId);
    GetXaspUIntKeep(body, "IsEventDeviceID:", isEventDevice);
    GetXaspLine(body, "EventName:", eventName);
    GetXaspInt(body, "MarkRegionCount:", regionCount);
    // A larger count is logged and clamped, so the loop below never looks for more than
    // kMaxMarkRegions keys.
    if (regionCount > kMaxMarkRegions) {
        LogStream(Log()) << "EVENTACTIONINFO from server " << serverId << " names " << regionCount
                         << " mark regions; first " << kMaxMarkRegions << " read";
        regionCount = kMaxMarkRegions;
    }
    std::vector<std::string> regions;
    std::string region;
    for (int i = 0; i < regionCount; ++i) {
        char key[32];
        std::snprintf(key, sizeof key, "MarkRegion_%02d:", i);
        // A missing key repeats the previous region's text.
        GetXaspLine(body, key, region);
        regions.push_back(region);
    }
    // An absent "DisplayText:" key counts as 1 and an absent "DisplayColorEdge:" as 0, whatever
    // the failed read left in them.
    uint32_t displayText = 1;
    if (!GetXaspUInt(body, "DisplayText:", displayText))
        displayText = 1;
    uint32_t displayColorEdge = 0;
    if (!GetXaspUInt(body, "DisplayColorEdge:", displayColorEdge))
        displayColorEdge = 0;
    uint32_t edgeColor = 0;
    GetXaspUInt(body, "EdgeColor:", edgeColor);

    const bool podline = ServerType() == kPodlineServerType;
    // A nonzero IsEventDeviceID is passed on as it is; otherwise the enable observer is notified
    // for every server type but podline.
    const uint32_t notify = isEventDevice != 0 ? isEventDevice : (podline ? 0u : 1u);
    const int device = static_cast<int>(deviceId);

    // Messages flagged with IsEventDeviceID skip the action observer and go only to the enable
    // observer.
    if (action.observer != nullptr && isEventDevice == 0) {
        const std::string text = EventMessageText(eventType, eventEnable, eventMessage, eventName);
        if (actionType == kActionText || actionType == kActionPopup) {
            action.observer(eventType, eventEnable, text, serverId, device, actionType, regions, displayText,
                            displayColorEdge, edgeColor, action.user);
            // Podline servers get a second call as a popup with device -1, after the call with the
            // real device and action type.
            if (podline)
                action.observer(eventType, eventEnable, text, serverId, -1, kActionPopup, regions, displayText,
                                displayColorEdge, edgeColor, action.user);
        } else if (actionType == kActionEnableNotice && podline && IsPodlineNoticeType(eventType)) {
            TextSessionMessage posted;
            posted.message = TextSessionMsg::kEventEnable;
            posted.record = {serverId, device, static_cast<int32_t>(eventEnable)};
            Post(std::move(posted));
        }
    }
    const auto enable = GetSlot(m_eventEnable);
    // Called last, after any action observer call or posted notice, with the raw EventEnable
    // value.
    if (enable.observer != nullptr && notify != 0)
        enable.observer(serverId, device, eventEnable, enable.user);
}
