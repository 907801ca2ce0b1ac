/*
 * Fakes an XASP server on a LoopbackServer: each accepted connection runs Serve, which reads
 * request heads and bodies, records them, and sends each to a per-method handler, to one of
 * Answer's built-in methods, or to a canned reply. Shared state sits under m_lock: streams,
 * faults, replies, recorded requests, sessions, and the stop and hold flags. Every change to that
 * state signals m_changed, so the Wait methods and the media loops re-check their conditions.
 * SETUP creates a Session and keeps its own connection as the media connection, while PLAY, PAUSE,
 * SEEK and TEARDOWN arrive on other connections and steer that session through its flags.
 */
#include "tests/peers/xasp/XaspFakeServer.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <sstream>

#include "tests/peers/xasp/XaspScrambler.h"

namespace xatest {

namespace {

using Clock = std::chrono::steady_clock;

// How long Serve waits for a request head or body before it gives up on the connection.
constexpr int kRequestWaitMs = 30000;

// Writes into bytes already present, so out must hold at least at + 2 bytes; e.g. 0x1234 puts 0x34
// and then 0x12.
void PutLE16(std::string& out, size_t at, uint16_t value)
{
    out[at] = static_cast<char>(value);
    out[at + 1] = static_cast<char>(value >> 8);
}

// Least significant byte first; e.g. value 40 at offset 0 gives the bytes 40, 0, 0, 0.
void PutLE32(std::string& out, size_t at, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out[at + i] = static_cast<char>(value >> (8 * i));
}

// Four-byte little-endian word, used as the length prefix of every media message.
std::string LE32(uint32_t value)
{
    std::string out(4, '\0');
    PutLE32(out, 0, value);
    return out;
}

// The value after "Name:" on the line that starts with it.
std::string HeaderValue(const std::string& head, const std::string& name)
{
    // The name matches case-sensitively at the start of a line, and the first matching line wins.
    // Leading spaces and a trailing CR or spaces are trimmed, e.g. "CSeq:  7\r" gives "7". A
    // missing name gives an empty string.
    std::istringstream lines(head);
    std::string line;
    const std::string key = name + ":";
    while (std::getline(lines, line)) {
        if (line.rfind(key, 0) != 0)
            continue;
        std::string value = line.substr(key.size());
        value.erase(0, value.find_first_not_of(' '));
        while (!value.empty() && (value.back() == '\r' || value.back() == ' '))
            value.pop_back();
        return value;
    }
    return {};
}

long HeaderNumber(const std::string& head, const std::string& name)
{
    const std::string value = HeaderValue(head, name);
    // A missing header gives 0, and strtol takes only the leading digits, e.g. "12abc" gives 12.
    return value.empty() ? 0 : std::strtol(value.c_str(), nullptr, 10);
}

// Reason phrase for the status line; any unlisted code gets "Error".
const char* ReasonOf(int status)
{
    switch (status) {
    case 200: return "OK";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 404: return "Not Found";
    case 454: return "Session Not Found";
    case 457: return "Invalid Range";
    case 500: return "Internal Server Error";
    case 501: return "Not Implemented";
    case 503: return "Service Unavailable";
    default: return "Error";
    }
}

} // namespace

std::string XaspRecordedRequest::Header(const std::string& name) const
{
    return HeaderValue(head, name);
}

// One set-up session, shared between the thread streaming its media and the connections that PLAY,
// PAUSE, SEEK or TEARDOWN it; its flags and stats change under m_lock.
struct XaspFakeServer::Session {
    std::shared_ptr<const XaspFakeStream> stream;
    XaspSessionStats stats;
    bool playing = false;
    bool paused = false;
    bool tornDown = false;
    // A recording: the picture a SEEK moved to, until the media takes it.
    int seekIndex = -1;
    // Deadline of the next frame, used only by the media thread; StreamMedia and StreamRecording
    // reset it to now when sending starts.
    Clock::time_point nextFrame = Clock::now();
};

namespace {

// A recording without its own rate runs at 25 pictures per second; RANGE and SEEK use the same
// rate.
int RecordingFps(const XaspFakeStream& stream)
{
    return stream.fps > 0 ? stream.fps : 25;
}

// Pictures across all segments, which is the index range that SEEK and RANGE work in.
size_t FrameCount(const XaspFakeStream& stream)
{
    size_t count = 0;
    for (const auto& segment : stream.segments)
        count += segment.frames.size();
    return count;
}

} // namespace

XaspFakeServer::XaspFakeServer(XaspFakeStream stream, XaspMediaOptions media, int port, std::string address)
    : m_media(media), m_address(std::move(address)), m_stream(std::make_shared<const XaspFakeStream>(std::move(stream)))
{
    // Created in the body after every member is initialised, so a connection served at once sees a
    // complete object.
    m_server = std::make_unique<LoopbackServer>([this](LoopbackConnection& c) { Serve(c); }, m_address, port);
}

XaspFakeServer::~XaspFakeServer()
{
    Stop();
}

void XaspFakeServer::Stop()
{
    {
        std::lock_guard lock(m_lock);
        // The flag is set under the lock and then signalled, so stalled answers, WaitToSend, Pace
        // and the media loops wake and leave before the listener stops.
        m_stopping = true;
    }
    m_changed.notify_all();
    m_server->Stop();
}

void XaspFakeServer::AddStream(const std::string& path, XaspFakeStream stream)
{
    std::lock_guard lock(m_lock);
    // Once any path is added, StreamFor picks streams by path only and no longer falls back to the
    // default stream.
    m_paths[path] = std::make_shared<const XaspFakeStream>(std::move(stream));
}

void XaspFakeServer::SetStream(XaspFakeStream stream)
{
    std::lock_guard lock(m_lock);
    // Sessions already set up keep the stream they took; only later DESCRIBE, SETUP and RANGE
    // requests see the new one.
    m_stream = std::make_shared<const XaspFakeStream>(std::move(stream));
}

// Returns a shared pointer, so a stream replaced by SetStream stays alive for sessions still using
// it. With paths set, an unknown path gets an empty stream, which DESCRIBE and RANGE answer with
// 404.
std::shared_ptr<const XaspFakeStream> XaspFakeServer::StreamFor(const std::string& url) const
{
    std::lock_guard lock(m_lock);
    if (m_paths.empty())
        return m_stream;
    const auto found = m_paths.find(XaspUrlPath(url));
    return found != m_paths.end() ? found->second : std::make_shared<const XaspFakeStream>();
}

void XaspFakeServer::SetFault(const std::string& method, XaspMethodFault fault)
{
    std::lock_guard lock(m_lock);
    // One fault per method; a later call replaces the earlier fault.
    m_faults[method] = std::move(fault);
}

void XaspFakeServer::SetReply(const std::string& method, XaspCannedReply reply)
{
    std::lock_guard lock(m_lock);
    m_replies[method] = std::move(reply);
}

void XaspFakeServer::SetRequestObserver(RequestObserver observer)
{
    std::lock_guard lock(m_lock);
    m_observer = std::move(observer);
}

void XaspFakeServer::SetHandler(const std::string& method, Handler handler)
{
    std::lock_guard lock(m_lock);
    // A handler takes over the connection: Serve returns after calling it, and neither faults nor
    // canned replies apply to that method.
    m_handlers[method] = std::move(handler);
}

void XaspFakeServer::SetRequestGate(RequestGate gate)
{
    std::lock_guard lock(m_lock);
    // A request the gate rejects is answered 503, and the connection goes on to read its next
    // request.
    m_gate = std::move(gate);
}

std::vector<XaspRecordedRequest> XaspFakeServer::Requests() const
{
    std::lock_guard lock(m_lock);
    return m_requests;
}

std::vector<XaspRecordedRequest> XaspFakeServer::Requests(const std::string& method) const
{
    std::vector<XaspRecordedRequest> found;
    std::lock_guard lock(m_lock);
    for (const auto& request : m_requests)
        if (request.method == method)
            found.push_back(request);
    return found;
}

bool XaspFakeServer::WaitForRequests(const std::string& method, size_t count, int timeoutMs) const
{
    std::unique_lock lock(m_lock);
    // Counts the recorded requests of that method again on each wake; requests are recorded before
    // they are answered, so this can return true before the reply is sent.
    return m_changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] {
        return static_cast<size_t>(std::count_if(m_requests.begin(), m_requests.end(),
                                                 [&](const auto& r) { return r.method == method; }))
            >= count;
    });
}

