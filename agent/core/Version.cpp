/*
 * Parses dotted version text into at most partCount integers. At the first bad part the version is
 * marked invalid and partCount shrinks to the parts read. Versions are compared part by part.
 * Copies re-parse the source's printed text rather than copying parts, so validity is recomputed
 * from that text.
 */
#include "agent/core/Version.h"

#include <algorithm>
#include <sstream>

CVersion::CVersion(const std::string& text, int count) : partCount(count)
{
    Parse(text);
}

CVersion::CVersion(const CVersion& other) : partCount(other.partCount)
{
    Parse(other.ToString());
}

CVersion& CVersion::operator=(const CVersion& other)
{
    if (this == &other)
        return *this;
    partCount = other.partCount;
    Parse(other.ToString());
    return *this;
}

void CVersion::Parse(const std::string& text)
{
    parts.clear();
    valid = true;
    std::istringstream in(text);
    for (int i = 0; i < partCount; ++i) {
        // -1 marks a missing or non-numeric part; a negative number such as "-3" is refused the
        // same way.
        long long value = -1;
        if (!(in >> value)) {
            value = -1;
            in.clear();
        }
        char separator = ' ';
        // The separator is the next non-space character; at the end of the text it stays ' '.
        if (!(in >> separator)) {
            separator = ' ';
            in.clear();
        }
        bool invalid = value < 0;
        if (!invalid) {
            // Values above 2147483647 are clamped to it.
            parts.push_back(static_cast<int>(std::min<long long>(value, 0x7fffffff)));
            // Only the last part may be followed by anything. Example: "1.2" with a count of 3
            // finds no separator after 2 at part 1, so it keeps {1, 2}, sets partCount to 2 and is
            // invalid.
            invalid = separator != '.' && i != partCount - 1;
        }
        if (invalid) {
            valid = false;
            partCount = static_cast<int>(parts.size());
            return;
        }
    }
}

std::string CVersion::ToString() const
{
    std::string text;
    // The minimum keeps printing within parts even when partCount is larger.
    const int count = std::min(partCount, static_cast<int>(parts.size()));
    for (int i = 0; i < count; ++i) {
        if (i > 0)
            text += '.';
        text += std::to_string(parts[static_cast<size_t>(i)]);
    }
    return text;
}

bool CVersion::IsLessThan(const CVersion& other) const
{
    // Only the shared prefix is compared, and an equal prefix is not less: "1.2" and "1.2.5" are
    // neither less than the other.
    const int limit = std::min(partCount, other.partCount);
    for (int i = 0; i < static_cast<int>(parts.size()) && i < limit; ++i) {
        // The other version may hold fewer parts than its count when it was
        // parsed short; a part it lacks ends the comparison.
        if (static_cast<size_t>(i) >= other.parts.size())
            return false;
        const int mine = parts[static_cast<size_t>(i)];
        const int theirs = other.parts[static_cast<size_t>(i)];
        if (mine != theirs)
            return mine < theirs;
    }
    return false;
}
