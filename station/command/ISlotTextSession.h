#pragma once
// What the matrix server asks of a server slot's XATEXTSESSION/1.0 channel
// (CTextSessionClient implements it): the session object a login hands its
// connection to, stopping it before the next login, the slot it belongs to,
// the two observers through which the server's privacy masks and analytics
// updates reach the matrix server, and the point-of-sale records it keeps for
// the screen window.
//
// Observers are called on the session's thread; the matrix server's take the
// slot lock, so nobody stops a session while holding that lock.
#include <cstdint>
#include <string>

class CMdxRecord;
class IXaspTextSession;
struct PosTransactionInfo;
struct PosRect;
struct PosPoint;

class ISlotTextSession {
public:
    using BodyObserver = void (*)(const std::string& body, void* user);
    // One analytics entry of a camera; absent values are null.
    using IVSObserver = void (*)(uint32_t cameraId, int reserved, const std::string* configText,
                                 const int* calibration, const uint32_t* functionsPrivilege,
                                 const std::string* resultText, const std::string* objectScrambleText, void* user);

    virtual ~ISlotTextSession() = default;

    // The object IXASPClient::Login and Logout take.
    virtual IXaspTextSession* Session() = 0;
    // Closes the channel and stops its thread (waits for it).
    virtual void Disconnect() = 0;
    // The server slot index the session reports its messages with.
    virtual void SetServerId(int serverId) = 0;
    virtual void SetPrivacyMaskObserver(BodyObserver observer, void* user) = 0;
    virtual void SetIVSObserver(IVSObserver observer, void* user) = 0;

    // The camera's point-of-sale record; false when there is none.
    virtual bool GetPOSSetting(uint64_t cameraId, PosTransactionInfo& record) = 0;
    // Where and from which line the camera's text is drawn in `rect`; false
    // when the camera has no record.
    virtual bool GetPOSDisplayRect(uint64_t cameraId, int& firstLine, int& firstScrollingLine, PosRect& rect,
                                   PosPoint& origin, int lineHeight) = 0;
    // The shapes the server keeps sending for the camera; false when there
    // are none.
    virtual bool GetMdx(uint64_t cameraId, CMdxRecord& record) = 0;
};
