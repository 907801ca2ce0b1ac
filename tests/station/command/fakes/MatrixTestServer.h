#pragma once
// The real CMatrixServer on 127.0.0.1 at a port the system picks, with the
// real live view, recording server clients, a clock the test moves and its
// data folder in a temporary folder; and a client that sends one XAMX request
// per connection, as management clients do.
#include <atomic>
#include <mutex>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/ClockSet.h"
#include "station/command/MatrixServer.h"
#include "station/core/MatrixConfig.h"
#include "tests/station/command/fakes/FakeIvsDataManager.h"
#include "tests/station/command/fakes/RecordingLiveView.h"
#include "tests/station/command/fakes/FakeXASPClient.h"
#include "tests/support/TempDir.h"

namespace xatest {

using Headers = std::vector<std::pair<std::string, std::string>>;

// "METHOD XAMX/1.0\r\nKey: value\r\n...\r\n".
std::string XamxRequest(const std::string& method, const Headers& headers = {});

struct MatrixTestOptions {
    bool withScreen = true;
    int receiveTimeoutMs = 5000;
};

class MatrixTestServer {
public:
    explicit MatrixTestServer(MatrixTestOptions options = {});
    ~MatrixTestServer();

    // Sends the bytes on a new connection and returns everything the server
    // sent before it closed the connection (or the time-out).
    std::string Send(const std::string& request, int timeoutMs = 5000);
    std::string Request(const std::string& method, const Headers& headers = {});
    // LOGIN with the station's version; the session number.
    std::string Login();
    // SHOW with the session, of camera `device` of server `host` into pane
    // (grid type 6, grid index).
    std::string Show(const std::string& host, int device, int gridIndex, Headers extra = {});
    // HIDE of that camera from that pane; `extra` as for Show (a camera shown
    // with a "Port" is hidden with it).
    std::string Hide(const std::string& host, int device, int gridIndex, Headers extra = {});
    // Waits until the queue has carried out everything (at most 5 s).
    bool WaitQueueIdle();
    // Panes of the layout that show a camera.
    int UsedPanes(int layout);
    // Moves the server's clock; the command queue, asleep until a retry is
    // due by that clock, looks again.
    void Advance(uint32_t milliseconds)
    {
        clock += milliseconds;
        platform::NotifyClockSet();
    }

    // A message the server posted to the main window.
    struct Posted {
        uint32_t message = 0;
        uintptr_t wParam = 0;
        intptr_t lParam = 0;
        friend bool operator==(const Posted&, const Posted&) = default;
    };
    std::vector<Posted> PostedMessages();

    std::string session;
    TempDir data;
    ScopedEnv dataFolder;
    std::atomic<uint32_t> clock{1000};
    // Reads of the clock by the server's responder threads: a responder
    // takes a request's start time before it reads the request.
    std::atomic<int> responderClockReads{0};
    RecordingLiveView liveView;
    FakeClientFactory clients;
    FakeIvsDataManager ivs;
    CMatrixConfig config;
    std::mutex postedLock;
    std::vector<Posted> posted;
    CMatrixServer server;
    int port = 0;
};

// The camera identity the helpers use: "<host>;0;<device>;".
DeviceUniqueId CameraId(const std::string& host, int device);
std::string CameraUrl(const std::string& host, int device);

} // namespace xatest
