#pragma once
// Client side of XATEXTSESSION/1.0: a server-driven text channel over which a
// recording server pushes point-of-sale and metadata texts, OSD settings,
// analytics data, privacy masks, failover addresses and kick notices.
//
// The session has no connection of its own: a successful XASP login whose
// reply offers a text session hands its connection over (HandOverTo this
// object, then Start). From then on the server sends requests, and the
// station only answers with ACK, sends KEEPALIVE every 60 s and USERLOGOUT at
// the end. A server that leaves keep-alives unanswered for 180 s loses the
// session.
//
// Threads: the session thread reads the socket, runs every handler and the
// observers, and sends ACK and KEEPALIVE; Logout and Disconnect run on the
// caller's thread. Sends of both threads go through one send lock so their
// messages never interleave on the wire.
// Between messages the session thread sleeps on the socket and an eventfd
// together, until bytes arrive, a command or another thread wakes it, or the
// next time rule (keep-alive, silence, a POS text's time-out) is due; it does
// not wake up in between. A session clock that is set (a test's) must
// announce it with platform::NotifyClockSet.
// Locks: the observer lock, the POS list's lock, the active-event lock, the
// Mdx store's lock and the send lock are never held together, and none is held while a message is posted to the owner.
#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "common/Logger.h"
#include "common/SocketHelper.h"
#include "common/XaThread.h"
#include "platform/ClockSet.h"
#include "platform/PollWaker.h"
#include "station/bridge/LocalTimeSource.h"
#include "station/bridge/PosTransactionList.h"
#include "station/bridge/TextSessionEvent.h"
#include "station/bridge/TextSessionMessage.h"
#include "station/command/ISlotTextSession.h"
#include "station/overlay/MdxSource.h"
#include "station/video/OsdFormat.h"
#include "xasp/IXaspTextSession.h"

class CTextSessionClient : public CSocketHelper, public ISlotTextSession, public IXaspTextSession {
public:
    static constexpr const char* kProtocol = "XATEXTSESSION/1.0";
    static constexpr const char* kDefaultServerType = "Pallador Desk";
    static constexpr const char* kLoggerName = "TEXTSESSION_CLIENT_LOGGER";

    // Session states: IXaspTextSession's kNotStarted, kRunning and kEnded.

    // Keep-alive period and the silence after which the session is given up.
    static constexpr int64_t kKeepAliveSeconds = 60;
    static constexpr int64_t kReplyTimeoutSeconds = 180;
    // Longest sleep of the session thread between two looks at these rules,
    // so that a step of the local clock delays them by at most this.
    static constexpr int kMaxSleepMs = static_cast<int>(kKeepAliveSeconds) * 1000;
    // Every byte of a message and its body must arrive within this wait.
    static constexpr int kDefaultReadTimeoutMs = 5000;

    // Limits of one message. A server never sends more; a message beyond
    // them ends the session (reason 5) rather than making the station hold it.
    static constexpr size_t kMaxRequestLineBytes = 8 * 1024;
    static constexpr size_t kMaxHeadBytes = 64 * 1024;
    static constexpr int kMaxBodyBytes = 16 * 1024 * 1024;
    static constexpr uint32_t kMaxRawLength = 64 * 1024 * 1024;
    // Method and protocol words longer than this are not words of the
    // protocol.
    static constexpr size_t kMaxWordLength = 31;
    // Four-digit analytics keys ("%04d") name at most this many entries.
    static constexpr int kMaxIVSChannels = 10000;
    // Two-digit mark-region keys ("MarkRegion_%02d:") name at most this many.
    static constexpr int kMaxMarkRegions = 100;
    // The server type whose events get a second, device-less notice.
    static constexpr const char* kPodlineServerType = "Podline";

