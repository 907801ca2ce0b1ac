// METADATAEXTENSION and EVENTACTIONINFO through a real session, sent by both
// server peers (C++ and Python); the binary Mdx bodies are packed by
// Python's struct module.
#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "station/bridge/TextSessionClient.h"
#include "station/bridge/TextSessionMessageQueue.h"
#include "station/command/NetHelper.h"
#include "tests/peers/textsession/ITextSessionPeer.h"
#include "tests/station/bridge/ManualClock.h"
#include "tests/support/DebugCapture.h"
#include "tests/support/Python.h"

using xatest::TextSessionIncoming;
using xatest::TextSessionOutgoing;

namespace {

// kWaitMs bounds every wait in these tests: the peer's connection, each peer read and each queue
// take. kServerId is the id handed to the session, and it comes back as the server field in
// observer lines and in posted messages.
constexpr int kWaitMs = 5000;
constexpr int kServerId = 7;

// The suite is instantiated once per value, so every test runs against both server peers.
enum class PeerKind { Cpp, Python };

TextSessionOutgoing Request(const std::string& method, std::vector<std::pair<std::string, std::string>> headers,
                            const std::string& body)
{
    TextSessionOutgoing message;
    message.method = method;
    message.headers = std::move(headers);
    message.body = body;
    return message;
}

TextSessionOutgoing Event(const std::string& body)
{
    return Request("EVENTACTIONINFO", {}, body);
}

// Each pair of hex digits becomes one byte, and a trailing odd digit is dropped because the loop
// needs i + 1 < size. For example, "4a6" gives the single byte 0x4a, and an empty string gives an
// empty result.
std::string FromHex(const std::string& hex)
{
    std::string bytes;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes.push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return bytes;
}

// The two observer callbacks append here and the test body reads and clears it. The mutex guards
// the vectors for whichever thread the session calls the observers on.
struct Observed {
    std::mutex mutex;
    std::vector<std::string> actions;
    std::vector<std::string> enables;
};

// Each call is flattened into one line in this order: type, enable, [text], server, device,
// action, displayText, colorEdge, edge, then each region as <region>. For example, "105 1 [] 7 -1
// 1 0 0 0" means type 105, enable 1, empty text, server 7, device -1, action 1.
void OnEventAction(int type, uint32_t enable, std::string text, int server, int device, int action,
                   const std::vector<std::string>& regions, uint32_t displayText, uint32_t colorEdge, uint32_t edge,
                   void* user)
{
    auto* seen = static_cast<Observed*>(user);
    std::string line = std::to_string(type) + " " + std::to_string(enable) + " [" + text + "] " +
                       std::to_string(server) + " " + std::to_string(device) + " " + std::to_string(action) + " " +
                       std::to_string(displayText) + " " + std::to_string(colorEdge) + " " + std::to_string(edge);
    for (const std::string& region : regions)
        line += " <" + region + ">";
    std::lock_guard lock(seen->mutex);
    seen->actions.push_back(line);
}

// Recorded as "server device enable". For example, "7 3 0" is server 7, device 3, enable 0.
void OnEventEnable(int server, int device, uint32_t enable, void* user)
{
    auto* seen = static_cast<Observed*>(user);
    std::lock_guard lock(seen->mutex);
    seen->enables.push_back(std::to_string(server) + " " + std::to_string(device) + " " + std::to_string(enable));
}

class TextSessionOverlay : public testing::TestWithParam<PeerKind> {
protected:
    void SetUp() override
    {
        // The clock, server id, message sink and both observers are set before the connection is
        // handed over and Start runs, so the first message already finds them in place.
        peer = GetParam() == PeerKind::Cpp ? xatest::MakeCppTextSessionPeer() : xatest::MakePythonTextSessionPeer();
        ASSERT_NE(peer->Port(), 0);
        session.SetClock(clock.Source());
        session.SetServerId(kServerId);
        session.SetMessageSink(queue.Sink());
        session.SetEventActionObserver(&OnEventAction, &seen);
        session.SetEventEnableObserver(&OnEventEnable, &seen);
        CNetHelper login;
        // The login connection must be seen by the peer before its socket is handed to the
        // session.
        ASSERT_TRUE(login.Connect("127.0.0.1", peer->Port()));
        ASSERT_TRUE(peer->WaitConnected(kWaitMs));
        login.HandOverTo(session);
        ASSERT_TRUE(session.Start());
    }

