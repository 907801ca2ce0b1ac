#pragma once
// A fake XASP recording server for end-to-end tests and the demo.
//
// One listener on 127.0.0.1 at a port the system picks, one thread per
// connection. It reads each request head (up to the empty line) and its body
// ("Content-Length:", or "Password-Length:" plus "DualPassword-Length:"),
// records every request verbatim, and answers:
//   DESCRIBE          200 with the first segment's stream format record as body
//   SETUP             200 with "Session:" and "Total-Time:"; the connection
//                     stays open and becomes the session's media connection
//   PLAY              starts (or resumes) the session's media
//   PAUSE, SEEK       pause the media / are acknowledged (a recording: SEEK
//                     moves to the picture at its "Time:", 457 outside)
//   RANGE             a recording: 200 with "Start-Time:" (Unix seconds),
//                     "Frame-Rate:" and "Frame-Count:"; else as below
//   ENABLEAUDIOVIDEO  acknowledged
//   TEARDOWN          ends the session's media and closes its connection
//   anything else     the reply set with SetReply, or 501
// Session requests name an unknown session: 454. Every reply carries the
// request's CSeq and its protocol token unless a fault says otherwise.
//
// Media: a SETUP in XASP/1.0 gets raw messages (a length word, then one
// payload of sub-frames); in XASP/2.0 every payload goes behind a frame header
// of 32 or 56 bytes, or of 36 or 60 bytes with a scrambled payload when the
// client offered "SupportStreamEncryptType:" 1 or more. A version-2 session
// also gets each segment's format record in the stream (frame type 0x80), so
// a second segment announces a new picture size mid-stream. Frames are paced
// at the stream's frame rate unless told otherwise.
//
// Streams per path: once AddStream named a path, DESCRIBE and SETUP are
// served by the URL they carry. The path is what follows the host, without
// its leading "/" and with the query ("live/1?profile=1", "LV/ch3/main"); a
// path no stream was added for is served as a missing stream (DESCRIBE 404).
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/LoopbackPeer.h"

namespace xatest {

// One payload of sub-frames (the station's payload form, see
// tools/streampack/PayloadPacker.h).
struct XaspMediaFrame {
    std::string payload;
    bool key = false;
};

// Frames that share one stream format record.
struct XaspMediaSegment {
    std::string formatRecord;
    std::vector<XaspMediaFrame> frames;
};

struct XaspFakeStream {
    std::vector<XaspMediaSegment> segments;
    int fps = 25;
};

enum class XaspMediaFault {
    None,
    CloseConnection,       // the server closes the media connection
    Stall,                 // the server stops sending and keeps the connection open
    LengthWordTooLarge,    // a length word of 0x1000000
    UnknownHeaderLength,   // XASP/2.0: a frame header of 40 bytes
    PayloadTooLong,        // XASP/2.0: a payload length of 0x1000000
    ScramblePrefixNotZero, // XASP/2.0 scrambled: a payload that starts with 1
    FormatRecordTooLong,   // XASP/2.0: a format record of 101 bytes
};

struct XaspMediaOptions {
    // 32 or 56; a scrambled session uses 36 or 60.
    int headerLength = 32;
    // Scramble when the client offers it.
    bool scramble = true;
    // Frames per second of the pacing; 0: the stream's rate, negative: none.
    double paceFps = 0;
    // XASP/2.0: send each segment's format record in the stream.
    bool inStreamFormatRecords = true;
    XaspMediaFault fault = XaspMediaFault::None;
    // The fault replaces the frame of this index (counted over all segments).
    int faultAtFrame = 0;
    // After this many frames the media waits for ReleaseHold() (-1: never).
    int holdAfterFrames = -1;
    // Passes over the stream's segments; 0: without end.
    int repeat = 1;
    // Not negative: each stream is a recording that begins at this Unix time,
    // picture k at recordingStart + k / fps (the stream's rate, 25 when 0).
    // It is played once; SEEK moves to a picture and PLAY goes on from there.
    int64_t recordingStart = -1;
};

// What to do wrong when answering one method.
struct XaspMethodFault {
    int status = 200;
    // Reply token; empty: the request's.
    std::string token;
    // Header names left out of the reply ("Session", "Content-Length", ...).
    std::vector<std::string> dropKeys;
    // Replaces the value of "Content-Length:" when not empty.
    std::string contentLength;
    // Sends the head and half the body, then closes.
    bool closeMidBody = false;
    // Closes without answering.
    bool closeWithoutReply = false;
    // Waits this long before answering; -1: never answers (until the client
    // closes or the server stops).
    int stallMs = 0;
};

struct XaspCannedReply {
    int status = 200;
    std::string token; // empty: the request's
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;  // sent with "Content-Length:" when not empty
};

struct XaspRecordedRequest {
    std::string method;
    std::string url;
    std::string token;
    int cseq = -1;
    std::string head; // verbatim, up to and including the empty line
    std::string body;
    // The value of a header of the request ("" when missing).
    std::string Header(const std::string& name) const;
};

struct XaspSessionStats {
    uint32_t session = 0;
    int version = 1;
    bool scrambled = false;
    int headerLength = 0;    // 0 for raw media
    int framesSent = 0;      // media frames, format records not counted
    uint64_t payloadBytes = 0; // plain payload bytes of those frames
    std::string acknowledge; // what the client sent on the media connection
    bool ended = false;      // media loop finished
};

class XaspFakeServer {
public:
    using Handler = std::function<void(const XaspRecordedRequest&, LoopbackConnection&)>;

