#pragma once
// What fake_xasp_server is made of, for the programs that serve the fake
// XASP server: its options (streams, pacing, account, cameras, text
// messages), their parser, and the server with its services (logins, settings,
// devices, a PTZ camera) built from them.
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "tests/peers/xasp/XaspDeviceService.h"
#include "tests/peers/xasp/XaspFakeServer.h"
#include "tests/peers/xasp/XaspLoginService.h"
#include "tests/peers/xasp/XaspPtzService.h"
#include "tests/peers/xasp/XaspSettingsService.h"
#include "tests/peers/xasp/XaspTestMedia.h"
#include "tests/support/TempDir.h"

namespace xatest {

struct XaspProgramOptions {
    std::string codec = "h264";
    std::string size = "640x360";
    int frames = 250;
    std::string file;
    std::vector<std::pair<std::string, std::string>> streams; // path, file
    int fps = 25;
    int header = 32;
    bool scramble = true;
    int repeat = 0;
    bool untilStdinCloses = false;
    bool logRequests = false;
    std::string user = "admin";
    std::string password = "admin";
    int cameras = 4;
    int port = 0;
    std::string address = "127.0.0.1";
    std::string textMessages;
    int textPeriodMs = 1000;
    int textRepeat = 0;
    int64_t startTime = -1; // --start-time: a recording from this Unix time
};

// The option lines of the usage text.
extern const char* const kXaspProgramOptionsUsage;

// Takes the option at argv[i] (and its value, moving i on). Nothing when the
// argument is not one of these options; false when its value is missing or
// malformed.
std::optional<bool> ParseXaspProgramOption(int argc, char** argv, int& i, XaspProgramOptions& options);
// The values are in range.
bool XaspProgramOptionsValid(const XaspProgramOptions& options);

// Blocks SIGINT and SIGTERM in the calling thread (and the threads it starts
// later), so that the program takes them with WaitForStopSignal, never in a
// handler on a server thread. Call it first thing in main.
void BlockStopSignals();
// Waits for SIGINT or SIGTERM.
void WaitForStopSignal();
// With --until-stdin-closes: a thread that raises SIGTERM when standard
// input ends; a line "stop-text" on it sets `textStopped` and is answered
// "text stopped" (null: such lines are ignored).
void StopWhenStdinCloses(std::shared_ptr<std::atomic<bool>> textStopped);

// The fake XASP server of the options with its services. `listenPort` is
// where the server itself listens (the options' port, or 0 when a front
// takes that port and hands the connections over).
class XaspProgram {
public:
    XaspProgram() = default;
    ~XaspProgram();
    XaspProgram(const XaspProgram&) = delete;
    XaspProgram& operator=(const XaspProgram&) = delete;

    // Loads the stream files, starts the server and its services; false
    // with the reason ("--stream live/1: ...", "unknown codec x", "cannot
    // listen ..."). The server takes logins from here on.
    bool Start(const XaspProgramOptions& options, int listenPort, std::string& error);
    // Makes the stream with ffmpeg on a thread of its own (seconds on a busy
    // machine), so logins are answered meanwhile; the requests that need
    // the stream (DESCRIBE, SETUP, RANGE, GETSNAPSHOT) wait for it. Once it
    // is made (at once when it came from files) the serving line goes to
    // standard output: "serving h264 640x360, 250 pictures, at
    // xasp://127.0.0.1", one line whatever the streams. A stream that cannot
    // be made is told on standard error after "`program`: ", and the process
    // gets SIGTERM, so that WaitForStopSignal returns and StreamFailed() is
    // true.
    void MakeStream(const std::string& program);
    bool StreamFailed() const { return m_streamFailed; }
    XaspFakeServer& Server() { return *m_server; }
    // Set by a "stop-text" line: no further text message is pushed.
    std::shared_ptr<std::atomic<bool>> TextStopped() const { return m_textStopped; }
    void Stop();

private:
    enum class StreamState { Making, Ready, Failed };

    std::string ServingLine() const;
    void StreamDone(const std::string& program, const std::string& error);
    bool MakeMadeStream(std::string& error);
    // The gate of the requests that need the stream while it is made.
    bool WaitForStream(const XaspRecordedRequest& request);
    // GETSNAPSHOT shows the first picture of the stream served (of the
    // first one with --stream).
    void SetSnapshot(const XaspTestMedia& shown);

    XaspProgramOptions m_options;
    TempDir m_folder;
    XaspTestMedia m_media;
    std::vector<XaspTestMedia> m_pathMedia;
    std::shared_ptr<std::atomic<bool>> m_textStopped = std::make_shared<std::atomic<bool>>(false);
    std::unique_ptr<XaspFakeServer> m_server;
    std::unique_ptr<XaspLoginService> m_login;
    std::unique_ptr<XaspSettingsService> m_settings;
    std::unique_ptr<XaspDeviceService> m_device;
    std::unique_ptr<XaspPtzService> m_ptz;

    std::mutex m_streamLock;
    std::condition_variable m_streamChanged;
    StreamState m_streamState = StreamState::Ready;
    bool m_stopping = false;
    std::atomic<bool> m_streamFailed{false};
    std::thread m_streamMaker;
};

} // namespace xatest