std::vector<XaspSessionStats> XaspFakeServer::Sessions() const
{
    std::vector<XaspSessionStats> stats;
    std::lock_guard lock(m_lock);
    for (const auto& session : m_sessions)
        stats.push_back(session->stats);
    return stats;
}

bool XaspFakeServer::WaitForMediaEnd(size_t sessions, int timeoutMs) const
{
    std::unique_lock lock(m_lock);
    return m_changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] {
        // Also needs at least `sessions` sessions; a SETUP rejected by a fault is never added, so
        // it never counts.
        return m_sessions.size() >= sessions
            && std::all_of(m_sessions.begin(), m_sessions.end(), [](const auto& s) { return s->stats.ended; });
    });
}

bool XaspFakeServer::WaitForFramesSent(int frames, int timeoutMs) const
{
    std::unique_lock lock(m_lock);
    return m_changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] {
        // True once any one session has sent `frames` frames or has ended, so a stream that ends
        // short still releases the wait.
        return std::any_of(m_sessions.begin(), m_sessions.end(),
                           [&](const auto& s) { return s->stats.framesSent >= frames || s->stats.ended; });
    });
}

void XaspFakeServer::ReleaseHold()
{
    {
        std::lock_guard lock(m_lock);
        // The release is permanent: once it is set, holdAfterFrames holds no session again.
        m_holdReleased = true;
    }
    m_changed.notify_all();
}

