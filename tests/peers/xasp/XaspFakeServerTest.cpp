// The fake recording server checked on its own, with a hand-written client,
// so the live-session tests can trust what it sends.
#include <gtest/gtest.h>

#include <string>

#include "platform/ModulePath.h"
#include "tests/peers/xasp/XaspFakeServer.h"
#include "tests/support/ChildProcess.h"
#include "tools/streampack/PayloadPacker.h"
#include "xasp/MediaFraming.h"

using namespace xatest;

namespace {

// One request on a new connection; the reply head (and Content-Length body).
std::string Ask(int port, const std::string& request, LoopbackConnection* keep = nullptr)
{
    // A fresh connection per call, so each request sees the server accept and serve a new
    // connection on its own thread.
    LoopbackConnection c;
    EXPECT_TRUE(c.Connect(port));
    c.Send(request);
    // The head is read up to the empty line with a 5 s limit; the returned string is the head with
    // any body appended after it.
    std::string reply = c.ReadUntil("\r\n\r\n", 5000).bytes;
    // "Content-Length: " is 16 characters, and stoul stops at the "\r", so only the digits are
    // parsed; only the first such header in the reply counts, and the body read gets 500 ms.
    const size_t at = reply.find("Content-Length: ");
    if (at != std::string::npos)
        reply += c.ReadExactly(std::stoul(reply.substr(at + 16)), 500).bytes;
    // Moving the connection out keeps it open, which a SETUP needs because that connection then
    // carries the session's media; without `keep` it closes when Ask returns.
    if (keep != nullptr)
        *keep = std::move(c);
    return reply;
}

bool StartsWith(const std::string& text, const std::string& prefix)
{
    return text.compare(0, prefix.size(), prefix) == 0;
}

uint32_t SessionOf(const std::string& reply)
{
    // "Session: " is 9 characters; a reply without it gives 0, which the tests assert against as
    // "no session".
    const size_t at = reply.find("Session: ");
    return at == std::string::npos ? 0 : static_cast<uint32_t>(std::stoul(reply.substr(at + 9)));
}

// Reads media messages from a connection through the station's framer.
class ConnectionSource : public IXaspByteSource {
public:
    explicit ConnectionSource(LoopbackConnection& c) : m_c(c) {}
    // Feeds the framer exactly `length` bytes or throws the int 10054, so a short or late read
    // ends the framer's read with an exception instead of partial data.
    void ReadExact(uint8_t* buffer, int length) override
    {
        const ReadResult r = m_c.ReadExactly(static_cast<size_t>(length), 5000);
        if (r.bytes.size() != static_cast<size_t>(length))
            throw 10054;
        std::copy(r.bytes.begin(), r.bytes.end(), buffer);
    }

private:
    LoopbackConnection& m_c;
};

// Three media frames in two segments: 320x240 with "key-1" and "delta-2", then 640x480 with
// "key-3". The frame counts and the 5 + 7 + 5 payload bytes below follow from this.
XaspFakeStream TwoSegments()
{
    XaspFakeStream stream;
    stream.segments.push_back(
        {xastream::MakeFormatRecord("H264", 320, 240, false), {{"key-1", true}, {"delta-2", false}}});
    stream.segments.push_back({xastream::MakeFormatRecord("H264", 640, 480, false), {{"key-3", true}}});
    return stream;
}

} // namespace

