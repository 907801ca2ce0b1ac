#pragma once
// xaspclient --agent keeps its standard output for its own "Key: value"
// report. The agent library writes its progress texts to the process's
// std::cout on its own threads, without line ends (each text flushed, or
// several statements of one thread run together); this sink takes
// std::cout over and writes each text to standard error as one line, and
// the standard output descriptor is moved to standard error too, so that
// C stdio writes of the library land there as well. The report goes to the
// real standard output through WriteReport.
//
// One per process, made before the library is loaded and kept until the
// process ends: the library's threads may write up to its unloading at
// exit.
#include <map>
#include <mutex>
#include <streambuf>
#include <string>
#include <string_view>
#include <thread>

class AgentTextLines : public std::streambuf {
public:
    // Takes std::cout and the standard output descriptor over (once; later
    // calls return the same object).
    static AgentTextLines& Install();
    ~AgentTextLines() override;
    AgentTextLines(const AgentTextLines&) = delete;
    AgentTextLines& operator=(const AgentTextLines&) = delete;

    // Writes the text whole to the real standard output.
    void WriteReport(std::string_view text) const;
    // Writes every text still pending as its line.
    void FlushAll();

protected:
    int_type overflow(int_type c) override;
    std::streamsize xsputn(const char* text, std::streamsize count) override;
    // A flush ends the writing thread's text.
    int sync() override;

private:
    AgentTextLines();
    // Appends to the calling thread's text and writes each line it completes;
    // the lock is held.
    void Append(std::string_view text);
    static void WriteLine(std::string_view text);

    std::mutex m_lock;
    // The text each thread has written since its last line end or flush.
    std::map<std::thread::id, std::string> m_pending;
    std::streambuf* m_previous = nullptr;
    int m_reportFd = -1;
};
