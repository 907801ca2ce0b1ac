#pragma once
// Dotted server version texts ("3.2.0.2"). The agents choose request forms by
// comparing the server's version with fixed ones; two versions count as equal
// when neither is less than the other.
#include <deque>
#include <string>

class CVersion {
public:
    // Callers read four parts.
    CVersion(const std::string& text, int partCount);
    CVersion(const CVersion& other);
    virtual ~CVersion() = default;
    // Takes the other's part count and reads its text afresh, so a copy of
    // an invalid version (parsed short) is valid with the parts it has.
    CVersion& operator=(const CVersion& other);

    bool IsValid() const { return valid; }
    int PartCount() const { return partCount; }
    const std::deque<int>& Parts() const { return parts; }
    std::string ToString() const;
    // Compares the first min(partCount) parts that this version holds.
    bool IsLessThan(const CVersion& other) const;

private:
    void Parse(const std::string& text);

    std::deque<int> parts;
    bool valid = true;
    int partCount = 0;
};

// Every server version the library knows, oldest first.
inline constexpr const char* kServerVersions[] = {
    "1.0.0.0", "1.0.0.3", "1.0.0.4", "2.0.0.0", "2.1.0.0", "2.1.2.0",
    "2.1.3.0", "2.1.4.0", "3.1.0.0", "3.2.0.0", "3.2.0.1", "3.2.0.2",
};
// The versions from "2.0.0.0" on, as the streaming engine takes them when an
// event session is opened.
inline constexpr const char* const* kEngineServerVersions = kServerVersions + 3;
inline constexpr int kEngineServerVersionCount = 9;
