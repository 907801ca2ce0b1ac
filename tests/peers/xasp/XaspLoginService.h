#pragma once
// Login methods of the fake XASP server: GETLOGINHANDSHAKINGKEY, QUERYSERVER,
// USERLOGIN (replies in XASP/1.0 or XASP/2.0 with camera lists, rights, code
// page and the 172-byte time-zone record) and USERLOGOUT. The service decodes
// every password body itself (its own stream cipher and Base64, under the key
// it is given) and checks it against its account, so a station that encodes
// wrongly is refused with "User-Valid: 0".
//
// When a login asks for a text session and the service offers one
// ("HasTextSession: 1"), the login's connection becomes a text-session peer:
// the tests drive it (TakeTextSession), or, in auto-answer mode (the demo
// server), the service acknowledges keep-alives and closes on USERLOGOUT.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tests/peers/textsession/TextSessionPeer.h"
#include "tests/peers/xasp/XaspFakeServer.h"

namespace xatest {

// One camera as a version-2 reply lists it (a version-1 reply joins the
// fields into comma-separated lines).
struct XaspFakeCamera {
    int channel = 0;
    uint32_t id = 0;
    int type = 0;
    std::string name;
    std::string model;
    bool talk = false;
    bool ptz = false;
    // "Camera-LensPosition_%d:" and "Camera-LensType_%d:"; without a lens
    // position the fisheye keys below are sent instead (those set).
    std::optional<std::string> lensPosition;
    std::optional<std::string> lensType;
    std::vector<std::pair<std::string, std::string>> fisheyeKeys;  // e.g. {"Camera-FOV", "190"}
    std::string lensDescription;
};

// Messages an auto-answered text session pushes to the station: whole
// XATEXTSESSION/1.0 messages (request line, headers, empty line, body of
// Content-Length bytes), one every period, passing over the list `repeat`
// times (0: without end).
struct XaspTextPush {
    std::vector<std::string> messages;
    int periodMs = 1000;
    int repeat = 0;
    // Set: no further message is pushed (a test ends the server's updates
    // while its video goes on).
    std::shared_ptr<std::atomic<bool>> stopped = std::make_shared<std::atomic<bool>>(false);
};

// Cuts a file's bytes into whole text-session messages; false with the
// reason when a message is cut short or lacks its Content-Length.
bool SplitTextSessionMessages(const std::string& bytes, std::vector<std::string>& messages, std::string& error);

enum class XaspTextSessionMode {
    None,        // "HasTextSession: 0"
    Manual,      // the test takes the peer and drives it
    AutoAnswer,  // ACK every KEEPALIVE, close on USERLOGOUT
};

struct XaspLoginOptions {
    std::string user = "admin";
    std::string password = "admin";
    // Required as the dual password when not empty.
    std::string dualPassword;
    // The key the server decodes passwords with.
    std::string cipherKey = "XaVoLoginKey";
    // Issued by GETLOGINHANDSHAKINGKEY; 0 issues none (the key stays 0).
    uint32_t handshakeKey = 0;
    // Token of the USERLOGIN reply: 1 or 2.
    int version = 2;
    std::string serverType = "Pallador Desk";
    std::string modelType = "NVR-16";
    std::string serverVersion = "3.5.0.1";
    // "ServerCodePageCap:", left out when unset.
    std::optional<uint32_t> serverCodePage;
    uint32_t sessionNo = 4242;
    bool sendUserValid = true;
    // Rights; a right left unset is left out of the reply.
    std::vector<std::pair<std::string, std::string>> rights = {
        {"Allow-Channels", "16"}, {"EMap", "1"}, {"Edit-EMap", "1"}, {"AllowSmartGuard", "1"},
        {"AllowPOS", "1"},        {"AllowCounting", "0"}, {"IO-Control", "1"}};
    std::vector<XaspFakeCamera> cameras;
    // Version 2: the bytes behind the head and their announced size
    // (default: the record's length).
    std::string timeZoneRecord;
    std::optional<int> timeZoneInfoSize;
    XaspTextSessionMode textSession = XaspTextSessionMode::None;
    uint32_t metadataExtension = 0;
    // Auto-answer mode: what every text session is sent.
    XaspTextPush textPush;
};

// What the service saw of one GETLOGINHANDSHAKINGKEY or USERLOGIN.
struct XaspSeenLogin {
    std::string method;
    std::string user;
    std::string password;      // decoded
    std::string dualPassword;  // decoded (USERLOGIN: from "DualPwdContent")
    bool hasDualPassword = false;
    bool accepted = false;
};

class XaspLoginService {
public:
    XaspLoginService(XaspFakeServer& server, XaspLoginOptions options);
    ~XaspLoginService();
    XaspLoginService(const XaspLoginService&) = delete;
    XaspLoginService& operator=(const XaspLoginService&) = delete;

    // Ends the auto-answered text sessions (within half a second); call it
    // before stopping the server, whose stop waits for its handlers.
    void Stop() { m_stopping = true; }

    std::vector<XaspSeenLogin> Logins() const;
    // The peer on the connection of the next handed-over login, waiting up
    // to timeoutMs for one.
    std::unique_ptr<TextSessionPeer> TakeTextSession(int timeoutMs);
    // Text sessions that the auto-answer mode saw end with USERLOGOUT.
    int TextSessionLogouts() const;

    // The service's own decoding, for tests of the fake itself.
    static std::string Decode(const std::string& key, std::string bytes);
    static bool DecodeBase64(const std::string& text, std::string& bytes);

private:
    void OnHandshake(const XaspRecordedRequest& request, LoopbackConnection& connection);
    void OnQueryServer(const XaspRecordedRequest& request, LoopbackConnection& connection);
    void OnLogin(const XaspRecordedRequest& request, LoopbackConnection& connection);
    void OnLogout(const XaspRecordedRequest& request, LoopbackConnection& connection);
    std::string LoginReplyHead(const XaspRecordedRequest& request, bool valid) const;
    void AutoAnswer(LoopbackConnection connection);
    // Sends the pushed messages that are due; the wait until the next one
    // (at most `idleMs`) comes back in `waitMs`. False when sending failed.
    struct PushState;
    bool PushDueTextMessages(TextSessionPeer& peer, PushState& state, int idleMs, int& waitMs) const;
    void Record(XaspSeenLogin login);

    // Counts handlers running on the server's threads; the service waits for
    // them before it goes.
    class Active;

    XaspFakeServer& m_server;
    XaspLoginOptions m_options;
    std::atomic<int> m_active{0};
    std::atomic<bool> m_stopping{false};
    mutable std::mutex m_lock;
    std::condition_variable m_changed;
    std::vector<XaspSeenLogin> m_logins;
    std::vector<std::unique_ptr<TextSessionPeer>> m_sessions;
    int m_textSessionLogouts = 0;
};

} // namespace xatest
