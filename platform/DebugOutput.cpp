/*
 * Routes debug text to a replaceable sink, with a single write(2) per line to stderr when no sink
 * is set. DebugOutputF formats on the stack and allocates only when the text does not fit. Both
 * DebugOutput and SetDebugSink hold the same mutex, so a sink is never swapped while it runs.
 */
#include "platform/DebugOutput.h"

#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <string>
#include <unistd.h>

namespace platform {
namespace {

std::mutex& SinkMutex()
{
    static std::mutex m;
    return m;
}

DebugSink& Sink()
{
    static DebugSink sink;
    return sink;
}

void WriteStderr(std::string_view text)
{
    std::string line(text);
    if (line.empty() || line.back() != '\n')
        line.push_back('\n');
    // One write per line keeps lines of different processes whole as well.
    ssize_t ignored = ::write(STDERR_FILENO, line.data(), line.size());
    (void)ignored;
}

} // namespace

void DebugOutput(std::string_view text)
{
    std::lock_guard lock(SinkMutex());
    if (Sink())
        Sink()(text);
    else
        WriteStderr(text);
}

void DebugOutputF(const char* format, ...)
{
    char small[512];
    va_list args;
    va_start(args, format);
    va_list copy;
    va_copy(copy, args);
    // vsnprintf uses up args, so the copy is kept for a second pass. n is the full length without
    // the terminator: a 600-character result gives 600, which is more than 511, so the heap path
    // is taken.
    const int n = std::vsnprintf(small, sizeof small, format, args);
    va_end(args);
    if (n < 0) {
        va_end(copy);
        return;
    }
    if (static_cast<size_t>(n) < sizeof small) {
        va_end(copy);
        DebugOutput(std::string_view(small, static_cast<size_t>(n)));
        return;
    }
    std::string big(static_cast<size_t>(n) + 1, '\0');
    std::vsnprintf(big.data(), big.size(), format, copy);
    va_end(copy);
    big.resize(static_cast<size_t>(n));
    DebugOutput(big);
}

DebugSink SetDebugSink(DebugSink sink)
{
    std::lock_guard lock(SinkMutex());
    DebugSink previous = std::move(Sink());
    Sink() = std::move(sink);
    return previous;
}

} // namespace platform
