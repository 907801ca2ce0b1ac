// fake_recording_server: one recording server on one loopback port, the
// recording SOAP service ("/api/RPC") and the fake XASP media server side by
// side, told apart by each connection's first request line. It takes
// fake_xasp_server's options (streams, account, cameras, port, address),
// answers the SOAP operations from a canned-reply file and writes every SOAP
// request body to a folder. It prints "port N" on its first line of output
// once it listens and "serving ..." once its stream is made, then serves
// until SIGINT or SIGTERM (or, with --until-stdin-closes, until its standard
// input ends).
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>

#include "tests/peers/recording/RecordingPeer.h"
#include "tests/peers/xasp/XaspServerProgram.h"

namespace {

const char* kUsage =
    "usage: fake_recording_server [options]\n"
    "  --replies FILE                  canned SOAP replies and faults (JSON, see RecordingPeer.h)\n"
    "  --log-dir DIR                   write every SOAP request body to DIR/NNNN-<operation>.xml\n"
    "and the options of fake_xasp_server (--port and --address are the shared port's):\n";

} // namespace

int main(int argc, char** argv)
{
    xatest::XaspProgramOptions options;
    std::string repliesFile;
    std::string logDir;
    bool valid = true;
    for (int i = 1; i < argc && valid; ++i) {
        const std::string arg = argv[i];
        if ((arg == "--replies" || arg == "--log-dir") && i + 1 < argc)
            (arg == "--replies" ? repliesFile : logDir) = argv[++i];
        else
            valid = xatest::ParseXaspProgramOption(argc, argv, i, options).value_or(false);
    }
    if (!valid || !xatest::XaspProgramOptionsValid(options)) {
        std::cerr << kUsage << xatest::kXaspProgramOptionsUsage;
        return 2;
    }
    xatest::RecordingReplyStore replies;
    if (!repliesFile.empty()) {
        std::ifstream file(repliesFile, std::ios::binary);
        const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        std::string error;
        if (!file.is_open() || !replies.Load(text, error)) {
            std::cerr << "fake_recording_server: --replies " << repliesFile << ": "
                      << (file.is_open() ? error : "cannot read it") << "\n";
            return 2;
        }
    }
    if (!logDir.empty() && !std::filesystem::is_directory(logDir)) {
        std::cerr << "fake_recording_server: --log-dir " << logDir << ": not a folder\n";
        return 2;
    }

    xatest::BlockStopSignals();

    // The XASP server listens on a port of its own that nobody is told of;
    // the front hands it the connections of the shared port.
    xatest::XaspProgram xasp;
    std::string error;
    if (!xasp.Start(options, 0, error)) {
        std::cerr << "fake_recording_server: " << error << "\n";
        return 1;
    }
    xatest::RecordingPeer peer({options.address, options.port, logDir}, &xasp.Server());
    if (!peer.IsListening()) {
        std::cerr << "fake_recording_server: cannot listen on " << options.address << " port " << options.port
                  << "\n";
        return 1;
    }
    replies.ApplyTo(peer.Recording());

    std::printf("port %d\n", peer.Port());
    std::fflush(stdout);
    xasp.MakeStream("fake_recording_server");

    if (options.untilStdinCloses)
        xatest::StopWhenStdinCloses(xasp.TextStopped());
    xatest::WaitForStopSignal();
    peer.Stop();
    xasp.Stop();
    return xasp.StreamFailed() ? 1 : 0;
}
