#include "station/command/HeaderReaders.h"

#include <cstdio>

namespace {

// The head as a C string would see it: up to its first NUL.
std::string_view AsCText(std::string_view text)
{
    const size_t nul = text.find('\0');
    return nul == std::string_view::npos ? text : text.substr(0, nul);
}

// Text right after the first occurrence of the key, or false when the key is
// missing. An empty key is found at the start, as a substring search finds it.
bool FindAfterKey(std::string_view head, std::string_view key, std::string_view& rest)
{
    head = AsCText(head);
    key = AsCText(key);
    const size_t at = head.find(key);
    if (at == std::string_view::npos)
        return false;
    rest = head.substr(at + key.size());
    return true;
}

std::string_view SkipBlanks(std::string_view text)
{
    const size_t first = text.find_first_not_of(' ');
    return first == std::string_view::npos ? std::string_view{} : text.substr(first);
}

std::string_view UpTo(std::string_view text, const char* stops)
{
    const size_t end = text.find_first_of(stops);
    return end == std::string_view::npos ? text : text.substr(0, end);
}

// sscanf of one number from the text after the key (a copy, since the view
// need not end with a NUL).
template <typename T>
bool ScanNumber(std::string_view rest, const char* format, T& number)
{
    const std::string text(rest);
    return std::sscanf(text.c_str(), format, &number) == 1;
}

} // namespace

bool GetHeaderValue(std::string_view head, std::string_view key, std::string& value)
{
    std::string_view rest;
    if (!FindAfterKey(head, key, rest))
        return false;
    value.assign(UpTo(SkipBlanks(rest), "\r\n"));
    return true;
}

bool GetHeaderValueN(std::string_view head, std::string_view key, std::string& value, int n)
{
    std::string_view rest;
    if (n < 0 || !FindAfterKey(head, key, rest))
        return false;
    value.assign(SkipBlanks(rest).substr(0, static_cast<size_t>(n)));
    return true;
}

bool GetHeaderWord(std::string_view head, std::string_view key, std::string& word)
{
    std::string_view rest;
    if (!FindAfterKey(head, key, rest))
        return false;
    word.assign(UpTo(SkipBlanks(rest), " ;\r\n"));
    return true;
}

bool GetHeaderString(std::string_view head, std::string_view key, std::string& value)
{
    return GetHeaderValue(head, key, value);
}

bool GetHeaderStringN(std::string_view head, std::string_view key, std::string& value, int n)
{
    return GetHeaderValueN(head, key, value, n);
}

bool GetHeaderWordString(std::string_view head, std::string_view key, std::string& word)
{
    return GetHeaderWord(head, key, word);
}

bool GetHeaderInt(std::string_view head, std::string_view key, int& value)
{
    std::string_view rest;
    if (!FindAfterKey(head, key, rest))
        return false;
    value = 0;
    return ScanNumber(rest, "%d", value);
}

bool GetHeaderUInt(std::string_view head, std::string_view key, int& value)
{
    std::string_view rest;
    if (!FindAfterKey(head, key, rest))
        return false;
    value = 0;
    unsigned number = 0;
    if (!ScanNumber(rest, "%u", number))
        return false;
    value = static_cast<int>(number);
    return true;
}

bool GetHeaderUInt32(std::string_view head, std::string_view key, uint32_t& value)
{
    std::string_view rest;
    if (!FindAfterKey(head, key, rest))
        return false;
    unsigned number = 0;
    if (!ScanNumber(rest, "%u", number))
        return false;
    value = number;
    return true;
}

bool GetHeaderFloat(std::string_view head, std::string_view key, float& value)
{
    std::string_view rest;
    if (!FindAfterKey(head, key, rest))
        return false;
    value = 0;
    return ScanNumber(rest, "%f", value);
}

bool GetUrlHost(std::string_view url, std::string& host)
{
    host.clear();
    url = AsCText(url);
    const size_t scheme = url.find("://");
    if (scheme == std::string_view::npos)
        return false;
    host.assign(UpTo(url.substr(scheme + 3), "/"));
    return true;
}
