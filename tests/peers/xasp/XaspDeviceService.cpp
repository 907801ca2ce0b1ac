/*
 * Registers canned replies and two handlers on an XaspFakeServer so that device, information, talk
 * and fisheye requests get answers. The constructor gives each name in the method table a reply
 * built from that method's head lines in the options. QUERYMETADATASTATE also gets the options'
 * status token, QUERYIODEV picks its lines by the request's protocol token, and TALK goes to
 * OnTalk. OnTalk appends the bytes it reads to m_talkBytes under m_lock and signals m_changed,
 * which TalkBytes and WaitForTalkBytes read from other threads.
 */
#include "tests/peers/xasp/XaspDeviceService.h"

#include <chrono>
#include <utility>

namespace xatest {

namespace {

// Methods answered by a plain canned reply built from their lines; a method with no entry in the
// options' lines gets a reply with no head lines, because Lines returns an empty string for it.
const char* const kDeviceMethods[] = {
    "QUERYINPUT",       "QUERYPINSTATE",    "FORCEOUTPUT",     "SETMRECORD",        "CANCELEVENT",
    "QUERYSUPPORTFUNCTIONS", "QUERYUPGRADEINFO", "QUERYWEBPORT", "QUERYRPBSERVERPORT", "QUERYSERVERTIME",
    "QUERYSUPPORTAUDIO", "GETFISHEYEPARAM", "SETFISHEYEPARAM", "ISFISHEYECAMERA",
};

} // namespace

// Each value is one or more "Key: value\r\n" lines that HeaderLines later splits into reply
// headers. FORCEOUTPUT, SETMRECORD, CANCELEVENT and SETFISHEYEPARAM have no entry here, so they
// are answered without lines.
std::map<std::string, std::string> XaspDeviceOptions::DefaultLines()
{
    return {
        {"QUERYIODEV/1.0", "Device-Count: 2\r\nDevice-Name: Relay Box,Door IO\r\nPin-Number: 4,2\r\n"
                           "Pin-Name: Siren,Light,Gate,Spare,In1,In2\r\nPin-DO-Access: 1,1,0,0\r\nDevice-ID: 11,12\r\n"
                           "Module-ID: 1,2\r\n"},
        {"QUERYIODEV/2.0", "IODeviceCount: 1\r\nIODeviceName_0000: Relay Box\r\nIODevicePinCount_0000: 4\r\n"},
        {"QUERYINPUT", "Input-Status: 5\r\n"},
        {"QUERYPINSTATE", "Input-Status: 1\r\nOutput-Status: 2\r\nInput-Enable: 3\r\nOutput-Enable: 4\r\n"},
        {"QUERYMETADATASTATE", "MetadataCount: 2\r\nMetadata00-DeviceID: 7\r\nMetadata00-Status: 1\r\n"
                               "Metadata01-DeviceID: 9\r\nMetadata01-Status: 0\r\n"},
        {"QUERYSUPPORTFUNCTIONS", "SupportTalk: 2\r\nSupportFisheye: 0\r\nSupportTalkCameraCount: 2\r\n"
                                  "SupportTalkCameraID_0: 3\r\nSupportTalkCameraID_1: 4\r\n"},
        {"QUERYUPGRADEINFO", "LatestServerVersion: 3.2.1\r\nUpgradeServerCompanyName: Example Security\r\n"
                             "ServerTypeName: Recorder 64\r\nClientVersion: 3.2.0\r\n"},
        {"QUERYWEBPORT", "WebPort: 8080\r\n"},
        {"QUERYRPBSERVERPORT", "RPBPort: 5160\r\n"},
        {"QUERYSERVERTIME", "ServerCurrentTime: 2015/1/2;3:4:5\r\n"},
        {"QUERYSUPPORTAUDIO", "SupportAudio: 1\r\n"},
        {"TALK", "Codec: TALK_AUDIO_G711_ALAW\r\nChannel: 1\r\nBitsPerSample: 8\r\nSampleRate: 8000\r\n"
                 "SampleRequest: 320\r\n"},
        {"GETFISHEYEPARAM", "MountType: Ceiling\r\nDisplayMode: Quad\r\nOperationMode: PTZ\r\nCurrentView: 2\r\n"},
        {"ISFISHEYECAMERA", "IsFishEyeCamera: 1\r\n"},
    };
}

XaspDeviceService::XaspDeviceService(XaspFakeServer& server, XaspDeviceOptions options)
    : m_server(server), m_options(std::move(options))
{
    for (const char* method : kDeviceMethods)
        server.SetReply(method, LinesReply(Lines(method)));
    // Registered apart from the table so its reply carries m_options.metadataToken on the status
    // line instead of the request's token.
    server.SetReply("QUERYMETADATASTATE", LinesReply(Lines("QUERYMETADATASTATE"), {}, m_options.metadataToken));
    // The options do not change after construction: the handlers read them
    // without a lock.
    server.SetHandler("QUERYIODEV", [this](const XaspRecordedRequest& request, LoopbackConnection& connection) {
        // Any token other than exactly "XASP/1.0", a missing one included, gets the /2.0 lines.
        const std::string version = request.token == "XASP/1.0" ? "/1.0" : "/2.0";
        // Sent straight on the connection rather than through Reply, so faults set for QUERYIODEV
        // do not change this answer; Serve returns after any handler, so this connection reads no
        // further request.
        connection.Send(ReplyHead(request.token, 200, request.cseq, HeaderLines(Lines("QUERYIODEV" + version))));
    });
    server.SetHandler("TALK", [this](const XaspRecordedRequest& request, LoopbackConnection& connection) {
        OnTalk(request, connection);
    });
}

std::string XaspDeviceService::Lines(const std::string& key) const
{
    const auto found = m_options.lines.find(key);
    // A missing key gives an empty string, which HeaderLines turns into no headers.
    return found == m_options.lines.end() ? std::string() : found->second;
}

XaspDeviceService::~XaspDeviceService()
{
    // m_server is a reference, so the server object must outlive this one for this call to be
    // valid.
    m_server.Stop();
}

void XaspDeviceService::OnTalk(const XaspRecordedRequest& request, LoopbackConnection& connection)
{
    connection.Send(ReplyHead(request.token, 200, request.cseq, HeaderLines(Lines("TALK"))));
    // Only "Enable: 1" keeps the connection for talk bytes; any other value ends the handler right
    // after the reply.
    if (request.Header("Enable") != "1")
        return;
    for (;;) {
        // One byte per read, so each byte reaches m_talkBytes and wakes waiters as soon as it
        // arrives; an empty read ends the loop and the handler.
        const ReadResult read = connection.ReadExactly(1, 60000);
        if (read.bytes.empty())
            return;
        std::lock_guard lock(m_lock);
        m_talkBytes += read.bytes;
        m_changed.notify_all();
    }
}

std::string XaspDeviceService::TalkBytes() const
{
    std::lock_guard lock(m_lock);
    return m_talkBytes;
}

bool XaspDeviceService::WaitForTalkBytes(size_t bytes, int timeoutMs) const
{
    std::unique_lock lock(m_lock);
    // The predicate is checked under m_lock first, so bytes that arrived before the call count;
    // false means timeoutMs passed with fewer bytes.
    return m_changed.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                              [&] { return m_talkBytes.size() >= bytes; });
}

} // namespace xatest
