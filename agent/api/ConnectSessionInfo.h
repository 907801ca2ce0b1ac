#pragma once
// The record by which the agents tell the streaming engine whom to connect
// to and what to open. It is handed to the engine by address, so its layout
// is fixed: 3576 bytes, little-endian, 64-bit members on 8-byte boundaries,
// narrow zero-terminated texts. Every offset is checked at compile time.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

struct SConnectSessionInfo {
    // Text limits: the copy stops there, and the byte after stays zero.
    static constexpr size_t kSessionTextLimit = 63;
    static constexpr size_t kAddressLimit = 259;
    static constexpr size_t kStreamPathLimit = 1023;
    static constexpr size_t kCredentialLimit = 259;

    int32_t sessionId;            // printed as "session_id"
    char sessionTextB[64];
    char sessionTextA[64];
    uint8_t padding0[4];
    uint64_t targetServerId;
    uint64_t originalServerId;
    uint64_t deviceId;
    char hostAddress[1024];
    char streamPath[1024];
    int32_t port;
    int32_t streamProfile;
    char userName[260];
    char password[260];
    int32_t connectKind;          // the server kind: 0 1.x, 1 2.x, 3 JQD, 4 REST, 5 Xaxp
    int32_t sessionType;          // printed as "connect_session_type": 2 video, 3 metadata
    int32_t eventSessionSetting;  // 7 until the record is filled
    uint8_t padding1[4];
    uint32_t eventSessionValues[2];
    int32_t thumbnailWidth;
    int32_t thumbnailHeight;
    uint8_t thumbnailFlag;
    uint8_t padding2[3];
    uint8_t loginBlock[16];
    char backupText[260];
    uint8_t eventSessionFlag;
    char eventSessionText1[260];
    char eventSessionText2[260];
    uint8_t eventSessionFlag2;
    uint8_t padding3[6];

    // Every field at its initial value; the padding is left as it is.
    SConnectSessionInfo() { Initialise(); }
    void Initialise();
    // The whole record zero, padding included (the device agents' fill
    // starts from here).
    void Clear() { std::memset(static_cast<void*>(this), 0, sizeof(*this)); }

    // Copies `text` into a field of `width` bytes: at most `limit`
    // characters (and never more than width - 1), then zeros to the end of
    // the field. Stops at an embedded zero.
    static void CopyText(char* field, size_t width, std::string_view text, size_t limit);
    // A text field read within its width (no zero needed at its end).
    static std::string_view TextOf(const char* field, size_t width) { return {field, ::strnlen(field, width)}; }

    void SetSessionTextA(std::string_view text) { CopyText(sessionTextA, sizeof sessionTextA, text, kSessionTextLimit); }
    void SetSessionTextB(std::string_view text) { CopyText(sessionTextB, sizeof sessionTextB, text, kSessionTextLimit); }
    void SetHostAddress(std::string_view text) { CopyText(hostAddress, sizeof hostAddress, text, kAddressLimit); }
    void SetStreamPath(std::string_view text) { CopyText(streamPath, sizeof streamPath, text, kStreamPathLimit); }
    void SetUserName(std::string_view text) { CopyText(userName, sizeof userName, text, kCredentialLimit); }
    void SetPassword(std::string_view text) { CopyText(password, sizeof password, text, kCredentialLimit); }

    std::string_view HostAddress() const { return TextOf(hostAddress, sizeof hostAddress); }
    std::string_view StreamPath() const { return TextOf(streamPath, sizeof streamPath); }
    std::string_view UserName() const { return TextOf(userName, sizeof userName); }
    std::string_view Password() const { return TextOf(password, sizeof password); }
};

static_assert(sizeof(SConnectSessionInfo) == 3576);
static_assert(alignof(SConnectSessionInfo) == 8);
static_assert(offsetof(SConnectSessionInfo, sessionId) == 0);
static_assert(offsetof(SConnectSessionInfo, sessionTextB) == 4);
static_assert(offsetof(SConnectSessionInfo, sessionTextA) == 68);
static_assert(offsetof(SConnectSessionInfo, targetServerId) == 136);
static_assert(offsetof(SConnectSessionInfo, originalServerId) == 144);
static_assert(offsetof(SConnectSessionInfo, deviceId) == 152);
static_assert(offsetof(SConnectSessionInfo, hostAddress) == 160);
static_assert(offsetof(SConnectSessionInfo, streamPath) == 1184);
static_assert(offsetof(SConnectSessionInfo, port) == 2208);
static_assert(offsetof(SConnectSessionInfo, streamProfile) == 2212);
static_assert(offsetof(SConnectSessionInfo, userName) == 2216);
static_assert(offsetof(SConnectSessionInfo, password) == 2476);
static_assert(offsetof(SConnectSessionInfo, connectKind) == 2736);
static_assert(offsetof(SConnectSessionInfo, sessionType) == 2740);
static_assert(offsetof(SConnectSessionInfo, eventSessionSetting) == 2744);
static_assert(offsetof(SConnectSessionInfo, eventSessionValues) == 2752);
static_assert(offsetof(SConnectSessionInfo, thumbnailWidth) == 2760);
static_assert(offsetof(SConnectSessionInfo, thumbnailHeight) == 2764);
static_assert(offsetof(SConnectSessionInfo, thumbnailFlag) == 2768);
static_assert(offsetof(SConnectSessionInfo, loginBlock) == 2772);
static_assert(offsetof(SConnectSessionInfo, backupText) == 2788);
static_assert(offsetof(SConnectSessionInfo, eventSessionFlag) == 3048);
static_assert(offsetof(SConnectSessionInfo, eventSessionText1) == 3049);
static_assert(offsetof(SConnectSessionInfo, eventSessionText2) == 3309);
static_assert(offsetof(SConnectSessionInfo, eventSessionFlag2) == 3569);

inline void SConnectSessionInfo::Initialise()
{
    sessionId = 0;
    std::memset(sessionTextB, 0, sizeof sessionTextB);
    std::memset(sessionTextA, 0, sizeof sessionTextA);
    targetServerId = 0;
    originalServerId = 0;
    deviceId = 0;
    std::memset(hostAddress, 0, sizeof hostAddress);
    std::memset(streamPath, 0, sizeof streamPath);
    port = 0;
    streamProfile = 0;
    std::memset(userName, 0, sizeof userName);
    std::memset(password, 0, sizeof password);
    connectKind = 1;
    sessionType = 0;
    eventSessionSetting = 7;
    eventSessionValues[0] = 0;
    eventSessionValues[1] = 0;
    thumbnailWidth = 0;
    thumbnailHeight = 0;
    thumbnailFlag = 0;
    std::memset(loginBlock, 0, sizeof loginBlock);
    std::memset(backupText, 0, sizeof backupText);
    eventSessionFlag = 0;
    std::memset(eventSessionText1, 0, sizeof eventSessionText1);
    std::memset(eventSessionText2, 0, sizeof eventSessionText2);
    eventSessionFlag2 = 0;
}

inline void SConnectSessionInfo::CopyText(char* field, size_t width, std::string_view text, size_t limit)
{
    if (width == 0)
        return;
    size_t length = text.find('\0');
    if (length == std::string_view::npos)
        length = text.size();
    if (length > limit)
        length = limit;
    if (length > width - 1)
        length = width - 1;
    std::memcpy(field, text.data(), length);
    std::memset(field + length, 0, width - length);
}
