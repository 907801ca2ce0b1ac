// ComputeProbe: takes no arguments; the answer is the exit status.
#include "computeprobe/ComputeProbe.h"

int main()
{
    return ComputeProbeMain("libOpenCL.so.1");
}
