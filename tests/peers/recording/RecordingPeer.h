#pragma once
// One recording server as the agents meet it in the field: the recording
// SOAP service and the XASP media server on one loopback address and port.
// A front accepts every connection, peeks at its first request line and
// hands it over: a line that ends in "HTTP/1.x" goes to the fake recording
// service, anything else to the fake XASP server. Every SOAP request body is
// kept (and, with a log folder, written to "<folder>/NNNN-<operation>.xml",
// counted from 0001); the answers come from the fake's scripted replies and
// faults, which a canned-reply file can fill:
//
//   {"replies": {"getRecordingDates":
//        "<np:getRecordingDatesResponse><recordingDates>1,5</recordingDates></np:getRecordingDatesResponse>"},
//    "faults": {"startRecording": {"errorCode": 1036, "errorInfo": "busy"}}}
//
// Each reply is the response element's XML ("np:" is the services' prefix);
// each fault is a server fault with errorData.
#include <atomic>
#include <memory>
#include <string>

#include "tests/peers/soap/FakeRecordingServer.h"
#include "tests/support/LoopbackPeer.h"

struct soap;

namespace xatest {

class XaspFakeServer;

struct RecordingPeerOptions {
    std::string address = "127.0.0.1";
    int port = 0;
    // Where the request bodies go; empty: nowhere.
    std::string logDir;
};

// Canned replies and faults read from their JSON text; the reply objects
// live in the store's own context.
class RecordingReplyStore {
public:
    RecordingReplyStore();
    ~RecordingReplyStore();
    RecordingReplyStore(const RecordingReplyStore&) = delete;
    RecordingReplyStore& operator=(const RecordingReplyStore&) = delete;

    // False with the reason (the operation and what is wrong with it).
    bool Load(const std::string& json, std::string& error);
    // Sets the replies and faults on `fake`; the store must outlive it.
    void ApplyTo(FakeRecordingServer& fake) const;

private:
    struct Data;
    std::unique_ptr<Data> m_data;
};

class RecordingPeer {
public:
    // `xasp` (may be null: XASP connections are then closed unanswered)
    // must outlive the peer.
    RecordingPeer(const RecordingPeerOptions& options, XaspFakeServer* xasp);
    ~RecordingPeer();
    RecordingPeer(const RecordingPeer&) = delete;
    RecordingPeer& operator=(const RecordingPeer&) = delete;

    bool IsListening() const { return m_front && m_front->IsListening() && m_recording.IsListening(); }
    int Port() const { return m_front->Port(); }
    const std::string& Address() const { return m_options.address; }
    // Scripting of the SOAP answers; its Calls() are the requests served.
    FakeRecordingServer& Recording() { return m_recording; }
    void Stop();

private:
    void Serve(LoopbackConnection& connection);
    void Log(const FakeRecordingCall& call);

    RecordingPeerOptions m_options;
    XaspFakeServer* m_xasp;
    FakeRecordingServer m_recording;
    std::atomic<int> m_logged{0};
    // Last: its handlers use everything above.
    std::unique_ptr<LoopbackServer> m_front;
};

} // namespace xatest