    // Everything sent before has been handled once the answer to an unknown
    // method is back.
    void Settle()
    {
        ASSERT_TRUE(peer->Send(Request("PROBE", {{"X", "1"}}, "")));
        TextSessionIncoming reply;
        // Keepalives the session sends in between are skipped. The first other message must be the
        // answer to PROBE.
        do
            ASSERT_TRUE(peer->Read(reply, kWaitMs));
        while (reply.method == "KEEPALIVE");
        ASSERT_EQ(reply.body, "WRONGMETHOD");
    }

    std::vector<std::string> Actions()
    {
        std::lock_guard lock(seen.mutex);
        return seen.actions;
    }
    std::vector<std::string> Enables()
    {
        std::lock_guard lock(seen.mutex);
        return seen.enables;
    }
    // Drains the queue in posting order. It stops when Size reports zero or a Take times out, so
    // it returns only what has been posted so far.
    std::vector<TextSessionMessage> Posted()
    {
        std::vector<TextSessionMessage> posted;
        TextSessionMessage message;
        while (queue.Size() > 0 && queue.Take(message, kWaitMs))
            posted.push_back(message);
        return posted;
    }
    // Only the observer lines are cleared. The queue keeps what was posted, so Posted after a loop
    // of cases sees messages from all of them.
    void Reset()
    {
        std::lock_guard lock(seen.mutex);
        seen.actions.clear();
        seen.enables.clear();
    }

    std::unique_ptr<xatest::ITextSessionPeer> peer;
    ManualClock clock;
    CTextSessionMessageQueue queue;
    Observed seen;
    // Declared last, so the session is destroyed first, before the queue, clock and Observed it
    // holds pointers to.
    CTextSessionClient session;
};

// Gives the instances readable names, "Cpp" and "Python".
std::string PeerName(const testing::TestParamInfo<PeerKind>& info)
{
    return info.param == PeerKind::Cpp ? "Cpp" : "Python";
}

INSTANTIATE_TEST_SUITE_P(Peers, TextSessionOverlay, testing::Values(PeerKind::Cpp, PeerKind::Python), PeerName);

// Each entry is an 8-byte little-endian id, then a 4-byte length and the camera list, then a
// 4-byte length and the JSON. The last entry claims 5000 bytes but only the short JSON follows.
constexpr const char* kMdxBodyScript = R"(
import json, struct
def text(data): return struct.pack("<I", len(data)) + data
def entry(mdx_id, cameras, doc):
    return struct.pack("<Q", mdx_id) + text(cameras.encode()) + text(json.dumps(doc).encode())
body = entry(5, "12_34", {"rect": [{"l": 1, "t": 2, "r": 3, "b": 4}]})
body += entry(6, "12_x_56", {"lds": [{"rc": 1}]})
# Its JSON runs past the end of the body: stored with an empty text.
body += struct.pack("<Q", 7) + text(b"99") + struct.pack("<I", 5000) + b'{"lds":[]}'
print(body.hex())
)";

TEST_P(TextSessionOverlay, MdxEntriesComeBackPerCamera)
{
    // The script prints the whole body as one hex line.
    const std::vector<std::string> printed = xatest::AskPython(kMdxBodyScript, "");
    ASSERT_EQ(printed.size(), 1u);
    const std::string body = FromHex(printed[0]);
    xatest::DebugCapture log;
    // The extension is switched on before anything is sent. The last lines show that switching it
    // off makes every lookup fail.
    session.SetMetadataExtension(1);
    // Ignored: version 1, no count, no entries.
    ASSERT_TRUE(peer->Send(Request("METADATAEXTENSION", {{"Version", "1"}, {"NumberOfMdx", "3"}}, body)));
    ASSERT_TRUE(peer->Send(Request("METADATAEXTENSION", {{"Version", "0"}}, body)));
    ASSERT_TRUE(peer->Send(Request("METADATAEXTENSION", {{"Version", "0"}, {"NumberOfMdx", "0"}}, body)));
    Settle();
    CMdxRecord record;
    // None of the three ignored messages stored anything, so camera 12 has no record.
    EXPECT_FALSE(session.GetMdx(12, record));

    // More entries announced than the body holds: reading stops at its end.
    ASSERT_TRUE(peer->Send(Request("METADATAEXTENSION", {{"Version", "0"}, {"NumberOfMdx", "1000000"}}, body)));
    Settle();
    // Camera 12 appears in both Mdx 5 ("12_34") and Mdx 6 ("12_x_56"). Its record therefore holds
    // the one rectangle of 5 and the one line of 6, while camera 56 gets only the line.
    ASSERT_TRUE(session.GetMdx(12, record));
    EXPECT_EQ(record.rectangles.size(), 1u);
    EXPECT_EQ(record.lines.size(), 1u);
    ASSERT_TRUE(session.GetMdx(56, record));
    EXPECT_TRUE(record.rectangles.empty());
    EXPECT_EQ(record.lines.size(), 1u);
    EXPECT_TRUE(session.GetMdx(34, record));
    EXPECT_FALSE(session.GetMdx(99, record)) << "an entry without its text draws nothing";
    // The non-number "x" in the camera list is skipped on its own; cameras 12 and 56 of the same
    // entry are still stored.
    EXPECT_TRUE(log.Contains("camera id \"x\" of Mdx 6 is not a number; skipped"));

    session.SetMetadataExtension(0); // the login did not offer the extension
    EXPECT_FALSE(session.GetMdx(12, record));
}

