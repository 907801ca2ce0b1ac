#pragma once
// Readers of XASP reply heads and bodies.
//
// The status is the decimal number right after the first occurrence of the
// expected protocol token ("XASP/1.0" or "XASP/2.0") anywhere in the head;
// a head with "200" but another token has no status.
//
// Reply keys are looked up at the start of a line (the start of the text or
// right after a line feed), first such line wins. XASP replies carry keys that
// end in the name of another key ("TagFilterName:" before "Name:",
// "SourceName:" before "Name:"), so the anywhere search of the XAMX readers
// (common/HeaderReaders.h) would read the wrong line of a perfectly
// good reply. Values are read exactly as those readers read them. The text
// ends at its first NUL byte.
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

inline constexpr const char* kXaspVersion1 = "XASP/1.0";
inline constexpr const char* kXaspVersion2 = "XASP/2.0";
inline constexpr const char* kXaspUrlScheme = "xasp://";

// Upper bounds on what a server may make the client read: a reply head
// (without its end) and a reply body announced by "Content-Length:".
inline constexpr size_t kXaspMaxReplyHeadBytes = 64 * 1024;
inline constexpr int64_t kXaspMaxReplyBodyBytes = 64 * 1024 * 1024;
// Indexed reply keys carry four digits ("PrivacyMask%04d_", "IVSZoneID_%04d_
// ..."); a count a server announces is read up to this many entries.
inline constexpr int kXaspMaxIndexedCount = 10000;

// "Name_%04d_%04d..." with one four-digit index per level, without the colon.
std::string XaspIndexedKey(std::string_view name, std::initializer_list<int> indexes);

// The status after the token; false when the token or the number is missing.
bool GetXaspStatus(std::string_view head, std::string_view token, int& status);

// The value forms of the XASP replies. int, uint and float set the target to
// 0 once the key is found and answer whether a number was read; "keep"
// changes the target only when a number was read; line and word answer
// whether the key was found. A missing key leaves the target as it was.
bool GetXaspInt(std::string_view text, std::string_view key, int& value);
bool GetXaspUInt(std::string_view text, std::string_view key, uint32_t& value);
bool GetXaspUIntKeep(std::string_view text, std::string_view key, uint32_t& value);
// Unsigned 64-bit decimal, in the manner of uint.
bool GetXaspUInt64(std::string_view text, std::string_view key, uint64_t& value);
bool GetXaspFloat(std::string_view text, std::string_view key, float& value);
// A count of entries, read as int is; then kept within 0 .. `limit`, so a
// server cannot make the client read without end (a cut is logged).
bool GetXaspCount(std::string_view text, std::string_view key, int& count, int limit = kXaspMaxIndexedCount);
// Blanks skipped, then up to CR, LF or the end.
bool GetXaspLine(std::string_view text, std::string_view key, std::string& value);
// Blanks skipped, then up to a blank, ';', CR, LF or the end.
bool GetXaspWord(std::string_view text, std::string_view key, std::string& value);

// The text right after the key at the first line that starts with it.
bool FindXaspKey(std::string_view text, std::string_view key, std::string_view& rest);

enum class XaspBodyLength {
    Missing, // no "Content-Length:" with a number
    Valid,   // 0 .. the cap
    Invalid, // negative or above the cap: the reply cannot be read
};

// "Content-Length:" of a reply head, checked against `cap` bytes.
XaspBodyLength GetXaspContentLength(std::string_view head, int& length, int64_t cap = kXaspMaxReplyBodyBytes);
