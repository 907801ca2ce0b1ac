#pragma once
// Named loggers and the category-switched debug trace. Both write only to the
// debugger output (platform::DebugOutput); the station keeps no log file of
// its own for them. Their lines carry URLs, names and texts that clients and
// servers sent, so every control byte but a final line end is written as
// "\xNN" (platform::EscapeLogLine).
#include <map>
#include <memory>
#include <sstream>
#include <string>

class Logger {
public:
    explicit Logger(std::string name) : m_name(std::move(name)) {}
    const std::string& Name() const { return m_name; }

private:
    std::string m_name;
};

// Process-wide registry of loggers by name. Callers fetch their logger once and
// keep the pointer; it stays valid until process exit.
class LoggerMgr {
public:
    static LoggerMgr& Instance();
    Logger* GetLogger(const std::string& name);
    virtual ~LoggerMgr() = default;

private:
    LoggerMgr() = default;
    std::map<std::string, std::unique_ptr<Logger>> m_loggers;
};

// One log line: "[name] " and what is appended, sent whole by Flush (or when
// the stream is destroyed, also during unwinding). No line end is added.
class LogStream {
public:
    LogStream() = default;
    explicit LogStream(Logger* logger) { Begin(logger); }
    ~LogStream() { Flush(); }
    LogStream(const LogStream&) = delete;
    LogStream& operator=(const LogStream&) = delete;

    void Begin(Logger* logger);
    void Flush();

    template <typename T>
    LogStream& operator<<(const T& value)
    {
        if (m_stream)
            *m_stream << value;
        return *this;
    }

private:
    std::unique_ptr<std::ostringstream> m_stream;
};

// Writes a trace line "[KVS][MATRIX](%08u):%04d " + message when its category
// is on. Category 0 is always on; 1 to 9 are switched on by "BLOGn=1" words in
// "blog.txt" beside the program; 10 and above never write.
void DebugTrace(int line, unsigned category, const char* format, ...) __attribute__((format(printf, 3, 4)));
bool IsDebugCategoryEnabled(unsigned category);

// Reads the switches from another file from now on and forgets what was
// settled (tests).
void SetDebugSwitchFile(const std::string& path);

#define XA_TRACE(category, ...) DebugTrace(__LINE__, (category), __VA_ARGS__)
