/*
 * Builds the XAMX requests and camera identities the tests send, and wires the real matrix server
 * to fakes: a temporary data folder, a recording live view, the fake client factory and IVS
 * manager, a list of posted main-window messages and a clock only the test moves. Each request
 * goes over a fresh loopback connection, and its reply is whatever arrives before the server
 * closes it. Login stores the session number that Show and Hide put into their headers, so until
 * Login has run those requests carry an empty session. WaitQueueIdle and UsedPanes let a test
 * observe the command queue and the view manager after a command.
 */
#include "tests/station/command/fakes/MatrixTestServer.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <pthread.h>
#include <thread>

#include "common/SoftwareVersion.h"
#include "platform/DataFolder.h"
#include "tests/support/LoopbackPeer.h"

namespace xatest {

std::string XamxRequest(const std::string& method, const Headers& headers)
{
    // For example, XamxRequest("LOGIN", {{"A", "1"}}) gives "LOGIN XAMX/1.0\r\nA: 1\r\n\r\n"; the
    // final empty line ends the header block.
    std::string request = method + " XAMX/1.0\r\n";
    for (const auto& [key, value] : headers)
        request += key + ": " + value + "\r\n";
    return request + "\r\n";
}

DeviceUniqueId CameraId(const std::string& host, int device)
{
    DeviceUniqueId id;
    id.Set(host, 0, static_cast<uint64_t>(device));
    return id;
}

std::string CameraUrl(const std::string& host, int device)
{
    return "xasp://" + host + "/live/" + std::to_string(device);
}

namespace {

CMatrixConfig::Options ConfigIn(const TempDir& folder)
{
    CMatrixConfig::Options options;
    options.folder = folder.Path().string();
    options.archivePassword = "test";
    options.hashCost = PasswordHashCost::Minimum();
    return options;
}

bool OnResponderThread()
{
    // Thread names hold at most 16 bytes with the terminator. The buffer is zero-filled, so a
    // failed lookup compares as an empty name and is not counted.
    char name[16] = {};
    pthread_getname_np(pthread_self(), name, sizeof name);
    return std::strcmp(name, "xa-responder") == 0;
}

} // namespace

MatrixTestServer::MatrixTestServer(MatrixTestOptions options)
    : dataFolder(platform::kDataFolderVariable, data.Path().string()),
      liveView(options.withScreen),
      config(ConfigIn(data))
{
    // Port 0 lets the system choose the port, which is read back from the server after Start.
    server.SetPort(0);
    server.SetLiveView(&liveView);
    server.SetClientFactory(&clients);
    server.SetIvsDataManager(&ivs);
    server.SetConfig(&config);
    // Server threads post to the main window, so appends and PostedMessages share postedLock.
    server.SetMainWindowPoster([this](uint32_t message, uintptr_t wParam, intptr_t lParam) {
        std::lock_guard<std::mutex> lock(postedLock);
        posted.push_back(Posted{message, wParam, lParam});
    });
    // Every read returns the test's clock, but only reads made on threads named "xa-responder" are
    // counted.
    server.SetTickSource([this] {
        if (OnResponderThread())
            ++responderClockReads;
        return clock.load();
    });
    server.SetResponderReceiveTimeout(options.receiveTimeoutMs);
    server.SetStopDeadline(200);
    if (server.Start() != 0)
        port = server.BoundPort();
}

MatrixTestServer::~MatrixTestServer()
{
    // A logged-in client that never pings again would hold Stop for 30 s.
    server.SetStopWait(0);
    server.Shutdown();
}

std::string MatrixTestServer::Send(const std::string& request, int timeoutMs)
{
    LoopbackConnection connection;
    // A failed connection comes back as the reply text, so a test comparing replies sees it as a
    // mismatch.
    if (!connection.Connect(port))
        return "connect failed";
    connection.Send(request);
    // On a time-out this returns the bytes received so far, possibly none.
    return connection.ReadUntilClose(timeoutMs).bytes;
}

std::string MatrixTestServer::Request(const std::string& method, const Headers& headers)
{
    return Send(XamxRequest(method, headers));
}

std::string MatrixTestServer::Login()
{
    const std::string reply = Request("LOGIN", {{"ClientVersion", GetStationSoftwareVersion()}});
    const std::string key = "UserSessionNo: ";
    const size_t at = reply.find(key);
    // Takes up to 32 characters after "UserSessionNo: " (substr stops at the end of the reply);
    // with no such header the session becomes empty.
    session = at == std::string::npos ? std::string() : reply.substr(at + key.size(), 32);
    return session;
}

namespace {

// The station takes a key's first occurrence: an extra header replaces the
// default one.
Headers WithExtraHeaders(Headers headers, const Headers& extra)
{
    for (const auto& [key, value] : extra) {
        // Only the first header with the same key is overwritten, in place. With extra
        // {{"GridType", "1"}} the default "6" becomes "1", while a new key such as "Port" is
        // appended at the end.
        auto same = std::find_if(headers.begin(), headers.end(), [&](const auto& header) { return header.first == key; });
        if (same != headers.end())
            same->second = value;
        else
            headers.emplace_back(key, value);
    }
    return headers;
}

} // namespace

std::string MatrixTestServer::Show(const std::string& host, int device, int gridIndex, Headers extra)
{
    return Request("SHOW", WithExtraHeaders({{"UserSessionNo", session},
                                   {"Url", CameraUrl(host, device)},
                                   {"ServerName", host},
                                   {"DeviceUniqueID", CameraId(host, device).ToString()},
                                   {"GridType", "6"},
                                   {"GridIndex", std::to_string(gridIndex)}},
                                  extra));
}

std::string MatrixTestServer::Hide(const std::string& host, int device, int gridIndex, Headers extra)
{
    // Same headers as Show, plus ViewIndex 0.
    return Request("HIDE", WithExtraHeaders({{"UserSessionNo", session},
                                   {"Url", CameraUrl(host, device)},
                                   {"ServerName", host},
                                   {"DeviceUniqueID", CameraId(host, device).ToString()},
                                   {"ViewIndex", "0"},
                                   {"GridType", "6"},
                                   {"GridIndex", std::to_string(gridIndex)}},
                                  extra));
}

std::vector<MatrixTestServer::Posted> MatrixTestServer::PostedMessages()
{
    std::lock_guard<std::mutex> lock(postedLock);
    return posted;
}

bool MatrixTestServer::WaitQueueIdle()
{
    // Polls every 2 ms; a null queue handler counts as idle.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (std::chrono::steady_clock::now() < deadline) {
        CMatrixQueueHandler* queue = server.QueueHandler();
        if (queue == nullptr || queue->IsIdle())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return false;
}

int MatrixTestServer::UsedPanes(int layout)
{
    std::vector<int> indexes;
    liveView.ViewMgr().GetPaneIndexes(layout, indexes);
    // A negative index marks an empty pane; every other index counts as used.
    return static_cast<int>(std::count_if(indexes.begin(), indexes.end(), [](int index) { return index >= 0; }));
}

} // namespace xatest