XaspMethodFault XaspFakeServer::FaultFor(const std::string& method) const
{
    std::lock_guard lock(m_lock);
    const auto found = m_faults.find(method);
    // Returned by value so the caller uses it without holding the lock; a method without a fault
    // gets a default-constructed one.
    return found == m_faults.end() ? XaspMethodFault{} : found->second;
}

// Linear search by id; an unknown id gives null.
std::shared_ptr<XaspFakeServer::Session> XaspFakeServer::FindSession(uint32_t id) const
{
    std::lock_guard lock(m_lock);
    for (const auto& session : m_sessions)
        if (session->stats.session == id)
            return session;
    return nullptr;
}

void XaspFakeServer::Serve(LoopbackConnection& connection)
{
    // One request per connection is the client's habit; a client that sends
    // more is served in turn.
    for (;;) {
        // A closed connection, or one that sends no full head within kRequestWaitMs, ends Serve.
        const ReadResult head = connection.ReadUntil("\r\n\r\n", kRequestWaitMs);
        if (head.closed || head.timedOut)
            return;
        XaspRecordedRequest request;
        request.head = head.bytes;
        // The request line gives method, URL and protocol token in that order; missing fields stay
        // empty.
        std::istringstream line(head.bytes.substr(0, head.bytes.find("\r\n")));
        line >> request.method >> request.url >> request.token;
        // A missing CSeq becomes 0, which the reply echoes.
        request.cseq = static_cast<int>(HeaderNumber(head.bytes, "CSeq"));
        long bodyLength = HeaderNumber(head.bytes, "Content-Length");
        // Without a positive Content-Length the body is taken as the passwords, whose lengths add
        // up; e.g. Password-Length 8 and DualPassword-Length 4 read 12 bytes.
        if (bodyLength <= 0)
            bodyLength = HeaderNumber(head.bytes, "Password-Length") + HeaderNumber(head.bytes, "DualPassword-Length");
        if (bodyLength > 0)
            request.body = connection.ReadExactly(static_cast<size_t>(bodyLength), kRequestWaitMs).bytes;
        Handler handler;
        RequestObserver observer;
        RequestGate gate;
        {
            // The request is recorded and the handler, observer and gate are copied under the
            // lock, then called outside it, so they may call back into the server.
            std::lock_guard lock(m_lock);
            m_requests.push_back(request);
            const auto found = m_handlers.find(request.method);
            if (found != m_handlers.end())
                handler = found->second;
            observer = m_observer;
            gate = m_gate;
        }
        // Wakes WaitForRequests for the request just recorded.
        m_changed.notify_all();
        if (observer)
            observer(request);
        if (gate && !gate(request)) {
            Reply(connection, request, 503, {}, {});
            continue;
        }
        // Checked after the gate, so a rejected request never reaches its handler.
        if (handler) {
            handler(request, connection);
            return;
        }
        Answer(request, connection);
        // Setup returns only after its media stream has ended, so a SETUP connection is never read
        // for another request.
        if (!connection.IsOpen() || request.method == "SETUP")
            return;
    }
}

