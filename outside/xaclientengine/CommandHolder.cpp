// The engine's command holder: a blocking HTTP/1.1 client for the servers'
// REST interfaces. One request per connection ("Connection: close"); the
// reply body is read by its Content-Length, chunk by chunk, or to the end of
// the connection, and kept until the next request.
#include <poll.h>
#include <sys/socket.h>

#include <QByteArray>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "agent/api/EngineCommandHolder.h"
#include "common/SocketHelper.h"

namespace {

// The most head bytes RecvHead may take before the reply is given up.
constexpr size_t kMaxHeadBytes = 64 * 1024;

std::string Lower(std::string text)
{
    // Each char goes through unsigned char, so bytes above 0x7f never reach tolower as negative
    // values.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return text;
}

// The value of a header in a received head ("" when absent), names compared
// without regard to case.
std::string HeaderValue(const std::string& head, const std::string& name)
{
    const std::string lowerHead = Lower(head);
    // The leading CRLF matches only a name at the start of a header line. The status line is never
    // matched, and neither is a longer name ending in the same text: "X-Content-Length:" does not
    // match "content-length".
    const std::string key = "\r\n" + Lower(name) + ":";
    const size_t at = lowerHead.find(key);
    if (at == std::string::npos)
        return {};
    size_t begin = at + key.size();
    // Positions from the lowered copy are used on the original head; lowering byte by byte keeps
    // both the same length.
    const size_t end = head.find("\r\n", begin);
    while (begin < end && (head[begin] == ' ' || head[begin] == '\t'))
        ++begin;
    std::string value = head.substr(begin, end - begin);
    while (!value.empty() && (value.back() == ' ' || value.back() == '\t'))
        value.pop_back();
    return value;
}

// A text that can go into a request line or header as it is.
bool IsPlainText(const char* text)
{
    // Control bytes, CR and LF among them, are refused, so the text cannot end its line and start
    // a new header. Bytes from 0x80 up pass.
    for (const char* c = text; *c != '\0'; ++c)
        if (static_cast<unsigned char>(*c) < 0x20 || *c == 0x7f)
            return false;
    return true;
}

class CommandHolder final : public ICommandHolder {
public:
    int Request(int kind, const char* host, int port, const char* method, const char* path, const char* credential1,
                const char* credential2) override
    {
        // Cleared before the checks, so a refused request leaves GetReply with status 0 and no
        // body.
        m_status = 0;
        m_body.clear();
        const char* none = "";
        credential1 = credential1 != nullptr ? credential1 : none;
        credential2 = credential2 != nullptr ? credential2 : none;
        if (kind != kHttpRequest || host == nullptr || *host == '\0' || port <= 0 || port > 65535 ||
            method == nullptr || *method == '\0' || path == nullptr || path[0] != '/' || !IsPlainText(host) ||
            !IsPlainText(method) || std::strchr(method, ' ') != nullptr || !IsPlainText(path) ||
            std::strchr(path, ' ') != nullptr) {
            std::fprintf(stderr, "xaclientengine: command request refused (kind, address or request line)\n");
            return 0;
        }
        // Every failure inside Exchange is thrown as an int error code. Catching it here clears
        // any partly read body, so a failed request reports status 0 with nothing in the body.
        try {
            m_status = Exchange(host, port, method, path, credential1, credential2);
        } catch (int failure) {
            std::fprintf(stderr, "xaclientengine: command request to %s:%d failed (%d)\n", host, port, failure);
            m_status = 0;
            m_body.clear();
        }
        return m_status;
    }

    void SetTimeouts(int connectMs, int receiveMs) override
    {
        if (connectMs > 0)
            m_connectMs = connectMs;
        if (receiveMs > 0)
            m_receiveMs = receiveMs;
    }

