// fake_xasp_server: a fake XASP recording server on 127.0.0.1 that serves one
// ffmpeg-made (or given) video stream to every live session, or a given
// stream per URL path, for the demo and for end-to-end tests of other
// programs. It prints "port N" on its first line of output once it listens
// (logins are answered from then on) and "serving ..." on its second once
// its stream is made, then serves until SIGINT or SIGTERM (or, with
// --until-stdin-closes, until its standard input ends).
#include <cstdio>
#include <iostream>
#include <string>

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
    xatest::BlockStopSignals();

    xatest::XaspProgram program;
    std::string error;
    if (!program.Start(options, options.port, error)) {
        std::cerr << "fake_xasp_server: " << error << "\n";
        return error.rfind("--text-messages", 0) == 0 ? 2 : 1;
    }

    std::printf("port %d\n", program.Server().Port());
    std::fflush(stdout);
    program.MakeStream("fake_xasp_server");

    if (options.untilStdinCloses)
        xatest::StopWhenStdinCloses(program.TextStopped());
    xatest::WaitForStopSignal();
    program.Stop();
    return program.StreamFailed() ? 1 : 0;
}
