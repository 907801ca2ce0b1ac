/*
 * Implements a stream buffer that takes std::cout over: each thread's bytes collect in its own
 * pending string under one mutex, and each finished line, or text ended by a flush, goes to
 * standard error in a single write. The constructor keeps a copy of the standard output descriptor
 * for the report and points descriptor 1 at standard error. The destructor gives std::cout its old
 * buffer back, writes what is still pending and closes the kept descriptor.
 */
#include "tools/xaspclient/AgentTextLines.h"

#include <unistd.h>

#include <cerrno>
#include <iostream>

namespace {

// All of the text, over as many writes as it takes.
void WriteAll(int fd, std::string_view text)
{
    while (!text.empty()) {
        const ssize_t written = ::write(fd, text.data(), text.size());
        // An interrupted write is retried; any other failure, or a write of nothing, gives up and
        // drops the rest of the text.
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return;
        text.remove_prefix(static_cast<size_t>(written));
    }
}

} // namespace

AgentTextLines& AgentTextLines::Install()
{
    // A function-local static is made once, on the first call, even when threads race, and is
    // destroyed at process exit.
    static AgentTextLines lines;
    return lines;
}

AgentTextLines::AgentTextLines()
{
    // Text already buffered in std::cout is pushed out before descriptor 1 is redirected, so it
    // still reaches the real standard output.
    std::cout.flush();
    m_reportFd = ::dup(STDOUT_FILENO);
    // Descriptor 1 is redirected only when the copy was made; without a copy the report and stdio
    // writes both stay on standard output.
    if (m_reportFd >= 0)
        ::dup2(STDERR_FILENO, STDOUT_FILENO);
    m_previous = std::cout.rdbuf(this);
}

AgentTextLines::~AgentTextLines()
{
    // With the old buffer back first, std::cout writes made during the flush below no longer land
    // in this object.
    std::cout.rdbuf(m_previous);
    FlushAll();
    if (m_reportFd >= 0)
        ::close(m_reportFd);
}

void AgentTextLines::WriteReport(std::string_view text) const
{
    // Falls back to descriptor 1 when the copy failed, which then was never redirected.
    WriteAll(m_reportFd >= 0 ? m_reportFd : STDOUT_FILENO, text);
}

void AgentTextLines::FlushAll()
{
    const std::lock_guard<std::mutex> guard(m_lock);
    for (auto& [thread, text] : m_pending)
        if (!text.empty())
            WriteLine(text);
    m_pending.clear();
}

AgentTextLines::int_type AgentTextLines::overflow(int_type c)
{
    // An eof passed in asks for nothing to be stored; not_eof reports success.
    if (traits_type::eq_int_type(c, traits_type::eof()))
        return traits_type::not_eof(c);
    const char byte = traits_type::to_char_type(c);
    const std::lock_guard<std::mutex> guard(m_lock);
    Append(std::string_view(&byte, 1));
    return c;
}

std::streamsize AgentTextLines::xsputn(const char* text, std::streamsize count)
{
    const std::lock_guard<std::mutex> guard(m_lock);
    Append(std::string_view(text, static_cast<size_t>(count)));
    return count;
}

int AgentTextLines::sync()
{
    const std::lock_guard<std::mutex> guard(m_lock);
    const auto found = m_pending.find(std::this_thread::get_id());
    // A thread with no entry has nothing pending; erasing on each flush keeps the map from holding
    // ended threads.
    if (found == m_pending.end())
        return 0;
    if (!found->second.empty())
        WriteLine(found->second);
    m_pending.erase(found);
    return 0;
}

void AgentTextLines::Append(std::string_view text)
{
    std::string& pending = m_pending[std::this_thread::get_id()];
    // Example: pending "ab" and text "c\n\nd" write "abc", skip the empty line, and leave "d"
    // pending.
    for (size_t end = text.find('\n'); end != std::string_view::npos; end = text.find('\n')) {
        pending.append(text.substr(0, end));
        // A text of line ends alone makes no empty lines.
        if (!pending.empty())
            WriteLine(pending);
        pending.clear();
        text.remove_prefix(end + 1);
    }
    pending.append(text);
}

void AgentTextLines::WriteLine(std::string_view text)
{
    std::string line(text);
    // A CR before the line end is dropped, so CR LF texts give the same lines as LF texts.
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    line.push_back('\n');
    // One write per line: lines of other writers to standard error stay whole.
    WriteAll(STDERR_FILENO, line);
}