    // Observers; each gets its user value last.
    using BodyObserver = ISlotTextSession::BodyObserver;
    using IVSObserver = ISlotTextSession::IVSObserver;
    using StreamStatusObserver = void (*)(const std::string& body, const int* serverId, void* user);
    using ConnectDataObserver = void (*)(const char* body, int length, void* user);
    using TransactionObserver = void (*)(const PosTransactionInfo& record, void* user);
    using EventActionObserver = void (*)(int eventType, uint32_t eventEnable, std::string message, int serverId,
                                         int deviceId, int actionType, const std::vector<std::string>& regions,
                                         uint32_t displayText, uint32_t displayColorEdge, uint32_t edgeColor,
                                         void* user);
    using EventEnableObserver = void (*)(int serverId, int deviceId, uint32_t eventEnable, void* user);

    CTextSessionClient();
    ~CTextSessionClient() override;

    // Hand-over from the login: the login sets these (the code page only on
    // a session that never ran), then starts the session with its socket.
    // Taking the socket, starting the keep-alive clocks and the state
    // becoming kRunning are one step under the start lock, so a second login
    // right after sees a running session and keeps its own socket (which it
    // closes) instead of closing the one the session thread reads. False,
    // the socket left with the caller, when a session runs or its thread is
    // still held, or the thread could not be started.
    bool Start(CSocketHelper& connection) override;
    int State() const override { return m_state.load(); }

    void SetMetadataExtension(uint32_t flag) override { m_metadataExtension = flag; }
    uint32_t MetadataExtension() const { return m_metadataExtension; }
    // Replaces the server type text unless the given text is empty.
    void SetClientName(const std::string& serverType) override;
    std::string ServerType() const;
    // Non-zero: event texts arrive in UTF-8.
    void SetServerCodePage(int codePage) override { m_serverCodePage = codePage; }
    int ServerCodePage() const { return m_serverCodePage; }

    // Sends USERLOGOUT, then disconnects. False (and still connected) when
    // the send failed.
    bool Logout() override;
    // Shuts the socket down, so a read in progress ends at once, stops and
    // joins the session thread, then closes the socket. The session is not
    // started afterwards and posts nothing for this end. Harmless when
    // repeated.
    void Disconnect() override;

    // "ACK XATEXTSESSION/1.0 200 OK" (ok) or "... 606 FAIL" with the text as
    // body; false when sending failed.
    bool SendAck(bool ok, const std::string& text);
    bool SendKeepAlive();

    // The session's point-of-sale records (see CPosTransactionList). The
    // transaction observer sees a record before it is stored. Any thread
    // (agent streams store theirs through ForwardPOSTransaction).
    void StoreTransaction(const PosTransactionInfo& record);
    bool GetPOSSetting(uint64_t cameraId, PosTransactionInfo& record) override;
    bool GetPOSDisplayRect(uint64_t cameraId, int& firstLine, int& firstScrollingLine, PosRect& rect,
                           PosPoint& origin, int lineHeight) override;
    void ExpirePOSText();

    // Owner and identity. Messages are posted only with a sink and a server
    // id other than -1.
    void SetServerId(int serverId) override { m_serverId.store(serverId); }
    int ServerId() const { return m_serverId.load(); }
    void SetMessageSink(TextSessionMessageSink sink);

    void SetProfileObserver(BodyObserver observer, void* user) { SetSlot(m_profile, observer, user); }
    void SetPrivacyMaskObserver(BodyObserver observer, void* user) override
    {
        SetSlot(m_privacyMask, observer, user);
    }
    void SetIODeviceObserver(BodyObserver observer, void* user) { SetSlot(m_ioDevice, observer, user); }
    void SetPTZLockObserver(BodyObserver observer, void* user) { SetSlot(m_ptzLock, observer, user); }
    void SetIVSObserver(IVSObserver observer, void* user) override { SetSlot(m_ivs, observer, user); }
    IXaspTextSession* Session() override { return this; }
    void SetStreamStatusObserver(StreamStatusObserver observer, void* user)
    {
        SetSlot(m_streamStatus, observer, user);
    }
    void SetConnectDataObserver(ConnectDataObserver observer, void* user) { SetSlot(m_connectData, observer, user); }
    void SetTransactionObserver(TransactionObserver observer, void* user) { SetSlot(m_transaction, observer, user); }
    void SetEventActionObserver(EventActionObserver observer, void* user) { SetSlot(m_eventAction, observer, user); }
    void SetEventEnableObserver(EventEnableObserver observer, void* user) { SetSlot(m_eventEnable, observer, user); }

