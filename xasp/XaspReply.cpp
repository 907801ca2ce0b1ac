/*
 * Reads status codes, keyed values, entry counts and body lengths from XASP reply text. Every
 * keyed reader first narrows the text to the one line that starts with the key through
 * FromKeyLine. It then parses that line with the shared header readers or by hand, so a key that
 * only ends a longer key name is never matched.
 */
#include "xasp/XaspReply.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "common/HeaderReaders.h"
#include "xasp/XaspLog.h"

namespace {

// The line that starts with the key, without its line end; the header
// readers then find the key at offset 0 and read the value their usual way,
// and a number is never taken from the next line.
bool FromKeyLine(std::string_view text, std::string_view key, std::string_view& line)
{
    // Both are cut at their first NUL, so text past a NUL is never matched; an empty key then
    // matches nothing.
    text = UpToFirstNul(text);
    key = UpToFirstNul(key);
    if (key.empty())
        return false;
    // A hit that is not at a line start is skipped by searching again one past it. In
    // "TagFilterName: a\nName: b" the key "Name:" first hits inside TagFilterName, then at offset
    // 17 after the LF, which is taken.
    for (size_t at = text.find(key); at != std::string_view::npos; at = text.find(key, at + 1)) {
        if (at == 0 || text[at - 1] == '\n') {
            const size_t end = text.find_first_of("\r\n", at + key.size());
            // The line stops at the first CR or LF after the key, or runs to the end of the text.
            line = text.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at);
            return true;
        }
    }
    return false;
}

} // namespace

bool GetXaspStatus(std::string_view head, std::string_view token, int& status)
{
    head = UpToFirstNul(head);
    const size_t at = head.find(token);
    if (token.empty() || at == std::string_view::npos)
        return false;
    size_t next = at + token.size();
    while (next < head.size() && (head[next] == ' ' || head[next] == '\t'))
        ++next;
    // Status codes have three digits; more than nine digits is no status.
    int value = 0;
    size_t digits = 0;
    while (next < head.size() && head[next] >= '0' && head[next] <= '9') {
        // A tenth digit is refused before it is added, so the value stays below 10^9 and the int
        // cannot overflow; "XASP/1.0 200 OK" gives 200.
        if (++digits > 9)
            return false;
        value = value * 10 + (head[next] - '0');
        ++next;
    }
    if (digits == 0)
        return false;
    status = value;
    return true;
}

bool FindXaspKey(std::string_view text, std::string_view key, std::string_view& rest)
{
    std::string_view line;
    if (!FromKeyLine(text, key, line))
        return false;
    rest = line.substr(UpToFirstNul(key).size());
    return true;
}

bool GetXaspInt(std::string_view text, std::string_view key, int& value)
{
    std::string_view line;
    return FromKeyLine(text, key, line) && GetHeaderInt(line, key, value);
}

bool GetXaspUInt(std::string_view text, std::string_view key, uint32_t& value)
{
    std::string_view line;
    if (!FromKeyLine(text, key, line))
        return false;
    int number = 0;
    const bool read = GetHeaderUInt(line, key, number);
    // The target takes number even when the read failed; number starts at 0 for that case.
    value = static_cast<uint32_t>(number);
    return read;
}

bool GetXaspUIntKeep(std::string_view text, std::string_view key, uint32_t& value)
{
    std::string_view line;
    return FromKeyLine(text, key, line) && GetHeaderUInt32(line, key, value);
}

bool GetXaspUInt64(std::string_view text, std::string_view key, uint64_t& value)
{
    std::string_view rest;
    if (!FindXaspKey(text, key, rest))
        return false;
    // The target is cleared as soon as the key is found, so a key without a leading digit leaves 0
    // and returns false.
    value = 0;
    size_t at = rest.find_first_not_of(" \t");
    if (at == std::string_view::npos || rest[at] < '0' || rest[at] > '9')
        return false;
    // Wraps like the C library's unsigned conversion of an over-long number.
    for (; at < rest.size() && rest[at] >= '0' && rest[at] <= '9'; ++at)
        value = value * 10 + static_cast<uint64_t>(rest[at] - '0');
    return true;
}

bool GetXaspFloat(std::string_view text, std::string_view key, float& value)
{
    std::string_view line;
    return FromKeyLine(text, key, line) && GetHeaderFloat(line, key, value);
}

bool GetXaspLine(std::string_view text, std::string_view key, std::string& value)
{
    std::string_view line;
    return FromKeyLine(text, key, line) && GetHeaderValue(line, key, value);
}

bool GetXaspWord(std::string_view text, std::string_view key, std::string& value)
{
    std::string_view line;
    return FromKeyLine(text, key, line) && GetHeaderWord(line, key, value);
}

bool GetXaspCount(std::string_view text, std::string_view key, int& count, int limit)
{
    const bool read = GetXaspInt(text, key, count);
    // A missing key leaves count as the caller passed it, and that value is still clamped: 20000
    // with the default limit becomes 10000 and is logged, and -5 becomes 0.
    if (count > limit) {
        LogStream(XaspLogger()) << "reply announces " << count << " entries for " << key << "; the first " << limit
                                << " are read";
        count = limit;
    }
    count = std::max(count, 0);
    return read;
}

XaspBodyLength GetXaspContentLength(std::string_view head, int& length, int64_t cap)
{
    std::string_view rest;
    if (!FindXaspKey(head, "Content-Length:", rest))
        return XaspBodyLength::Missing;
    // Read wide, so a length past the int range is refused rather than
    // wrapped into a small or negative one.
    const std::string text(rest);
    // errno is reset so that an ERANGE below can only come from this strtoll.
    errno = 0;
    char* end = nullptr;
    const long long number = std::strtoll(text.c_str(), &end, 10);
    // If no digits follow the optional blanks and sign, the result counts as no length rather than
    // a bad one.
    if (end == text.c_str())
        return XaspBodyLength::Missing;
    // For example, 99999999999 exceeds the default 64 MiB cap and gives Invalid, so the cast below
    // only ever sees 0 through cap.
    if (errno == ERANGE || number < 0 || number > cap)
        return XaspBodyLength::Invalid;
    length = static_cast<int>(number);
    return XaspBodyLength::Valid;
}

std::string XaspIndexedKey(std::string_view name, std::initializer_list<int> indexes)
{
    std::string key(name);
    for (int index : indexes) {
        char digits[16];
        // Each index adds an underscore and four zero-padded digits: ("IVSZoneID", {3, 12}) gives
        // "IVSZoneID_0003_0012".
        std::snprintf(digits, sizeof(digits), "_%04d", index);
        key += digits;
    }
    return key;
}
