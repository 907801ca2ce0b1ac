/*
 * Reads a smaps_rollup text from the configured path and sums its Anonymous and Swap lines into a
 * byte count. GetPrivateUsage reads the file and turns every failure into 0. ParsePrivateUsage
 * splits the text into lines and matches each field name exactly. ParseKilobytes accepts only a
 * decimal count followed by a space and "kB".
 */
#include "agent/core/ProcSysInfoGetter.h"

#include <array>
#include <charconv>
#include <fstream>
#include <limits>
#include <sstream>
#include <utility>

namespace {

// smaps_rollup is a few hundred bytes; anything far larger is not it.
constexpr std::streamsize kMaxRollupBytes = 64 * 1024;

// The fields summed; each must appear exactly once.
constexpr std::array<std::string_view, 2> kCountedFields = {"Anonymous", "Swap"};

std::string_view TrimSpaces(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r'))
        text.remove_suffix(1);
    return text;
}

// "  1234 kB" -> 1234 * 1024; false for anything else.
bool ParseKilobytes(std::string_view value, uint64_t& bytes)
{
    value = TrimSpaces(value);
    // At least one digit, a space and "kB" make three characters.
    if (value.size() < 3 || value.substr(value.size() - 2) != "kB")
        return false;
    const std::string_view digits = TrimSpaces(value.substr(0, value.size() - 2));
    // If trimming removed nothing, no space stood before the unit, so "1234kB" is refused. In
    // "1234 kB", the part before the unit is "1234 ", which trims to "1234"; it parses to 1234 and
    // gives 1263616 bytes.
    if (digits.empty() || digits.size() == value.size() - 2)
        return false; // no digits, or no space before the unit
    uint64_t kilobytes = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), kilobytes);
    if (error != std::errc() || end != digits.data() + digits.size())
        return false;
    // Refuses a count whose value in bytes would not fit in 64 bits.
    if (kilobytes > std::numeric_limits<uint64_t>::max() / 1024)
        return false;
    bytes = kilobytes * 1024;
    return true;
}

} // namespace

CProcSysInfoGetter::CProcSysInfoGetter(std::string rollupPath)
    : m_rollupPath(std::move(rollupPath))
{
}

uint64_t CProcSysInfoGetter::GetPrivateUsage()
{
    std::ifstream file(m_rollupPath, std::ios::binary);
    if (!file)
        return 0;
    // At most kMaxRollupBytes are read; gcount then trims the buffer to the bytes actually read,
    // so no padding zeros reach the parser.
    std::string text(kMaxRollupBytes, '\0');
    file.read(text.data(), kMaxRollupBytes);
    text.resize(static_cast<size_t>(file.gcount()));
    uint64_t bytes = 0;
    return ParsePrivateUsage(text, bytes) ? bytes : 0;
}

bool CProcSysInfoGetter::ParsePrivateUsage(std::string_view rollup, uint64_t& bytes)
{
    std::array<bool, kCountedFields.size()> seen{};
    uint64_t sum = 0;
    while (!rollup.empty()) {
        const size_t lineEnd = rollup.find('\n');
        const std::string_view line = rollup.substr(0, lineEnd);
        // A last line without a newline is still read, and the loop then ends on the empty rest.
        rollup.remove_prefix(lineEnd == std::string_view::npos ? rollup.size() : lineEnd + 1);
        const size_t colon = line.find(':');
        if (colon == std::string_view::npos)
            continue;
        const std::string_view name = line.substr(0, colon);
        for (size_t i = 0; i < kCountedFields.size(); ++i) {
            if (name != kCountedFields[i])
                continue;
            uint64_t fieldBytes = 0;
            // A second line of the same field fails the whole parse rather than being added twice.
            if (seen[i] || !ParseKilobytes(line.substr(colon + 1), fieldBytes))
                return false;
            if (fieldBytes > std::numeric_limits<uint64_t>::max() - sum)
                return false;
            seen[i] = true;
            sum += fieldBytes;
        }
    }
    // A text lacking either field fails, and `bytes` keeps its value.
    for (const bool found : seen) {
        if (!found)
            return false;
    }
    bytes = sum;
    return true;
}
