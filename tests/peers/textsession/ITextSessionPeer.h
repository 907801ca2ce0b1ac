#pragma once
// The server side of a text session as the tests drive it: send server
// requests (plain or LZ4, with lengths that may lie), read what the station
// sends back (ACK, KEEPALIVE, USERLOGOUT), and close or watch the connection.
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace xatest {

// A request the peer sends. By default the peer writes a correct
// Content-Length (of the bytes on the wire) and, for LZ4, "Content-Encoding:
// lz4" and a correct "Raw-Length:"; the overrides put other values (or none)
// there.
struct TextSessionOutgoing {
    std::string method;
    std::string protocol = "XATEXTSESSION/1.0";
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
    bool lz4 = false;
    bool omitContentLength = false;
    std::optional<long long> contentLength;
    bool omitRawLength = false;
    std::optional<long long> rawLength;
};

// A message the station sent.
struct TextSessionIncoming {
    std::string requestLine;  // without its line end
    std::string method;       // its first word
    std::string head;         // the header lines and the empty line
    std::string body;
};

class ITextSessionPeer {
public:
    virtual ~ITextSessionPeer() = default;
    virtual std::string Name() const = 0;
    // Port on 127.0.0.1 where the station connects (0 for a peer on an
    // existing connection).
    virtual int Port() const = 0;
    virtual bool WaitConnected(int timeoutMs) = 0;
    virtual bool Send(const TextSessionOutgoing& message) = 0;
    virtual bool SendRaw(const std::string& bytes) = 0;
    // The station's next message; false on time-out or a closed connection.
    virtual bool Read(TextSessionIncoming& message, int timeoutMs) = 0;
    // True when the station has closed the connection (bytes still arriving
    // are dropped).
    virtual bool WaitClosed(int timeoutMs) = 0;
    virtual void Close() = 0;
};

std::unique_ptr<ITextSessionPeer> MakeCppTextSessionPeer();
// The C++ peer's wire form of a request, for tests that send it in pieces or
// through either peer unchanged.
std::string TextSessionPeerWire(const TextSessionOutgoing& message);
std::unique_ptr<ITextSessionPeer> MakePythonTextSessionPeer();

} // namespace xatest