TEST(XaspFakeServer, DescribesSetsUpAndStreamsScrambledVersion2Media)
{
    XaspMediaOptions media;
    // Negative: no pacing, so frames are sent as fast as the client reads.
    media.paceFps = -1;
    // The client below offers encryption type 1 and `scramble` defaults to true, so this 56
    // becomes the 60-byte header checked in the loop.
    media.headerLength = 56;
    XaspFakeServer server(TwoSegments(), media);

    const std::string describe = Ask(server.Port(), "DESCRIBE xasp://127.0.0.1/live/1 XASP/2.0\r\nCSeq: 4\r\n\r\n");
    EXPECT_TRUE(StartsWith(describe, "XASP/2.0 200 OK\r\nCSeq: 4\r\n")) << describe;
    // The DESCRIBE body holds the first segment's format record only.
    EXPECT_NE(describe.find(xastream::MakeFormatRecord("H264", 320, 240, false)), std::string::npos);

    LoopbackConnection mediaConnection;
    const std::string setup = Ask(server.Port(),
                                  "SETUP xasp://127.0.0.1/live/1 XASP/2.0\r\nCSeq: 5\r\n"
                                  "SupportStreamEncryptType: 1\r\n\r\n",
                                  &mediaConnection);
    const uint32_t session = SessionOf(setup);
    ASSERT_NE(session, 0u);
    EXPECT_NE(setup.find("Total-Time: 0\r\n"), std::string::npos);
    // An unknown session id is answered 454. That PLAY is still recorded, so it counts among the
    // five requests checked at the end.
    EXPECT_TRUE(StartsWith(Ask(server.Port(), "PLAY x XASP/2.0\r\nCSeq: 6\r\nSession: 999\r\n\r\n"), "XASP/2.0 454"));
    EXPECT_TRUE(StartsWith(
        Ask(server.Port(), "PLAY x XASP/2.0\r\nCSeq: 6\r\nSession: " + std::to_string(session) + "\r\n\r\n"),
        "XASP/2.0 200 OK"));

    CXaspMediaFramer framer;
    ConnectionSource source(mediaConnection);
    // A version-2 session gets each segment's format record in the stream ahead of that segment's
    // frames, so there are two records among the five messages.
    const char* expected[] = {"record", "key-1", "delta-2", "record", "key-3"};
    for (const char* want : expected) {
        // `true` matches this XASP/2.0 framed session; the XASP/1.0 sessions further down read
        // with `false`.
        const XaspMediaMessage message = framer.Read(source, true);
        EXPECT_EQ(message.headerLength, 60) << "56 plus the scrambled length";
        const std::string payload(reinterpret_cast<const char*>(message.payload), message.payloadLength);
        if (std::string(want) == "record")
            EXPECT_TRUE(message.IsFormatRecord());
        else
            EXPECT_EQ(payload, want);
    }
    // Whatever the client writes on the media connection is kept verbatim as the session's
    // `acknowledge`.
    mediaConnection.Send(std::string("\x0F\x00\x00\xF0", 4));
    Ask(server.Port(), "TEARDOWN x XASP/2.0\r\nCSeq: 7\r\nSession: " + std::to_string(session) + "\r\n\r\n");
    // TEARDOWN ends the media loop, and this waits for that with at least one session set up.
    ASSERT_TRUE(server.WaitForMediaEnd(1, 5000));
    const auto stats = server.Sessions().at(0);
    EXPECT_EQ(stats.version, 2);
    EXPECT_TRUE(stats.scrambled);
    // Format records are not counted, so three frames; the payload bytes are the lengths of
    // "key-1", "delta-2" and "key-3".
    EXPECT_EQ(stats.framesSent, 3);
    EXPECT_EQ(stats.payloadBytes, 5u + 7u + 5u);
    EXPECT_EQ(stats.acknowledge, std::string("\x0F\x00\x00\xF0", 4));
    EXPECT_EQ(server.Requests().size(), 5u);
    EXPECT_EQ(server.Requests("SETUP").at(0).Header("SupportStreamEncryptType"), "1");
}

