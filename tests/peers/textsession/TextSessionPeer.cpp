/*
 * Implements the C++ text-session peer over a LoopbackConnection. The listening constructor starts
 * a LoopbackServer whose callback keeps the first connection under m_mutex and wakes
 * WaitConnected. The other constructor starts already connected, without a server, so Port returns
 * 0. Send writes Encode's bytes. Read parses the request line, then the head up to the empty line,
 * then a body sized by Content-Length.
 */
#include "tests/peers/textsession/TextSessionPeer.h"

#include <lz4.h>

#include <chrono>
#include <cstdlib>

namespace xatest {

namespace {

std::string Compress(const std::string& raw)
{
    // Sizes the buffer with LZ4_compressBound, then trims it to the bytes written. A failed
    // compression (result 0 or less) leaves the output empty.
    std::string out(static_cast<size_t>(LZ4_compressBound(static_cast<int>(raw.size()))), '\0');
    const int n = LZ4_compress_default(raw.data(), out.data(), static_cast<int>(raw.size()), static_cast<int>(out.size()));
    out.resize(n > 0 ? static_cast<size_t>(n) : 0);
    return out;
}

// "Content-Length:" at the start of a header line; -1 when there is none.
long long ContentLengthOf(const std::string& head)
{
    const std::string key = "Content-Length:";
    // Walks CRLF-separated lines. The key match is case-sensitive and must start the line, and
    // strtoll skips the space after the colon, so "Content-Length: 12" gives 12.
    for (size_t start = 0; start < head.size();) {
        const size_t end = head.find("\r\n", start);
        const std::string line = head.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (line.compare(0, key.size(), key) == 0)
            return std::strtoll(line.c_str() + key.size(), nullptr, 10);
        if (end == std::string::npos)
            break;
        start = end + 2;
    }
    return -1;
}

} // namespace

TextSessionPeer::TextSessionPeer()
{
    m_server = std::make_unique<LoopbackServer>([this](LoopbackConnection& connection) {
        std::lock_guard lock(m_mutex);
        // Connections after the first are not kept.
        if (m_hasConnection)
            return;
        m_connection = std::move(connection);
        m_hasConnection = true;
        m_connected.notify_all();
    });
}

TextSessionPeer::TextSessionPeer(LoopbackConnection connection)
    : m_connection(std::move(connection)), m_hasConnection(true)
{
}

TextSessionPeer::~TextSessionPeer()
{
    // Stops the server so that its callback, which uses this, no longer runs.
    if (m_server)
        m_server->Stop();
}

int TextSessionPeer::Port() const
{
    return m_server ? m_server->Port() : 0;
}

bool TextSessionPeer::WaitConnected(int timeoutMs)
{
    std::unique_lock lock(m_mutex);
    // The predicate also returns at once when the connection arrived before the wait began.
    return m_connected.wait_for(lock, std::chrono::milliseconds(timeoutMs), [this] { return m_hasConnection; });
}

std::string TextSessionPeer::Encode(const TextSessionOutgoing& message)
{
    // Content-Length defaults to the bytes on the wire, Raw-Length to the uncompressed body. A
    // 100-byte body compressed to 20 bytes gives Content-Length: 20 and Raw-Length: 100.
    const std::string wire = message.lz4 ? Compress(message.body) : message.body;
    std::string head = message.method + " " + message.protocol + "\r\n";
    for (const auto& [name, value] : message.headers)
        head += name + ": " + value + "\r\n";
    if (!message.omitContentLength)
        head += "Content-Length: "
            + std::to_string(message.contentLength ? *message.contentLength : static_cast<long long>(wire.size()))
            + "\r\n";
    if (message.lz4) {
        head += "Content-Encoding: lz4\r\n";
        if (!message.omitRawLength)
            head += "Raw-Length: "
                + std::to_string(message.rawLength ? *message.rawLength : static_cast<long long>(message.body.size()))
                + "\r\n";
    }
    return head + "\r\n" + wire;
}

bool TextSessionPeer::Send(const TextSessionOutgoing& message)
{
    return SendRaw(Encode(message));
}

bool TextSessionPeer::SendRaw(const std::string& bytes)
{
    return m_connection.Send(bytes);
}

bool TextSessionPeer::Read(TextSessionIncoming& message, int timeoutMs)
{
    const ReadResult line = m_connection.ReadUntil("\r\n", timeoutMs);
    // m_sawClose is sticky: once any read sees the close, it stays true.
    m_sawClose = m_sawClose || line.closed;
    if (line.closed || line.timedOut)
        return false;
    // Drops the CRLF that ends the read bytes.
    message.requestLine = line.bytes.substr(0, line.bytes.size() - 2);
    message.method = message.requestLine.substr(0, message.requestLine.find(' '));
    const ReadResult head = m_connection.ReadUntil("\r\n\r\n", timeoutMs);
    m_sawClose = m_sawClose || head.closed;
    if (head.closed || head.timedOut)
        return false;
    message.head = head.bytes;
    const long long length = ContentLengthOf(head.bytes);
    message.body.clear();
    // A missing (-1) or zero length means no body, and the message is complete.
    if (length <= 0)
        return true;
    const ReadResult body = m_connection.ReadExactly(static_cast<size_t>(length), timeoutMs);
    message.body = body.bytes;
    // A body cut short by a close or a time-out fails, while message.body keeps what did arrive.
    return body.bytes.size() == static_cast<size_t>(length);
}

bool TextSessionPeer::WaitClosed(int timeoutMs)
{
    return m_connection.ReadUntilClose(timeoutMs).closed;
}

void TextSessionPeer::Close()
{
    m_connection.Close();
}

std::string TextSessionPeerWire(const TextSessionOutgoing& message)
{
    return TextSessionPeer::Encode(message);
}

std::unique_ptr<ITextSessionPeer> MakeCppTextSessionPeer()
{
    return std::make_unique<TextSessionPeer>();
}

} // namespace xatest