TEST_P(TextSessionOverlay, EventStartsAndEndsKeepTheActiveEventTable)
{
    // Turns on the kEventState posts that are counted below.
    session.SetEventStateMessages(1);
    ASSERT_TRUE(peer->Send(Event("EventOccured: 1\r\nEventID: 31\r\nDateTime: 2024-03-04-05-06-07\r\nEventType: 3\r\n"
                                 "EventName: Door\r\nChannel: 2\r\nDescription: Opened\r\n")));
    ASSERT_TRUE(peer->Send(Event("EventOccured: 1\r\nEventID: 32\r\nDateTime: 2024-03-04 05:06:07\r\nEventType: 4\r\n"
                                 "EventName: Gate\r\nChannel: 1\r\nDescription: x\r\n")));
    ASSERT_TRUE(peer->Send(Event("EventOccured: 1\r\nEventType: 4\r\n"))); // no event id: nothing
    Settle();
    // Two entries remain: 31 and 32. The third message, without an EventID, adds nothing.
    std::map<uint32_t, CTextSessionEvent> events = session.ActiveEvents();
    ASSERT_EQ(events.size(), 2u);
    const CTextSessionEvent& door = events[31];
    EXPECT_EQ(door.valid, 1);
    EXPECT_EQ(door.eventType, 3u);
    EXPECT_EQ(door.eventName, "Door");
    EXPECT_EQ(door.channel, 2);
    EXPECT_EQ(door.description, "Opened");
    EXPECT_EQ(door.serverId, kServerId);
    CFileDateTime expected;
    ASSERT_TRUE(expected.SetDateTime(2024, 3, 4, 5, 6, 7));
    // The dashed DateTime is read as UTC and stored as local time, so the expected value goes
    // through the same conversion.
    ASSERT_TRUE(expected.UtcToLocal());
    EXPECT_EQ(door.time.GetTicks(), expected.GetTicks());
    // An event whose time cannot be read is still stored, with valid set to 0 and its other fields
    // kept.
    EXPECT_EQ(events[32].valid, 0) << "a time with a blank and colons";
    EXPECT_EQ(events[32].eventType, 4u);

    // EventOccured 0 ends event 31 and removes it from the table, while 32 stays.
    ASSERT_TRUE(peer->Send(Event("EventOccured: 0\r\nEventID: 31\r\n")));
    Settle();
    events = session.ActiveEvents();
    EXPECT_EQ(events.count(31), 0u);
    EXPECT_EQ(events.count(32), 1u);
    const std::vector<TextSessionMessage> posted = Posted();
    // Three posts are expected: two starts and one end. Each carries the server id in wParam and
    // the event id in lParam.
    ASSERT_EQ(posted.size(), 3u);
    for (size_t i = 0; i < posted.size(); ++i) {
        EXPECT_EQ(posted[i].message, TextSessionMsg::kEventState);
        EXPECT_EQ(posted[i].wParam, uint64_t(kServerId));
    }
    EXPECT_EQ(posted[0].lParam, 31);
    EXPECT_EQ(posted[2].lParam, 31);
    // Event start and end messages reach neither observer.
    EXPECT_TRUE(Actions().empty());
    EXPECT_TRUE(Enables().empty());
}