void XaspFakeServer::Answer(const XaspRecordedRequest& request, LoopbackConnection& connection)
{
    // A negative stallMs holds the request unanswered until the client closes, for up to 600000 ms
    // (ten minutes). A positive stallMs delays the answer by that long, but Stop cuts the delay
    // short.
    const XaspMethodFault fault = FaultFor(request.method);
    if (fault.stallMs < 0) {
        connection.ReadUntilClose(600000);
        connection.Close();
        return;
    }
    if (fault.stallMs > 0) {
        std::unique_lock lock(m_lock);
        m_changed.wait_for(lock, std::chrono::milliseconds(fault.stallMs), [&] { return m_stopping; });
    }
    if (fault.closeWithoutReply) {
        connection.Close();
        return;
    }
    // Built-in methods come before canned replies, so SetReply cannot override DESCRIBE, SETUP or
    // the session methods.
    if (request.method == "DESCRIBE")
        return Describe(request, connection);
    if (request.method == "SETUP")
        return Setup(request, connection);
    // RANGE is built in only when recordingStart is 0 or more; otherwise it falls through to the
    // canned replies like any other method.
    if (request.method == "RANGE" && m_media.recordingStart >= 0)
        return Range(request, connection);
    if (request.method == "PLAY" || request.method == "PAUSE" || request.method == "SEEK"
        || request.method == "TEARDOWN" || request.method == "ENABLEAUDIOVIDEO")
        return SessionRequest(request, connection);

    // A method with neither a built-in answer nor a canned reply gets 501.
    XaspCannedReply canned;
    canned.status = 501;
    {
        std::lock_guard lock(m_lock);
        const auto found = m_replies.find(request.method);
        if (found != m_replies.end())
            canned = found->second;
    }
    Reply(connection, request, canned.status, canned.headers, canned.body, canned.token);
}

void XaspFakeServer::Reply(LoopbackConnection& connection, const XaspRecordedRequest& request, int status,
                           std::vector<std::pair<std::string, std::string>> headers, const std::string& body,
                           const std::string& replyToken)
{
    const XaspMethodFault fault = FaultFor(request.method);
    // Token precedence: the fault's token first, then the reply's own token, then the request's.
    std::string token = replyToken.empty() ? request.token : replyToken;
    if (!fault.token.empty())
        token = fault.token;
    // A fault status other than 200 replaces every status for that method, the 200 of SETUP and
    // the session methods included.
    if (fault.status != 200)
        status = fault.status;
    // Content-Length is added only for a non-empty body.
    if (!body.empty())
        headers.emplace_back("Content-Length", std::to_string(body.size()));

    std::vector<std::pair<std::string, std::string>> sent;
    for (auto& [name, value] : headers) {
        // Dropped keys match header names exactly.
        if (std::find(fault.dropKeys.begin(), fault.dropKeys.end(), name) != fault.dropKeys.end())
            continue;
        if (name == "Content-Length" && !fault.contentLength.empty())
            value = fault.contentLength;
        sent.emplace_back(name, value);
    }
    // A fault's Content-Length is also sent with an empty body, so a reply can announce bytes it
    // never sends.
    if (!fault.contentLength.empty() && body.empty())
        sent.emplace_back("Content-Length", fault.contentLength);
    const std::string head = ReplyHead(token, status, request.cseq, sent);
    // Sends the head and the first half of the body, rounded down (e.g. 5 of 11 bytes), then
    // closes.
    if (fault.closeMidBody) {
        connection.Send(head + body.substr(0, body.size() / 2));
        connection.Close();
        return;
    }
    connection.Send(head + body);
}

void XaspFakeServer::Describe(const XaspRecordedRequest& request, LoopbackConnection& connection)
{
    const auto stream = StreamFor(request.url);
    // The body is the first segment's format record; a stream with no segments or an empty record
    // gets 404.
    const std::string record = stream->segments.empty() ? std::string() : stream->segments.front().formatRecord;
    if (record.empty())
        return Reply(connection, request, 404, {}, {});
    Reply(connection, request, 200, {}, record);
}

