#include "common/HeaderReaders.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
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

bool FindAfterKey(const CHeaderKeyIndex& head, std::string_view key, std::string_view& rest)
{
    return head.FindAfterKey(key, rest);
}

// Hash of a text that ends at a ':', taken from its last character back to
// its first, so that the index can hash every text ending at one ':' in one
// pass; the length goes in so that texts of different lengths rarely meet.
constexpr uint64_t kHashStart = 14695981039346656037ull;
constexpr uint64_t kHashPrime = 1099511628211ull;

uint64_t HashStep(uint64_t hash, char c)
{
    return (hash ^ static_cast<unsigned char>(c)) * kHashPrime;
}

// The hash of a text of `length` characters whose running hash is `hash`;
// never 0, which marks an empty slot.
uint64_t HashWithLength(uint64_t hash, size_t length)
{
    const uint64_t mixed = hash ^ (length * 0x9E3779B97F4A7C15ull);
    return mixed != 0 ? mixed : 1;
}

uint64_t HashBackwards(std::string_view text)
{
    uint64_t hash = kHashStart;
    for (size_t i = text.size(); i-- > 0;)
        hash = HashStep(hash, text[i]);
    return HashWithLength(hash, text.size());
}

// Where probing for a hash starts in a table of `size` slots (a power of two).
size_t FirstSlot(uint64_t hash, size_t size)
{
    return static_cast<size_t>((hash ^ (hash >> 29)) & (size - 1));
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
template <typename Head>
bool ReadText(const Head& head, std::string_view key, const char* stops, std::string& out)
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

CHeaderKeyIndex::CHeaderKeyIndex(std::string_view head) : m_head(UpToFirstNul(head))
{
    if (m_head.size() > UINT32_MAX)
        return;
    // Every key of a request line ends with its ':'; the texts ending at one
    // ':' and starting after the previous one are all a lookup can match
    // there, so they are what is indexed.
    auto forEachRun = [this](auto visit) {
        size_t runStart = 0;
        for (size_t colon = m_head.find(':'); colon != std::string_view::npos; colon = m_head.find(':', colon + 1)) {
            visit(colon, std::min(colon + 1 - runStart, kMaxIndexedKey));
            runStart = colon + 1;
        }
    };
    size_t texts = 0;
    forEachRun([&](size_t, size_t longest) { texts += longest; });
    if (texts == 0)
        return;
    size_t size = 16;
    while (size < texts * 2)
        size *= 2;
    m_slots.resize(size);
    forEachRun([&](size_t colon, size_t longest) {
        uint64_t running = kHashStart;
        for (size_t length = 1; length <= longest; ++length) {
            running = HashStep(running, m_head[colon + 1 - length]);
            const uint64_t hash = HashWithLength(running, length);
            // The first colon of a hash stays: that is the first occurrence.
            for (size_t i = FirstSlot(hash, size);; i = (i + 1) & (size - 1)) {
                if (m_slots[i].hash == hash)
                    break;
                if (m_slots[i].hash == 0) {
                    m_slots[i] = Slot{hash, static_cast<uint32_t>(colon)};
                    break;
                }
            }
        }
    });
}

const CHeaderKeyIndex::Slot* CHeaderKeyIndex::Lookup(uint64_t hash) const
{
    if (m_slots.empty())
        return nullptr;
    const size_t size = m_slots.size();
    for (size_t i = FirstSlot(hash, size);; i = (i + 1) & (size - 1)) {
        if (m_slots[i].hash == hash)
            return &m_slots[i];
        if (m_slots[i].hash == 0)
            return nullptr;
    }
}

bool CHeaderKeyIndex::FindAfterKey(std::string_view key, std::string_view& rest) const
{
    key = UpToFirstNul(key);
    const bool indexed = !key.empty() && key.size() <= kMaxIndexedKey && m_head.size() <= UINT32_MAX
        && key.find(':') == key.size() - 1;
    if (!indexed)
        return ::FindAfterKey(m_head, key, rest);
    const Slot* found = Lookup(HashBackwards(key));
    // No text ending at a ':' has this key's hash, so the key is nowhere.
    if (found == nullptr)
        return false;
    const size_t end = size_t{found->colon} + 1;
    if (end >= key.size() && m_head.substr(end - key.size(), key.size()) == key) {
        rest = m_head.substr(end);
        return true;
    }
    // Another text shares the hash: the plain search decides.
    return ::FindAfterKey(m_head, key, rest);
}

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

bool GetHeaderValue(const CHeaderKeyIndex& head, std::string_view key, std::string& value)
{
    return ReadText(head, key, "\r\n", value);
}

bool GetHeaderWord(const CHeaderKeyIndex& head, std::string_view key, std::string& word)
{
    return ReadText(head, key, " ;\r\n", word);
}

bool GetHeaderString(const CHeaderKeyIndex& head, std::string_view key, std::string& value)
{
    return GetHeaderValue(head, key, value);
}

bool GetHeaderWordString(const CHeaderKeyIndex& head, std::string_view key, std::string& word)
{
    return GetHeaderWord(head, key, word);
}

namespace {

bool IsCSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// An integer as "%d" and "%u" take it: white space, an optional sign, then
// decimal digits. The magnitude saturates above any 32-bit value.
struct Integer {
    bool read = false;
    bool negative = false;
    uint64_t magnitude = 0;
};

Integer ScanInteger(std::string_view text)
{
    Integer number;
    size_t at = 0;
    while (at < text.size() && IsCSpace(text[at]))
        ++at;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
        number.negative = text[at] == '-';
        ++at;
    }
    constexpr uint64_t kSaturated = uint64_t{1} << 40;
    for (; at < text.size() && IsDigit(text[at]); ++at) {
        number.read = true;
        if (number.magnitude < kSaturated)
            number.magnitude = number.magnitude * 10 + static_cast<uint64_t>(text[at] - '0');
    }
    return number;
}

template <typename Out, typename Convert>
HeaderNumber ReadChecked(const CHeaderKeyIndex& head, std::string_view key, Out& value, Convert convert)
{
    std::string_view rest;
    if (!head.FindAfterKey(key, rest))
        return HeaderNumber::Missing;
    Out number{};
    const HeaderNumber outcome = convert(rest, number);
    if (outcome == HeaderNumber::NotANumber)
        value = 0;
    else if (outcome == HeaderNumber::Read)
        value = number;
    return outcome;
}

} // namespace

