#pragma once
// Device, server information, talk and fisheye methods of the fake XASP
// server, answered from canned head lines: QUERYIODEV (by the request's
// version), QUERYINPUT, QUERYPINSTATE, FORCEOUTPUT, SETMRECORD,
// QUERYMETADATASTATE, CANCELEVENT, QUERYSUPPORTFUNCTIONS, QUERYUPGRADEINFO,
// QUERYWEBPORT, QUERYRPBSERVERPORT, QUERYSERVERTIME, QUERYSUPPORTAUDIO, TALK,
// GETFISHEYEPARAM, SETFISHEYEPARAM and ISFISHEYECAMERA.
//
// A TALK that enables talking keeps its connection after the reply and
// records what the client sends on it until the client closes.
#include <condition_variable>
#include <map>
#include <mutex>
#include <string>

#include "tests/peers/xasp/XaspFakeServer.h"

namespace xatest {

struct XaspDeviceOptions {
    // "Key: value\r\n" head lines by method; QUERYIODEV has one per version
    // (the key "QUERYIODEV/1.0" and "QUERYIODEV/2.0"). A method missing here
    // is answered 200 without lines.
    std::map<std::string, std::string> lines = DefaultLines();
    // The token of QUERYMETADATASTATE's status line: servers answer this
    // XASP/2.0 request in XASP/1.0.
    std::string metadataToken = "XASP/1.0";

    static std::map<std::string, std::string> DefaultLines();
};

class XaspDeviceService {
public:
    XaspDeviceService(XaspFakeServer& server, XaspDeviceOptions options = {});
    // Its handlers run on the server's threads and use this object: the
    // server stops before the object goes.
    ~XaspDeviceService();
    XaspDeviceService(const XaspDeviceService&) = delete;
    XaspDeviceService& operator=(const XaspDeviceService&) = delete;

    // What the clients sent on their talk connections, in order.
    std::string TalkBytes() const;
    // True once `bytes` talk bytes arrived.
    bool WaitForTalkBytes(size_t bytes, int timeoutMs) const;

private:
    std::string Lines(const std::string& key) const;
    void OnTalk(const XaspRecordedRequest& request, LoopbackConnection& connection);

    XaspFakeServer& m_server;
    XaspDeviceOptions m_options;
    mutable std::mutex m_lock;
    mutable std::condition_variable m_changed;
    std::string m_talkBytes;
};

} // namespace xatest