    // Non-zero: event starts and ends are also posted (0x7F2).
    void SetEventStateMessages(int flag) { m_eventStateMessages.store(flag); }
    // A copy of the active-event table (event id to event).
    std::map<uint32_t, CTextSessionEvent> ActiveEvents() const;

    // The shapes the server sent for the camera in METADATAEXTENSION
    // messages of the last 2000 ms; false unless the login offered the
    // extension and shapes have arrived. Any thread.
    bool GetMdx(uint64_t cameraId, CMdxRecord& record) override;

    // Outcomes of acknowledgements of TEXTTESTCONNECT and TEXTCONNECT.
    int TestConnect() const { return m_testConnect.load(); }
    int ConnectState() const { return m_connectState.load(); }
    // When the server last acknowledged a keep-alive (the session's start
    // until it first does).
    CFileDateTime ReplyTime() const;
    // The body of the last TALKBYSOMEONE.
    std::string TalkText() const;
    // A copy of the OSD format as TEXTOSDINFO last set it.
    CXaOsdFormat GetOsdFormat() const;

    // For tests: the clock of the keep-alive, silence and POS rules, and the
    // per-byte read wait.
    void SetClock(LocalTimeSource clock);
    void SetReadTimeout(int milliseconds) { m_readTimeoutMs = milliseconds; }

private:
    template <typename Observer>
    struct ObserverSlot {
        Observer observer = nullptr;
        void* user = nullptr;
    };

    class SessionThread : public CXaThread {
    public:
        explicit SessionThread(CTextSessionClient& owner) : m_owner(owner) { SetThreadName("TextSession"); }
        ~SessionThread() override = default;
        using CXaThread::Acknowledge;
        using CXaThread::CommandCode;
        using CXaThread::IsCommandPending;

    protected:
        uint32_t Run() override { return m_owner.Run(); }
        // The session thread sleeps in poll(): a command must wake it.
        void OnCommandPosted() override { m_owner.m_waker.Wake(); }

    private:
        CTextSessionClient& m_owner;
    };

    // One received message, as Do reads it.
    struct Message {
        std::string requestLine;
        std::string method;
        std::string protocol;
        // The header lines up to and with the empty line.
        std::string head;
        bool hasBody = false;
        std::string body;
    };

    // Thrown inside Do for a message the session will not hold.
    struct OverLimit {
        const char* what;
    };

    uint32_t Run();
    bool Do();
    bool ReadMessage(Message& message);
    bool DecodeBody(Message& message);
    bool Dispatch(const Message& message);
    void KeepAliveRound();
    bool CheckKeepAliveTimeout();
    // Milliseconds until the next time rule is due by the session clock, at
    // most kMaxSleepMs.
    int MsUntilNextRule();
    void WaitForStop();
    CFileDateTime Now() const;

    bool SendWhole(const std::string& bytes);
    void Post(TextSessionMessage message);
    void PostKick(int reason);
    // A keep-alive that could not be sent or was left unanswered ends the
    // session; reported unless the station itself is stopping it.
    void ReportTimeout();
    bool CanPost() const;

