#pragma once
// What a text session tells its owner (the main window) and how it reaches
// it. The session thread posts; the owner's sink must only queue the message
// and return, as a posted window message would, and handle it on its own
// thread. Payloads travel by value inside the message, so nothing has to be
// freed by the receiver and nothing the session overwrites later is shared.
#include <cstdint>
#include <functional>
#include <string>

namespace TextSessionMsg {

// wParam event type, lParam server id: an analytics event (types 100..113)
// switched on.
inline constexpr uint32_t kEventAction = 0x7E9;
// wParam server id, lParam reason: the session was kicked or failed.
inline constexpr uint32_t kKicked = 0x7EA;
// wParam server id; text: the talk text.
inline constexpr uint32_t kTalkBySomeone = 0x7EC;
// wParam (server id & 0xFFFF) << 16 | (camera id & 0xFFFF), lParam camera
// position.
inline constexpr uint32_t kCameraPosition = 0x7EF;
// wParam server id; text: failover address and port as "%s:%d".
inline constexpr uint32_t kFailoverInfo = 0x7F0;
// record: {server id, device id, event enable}.
inline constexpr uint32_t kEventEnable = 0x7F1;
// wParam server id, lParam event id: an event started or ended.
inline constexpr uint32_t kEventState = 0x7F2;

} // namespace TextSessionMsg

// Reasons of kKicked besides the server's own "KickReason" values.
namespace TextSessionKick {
inline constexpr int kTimeout = 3;        // no keep-alive answer, or sending one failed
inline constexpr int kReceiveFailed = 5;  // read error, time-out, closed connection, over-size message
} // namespace TextSessionKick

struct TextSessionEventRecord {
    int32_t serverId = 0;
    int32_t deviceId = 0;
    int32_t eventEnable = 0;
};

struct TextSessionMessage {
    uint32_t message = 0;
    uint64_t wParam = 0;
    int64_t lParam = 0;
    std::string text;
    TextSessionEventRecord record;
};

// Installed by the owner; called on the session thread.
using TextSessionMessageSink = std::function<void(const TextSessionMessage&)>;