TEST(XaspFakeServer, InjectsMethodFaults)
{
    XaspFakeServer server(TwoSegments());
    XaspMethodFault fault;
    fault.status = 503;
    fault.token = "XASP/2.0";
    fault.dropKeys = {"Total-Time"};
    server.SetFault("SETUP", fault);
    // The fault's token replaces the request's XASP/1.0 and its status replaces 200; only the keys
    // listed in dropKeys are removed, so "Session:" is still sent.
    const std::string setup = Ask(server.Port(), "SETUP x XASP/1.0\r\nCSeq: 1\r\n\r\n");
    EXPECT_TRUE(StartsWith(setup, "XASP/2.0 503 Service Unavailable\r\n")) << setup;
    EXPECT_EQ(setup.find("Total-Time"), std::string::npos);
    EXPECT_NE(setup.find("Session: "), std::string::npos);

    XaspMethodFault length;
    length.contentLength = "101";
    // The reply carries the fault's value in "Content-Length:" instead of the record's real
    // length.
    server.SetFault("DESCRIBE", length);
    EXPECT_NE(Ask(server.Port(), "DESCRIBE x XASP/1.0\r\nCSeq: 2\r\n\r\n").find("Content-Length: 101\r\n"),
              std::string::npos);

    // A canned reply for a method the server has no answer of its own for; its empty body means no
    // "Content-Length:" is sent.
    server.SetReply("USERLOGIN", {200, "XASP/2.0", {{"User-Valid", "1"}}, {}});
    // "Password-Length: 3" makes the server take "abc" as the request body, as the recorded
    // request confirms.
    EXPECT_EQ(Ask(server.Port(), "USERLOGIN x XASP/1.0\r\nCSeq: 3\r\nPassword-Length: 3\r\n\r\nabc"),
              "XASP/2.0 200 OK\r\nCSeq: 3\r\nUser-Valid: 1\r\n\r\n");
    EXPECT_EQ(server.Requests("USERLOGIN").at(0).body, "abc");
    // A method without a canned reply gets 501, in the request's own token.
    EXPECT_TRUE(StartsWith(Ask(server.Port(), "OTHER x XASP/1.0\r\nCSeq: 4\r\n\r\n"), "XASP/1.0 501"));
}

TEST(XaspFakeServer, TheProgramPrintsItsPortAndServesUntilItsInputCloses)
{
    // The fake server program is looked for in the folder of the running test program.
    const std::string program = platform::FolderOf(platform::ProgramFilePath()) + "/fake_xasp_server";
    ChildProcess child;
    ASSERT_TRUE(child.Start({program, "--codec", "mjpeg", "--size", "64x48", "--frames", "2", "--until-stdin-closes"}));
    std::string firstLine;
    ASSERT_TRUE(child.ReadLine(firstLine, 30000));
    ASSERT_TRUE(StartsWith(firstLine, "port ")) << firstLine;
    // "port " is 5 characters; the rest of the line is the port number.
    const int port = std::stoi(firstLine.substr(5));
    // ffmpeg makes the stream after the port line, and a DESCRIBE waits for
    // it (up to 60 s, longer than Ask reads): wait for the serving line as
    // long as the fake would.
    std::string servingLine;
    ASSERT_TRUE(child.ReadLine(servingLine, 60000));
    EXPECT_EQ(servingLine, "serving XAMJ 64x48, 2 pictures, at xasp://127.0.0.1");
    const std::string describe = Ask(port, "DESCRIBE xasp://127.0.0.1/live/1 XASP/1.0\r\nCSeq: 0\r\n\r\n");
    EXPECT_TRUE(StartsWith(describe, "XASP/1.0 200 OK\r\n")) << describe;
    EXPECT_NE(describe.find("XAMJ"), std::string::npos);

    EXPECT_EQ(child.Finish(20000), 0);
}