void XaspFakeServer::Setup(const XaspRecordedRequest& request, LoopbackConnection& connection)
{
    auto session = std::make_shared<Session>();
    session->stream = StreamFor(request.url);
    // Only the token "XASP/2.0" selects version 2. Version 1 sends raw length-prefixed messages,
    // and its header length and scrambling stay at their defaults.
    session->stats.version = request.token == "XASP/2.0" ? 2 : 1;
    if (session->stats.version == 2) {
        // Scrambling needs both the media option and a client SupportStreamEncryptType of 1 or
        // more. A scrambled header is 4 bytes longer; e.g. a headerLength of 32 is sent as 36, one
        // of the two lengths MakeXaspFramedMessage scrambles.
        session->stats.scrambled = m_media.scramble && HeaderNumber(request.head, "SupportStreamEncryptType") >= 1;
        session->stats.headerLength = m_media.headerLength + (session->stats.scrambled ? 4 : 0);
    }
    {
        std::lock_guard lock(m_lock);
        // Ids are taken under the lock, so concurrent SETUPs get distinct, increasing ids.
        session->stats.session = m_nextSession++;
    }
    // The session exists before the client can read the reply and name it.
    const bool accepted = FaultFor("SETUP").status == 200;
    if (accepted) {
        std::lock_guard lock(m_lock);
        m_sessions.push_back(session);
    }
    Reply(connection, request, 200,
          {{"Session", std::to_string(session->stats.session)}, {"Total-Time", "0"}}, {});
    if (!accepted)
        return;
    m_changed.notify_all();
    // Media runs on this same connection and thread until the stream ends; afterwards ended is set
    // for WaitForMediaEnd and Sessions.
    if (connection.IsOpen())
        StreamMedia(*session, connection);
    {
        std::lock_guard lock(m_lock);
        session->stats.ended = true;
    }
    m_changed.notify_all();
}

void XaspFakeServer::SessionRequest(const XaspRecordedRequest& request, LoopbackConnection& connection)
{
    // The session is named by the Session header; a missing or unknown id gets 454.
    const auto session = FindSession(static_cast<uint32_t>(HeaderNumber(request.head, "Session")));
    if (!session)
        return Reply(connection, request, 454, {}, {});
    if (request.method == "SEEK" && m_media.recordingStart >= 0) {
        const long long time = std::strtoll(HeaderValue(request.head, "Time").c_str(), nullptr, 10);
        // Time is in seconds and counted from recordingStart; e.g. start 1000, time 1002 at 25 fps
        // gives picture 50. A time before the start, or an index past the last picture, gets 457.
        const long long index = (time - m_media.recordingStart) * RecordingFps(*session->stream);
        if (time < m_media.recordingStart || index >= static_cast<long long>(FrameCount(*session->stream)))
            return Reply(connection, request, 457, {}, {});
        {
            std::lock_guard lock(m_lock);
            // StreamRecording takes this index and clears it back to -1.
            session->seekIndex = static_cast<int>(index);
        }
        m_changed.notify_all();
        return Reply(connection, request, 200, {}, {});
    }
    {
        std::lock_guard lock(m_lock);
        // PAUSE sets paused and PLAY clears it. ENABLEAUDIOVIDEO, and SEEK when no recording is
        // served, change nothing but are still answered 200.
        if (request.method == "PLAY") {
            session->playing = true;
            session->paused = false;
        } else if (request.method == "PAUSE") {
            session->paused = true;
        } else if (request.method == "TEARDOWN") {
            session->tornDown = true;
        }
    }
    m_changed.notify_all();
    Reply(connection, request, 200, {}, {});
}

// The hold applies once framesSent reaches holdAfterFrames, which is disabled when negative, and
// lasts until ReleaseHold; e.g. with 3, frames 0 to 2 go out and then the session waits. Returns
// false on stop or teardown.
bool XaspFakeServer::WaitToSend(Session& session, int framesSent)
{
    std::unique_lock lock(m_lock);
    m_changed.wait(lock, [&] {
        const bool held = m_media.holdAfterFrames >= 0 && framesSent >= m_media.holdAfterFrames && !m_holdReleased;
        return m_stopping || session.tornDown || (session.playing && !session.paused && !held);
    });
    return !m_stopping && !session.tornDown;
}

