/*
 * Answers the fake server's four login methods through one wrapped handler per method, decoding
 * password bodies with its own keystream cipher and Base64 and recording each attempt for the
 * tests. A USERLOGIN that asks for an offered text session hands its connection either to a queue
 * that TakeTextSession drains or to AutoAnswer, which acknowledges keep-alives and pushes the
 * configured messages. Handlers can run on server threads: m_lock guards the recorded logins, the
 * session queue and the logout count, and m_changed wakes waiters. Destruction unregisters the
 * handlers, sets m_stopping and waits until the Active count is zero.
 */
#include "tests/peers/xasp/XaspLoginService.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <numeric>
#include <thread>

namespace xatest {

namespace {

// Read wait and idle cap in AutoAnswer; it bounds how long an auto-answered session takes to
// notice m_stopping.
constexpr int kTextSessionReadMs = 500;

// Comma-joins one field of every camera, e.g. channels 1 and 5 give "1,5"; no cameras give an
// empty string.
std::string Joined(const std::vector<XaspFakeCamera>& cameras, std::string (*field)(const XaspFakeCamera&))
{
    std::string text;
    for (const XaspFakeCamera& camera : cameras) {
        if (!text.empty())
            text += ",";
        text += field(camera);
    }
    return text;
}

// Appends the handshake key in decimal: "admin" with key 77 is expected as "admin77", while key 0
// leaves the password unchanged.
std::string WithKey(const std::string& password, uint32_t key)
{
    return key == 0 ? password : password + std::to_string(key);
}

} // namespace

// Shuffles a 256-entry permutation with the key, then XORs each byte with a keystream byte drawn
// from it, so the same call both encodes and decodes. An empty key returns the bytes as they are,
// which also keeps i % key.size() from dividing by zero.
std::string XaspLoginService::Decode(const std::string& key, std::string bytes)
{
    if (key.empty())
        return bytes;
    std::vector<unsigned> box(256);
    std::iota(box.begin(), box.end(), 0u);
    unsigned j = 0;
    for (unsigned i = 0; i < 256; ++i) {
        j = (j + box[i] + static_cast<unsigned char>(key[i % key.size()])) & 0xFF;
        std::swap(box[i], box[j]);
    }
    unsigned x = 0;
    unsigned y = 0;
    for (char& byte : bytes) {
        x = (x + 1) & 0xFF;
        y = (y + box[x]) & 0xFF;
        std::swap(box[x], box[y]);
        byte = static_cast<char>(static_cast<unsigned char>(byte) ^ box[(box[x] + box[y]) & 0xFF]);
    }
    return bytes;
}

// Standard-alphabet Base64 only: a length not a multiple of four or any other character,
// whitespace included, returns false. The first '=' ends decoding and empty text succeeds with no
// bytes. Six bits join per character and a byte leaves whenever eight are held: "TWE=" gives 'M'
// after T and W with 4 bits left, then 'a' after E.
bool XaspLoginService::DecodeBase64(const std::string& text, std::string& bytes)
{
    const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    bytes.clear();
    if (text.size() % 4 != 0)
        return false;
    unsigned bits = 0;
    int count = 0;
    for (const char c : text) {
        if (c == '=')
            break;
        const size_t value = alphabet.find(c);
        if (value == std::string::npos)
            return false;
        bits = (bits << 6) | static_cast<unsigned>(value);
        count += 6;
        if (count >= 8) {
            count -= 8;
            bytes.push_back(static_cast<char>((bits >> count) & 0xFF));
        }
    }
    return true;
}

// Scope guard counting one running handler, so the destructor can wait until none is still inside
// the service.
class XaspLoginService::Active {
public:
    explicit Active(std::atomic<int>& count) : m_count(count) { ++m_count; }
    ~Active() { --m_count; }
    Active(const Active&) = delete;
    Active& operator=(const Active&) = delete;

private:
    std::atomic<int>& m_count;
};

namespace {
const char* const kLoginMethods[] = {"GETLOGINHANDSHAKINGKEY", "QUERYSERVER", "USERLOGIN", "USERLOGOUT"};
} // namespace

XaspLoginService::XaspLoginService(XaspFakeServer& server, XaspLoginOptions options)
    : m_server(server), m_options(std::move(options))
{
    using Method = void (XaspLoginService::*)(const XaspRecordedRequest&, LoopbackConnection&);
    const Method methods[] = {&XaspLoginService::OnHandshake, &XaspLoginService::OnQueryServer,
                              &XaspLoginService::OnLogin, &XaspLoginService::OnLogout};
    for (size_t i = 0; i < std::size(methods); ++i) {
        const Method method = methods[i];
        // Active is taken before m_stopping is read, so a call arriving during destruction is
        // counted and waited for, then does nothing.
        server.SetHandler(kLoginMethods[i], [this, method](const XaspRecordedRequest& r, LoopbackConnection& c) {
            Active active(m_active);
            if (!m_stopping)
                (this->*method)(r, c);
        });
    }
}

XaspLoginService::~XaspLoginService()
{
    // Unregistering first stops new calls; m_stopping makes AutoAnswer loops return after their
    // current read, and the poll keeps members alive until every counted handler has left.
    for (const char* method : kLoginMethods)
        m_server.SetHandler(method, nullptr);
    m_stopping = true;
    while (m_active.load() != 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

void XaspLoginService::Record(XaspSeenLogin login)
{
    {
        std::lock_guard lock(m_lock);
        m_logins.push_back(std::move(login));
    }
    m_changed.notify_all();
}

std::vector<XaspSeenLogin> XaspLoginService::Logins() const
{
    std::lock_guard lock(m_lock);
    return m_logins;
}

int XaspLoginService::TextSessionLogouts() const
{
    std::lock_guard lock(m_lock);
    return m_textSessionLogouts;
}

std::unique_ptr<TextSessionPeer> XaspLoginService::TakeTextSession(int timeoutMs)
{
    std::unique_lock lock(m_lock);
    // Null after timeoutMs with no session; otherwise sessions come out in hand-over order.
    if (!m_changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), [this] { return !m_sessions.empty(); }))
        return nullptr;
    auto peer = std::move(m_sessions.front());
    m_sessions.erase(m_sessions.begin());
    return peer;
}

void XaspLoginService::OnHandshake(const XaspRecordedRequest& request, LoopbackConnection& connection)
{
    // The body is the encoded password, then the encoded dual password.
    // "0" first: a missing length reads as none.
    std::string lengthText = "0";
    lengthText += request.Header("Password-Length");
    const size_t passwordLength = std::stoul(lengthText);
    XaspSeenLogin seen;
    seen.method = request.method;
    seen.user = request.Header("Username");
    seen.password = Decode(m_options.cipherKey, request.body.substr(0, passwordLength));
    // The dual password is whatever follows the first passwordLength bytes; min keeps substr in
    // range, so a length past the body leaves it empty. It is recorded but not checked here.
    seen.dualPassword = Decode(m_options.cipherKey, request.body.substr(std::min(passwordLength, request.body.size())));
    seen.hasDualPassword = !seen.dualPassword.empty();
    seen.accepted = seen.user == m_options.user && seen.password == m_options.password;
    Record(seen);
    const std::string token = m_options.version == 2 ? "XASP/2.0" : "XASP/1.0";
    if (!seen.accepted) {
        connection.Send(ReplyHead(token, 401, request.cseq, {}));
        return;
    }
    connection.Send(ReplyHead(token, 200, request.cseq,
                              {{"Login-HandShaking-Key", std::to_string(m_options.handshakeKey)}}));
}

void XaspLoginService::OnQueryServer(const XaspRecordedRequest& request, LoopbackConnection& connection)
{
    const auto& cameras = m_options.cameras;
    connection.Send(ReplyHead(
        "XASP/1.0", 200, request.cseq,
        {{"Camera-Count", std::to_string(cameras.size())},
         {"Channel-Numbers", Joined(cameras, [](const XaspFakeCamera& c) { return std::to_string(c.channel); })},
         {"Camera-Names", Joined(cameras, [](const XaspFakeCamera& c) { return c.name; })}}));
}

void XaspLoginService::OnLogin(const XaspRecordedRequest& request, LoopbackConnection& connection)
{
    // The key only counts when the station says it used one; without it passwords are expected
    // with no suffix.
    const uint32_t key = request.Header("HasLoginHandShakingKey") == "1" ? m_options.handshakeKey : 0;
    XaspSeenLogin seen;
    seen.method = request.method;
    seen.user = request.Header("Username");
    seen.password = Decode(m_options.cipherKey, request.body);
    const std::string dualContent = request.Header("DualPwdContent");
    // Presence is read from the raw head, so an empty DualPwdContent header still counts as sent;
    // empty Base64 decodes to no bytes without error.
    seen.hasDualPassword = request.head.find("\r\nDualPwdContent:") != std::string::npos;
    std::string dualBytes;
    const bool dualReadable = DecodeBase64(dualContent, dualBytes);
    seen.dualPassword = Decode(m_options.cipherKey, dualBytes);
    // With no dual password configured any dual content is ignored; otherwise it must be present,
    // valid Base64 and equal to the configured one with the same key suffix as the password.
    const bool dualOk = m_options.dualPassword.empty()
                        || (seen.hasDualPassword && dualReadable
                            && seen.dualPassword == WithKey(m_options.dualPassword, key));
    seen.accepted = seen.user == m_options.user && seen.password == WithKey(m_options.password, key) && dualOk;
    Record(seen);

    const bool offersSession = m_options.textSession != XaspTextSessionMode::None;
    std::string reply = LoginReplyHead(request, seen.accepted);
    if (m_options.version == 2) {
        std::string record = m_options.timeZoneRecord;
        reply += record;
    }
    if (!connection.Send(reply))
        return;
    // A session is handed over only after the reply was sent, and only when this service offers
    // one and the station asked for it.
    if (!offersSession || request.Header("HasTextSession") != "1")
        return;
    if (m_options.textSession == XaspTextSessionMode::AutoAnswer) {
        // The connection is moved out and this handler call does not return until the
        // auto-answered session ends.
        AutoAnswer(std::move(connection));
        return;
    }
    {
        std::lock_guard lock(m_lock);
        m_sessions.push_back(std::make_unique<TextSessionPeer>(std::move(connection)));
    }
    m_changed.notify_all();
}

// Version 1 joins each camera field into one comma-separated line; any other version sends
// Camera-Count and one suffixed key per camera and field, e.g. cameras on channels 1 and 5 give
// "Channel-Numbers_0: 1" and "Channel-Numbers_1: 5".
std::string XaspLoginService::LoginReplyHead(const XaspRecordedRequest& request, bool valid) const
{
    const XaspLoginOptions& o = m_options;
    std::vector<std::pair<std::string, std::string>> h{{"Server-Type", o.serverType}};
    if (o.sendUserValid)
        h.emplace_back("User-Valid", valid ? "1" : "0");
    h.emplace_back("Model-Type", o.modelType);
    h.emplace_back("User-Session-No", std::to_string(o.sessionNo));
    if (o.serverCodePage)
        h.emplace_back("ServerCodePageCap", std::to_string(*o.serverCodePage));
    if (o.version == 1) {
        const auto& c = o.cameras;
        h.emplace_back("Channel-Numbers", Joined(c, [](const XaspFakeCamera& x) { return std::to_string(x.channel); }));
        h.emplace_back("Camera-Names", Joined(c, [](const XaspFakeCamera& x) { return x.name; }));
        h.emplace_back("Camera-Models", Joined(c, [](const XaspFakeCamera& x) { return x.model; }));
        h.emplace_back("Camera-PTZs", Joined(c, [](const XaspFakeCamera& x) { return std::string(x.ptz ? "1" : "0"); }));
        h.emplace_back("Camera-ID", Joined(c, [](const XaspFakeCamera& x) { return std::to_string(x.id); }));
        h.emplace_back("ImmerVision-CameraPosition",
                       Joined(c, [](const XaspFakeCamera& x) { return x.lensPosition.value_or(""); }));
    } else {
        h.emplace_back("Camera-Count", std::to_string(o.cameras.size()));
        for (size_t i = 0; i < o.cameras.size(); ++i) {
            const XaspFakeCamera& c = o.cameras[i];
            const std::string n = "_" + std::to_string(i);
            h.emplace_back("Channel-Numbers" + n, std::to_string(c.channel));
            h.emplace_back("Camera-ID" + n, std::to_string(c.id));
            h.emplace_back("Camera-Type" + n, std::to_string(c.type));
            h.emplace_back("Camera-Names" + n, c.name);
            h.emplace_back("Camera-Models" + n, c.model);
            h.emplace_back("Camera-Talk" + n, c.talk ? "1" : "0");
            h.emplace_back("Camera-PTZs" + n, c.ptz ? "1" : "0");
            if (c.lensPosition)
                h.emplace_back("Camera-LensPosition" + n, *c.lensPosition);
            if (c.lensType)
                h.emplace_back("Camera-LensType" + n, *c.lensType);
            for (const auto& [name, value] : c.fisheyeKeys)
                h.emplace_back(name + n, value);
            if (!c.lensDescription.empty())
                h.emplace_back("Camera-ImmerLensDescription" + n, c.lensDescription);
        }
        // Left out only when unset with an empty record; an explicit size, even 0 or one unlike
        // the record's length, is sent as given.
        const int size = o.timeZoneInfoSize.value_or(static_cast<int>(o.timeZoneRecord.size()));
        if (size != 0 || o.timeZoneInfoSize)
            h.emplace_back("TimeZoneInfoSize", std::to_string(size));
    }
    h.emplace_back("HasTextSession", o.textSession != XaspTextSessionMode::None ? "1" : "0");
    h.emplace_back("SupportMetadataExtension", std::to_string(o.metadataExtension));
    for (const auto& right : o.rights)
        h.push_back(right);
    h.emplace_back("Version", o.serverVersion);
    return ReplyHead(o.version == 2 ? "XASP/2.0" : "XASP/1.0", 200, request.cseq, h);
}

void XaspLoginService::OnLogout(const XaspRecordedRequest& request, LoopbackConnection& connection)
{
    connection.Send(ReplyHead(request.token, 200, request.cseq, {}));
}

// The minimal server side of a text session for the demo: keep-alives are
// acknowledged at once, USERLOGOUT or a closed connection ends it.
struct XaspLoginService::PushState {
    // due is set at construction, so the first message goes out at once; next indexes the list and
    // passes counts full rounds against repeat.
    size_t next = 0;
    int passes = 0;
    std::chrono::steady_clock::time_point due = std::chrono::steady_clock::now();
};

// Sends at most one message per call. With periodMs 1000 and a message just sent, the 1000 ms left
// are clamped to idleMs 500; 200 ms left give 200, and the floor of 1 keeps a zero period from
// asking for a zero wait.
bool XaspLoginService::PushDueTextMessages(TextSessionPeer& peer, PushState& state, int idleMs, int& waitMs) const
{
    const XaspTextPush& push = m_options.textPush;
    waitMs = idleMs;
    if (push.messages.empty() || (push.repeat > 0 && state.passes >= push.repeat) ||
        (push.stopped && push.stopped->load()))
        return true;
    const auto now = std::chrono::steady_clock::now();
    if (now >= state.due) {
        if (!peer.SendRaw(push.messages[state.next]))
            return false;
        state.due = now + std::chrono::milliseconds(push.periodMs);
        if (++state.next == push.messages.size()) {
            state.next = 0;
            ++state.passes;
        }
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(state.due - now).count();
    waitMs = static_cast<int>(std::clamp<long long>(left, 1, idleMs));
    return true;
}

// A message runs from its first non-blank byte through the empty line and Content-Length body
// bytes, so "X\r\nContent-Length: 3\r\n\r\nabc" is one 27-byte message. The key is matched
// case-sensitively anywhere in the head, and atoll reads a non-number as 0.
bool SplitTextSessionMessages(const std::string& bytes, std::vector<std::string>& messages, std::string& error)
{
    static const std::string kHeadEnd = "\r\n\r\n";
    static const std::string kLengthKey = "Content-Length:";
    messages.clear();
    size_t at = 0;
    while (at < bytes.size()) {
        // Blank lines between messages are for the reader of the file.
        if (bytes[at] == '\r' || bytes[at] == '\n') {
            ++at;
            continue;
        }
        const size_t headEnd = bytes.find(kHeadEnd, at);
        if (headEnd == std::string::npos) {
            error = "message " + std::to_string(messages.size() + 1) + " has no empty line after its headers";
            return false;
        }
        const std::string head = bytes.substr(at, headEnd - at);
        const size_t key = head.find(kLengthKey);
        long long length = -1;
        if (key != std::string::npos)
            length = std::atoll(head.c_str() + key + kLengthKey.size());
        const size_t bodyAt = headEnd + kHeadEnd.size();
        if (key == std::string::npos || length < 0 || bytes.size() - bodyAt < static_cast<size_t>(length)) {
            error = "message " + std::to_string(messages.size() + 1) + " lacks a Content-Length or its body";
            return false;
        }
        messages.push_back(bytes.substr(at, bodyAt + static_cast<size_t>(length) - at));
        at = bodyAt + static_cast<size_t>(length);
    }
    return true;
}

// The peer lives only for this call. Each turn pushes what is due, then reads for at most the
// returned wait; a timed-out read loops unless the station closed or the service is stopping.
// Other methods are read and ignored.
void XaspLoginService::AutoAnswer(LoopbackConnection connection)
{
    TextSessionPeer peer(std::move(connection));
    PushState push;
    for (;;) {
        int waitMs = kTextSessionReadMs;
        if (!PushDueTextMessages(peer, push, kTextSessionReadMs, waitMs))
            return;
        TextSessionIncoming message;
        if (!peer.Read(message, waitMs)) {
            if (peer.SawClose() || m_stopping)
                return;
            continue;
        }
        if (message.method == "KEEPALIVE") {
            TextSessionOutgoing ack;
            ack.method = "ACK";
            ack.protocol = "XATEXTSESSION/1.0 200 OK";
            ack.body = "KEEPALIVE";
            peer.Send(ack);
        } else if (message.method == "USERLOGOUT") {
            std::lock_guard lock(m_lock);
            ++m_textSessionLogouts;
            return;
        }
    }
}

} // namespace xatest
