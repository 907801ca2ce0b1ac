#include "agent/servers/ScheduleMinuteRange.h"

#include "platform/AsciiText.h"

#include <algorithm>

namespace {

constexpr int32_t kFirstMinute = 1;
constexpr int32_t kLastMinute = 1440;
constexpr std::string_view::size_type kPartLength = 3;

bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Reads a hexadecimal number from `text` at `pos` the way a stream in hex
// mode does: blanks first, then the digits, stopping before the first other
// character. `pos` moves past what was taken. No digit gives 0. The value
// saturates well above the clamp, so no text can overflow it.
int32_t ReadHex(std::string_view text, std::string_view::size_type& pos)
{
    while (pos < text.size() && IsBlank(text[pos]))
        ++pos;
    int32_t value = 0;
    for (int digit; pos < text.size() && (digit = platform::HexDigitValue(text[pos])) >= 0; ++pos)
        value = std::min(value * 16 + digit, kLastMinute + 1);
    return value;
}

int32_t ClampMinute(int32_t value)
{
    return std::clamp(value, kFirstMinute, kLastMinute);
}

} // namespace

ScheduleMinuteRange ParseScheduleMinuteRange(std::string_view text)
{
    // The second read starts where the first one stopped, as when both parts
    // go through one stream: a first part cut short by another character
    // ("1G0078") leaves the second read at that character, not at the fourth.
    const std::string_view firstPart = text.substr(0, std::min(text.size(), kPartLength));
    const std::string_view bothParts = text.substr(0, std::min(text.size(), 2 * kPartLength));
    std::string_view::size_type pos = 0;
    const int32_t first = ClampMinute(ReadHex(firstPart, pos));
    const int32_t last = ClampMinute(ReadHex(bothParts, pos));
    return {first - 1, last - first + 1};
}