    // Handlers of the server's methods.
    void OnTextTransaction(const Message& message);
    void OnMetadataTransaction(const Message& message);
    void OnTextOSDInfo(const Message& message);
    void OnAck(const Message& message);
    void CallBodyObserver(const ObserverSlot<BodyObserver>& slot, const Message& message);
    void OnUpdateIVSInfo(const Message& message);
    void OnTalkBySomeone(const Message& message);
    void OnIMVCameraPosition(const Message& message);
    void OnUpdateFailoverInfo(const Message& message);
    void OnKickByServer(const Message& message);
    void NotifyStreamStatus(const std::string& body);
    void OnConnectData(const Message& message);
    void OnMetadataExtension(const Message& message);
    void OnEventActionInfo(const Message& message);
    void UpdateActiveEvents(int occurred, uint32_t eventId, const std::string& body);
    std::string EventMessageText(int eventType, uint32_t eventEnable, std::string message,
                                 const std::string& eventName) const;
    static PosTransactionInfo ReadTransactionHeaders(const std::string& head);

    static Logger* Log();

    SessionThread m_thread{*this};
    LocalTimeSource m_clock = SystemLocalTime();
    int m_readTimeoutMs = kDefaultReadTimeoutMs;
    // Wakes the session thread from its sleep on the socket.
    platform::PollWaker m_waker;
    platform::ClockSetWatch m_clockSetWatch{[this] { m_waker.Wake(); }};

    std::mutex m_startLock;  // Start and Disconnect; taken before the others
    std::atomic<int> m_state{kNotStarted};
    // Set by Disconnect before it wakes the reader: the failure that follows
    // is the station's own doing and is not reported.
    std::atomic<bool> m_stopping{false};
    // Set by the login, read by the screen window's GetMdx.
    std::atomic<uint32_t> m_metadataExtension{0};
    std::atomic<int> m_mdxReceived{0};
    std::atomic<int> m_eventStateMessages{0};
    std::atomic<int> m_testConnect{0};
    std::atomic<int> m_connectState{0};
    std::atomic<int> m_serverId{-1};
    int m_serverCodePage = 0;

    CPosTransactionList m_posList;
    // Shapes of METADATAEXTENSION messages; its own lock.
    CMdxSource m_mdx;

    // Guards the active-event table only.
    mutable std::mutex m_eventLock;
    std::map<uint32_t, CTextSessionEvent> m_activeEvents;

    // Guards the server type, talk text, OSD format and the two times, which
    // the owner's thread may read or (SendKeepAlive) write.
    mutable std::mutex m_textLock;
    CFileDateTime m_keepAliveTime{0, DateTimeStatus::Null};
    CFileDateTime m_replyTime{0, DateTimeStatus::Null};
    std::string m_serverType = kDefaultServerType;
    std::string m_talkText;
    CXaOsdFormat m_osdFormat;

    std::mutex m_sendLock;
    mutable std::mutex m_sinkLock;
    TextSessionMessageSink m_sink;

    // Held while the profile, privacy-mask, I/O-device and PTZ-lock observers
    // run, and while any observer slot changes.
    CCriticalSectionObject m_observerLock;
    template <typename Observer>
    void SetSlot(ObserverSlot<Observer>& slot, Observer observer, void* user)
    {
        CScopedLock lock(m_observerLock);
        slot = {observer, user};
    }
    template <typename Observer>
    ObserverSlot<Observer> GetSlot(const ObserverSlot<Observer>& slot)
    {
        CScopedLock lock(m_observerLock);
        return slot;
    }

    ObserverSlot<BodyObserver> m_profile;
    ObserverSlot<BodyObserver> m_privacyMask;
    ObserverSlot<BodyObserver> m_ioDevice;
    ObserverSlot<BodyObserver> m_ptzLock;
    ObserverSlot<IVSObserver> m_ivs;
    ObserverSlot<StreamStatusObserver> m_streamStatus;
    ObserverSlot<ConnectDataObserver> m_connectData;
    ObserverSlot<TransactionObserver> m_transaction;
    ObserverSlot<EventActionObserver> m_eventAction;
    ObserverSlot<EventEnableObserver> m_eventEnable;
};

// POS callback of agent streams: stores the record in the given session's
// list (nothing without a session), so agent POS texts show like those of
// TEXTTRANSACTION.
void ForwardPOSTransaction(const PosTransactionInfo& record, void* session);