void XaspFakeServer::Pace(Session& session)
{
    // A paceFps of 0 means the stream's own fps, and a rate of 0 or less sends frames back to
    // back; e.g. 25 fps adds 40000 µs to the deadline for each frame.
    const double fps = m_media.paceFps == 0 ? session.stream->fps : m_media.paceFps;
    if (fps <= 0)
        return;
    // Each deadline follows the previous one rather than now, so a slow send does not lower the
    // average rate.
    session.nextFrame += std::chrono::microseconds(static_cast<long>(1e6 / fps));
    std::unique_lock lock(m_lock);
    // Wakes early only for stop or teardown, never for pause.
    m_changed.wait_until(lock, session.nextFrame, [&] { return m_stopping || session.tornDown; });
}

// Collects the first four bytes the client sends back on the media connection into
// stats.acknowledge, reading with a 0 ms timeout, so each call keeps whatever has arrived. Once
// four bytes are held it reads nothing more.
void XaspFakeServer::ReadAcknowledge(Session& session, LoopbackConnection& connection)
{
    std::string got;
    {
        std::lock_guard lock(m_lock);
        if (session.stats.acknowledge.size() >= 4)
            return;
        got = session.stats.acknowledge;
    }
    got += connection.ReadExactly(4 - got.size(), 0).bytes;
    std::lock_guard lock(m_lock);
    session.stats.acknowledge = got;
}

void XaspFakeServer::Range(const XaspRecordedRequest& request, LoopbackConnection& connection)
{
    const auto stream = StreamFor(request.url);
    if (stream->segments.empty() || stream->segments.front().formatRecord.empty())
        return Reply(connection, request, 404, {}, {});
    Reply(connection, request, 200,
          {{"Start-Time", std::to_string(m_media.recordingStart)},
           {"Frame-Rate", std::to_string(RecordingFps(*stream))},
           {"Frame-Count", std::to_string(FrameCount(*stream))}},
          {});
}

void XaspFakeServer::StreamRecording(Session& session, LoopbackConnection& connection)
{
    // Flat list of (segment, frame) pairs, so a SEEK picture index maps straight to a picture.
    std::vector<std::pair<size_t, size_t>> pictures; // segment, frame
    for (size_t s = 0; s < session.stream->segments.size(); ++s)
        for (size_t f = 0; f < session.stream->segments[s].frames.size(); ++f)
            pictures.emplace_back(s, f);
    // Format records are sent in the stream only to version 2 sessions, and only when the media
    // option asks for them.
    const bool records = session.stats.version == 2 && m_media.inStreamFormatRecords;
    size_t index = 0;
    // SIZE_MAX means no record has been sent yet, so the first picture and the first picture after
    // a SEEK send their segment's record first.
    size_t sentSegment = SIZE_MAX;
    bool open = true;
    bool paced = false;
    while (open) {
        {
            std::unique_lock lock(m_lock);
            // Waits for a seek, or for a picture still left while playing; after the last picture
            // the connection stays open here until a SEEK, teardown or stop.
            m_changed.wait(lock, [&] {
                return m_stopping || session.tornDown || session.seekIndex >= 0 ||
                       (index < pictures.size() && session.playing && !session.paused);
            });
            if (m_stopping || session.tornDown)
                break;
            if (session.seekIndex >= 0) {
                index = static_cast<size_t>(session.seekIndex);
                session.seekIndex = -1;
                sentSegment = SIZE_MAX;
                continue;
            }
        }
        // After a pause the pace starts again from now.
        if (!paced || session.nextFrame < Clock::now())
            session.nextFrame = Clock::now();
        paced = true;
        const auto [segment, frame] = pictures[index];
        if (records && segment != sentSegment)
            open = SendFormatRecord(session, connection, session.stream->segments[segment].formatRecord);
        sentSegment = segment;
        if (open)
            open = SendFrame(session, connection, session.stream->segments[segment].frames[frame]);
        // Acknowledge bytes are collected even after a failed send.
        ReadAcknowledge(session, connection);
        ++index;
        Pace(session);
    }
    ReadAcknowledge(session, connection);
    connection.Close();
}

