// The Python text-session peer (textsession_peer.py), driven over its
// standard input and output.
#include <cstdio>
#include <sstream>
#include <string>

#include "tests/peers/textsession/ITextSessionPeer.h"
#include "tests/support/ByteView.h"
#include "tests/support/ChildProcess.h"

namespace xatest {

namespace {

// Extra time the helper gets beyond a socket wait to answer its command.
constexpr int kAnswerSlackMs = 5000;

// Gives the length field of the send command. "none" leaves the header out, "-" lets the helper
// write its own value, and a number overrides it. Omitting takes precedence over a given value.
std::string LengthWord(bool omit, const std::optional<long long>& value)
{
    if (omit)
        return "none";
    return value ? std::to_string(*value) : "-";
}

class PythonTextSessionPeer : public ITextSessionPeer {
public:
    PythonTextSessionPeer()
    {
        // If the start fails, or the first line within 10 s is not of the form "port N", m_port
        // stays 0.
        if (!m_process.Start({"/usr/bin/python3", XA_TEXTSESSION_PEER_SCRIPT}))
            return;
        std::string line;
        if (m_process.ReadLine(line, 10000) && line.rfind("port ", 0) == 0)
            m_port = std::stoi(line.substr(5));
    }
    ~PythonTextSessionPeer() override { m_process.Finish(2000); }

    std::string Name() const override { return "Python"; }
    int Port() const override { return m_port; }

    bool WaitConnected(int timeoutMs) override
    {
        return Ask("accept " + std::to_string(timeoutMs), timeoutMs) == "ok";
    }

    bool Send(const TextSessionOutgoing& message) override
    {
        std::string headers;
        for (const auto& [name, value] : message.headers) {
            if (!headers.empty())
                headers += "\n";
            headers += name + ": " + value;
        }
        // Each text field is hex-encoded so that it stays one space-free word in the command line.
        // Headers are joined by newlines before encoding.
        const std::string command = "send " + xatest::Hex(message.method) + " " + xatest::Hex(message.protocol) + " "
                                    + xatest::Hex(headers) + " " + xatest::Hex(message.body) + " " + (message.lz4 ? "1" : "0")
                                    + " " + LengthWord(message.omitContentLength, message.contentLength) + " "
                                    + LengthWord(message.omitRawLength, message.rawLength);
        // A send waits on no socket, so its answer gets only kAnswerSlackMs.
        return Ask(command, 0) == "ok";
    }

    bool SendRaw(const std::string& bytes) override { return Ask("raw " + xatest::Hex(bytes), 0) == "ok"; }

    bool Read(TextSessionIncoming& message, int timeoutMs) override
    {
        const std::string answer = Ask("read " + std::to_string(timeoutMs), timeoutMs);
        std::istringstream words(answer);
        std::string kind, line, head, body;
        // Expects "msg" followed by the hex request line, head and body. Any other first word,
        // such as a time-out, a closed connection or Ask's "error", gives false.
        words >> kind >> line >> head >> body;
        if (kind != "msg")
            return false;
        message.requestLine = FromHex(line);
        // Without a space, the whole request line becomes the method.
        message.method = message.requestLine.substr(0, message.requestLine.find(' '));
        message.head = FromHex(head);
        message.body = FromHex(body);
        return true;
    }

    bool WaitClosed(int timeoutMs) override
    {
        return Ask("waitclosed " + std::to_string(timeoutMs), timeoutMs) == "closed";
    }

    void Close() override { Ask("close", 0); }

private:
    // Returns "error" when the command cannot be written, or when no answer line arrives within
    // the socket wait plus kAnswerSlackMs. No caller expects "error" as its answer, so every such
    // case reads as failure.
    std::string Ask(const std::string& command, int socketWaitMs)
    {
        std::string answer;
        if (!m_process.WriteLine(command) || !m_process.ReadLine(answer, socketWaitMs + kAnswerSlackMs))
            return "error";
        return answer;
    }

    ChildProcess m_process;
    int m_port = 0;
};

} // namespace

std::unique_ptr<ITextSessionPeer> MakePythonTextSessionPeer()
{
    return std::make_unique<PythonTextSessionPeer>();
}

} // namespace xatest