    // Copies at most *length bytes, adds no closing zero, then sets *length to the whole body
    // size. A caller may pass a null buffer first to learn the size. For example, with a 10-byte
    // body and *length 4, 4 bytes are copied and *length becomes 10.
    void GetReply(int* status, char* buffer, int* length) override
    {
        if (status != nullptr)
            *status = m_status;
        if (length == nullptr)
            return;
        if (buffer != nullptr && *length > 0)
            std::memcpy(buffer, m_body.data(), std::min(m_body.size(), size_t(*length)));
        *length = int(m_body.size());
    }

private:
    // The status of the reply (the body kept in m_body); throws an int on a
    // failure without one.
    int Exchange(const char* host, int port, const char* method, const char* path, const char* credential1,
                 const char* credential2)
    {
        CSocketHelper socket;
        // When the socket gives no error code, 11001 stands in for it.
        if (!socket.ConnectWithTimeout(host, port, uint32_t(m_connectMs)))
            throw socket.LastError() != 0 ? socket.LastError() : 11001;
        std::string request = std::string(method) + " " + path + " HTTP/1.1\r\nHost: " + host + ":" +
                              std::to_string(port) + "\r\nConnection: close\r\n";
        // The Authorization header is sent only when either credential is non-empty; "name:secret"
        // is Base64-encoded.
        if (*credential1 != '\0' || *credential2 != '\0') {
            const QByteArray pair = QByteArray(credential1) + ":" + QByteArray(credential2);
            request += "Authorization: Basic " + pair.toBase64().toStdString() + "\r\n";
        }
        // These methods carry no body, so they announce a zero length.
        if (std::strcmp(method, "POST") == 0 || std::strcmp(method, "PUT") == 0)
            request += "Content-Length: 0\r\n";
        request += "\r\n";
        socket.SendStdString(request);

        socket.SetMaxHeadBytes(kMaxHeadBytes);
        socket.SetHeadTimeout(m_receiveMs);
        std::string head;
        socket.RecvHead(head);
        int status = 0;
        // Accepts only "HTTP/1.0" or "HTTP/1.1" followed by a status of at most three digits, from
        // 100 to 999.
        if (std::sscanf(head.c_str(), "HTTP/1.%*1[01] %3d", &status) != 1 || status < 100 || status > 999)
            throw 10040;
        const std::string length = HeaderValue(head, "Content-Length");
        // A chunked body wins over Content-Length. With neither header, the body runs to the close
        // that "Connection: close" asks for.
        if (Lower(HeaderValue(head, "Transfer-Encoding")) == "chunked")
            ReadChunked(socket);
        else if (!length.empty())
            ReadExact(socket, ParseLength(length, 10));
        else
            ReadToEnd(socket);
        return status;
    }

    // The digits may be followed by ';' (a chunk extension) or a space. For example, "1a;x" in
    // base 16 gives 26. Empty text, text without digits, and values above kMaxReplyBytes all
    // throw.
    static size_t ParseLength(const std::string& text, int base)
    {
        char* end = nullptr;
        const unsigned long long value = std::strtoull(text.c_str(), &end, base);
        if (text.empty() || end == text.c_str() || (*end != '\0' && *end != ';' && *end != ' ') ||
            value > unsigned(kMaxReplyBytes))
            throw 10040;
        return size_t(value);
    }

    void ReadExact(CSocketHelper& socket, size_t length)
    {
        // The limit applies to the running total, so chunks together cannot pass kMaxReplyBytes.
        // The check comes before the buffer grows.
        if (m_body.size() + length > size_t(kMaxReplyBytes))
            throw 10040;
        const size_t at = m_body.size();
        m_body.resize(at + length);
        if (length > 0)
            socket.RecvExact(m_body.data() + at, int(length), m_receiveMs);
    }

    void ReadChunked(CSocketHelper& socket)
    {
        for (;;) {
            std::string line;
            socket.RecvUntil(line, "\r\n", m_receiveMs);
            // The size line is cut before the two characters of the CRLF it ends with.
            const size_t size = ParseLength(line.substr(0, line.size() - 2), 16);
            if (size == 0) {
                std::string trailer;
                // After the zero-size chunk, one more line is read: the one that closes the
                // chunked body.
                socket.RecvUntil(trailer, "\r\n", m_receiveMs);
                return;
            }
            ReadExact(socket, size);
            char end[2];
            // The CRLF after each chunk's data is read and dropped unchecked.
            socket.RecvExact(end, 2, m_receiveMs);
        }
    }

    void ReadToEnd(CSocketHelper& socket)
    {
        char block[16384];
        for (;;) {
            pollfd wait{socket.Socket(), POLLIN, 0};
            // Each read waits at most m_receiveMs. A timeout throws 10060, a poll failure 10004, a
            // recv failure 10054, and a body over the limit 10040. A recv of 0 means the peer
            // closed, which ends the body.
            const int ready = ::poll(&wait, 1, m_receiveMs);
            if (ready == 0)
                throw 10060;
            if (ready < 0)
                throw 10004;
            const ssize_t got = ::recv(socket.Socket(), block, sizeof block, 0);
            if (got == 0)
                return;
            if (got < 0)
                throw 10054;
            if (m_body.size() + size_t(got) > size_t(kMaxReplyBytes))
                throw 10040;
            m_body.append(block, size_t(got));
        }
    }

    // Defaults in milliseconds. SetTimeouts replaces them only with positive values.
    int m_connectMs = 5000;
    int m_receiveMs = 15000;
    int m_status = 0;
    std::string m_body;
};

} // namespace

extern "C" __attribute__((visibility("default"))) ICommandHolder* createCommandHolder()
{
    // Allocation failure returns null instead of throwing across the C boundary.
    return new (std::nothrow) CommandHolder();
}

extern "C" __attribute__((visibility("default"))) void releaseCommandHolder(ICommandHolder** holder)
{
    if (holder == nullptr)
        return;
    // The cast makes the CommandHolder destructor run, whatever the interface declares.
    delete static_cast<CommandHolder*>(*holder);
    *holder = nullptr;
}
