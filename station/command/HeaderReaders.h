#pragma once
// Readers of header fields in a received text head ("Key: value" lines).
//
// Every text protocol of the station (XAMX/1.0, XASP, the text session) reads
// its heads this way, and their peers rely on the exact rule: the key, colon
// included, is found by a case-sensitive substring search anywhere in the
// head, not only at a line start, and the first occurrence wins. So "Port:"
// also matches inside "FailoverPort:" when that line comes first. The value
// starts right after the key. The head ends at its first NUL byte.
//
// A missing key leaves the caller's output untouched (the caller sets its
// default before reading); none of the readers throws.
#include <cstdint>
#include <string>
#include <string_view>

// The head as a C string would see it: up to its first NUL.
std::string_view UpToFirstNul(std::string_view text);

// Value up to CR, LF or the end of the head, leading blanks (' ') skipped,
// trailing blanks kept. True when the key was found, also for an empty value.
bool GetHeaderValue(std::string_view head, std::string_view key, std::string& value);
// At most n characters after the blanks, CR and LF taken like any other; only
// the end of the head stops earlier. False (output untouched) when n < 0.
bool GetHeaderValueN(std::string_view head, std::string_view key, std::string& value, int n);
// Value up to the next blank, ';', CR, LF or the end of the head.
bool GetHeaderWord(std::string_view head, std::string_view key, std::string& word);

// The text-object forms of the three readers above; the station's texts are
// std::string, so they behave exactly like them: replaced when the key is
// found, kept (the caller's default) when it is missing.
bool GetHeaderString(std::string_view head, std::string_view key, std::string& value);
bool GetHeaderStringN(std::string_view head, std::string_view key, std::string& value, int n);
bool GetHeaderWordString(std::string_view head, std::string_view key, std::string& word);

// Numbers are read with the C library's conversions ("%d", "%u", "%f") from
// the text after the key: leading white space, CR and LF included, is
// skipped; the number ends at the first character that does not belong to it.
// They read in the "C" locale: a decimal point, whatever the station's locale.
// GetHeaderInt, GetHeaderUInt and GetHeaderFloat set the output to 0 as soon
// as the key is found and return true only when a number was read.
bool GetHeaderInt(std::string_view head, std::string_view key, int& value);
bool GetHeaderUInt(std::string_view head, std::string_view key, int& value);
bool GetHeaderFloat(std::string_view head, std::string_view key, float& value);
// Writes the output only when a number was read.
bool GetHeaderUInt32(std::string_view head, std::string_view key, uint32_t& value);

// Host part of a URL: everything after "://" up to the next '/' or the end; a
// port or user part stays in it ("rtsp://10.0.0.1:554/x" gives
// "10.0.0.1:554"). Without "://" the host is empty and the result false.
bool GetUrlHost(std::string_view url, std::string& host);