    // `port` 0 lets the system pick one; a given port lets a test bring a
    // stopped server back where its clients look for it. Any 127.x.y.z
    // address serves; a station tells its servers apart by address and port.
    explicit XaspFakeServer(XaspFakeStream stream = {}, XaspMediaOptions media = {}, int port = 0,
                            std::string address = "127.0.0.1");
    bool IsListening() const { return m_server->IsListening(); }
    ~XaspFakeServer();
    XaspFakeServer(const XaspFakeServer&) = delete;
    XaspFakeServer& operator=(const XaspFakeServer&) = delete;

    int Port() const { return m_server->Port(); }
    std::string Url() const { return "xasp://" + m_address; }

    // Serves `stream` for the URL path `path` (see above) instead of the
    // stream given at construction.
    void AddStream(const std::string& path, XaspFakeStream stream);
    // Replaces the stream given at construction (a program that listens
    // before its stream is made hands it over here).
    void SetStream(XaspFakeStream stream);

    void SetFault(const std::string& method, XaspMethodFault fault);
    void SetReply(const std::string& method, XaspCannedReply reply);
    // Called with every request once it is recorded, on its connection's
    // thread.
    using RequestObserver = std::function<void(const XaspRecordedRequest&)>;
    void SetRequestObserver(RequestObserver observer);
    // Takes the whole connection for a method (after the request was read and
    // recorded).
    void SetHandler(const std::string& method, Handler handler);
    // Runs with every request once it is recorded, before it is answered, on
    // its connection's thread; it may wait (for a stream still being made).
    // False answers the request 503 instead.
    using RequestGate = std::function<bool(const XaspRecordedRequest&)>;
    void SetRequestGate(RequestGate gate);

    std::vector<XaspRecordedRequest> Requests() const;
    std::vector<XaspRecordedRequest> Requests(const std::string& method) const;
    // True once `count` requests of the method were recorded.
    bool WaitForRequests(const std::string& method, size_t count, int timeoutMs) const;

    std::vector<XaspSessionStats> Sessions() const;
    // True once the media loop of every started session ended and at least
    // `sessions` sessions were set up.
    bool WaitForMediaEnd(size_t sessions, int timeoutMs) const;
    // True once a session has sent `frames` media frames (or ended).
    bool WaitForFramesSent(int frames, int timeoutMs) const;
    void ReleaseHold();

    // Serves a connection accepted elsewhere (a front that serves several
    // protocols on one port) on the caller's thread, as if this server had
    // accepted it; returns when the connection ends.
    void ServeConnection(LoopbackConnection& connection) { Serve(connection); }

    void Stop();

private:
    struct Session;