void XaspFakeServer::StreamMedia(Session& session, LoopbackConnection& connection)
{
    // A recording is served by index and SEEK; a live stream plays its segments in order.
    if (m_media.recordingStart >= 0)
        return StreamRecording(session, connection);
    int index = 0;
    // Nothing is sent before the first PLAY.
    if (!WaitToSend(session, index))
        return;
    // Pacing starts from the moment the first PLAY lets the stream go.
    session.nextFrame = Clock::now();
    bool open = true;
    // Ends the stream: the connection may still be open (a fault that keeps
    // it, the last pass sent) or not (closed, torn down).
    bool ended = false;
    // A repeat of 0 or less loops the segments until the stream ends; e.g. repeat 2 sends every
    // segment twice. An empty segment list ends the loop after one pass.
    for (int pass = 0; !ended && (m_media.repeat <= 0 || pass < m_media.repeat); ++pass) {
        for (const auto& segment : session.stream->segments) {
            // A record is held back with the frame behind it.
            if (session.stats.version == 2 && m_media.inStreamFormatRecords)
                open = WaitToSend(session, index) && SendFormatRecord(session, connection, segment.formatRecord);
            for (size_t i = 0; open && i < segment.frames.size(); ++i) {
                if (!WaitToSend(session, index)) {
                    open = false;
                } else if (m_media.fault != XaspMediaFault::None && index == m_media.faultAtFrame) {
                    open = SendFault(session, connection);
                    ended = true;
                    break;
                } else {
                    open = SendFrame(session, connection, segment.frames[i]);
                    ReadAcknowledge(session, connection);
                    ++index;
                    Pace(session);
                }
            }
            ended = ended || !open;
            if (ended)
                break;
        }
        ended = ended || session.stream->segments.empty();
    }
    // The media connection stays open after the last frame, as a live
    // camera's would, until the session is torn down or the client goes.
    if (open) {
        std::unique_lock lock(m_lock);
        m_changed.wait(lock, [&] { return m_stopping || session.tornDown; });
    }
    ReadAcknowledge(session, connection);
    connection.Close();
}

bool XaspFakeServer::SendMessage(Session& session, LoopbackConnection& connection, uint16_t frameType,
                                 const std::string& payload)
{
    // Version 1 sends the payload behind its length prefix. Version 2 wraps it in a header with
    // frameType and a sequence taken from framesSent, and seeds the scramble filler with sequence
    // + 1.
    if (session.stats.version == 1)
        return connection.Send(MakeXaspRawMessage(payload));
    const auto sequence = static_cast<uint32_t>(session.stats.framesSent);
    return connection.Send(MakeXaspFramedMessage(session.stats.headerLength, frameType, payload, sequence,
                                                 sequence + 1));
}

bool XaspFakeServer::SendFrame(Session& session, LoopbackConnection& connection, const XaspMediaFrame& frame)
{
    // Key frames go out as type 1 and all others as type 2; the counters advance only when the
    // send succeeds.
    const bool sent = SendMessage(session, connection, frame.key ? 1 : 2, frame.payload);
    if (sent) {
        std::lock_guard lock(m_lock);
        ++session.stats.framesSent;
        session.stats.payloadBytes += frame.payload.size();
    }
    // Signalled even on failure, so waiters re-check their conditions.
    m_changed.notify_all();
    return sent;
}

bool XaspFakeServer::SendFormatRecord(Session& session, LoopbackConnection& connection, const std::string& record)
{
    return SendMessage(session, connection, 0x80, record);
}

// The result says whether the connection may still be used. CloseConnection and Stall return
// false, so StreamMedia closes at once. The malformed-message faults return true and keep the
// connection open after the bad bytes.
bool XaspFakeServer::SendFault(Session& session, LoopbackConnection& connection)
{
    switch (m_media.fault) {
    case XaspMediaFault::None:
        return true;
    case XaspMediaFault::CloseConnection:
        return false;
    case XaspMediaFault::Stall: {
        std::unique_lock lock(m_lock);
        m_changed.wait(lock, [&] { return m_stopping || session.tornDown; });
        return false;
    }
    case XaspMediaFault::LengthWordTooLarge:
        // A length word of 0x1000000 followed by only 64 bytes.
        connection.Send(LE32(0x1000000) + std::string(64, 'x'));
        return true;
    case XaspMediaFault::UnknownHeaderLength:
        connection.Send(LE32(40) + std::string(40, '\0'));
        return true;
    case XaspMediaFault::PayloadTooLong: {
        // A real header whose payload length word (behind the message's own
        // length word) is raised past the cap.
        const int headerLength = session.stats.headerLength;
        std::string message = MakeXaspFramedMessage(headerLength, 1, std::string(64, 'x'));
        // In a message the payload length word sits at offset 8, 4 bytes into the header. A
        // scrambled header also ends with a length word, at offset headerLength in the message,
        // and that is the one raised here.
        const size_t lengthAt = session.stats.scrambled ? static_cast<size_t>(headerLength) : 8;
        PutLE32(message, lengthAt, 0x1000000);
        connection.Send(message);
        return true;
    }
    case XaspMediaFault::ScramblePrefixNotZero: {
        std::string message = MakeXaspFramedMessage(session.stats.headerLength, 1, std::string(24, 'p'));
        // Sets the first word after the header, i.e. the start of the payload, to 1.
        PutLE32(message, 4 + static_cast<size_t>(session.stats.headerLength), 1);
        connection.Send(message);
        return true;
    }
    case XaspMediaFault::FormatRecordTooLong:
        // A format record of 101 bytes.
        return SendFormatRecord(session, connection, std::string(101, 'F'));
    }
    return true;
}