TEST(XaspFakeServer, ServesAStreamPerPathAndNoStreamForOtherPaths)
{
    struct PathCase {
        const char* url;
        const char* path;
    };
    const PathCase paths[] = {
        {"xasp://127.0.0.1/live/1", "live/1"},
        {"xasp://127.0.0.1/live/1?profile=1", "live/1?profile=1"},
        {"xasp://127.0.0.1//LV/ch3/main", "LV/ch3/main"},
        {"xasp://127.0.0.1", ""},
        {"/3?profile=2", "3?profile=2"},
        {"x", "x"},
    };
    for (const auto& c : paths)
        EXPECT_EQ(XaspUrlPath(c.url), c.path) << c.url;

    XaspMediaOptions media;
    media.paceFps = -1;
    XaspFakeServer server(TwoSegments(), media);
    XaspFakeStream big;
    big.segments.push_back({xastream::MakeFormatRecord("H264", 640, 360, false), {{"big-1", true}}});
    XaspFakeStream small;
    small.segments.push_back({xastream::MakeFormatRecord("H264", 320, 180, false), {{"small-1", true}}});
    // Paths match exactly, query included. Below, "live/1?profile=2" falls neither to "live/1" nor
    // to the stream given at construction; it gets 404.
    server.AddStream("live/1", big);
    server.AddStream("live/1?profile=1", small);

    struct DescribeCase {
        const char* url;
        std::string record; // empty: no stream
    };
    const DescribeCase describes[] = {
        {"xasp://127.0.0.1/live/1", xastream::MakeFormatRecord("H264", 640, 360, false)},
        {"xasp://127.0.0.1/live/1?profile=1", xastream::MakeFormatRecord("H264", 320, 180, false)},
        {"xasp://127.0.0.1/live/2", ""},
        {"xasp://127.0.0.1/live/1?profile=2", ""},
    };
    for (const auto& c : describes) {
        const std::string reply =
            Ask(server.Port(), std::string("DESCRIBE ") + c.url + " XASP/1.0\r\nCSeq: 1\r\n\r\n");
        if (c.record.empty()) {
            EXPECT_TRUE(StartsWith(reply, "XASP/1.0 404 Not Found\r\n")) << c.url << "\n" << reply;
        } else {
            EXPECT_TRUE(StartsWith(reply, "XASP/1.0 200 OK\r\n")) << c.url << "\n" << reply;
            EXPECT_NE(reply.find(c.record), std::string::npos) << c.url;
        }
    }

    // Each session streams the media of its own path.
    for (const auto& [url, payload] : {std::pair<std::string, std::string>{"xasp://127.0.0.1/live/1", "big-1"},
                                       {"xasp://127.0.0.1/live/1?profile=1", "small-1"}}) {
        LoopbackConnection mediaConnection;
        const uint32_t session =
            SessionOf(Ask(server.Port(), "SETUP " + url + " XASP/1.0\r\nCSeq: 2\r\n\r\n", &mediaConnection));
        ASSERT_NE(session, 0u) << url;
        // PLAY starts this session's media; its first raw message is the only frame of the path's
        // stream.
        Ask(server.Port(), "PLAY " + url + " XASP/1.0\r\nCSeq: 3\r\nSession: " + std::to_string(session) + "\r\n\r\n");
        CXaspMediaFramer framer;
        ConnectionSource source(mediaConnection);
        // `false` matches the raw XASP/1.0 messages this session gets.
        const XaspMediaMessage message = framer.Read(source, false);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(message.payload), message.payloadLength), payload) << url;
        // Ends this session before the next path is set up.
        Ask(server.Port(), "TEARDOWN " + url + " XASP/1.0\r\nCSeq: 4\r\nSession: " + std::to_string(session) +
                               "\r\n\r\n");
    }
}