    void Serve(LoopbackConnection& connection);
    void Answer(const XaspRecordedRequest& request, LoopbackConnection& connection);
    void Reply(LoopbackConnection& connection, const XaspRecordedRequest& request, int status,
               std::vector<std::pair<std::string, std::string>> headers, const std::string& body,
               const std::string& replyToken = {});
    void Describe(const XaspRecordedRequest& request, LoopbackConnection& connection);
    void Setup(const XaspRecordedRequest& request, LoopbackConnection& connection);
    void SessionRequest(const XaspRecordedRequest& request, LoopbackConnection& connection);
    void StreamMedia(Session& session, LoopbackConnection& connection);
    void StreamRecording(Session& session, LoopbackConnection& connection);
    void Range(const XaspRecordedRequest& request, LoopbackConnection& connection);
    bool SendFrame(Session& session, LoopbackConnection& connection, const XaspMediaFrame& frame);
    bool SendFormatRecord(Session& session, LoopbackConnection& connection, const std::string& record);
    bool SendFault(Session& session, LoopbackConnection& connection);
    bool SendMessage(Session& session, LoopbackConnection& connection, uint16_t frameType,
                     const std::string& payload);
    // Waits until the session may send (playing, not paused, not held);
    // false when it is to end.
    bool WaitToSend(Session& session, int framesSent);
    void Pace(Session& session);
    void ReadAcknowledge(Session& session, LoopbackConnection& connection);
    XaspMethodFault FaultFor(const std::string& method) const;
    std::shared_ptr<Session> FindSession(uint32_t id) const;
    // The stream a DESCRIBE or SETUP of `url` is served from.
    std::shared_ptr<const XaspFakeStream> StreamFor(const std::string& url) const;

    XaspMediaOptions m_media;
    std::string m_address;

    mutable std::mutex m_lock;
    mutable std::condition_variable m_changed;
    bool m_stopping = false;
    bool m_holdReleased = false;
    uint32_t m_nextSession = 7001;
    std::map<std::string, XaspMethodFault> m_faults;
    std::map<std::string, XaspCannedReply> m_replies;
    std::map<std::string, Handler> m_handlers;
    std::map<std::string, std::shared_ptr<const XaspFakeStream>> m_paths;
    std::shared_ptr<const XaspFakeStream> m_stream;
    RequestObserver m_observer;
    RequestGate m_gate;
    std::vector<XaspRecordedRequest> m_requests;
    std::vector<std::shared_ptr<Session>> m_sessions;

    // Last member: its handler threads use everything above.
    std::unique_ptr<LoopbackServer> m_server;
};

// A reply head: the status line in `token`, "CSeq:", the headers in order
// and the empty line. Every reply of the fake server and its services is
// written by it.
std::string ReplyHead(const std::string& token, int status, int cseq,
                      const std::vector<std::pair<std::string, std::string>>& headers);
// "Key: value\r\n" lines (the canned texts of the services' options) as
// headers.
std::vector<std::pair<std::string, std::string>> HeaderLines(const std::string& lines);
// A 200 reply of the lines and the body, in `token` (empty: the request's).
XaspCannedReply LinesReply(const std::string& lines, std::string body = {}, std::string token = {});

// A raw (XASP/1.0) media message: the length word, then the payload.
std::string MakeXaspRawMessage(const std::string& payload);
// A frame-header (XASP/2.0) media message: the length word (the header
// length), the header, then the payload, plain behind 32 and 56 bytes,
// scrambled (ScrambleStreamPayload) behind 36 and 60. The header carries the
// plain length at 4, `sequence` at 12 (and times 40 at 8), the frame type at
// 18 and, when scrambled, the scrambled length in its last word.
std::string MakeXaspFramedMessage(int headerLength, uint16_t frameType, const std::string& payload,
                                  uint32_t sequence = 0, uint32_t fillerSeed = 1);

// The path of a request URL as AddStream names it: "xasp://h/live/1?profile=1"
// gives "live/1?profile=1"; a URL without "://" is taken as a path.
std::string XaspUrlPath(const std::string& url);

} // namespace xatest
