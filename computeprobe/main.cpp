// ComputeProbe: takes no arguments; the answer is the exit status. An
// argument is refused with 64, apart from the probe's own 0 and 255, so that
// a mistyped call is not read as an answer.
#include <cstdio>

#include "computeprobe/ComputeProbe.h"

int main(int argc, char** argv)
{
    if (argc > 1) {
        std::fprintf(stderr, "ComputeProbe: takes no arguments (got %s)\nusage: ComputeProbe\n", argv[1]);
        return 64;
    }
    return ComputeProbeMain("libOpenCL.so.1");
}
