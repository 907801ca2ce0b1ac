// fake_xasp_server: a fake XASP recording server on 127.0.0.1 that serves one
// ffmpeg-made (or given) video stream to every live session, or a given
// stream per URL path, for the demo and for end-to-end tests of other
// programs. It prints "port N" on its first line of output once it listens
// and "serving ..." on its second, then serves until SIGINT or SIGTERM (or,
// with --until-stdin-closes, until its standard input ends).
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <iostream>
#include <string>
#include <thread>

#include "tests/peers/xasp/XaspServerProgram.h"

int main(int argc, char** argv)
{
    xatest::XaspProgramOptions options;
    bool valid = true;
    for (int i = 1; i < argc && valid; ++i)
        valid = xatest::ParseXaspProgramOption(argc, argv, i, options).value_or(false);
    if (!valid || !xatest::XaspProgramOptionsValid(options)) {
        std::cerr << "usage: fake_xasp_server [options]\n" << xatest::kXaspProgramOptionsUsage;
        return 2;
    }

    // Signals are taken by sigwait below, never by a handler on a server thread.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    xatest::XaspProgram program;
    std::string error;
    if (!program.Start(options, options.port, error)) {
        std::cerr << "fake_xasp_server: " << error << "\n";
        return error.rfind("--text-messages", 0) == 0 ? 2 : 1;
    }

    std::printf("port %d\n", program.Server().Port());
    // One line, whatever the streams: readers take the port line and this one.
    std::printf("%s\n", program.ServingLine().c_str());
    std::fflush(stdout);

    if (options.untilStdinCloses) {
        std::thread([textStopped = program.TextStopped()] {
            char buffer[256];
            std::string line;
            ssize_t got = 0;
            while ((got = ::read(STDIN_FILENO, buffer, sizeof(buffer))) > 0) {
                line.append(buffer, static_cast<size_t>(got));
                for (size_t end = line.find('\n'); end != std::string::npos; end = line.find('\n')) {
                    if (line.compare(0, end, "stop-text") == 0) {
                        textStopped->store(true);
                        std::printf("text stopped\n");
                        std::fflush(stdout);
                    }
                    line.erase(0, end + 1);
                }
            }
            ::kill(::getpid(), SIGTERM);
        }).detach();
    }
    int signal = 0;
    sigwait(&stopSignals, &signal);
    program.Stop();
    return 0;
}