// Status line, CSeq, then the headers in the given order and a blank line; e.g. ("XASP/1.0", 404,
// 3, {}) gives "XASP/1.0 404 Not Found\r\nCSeq: 3\r\n\r\nCSeq".
std::string ReplyHead(const std::string& token, int status, int cseq,
                      const std::vector<std::pair<std::string, std::string>>& headers)
{
    std::string head = token + " " + std::to_string(status) + " " + ReasonOf(status) + "\r\n";
    head += "CSeq: " + std::to_string(cseq) + "\r\n";
    for (const auto& [name, value] : headers)
        head += name + ": " + value + "\r\n";
    return head + "\r\n";
}

// Splits at the first colon, so a value may contain further colons. A trailing CR is removed, and
// lines without a colon are skipped.
std::vector<std::pair<std::string, std::string>> HeaderLines(const std::string& lines)
{
    std::vector<std::pair<std::string, std::string>> headers;
    std::istringstream text(lines);
    std::string line;
    while (std::getline(text, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        const size_t colon = line.find(':');
        if (colon == std::string::npos)
            continue;
        // A single space after the colon is dropped; e.g. "WebPort: 8080" gives ("WebPort",
        // "8080").
        const size_t value = line.compare(colon + 1, 1, " ") == 0 ? colon + 2 : colon + 1;
        headers.emplace_back(line.substr(0, colon), line.substr(value));
    }
    return headers;
}

XaspCannedReply LinesReply(const std::string& lines, std::string body, std::string token)
{
    XaspCannedReply reply;
    reply.token = std::move(token);
    reply.headers = HeaderLines(lines);
    reply.body = std::move(body);
    return reply;
}

std::string XaspUrlPath(const std::string& url)
{
    size_t start = 0;
    const size_t scheme = url.find("://");
    if (scheme != std::string::npos) {
        start = url.find('/', scheme + 3);
        if (start == std::string::npos)
            return {};
    }
    while (start < url.size() && url[start] == '/')
        ++start;
    return url.substr(start);
}

// Version 1 messages: only the payload length, then the payload.
std::string MakeXaspRawMessage(const std::string& payload)
{
    return LE32(static_cast<uint32_t>(payload.size())) + payload;
}

std::string MakeXaspFramedMessage(int headerLength, uint16_t frameType, const std::string& payload, uint32_t sequence,
                                  uint32_t fillerSeed)
{
    // Only a headerLength of 36 or 60 scrambles the payload and writes the scrambled length in the
    // header's last word.
    const bool scrambled = headerLength == 36 || headerLength == 60;
    // Zero-filled, so every header byte not set below stays zero; headerLength must be at least 20
    // for the writes below.
    std::string header(static_cast<size_t>(headerLength), '\0');
    PutLE32(header, 4, static_cast<uint32_t>(payload.size()));
    PutLE32(header, 8, sequence * 40u);
    PutLE32(header, 12, sequence);
    PutLE16(header, 18, frameType);
    std::string body = payload;
    if (scrambled) {
        body = ScrambleStreamPayload(payload, fillerSeed);
        PutLE32(header, static_cast<size_t>(headerLength) - 4, static_cast<uint32_t>(body.size()));
    }
    // The message starts with the header length rather than the payload length.
    return LE32(static_cast<uint32_t>(headerLength)) + header + body;
}

} // namespace xatest
