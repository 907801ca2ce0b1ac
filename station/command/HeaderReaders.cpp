#include "station/command/HeaderReaders.h"

#include <clocale>
#include <cstdio>
#include <locale.h>

std::string_view UpToFirstNul(std::string_view text)
{
    const size_t nul = text.find('\0');
    return nul == std::string_view::npos ? text : text.substr(0, nul);
}

namespace {

// Text right after the first occurrence of the key, or false when the key is
// missing. An empty key is found at the start, as a substring search finds it.
bool FindAfterKey(std::string_view head, std::string_view key, std::string_view& rest)
{
    head = UpToFirstNul(head);
    key = UpToFirstNul(key);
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

// The value after the key and its blanks, up to the first of `stops`.
bool ReadText(std::string_view head, std::string_view key, const char* stops, std::string& out)
{
    std::string_view rest;
    if (!FindAfterKey(head, key, rest))
        return false;
    out.assign(UpTo(SkipBlanks(rest), stops));
    return true;
}

// The "C" locale on this thread while it lives: peers write numbers with a
// decimal point whatever the station's locale is (it follows the
// environment's, which may use a comma).
class ScopedCNumbers {
public:
    ScopedCNumbers() : m_previous(uselocale(CLocale())) {}
    ~ScopedCNumbers() { uselocale(m_previous); }
    ScopedCNumbers(const ScopedCNumbers&) = delete;
    ScopedCNumbers& operator=(const ScopedCNumbers&) = delete;

private:
    static locale_t CLocale()
    {
        static const locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
        return c != static_cast<locale_t>(nullptr) ? c : LC_GLOBAL_LOCALE;
    }
    locale_t m_previous;
};

// sscanf of one number from the text after the key (a copy, since the view
// need not end with a NUL).
template <typename T>
bool ScanNumber(std::string_view rest, const char* format, T& number)
{
    const std::string text(rest);
    const ScopedCNumbers numbers;
    return std::sscanf(text.c_str(), format, &number) == 1;
}

// Whether a found key clears the output before the number is read.
enum class Found { SetsZero, KeepsValue };

template <typename T, typename Out>
bool ReadNumber(std::string_view head, std::string_view key, const char* format, Found found, Out& value)
{
    std::string_view rest;
    if (!FindAfterKey(head, key, rest))
        return false;
    if (found == Found::SetsZero)
        value = 0;
    T number = 0;
    if (!ScanNumber(rest, format, number))
        return false;
    value = static_cast<Out>(number);
    return true;
}

} // namespace

bool GetHeaderValue(std::string_view head, std::string_view key, std::string& value)
{
    return ReadText(head, key, "\r\n", value);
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
    return ReadText(head, key, " ;\r\n", word);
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
    return ReadNumber<int>(head, key, "%d", Found::SetsZero, value);
}

bool GetHeaderUInt(std::string_view head, std::string_view key, int& value)
{
    // Read unsigned, kept in an int: "4294967295" gives -1.
    return ReadNumber<unsigned>(head, key, "%u", Found::SetsZero, value);
}

bool GetHeaderUInt32(std::string_view head, std::string_view key, uint32_t& value)
{
    return ReadNumber<unsigned>(head, key, "%u", Found::KeepsValue, value);
}

bool GetHeaderFloat(std::string_view head, std::string_view key, float& value)
{
    return ReadNumber<float>(head, key, "%f", Found::SetsZero, value);
}

bool GetUrlHost(std::string_view url, std::string& host)
{
    host.clear();
    url = UpToFirstNul(url);
    const size_t scheme = url.find("://");
    if (scheme == std::string_view::npos)
        return false;
    host.assign(UpTo(url.substr(scheme + 3), "/"));
    return true;
}