TEST_P(TextSessionOverlay, EventActionsReachTheObserversAndTheOwner)
{
    struct Case {
        const char* name;
        std::string body;
        std::vector<std::string> actions;
        std::vector<std::string> enables;
    };
    // 150 regions are announced but only MarkRegion_00 is given, so every later slot repeats "z"
    // up to the cap.
    std::string manyRegions = "EventType: 1000\r\nActionType: 0\r\nMarkRegionCount: 150\r\nMarkRegion_00: z\r\n";
    const Case cases[] = {
        {"analytics rule", "EventType: 105\r\nEventEnable: 1\r\nActionType: 1\r\n", {"105 1 [] 7 -1 1 0 0 0"}, {}},
        {"not a number after EventOccured is an action", "EventOccured: x\r\nEventType: 1\r\nActionType: 0\r\n",
         {"1 0 [Digital input triggered] 7 0 0 1 0 0"}, {"7 0 0"}},
        // Keys at line start: the device id is 7, not the 1 of IsEventDeviceID.
        {"device key inside a longer key", "EventType: 2\r\nIsEventDeviceID: 1\r\nDeviceID: 7\r\nEventEnable: 4\r\n",
         {}, {"7 7 4"}},
        {"regions, a missing one repeats the previous",
         "EventType: 1000\r\nEventMsg: Fence\r\nActionType: 1\r\nDeviceID: 3\r\nMarkRegionCount: 3\r\n"
         "MarkRegion_00: a\r\nMarkRegion_02: c\r\nDisplayText: x\r\nDisplayColorEdge: 2\r\nEdgeColor: 255\r\n",
         {"1000 0 [Fence] 7 3 1 1 2 255 <a> <a> <c>"}, {"7 3 0"}},
        {"pair text of type 60", "EventType: 60\r\nEventEnable: 1\r\nEventMsg: 3_9\r\nActionType: 0\r\n",
         {"60 1 [Event 3, object 9] 7 0 0 1 0 0"}, {"7 0 1"}},
        {"named type takes its name", "EventType: 5\r\nEventName: Glass\r\nActionType: 0\r\n",
         {"5 0 [Glass] 7 0 0 1 0 0"}, {"7 0 0"}},
        {"sensor number", "EventType: 307\r\nActionType: 0\r\n", {"307 0 [Sensor 3 triggered] 7 0 0 1 0 0"},
         {"7 0 0"}},
        {"rule range takes the name", "EventType: 12000\r\nEventName: Rule A\r\nActionType: 0\r\n",
         {"12000 0 [Rule A] 7 0 0 1 0 0"}, {"7 0 0"}},
        {"other action types call nothing", "EventType: 1\r\nActionType: 4\r\n", {}, {"7 0 0"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts with empty observer lines and settles before comparing, so a case's
        // lines come only from its own message.
        Reset();
        ASSERT_TRUE(peer->Send(Event(c.body)));
        Settle();
        EXPECT_EQ(Actions(), c.actions);
        EXPECT_EQ(Enables(), c.enables);
    }
    // The queue was never drained inside the loop, so this single post is the one made by the
    // analytics rule case over all nine cases.
    const std::vector<TextSessionMessage> posted = Posted();
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0].message, TextSessionMsg::kEventAction);
    EXPECT_EQ(posted[0].wParam, 105u);
    EXPECT_EQ(posted[0].lParam, kServerId);

    Reset();
    ASSERT_TRUE(peer->Send(Event(manyRegions)));
    Settle();
    ASSERT_EQ(Actions().size(), 1u);
    size_t regions = 0;
    // Counts every "<z>" in the single action line. The count must equal the cap, not the 150
    // announced.
    for (size_t at = Actions()[0].find("<z>"); at != std::string::npos; at = Actions()[0].find("<z>", at + 1))
        ++regions;
    EXPECT_EQ(regions, size_t(CTextSessionClient::kMaxMarkRegions));
}

// A "Podline" server: event actions are told twice (the second time without
// a device), enable notices of action 9 are posted, the enable observer only
// hears devices the server names.
TEST_P(TextSessionOverlay, PodlineServersGetTheirOwnNotices)
{
    // The client name is set before any message is sent.
    session.SetClientName("Podline");
    ASSERT_TRUE(peer->Send(Event("EventType: 2\r\nDeviceID: 4\r\nActionType: 1\r\nEventMsg: Lost\r\n")));
    ASSERT_TRUE(peer->Send(Event("EventType: 200\r\nDeviceID: 4\r\nActionType: 9\r\nEventEnable: 1\r\n")));
    ASSERT_TRUE(peer->Send(Event("EventType: 3\r\nDeviceID: 4\r\nActionType: 9\r\nEventEnable: 1\r\n")));
    Settle();
    // The same action is told twice, the second time with device -1 in place of 4.
    EXPECT_EQ(Actions(), (std::vector<std::string>{"2 0 [Lost] 7 4 1 1 0 0", "2 0 [Lost] 7 -1 1 1 0 0"}));
    EXPECT_TRUE(Enables().empty());
    const std::vector<TextSessionMessage> posted = Posted();
    // Neither action-9 message reaches the enable observer, and exactly one kEventEnable is posted
    // for device 4.
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0].message, TextSessionMsg::kEventEnable);
    EXPECT_EQ(posted[0].record.serverId, kServerId);
    EXPECT_EQ(posted[0].record.deviceId, 4);
    EXPECT_EQ(posted[0].record.eventEnable, 1);
}

} // namespace
