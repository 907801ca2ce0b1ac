#pragma once
// A helper program run beside a test and driven line by line over its
// standard input and output (a peer written in another language). The
// program is ended (SIGTERM, then SIGKILL) and reaped when the object goes.
#include <string>
#include <sys/types.h>
#include <vector>

namespace xatest {

class ChildProcess {
public:
    ChildProcess() = default;
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // Starts argv[0] (a path) with the arguments; false when it cannot run.
    // With mergeStderr its standard error is read as output too.
    bool Start(const std::vector<std::string>& argv, bool mergeStderr = false);
    // Writes the text and a line feed to the program's standard input.
    bool WriteLine(const std::string& line);
    // The next line of the program's standard output (without its line
    // feed); false when none arrives within timeoutMs or the output ended.
    bool ReadLine(std::string& line, int timeoutMs);
    // Closes its standard input and waits up to timeoutMs for its exit
    // status; -1 when it had to be killed.
    int Finish(int timeoutMs);
    // The program's process number, to signal it; -1 before it starts and once
    // it is reaped.
    pid_t Pid() const { return m_pid; }

private:
    void Kill();

    pid_t m_pid = -1;
    int m_stdin = -1;
    int m_stdout = -1;
    std::string m_pending;
};

} // namespace xatest
