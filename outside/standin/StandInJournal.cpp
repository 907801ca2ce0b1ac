/*
 * Builds one tab-separated journal line per call and appends it to the file named by
 * XA_STANDIN_JOURNAL. A CJournalEntry starts with the sanitised operation and target, and each
 * Record call adds one hex field in call order. Write appends the line plus a newline.
 */
#include "outside/standin/StandInJournal.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace xastandin {

namespace {

// Replaces tab, LF and CR with spaces so a field cannot split the line; every other byte passes
// unchanged.
void AppendField(std::string& line, std::string_view text)
{
    for (const char c : text)
        line += (c == '\t' || c == '\n' || c == '\r') ? ' ' : c;
}

} // namespace

std::string HexOf(const void* bytes, std::size_t size)
{
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(size * 2);
    const auto* byte = static_cast<const unsigned char*>(bytes);
    // A null pointer yields an empty field whatever size says. For the byte 0xa7, the high nibble
    // 0xa gives 'a' and the low nibble 7 gives '7', so the field is "a7".
    for (std::size_t i = 0; byte != nullptr && i < size; ++i) {
        hex += kDigits[byte[i] >> 4];
        hex += kDigits[byte[i] & 0x0f];
    }
    return hex;
}

CJournalEntry::CJournalEntry(std::string_view operation, std::string_view target)
{
    AppendField(m_line, operation);
    m_line += '\t';
    AppendField(m_line, target.empty() ? std::string_view("-") : target);
}

CJournalEntry::CJournalEntry(std::string_view operation, long long target)
    : CJournalEntry(operation, std::to_string(target))
{
}

CJournalEntry& CJournalEntry::Record(const void* bytes, std::size_t size)
{
    m_line += '\t';
    m_line += HexOf(bytes, size);
    return *this;
}

bool CJournalEntry::Write() const
{
    const char* path = std::getenv("XA_STANDIN_JOURNAL");
    if (path == nullptr || *path == '\0')
        return true;
    // The file is opened for each write and created with mode 0600 if it is absent; O_APPEND
    // places every write at the current end.
    const int fd = ::open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    const std::string line = m_line + '\n';
    std::size_t written = 0;
    bool ok = true;
    // Writes until the whole line is out and retries after EINTR; a zero or failing write makes
    // the result false, and the descriptor is closed either way.
    while (written < line.size()) {
        const ssize_t n = ::write(fd, line.data() + written, line.size() - written);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            ok = false;
            break;
        }
        written += static_cast<std::size_t>(n);
    }
    ::close(fd);
    return ok;
}

} // namespace xastandin
