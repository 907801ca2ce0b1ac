#pragma once
// Runs the ComputeProbe program with extra environment variables and
// collects what it writes (its debug output goes to standard error) and its
// exit status.
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/ChildProcess.h"
#include "tests/support/TempDir.h"

namespace xatest {

using EnvList = std::vector<std::pair<std::string, std::string>>;

struct ProbeRun {
    int status = -1; // -1: killed, it did not end by itself
    std::vector<std::string> lines;
};

inline constexpr int kProbeTimeoutMs = 60000;
inline constexpr const char* kPrefix = "[RuDodiVor] [ComputeProbe] ";

inline ProbeRun RunProbeProgram(const EnvList& env)
{
    std::vector<std::unique_ptr<ScopedEnv>> scoped;
    for (const auto& [name, value] : env)
        scoped.push_back(std::make_unique<ScopedEnv>(name.c_str(), value));
    ProbeRun run;
    ChildProcess probe;
    if (!probe.Start({XA_COMPUTEPROBE}, true))
        return run;
    std::string line;
    while (probe.ReadLine(line, kProbeTimeoutMs))
        run.lines.push_back(line);
    run.status = probe.Finish(kProbeTimeoutMs);
    return run;
}

} // namespace xatest