TEST(XaspFakeServer, ServesARecordingThatSeeksPausesAndResumes)
{
    XaspMediaOptions media;
    media.paceFps = -1;
    // A non-negative start makes each stream a recording, played once, with picture k at this time
    // plus k / fps.
    media.recordingStart = 1700000000;
    XaspFakeStream stream = TwoSegments();
    // With fps 2, picture k is at +k/2 s, so the three pictures sit at +0, +0.5 and +1 s, and the
    // recording ends at +1.5 s.
    stream.fps = 2; // pictures at +0 s, +0.5 s, +1 s
    XaspFakeServer server(stream, media);

    const std::string range = Ask(server.Port(), "RANGE xasp://127.0.0.1/live/1 XASP/1.0\r\nCSeq: 2\r\n\r\n");
    EXPECT_TRUE(StartsWith(range, "XASP/1.0 200 OK\r\nCSeq: 2\r\n")) << range;
    EXPECT_NE(range.find("Start-Time: 1700000000\r\n"), std::string::npos) << range;
    EXPECT_NE(range.find("Frame-Rate: 2\r\n"), std::string::npos) << range;
    // Frame-Count counts the frames over both segments.
    EXPECT_NE(range.find("Frame-Count: 3\r\n"), std::string::npos) << range;

    LoopbackConnection mediaConnection;
    const uint32_t session =
        SessionOf(Ask(server.Port(), "SETUP xasp://127.0.0.1/live/1 XASP/2.0\r\nCSeq: 3\r\n\r\n", &mediaConnection));
    ASSERT_NE(session, 0u);
    const std::string head = " x XASP/1.0\r\nCSeq: 4\r\nSession: " + std::to_string(session) + "\r\n";
    // Before the start and at or past the end: 457.
    for (const char* time : {"1699999999", "1700000002", "4000000000"})
        EXPECT_TRUE(StartsWith(Ask(server.Port(), "SEEK" + head + "Time: " + time + "\r\n\r\n"), "XASP/1.0 457"))
            << time;
    // To +1 s: picture 2 (the second segment's, with its record first).
    EXPECT_TRUE(StartsWith(Ask(server.Port(), "SEEK" + head + "Time: 1700000001\r\n\r\n"), "XASP/1.0 200"));
    EXPECT_TRUE(StartsWith(Ask(server.Port(), "PLAY" + head + "\r\n"), "XASP/1.0 200"));
    CXaspMediaFramer framer;
    ConnectionSource source(mediaConnection);
    // Reduces a message to "record" for a format record, or else to its payload text.
    auto next = [&] {
        const XaspMediaMessage message = framer.Read(source, true);
        return message.IsFormatRecord() ? std::string("record")
                                        : std::string(reinterpret_cast<const char*>(message.payload),
                                                      message.payloadLength);
    };
    EXPECT_EQ(next(), "record");
    EXPECT_EQ(next(), "key-3");
    // The server counts key-3 as sent. At the end of the recording the media holds instead of
    // ending, so the session is still open for the seek below.
    ASSERT_TRUE(server.WaitForFramesSent(1, 5000));
    // The end holds; a pause holds; a seek back and PLAY resume from there.
    EXPECT_TRUE(StartsWith(Ask(server.Port(), "PAUSE" + head + "\r\n"), "XASP/1.0 200"));
    EXPECT_TRUE(StartsWith(Ask(server.Port(), "SEEK" + head + "Time: 1700000000\r\n\r\n"), "XASP/1.0 200"));
    // Still one frame: nothing was sent while the session was paused and seeking.
    EXPECT_EQ(server.Sessions().at(0).framesSent, 1);
    EXPECT_TRUE(StartsWith(Ask(server.Port(), "PLAY" + head + "\r\n"), "XASP/1.0 200"));
    // Seeking back to the start replays from picture 0, with each segment's record ahead of its
    // frames again.
    EXPECT_EQ(next(), "record");
    EXPECT_EQ(next(), "key-1");
    EXPECT_EQ(next(), "delta-2");
    EXPECT_EQ(next(), "record");
    EXPECT_EQ(next(), "key-3");
    Ask(server.Port(), "TEARDOWN" + head + "\r\n");
    ASSERT_TRUE(server.WaitForMediaEnd(1, 5000));
    // One frame before the seek back plus three after it; the records are not counted.
    EXPECT_EQ(server.Sessions().at(0).framesSent, 4);
}