HeaderNumber ReadHeaderInt(const CHeaderKeyIndex& head, std::string_view key, int& value)
{
    return ReadChecked(head, key, value, [](std::string_view rest, int& number) {
        const Integer scanned = ScanInteger(rest);
        if (!scanned.read)
            return HeaderNumber::NotANumber;
        const uint64_t limit = scanned.negative ? uint64_t{1} << 31 : (uint64_t{1} << 31) - 1;
        if (scanned.magnitude > limit)
            return HeaderNumber::OutOfRange;
        const int64_t signedValue = scanned.negative ? -static_cast<int64_t>(scanned.magnitude)
                                                     : static_cast<int64_t>(scanned.magnitude);
        number = static_cast<int>(signedValue);
        return HeaderNumber::Read;
    });
}

HeaderNumber ReadHeaderUInt32(const CHeaderKeyIndex& head, std::string_view key, uint32_t& value)
{
    return ReadChecked(head, key, value, [](std::string_view rest, uint32_t& number) {
        const Integer scanned = ScanInteger(rest);
        if (!scanned.read)
            return HeaderNumber::NotANumber;
        const uint64_t limit = scanned.negative ? uint64_t{1} << 31 : UINT32_MAX;
        if (scanned.magnitude > limit)
            return HeaderNumber::OutOfRange;
        number = scanned.negative ? static_cast<uint32_t>(-static_cast<int64_t>(scanned.magnitude))
                                  : static_cast<uint32_t>(scanned.magnitude);
        return HeaderNumber::Read;
    });
}

HeaderNumber ReadHeaderFloat(const CHeaderKeyIndex& head, std::string_view key, float& value)
{
    return ReadChecked(head, key, value, [](std::string_view rest, float& number) {
        const std::string text(rest);
        const ScopedCNumbers numbers;
        char* end = nullptr;
        errno = 0;
        const float parsed = std::strtof(text.c_str(), &end);
        if (end == text.c_str())
            return HeaderNumber::NotANumber;
        // strtof reports an overflow as ERANGE with an infinite result; an
        // underflow also sets ERANGE but gives 0 or the nearest float.
        if (errno == ERANGE && std::isinf(parsed))
            return HeaderNumber::OutOfRange;
        number = parsed;
        return HeaderNumber::Read;
    });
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
