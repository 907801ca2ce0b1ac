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
#include <vector>

// The head as a C string would see it: up to its first NUL.
std::string_view UpToFirstNul(std::string_view text);

// The keys of one head, indexed once, for a request that reads many keys (a
// VIEWSETTING reads thirty per camera): each lookup then costs time in the
// key's length instead of a search of the whole head, and finds exactly what
// that search finds, the first occurrence of the key anywhere in the head,
// inside longer keys and values included. The head must outlive the index.
class CHeaderKeyIndex {
public:
    explicit CHeaderKeyIndex(std::string_view head);
    CHeaderKeyIndex(const CHeaderKeyIndex&) = delete;
    CHeaderKeyIndex& operator=(const CHeaderKeyIndex&) = delete;

    // The text right after the first occurrence of the key; false when the
    // head does not hold it.
    bool FindAfterKey(std::string_view key, std::string_view& rest) const;
    std::string_view Head() const { return m_head; }

    // Keys up to this long that end with their only ':' come from the index;
    // any other key is searched for.
    static constexpr size_t kMaxIndexedKey = 48;

private:
    struct Slot {
        uint64_t hash = 0;  // 0: empty
        uint32_t colon = 0;
    };
    const Slot* Lookup(uint64_t hash) const;

    std::string_view m_head;
    // Hash of every text that ends at a ':' and holds no other ':' (up to
    // kMaxIndexedKey long) -> position of the first such ':'; open
    // addressing, a power of two in size.
    std::vector<Slot> m_slots;
};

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

// The same readers over an indexed head, for requests that read many keys.
bool GetHeaderValue(const CHeaderKeyIndex& head, std::string_view key, std::string& value);
bool GetHeaderWord(const CHeaderKeyIndex& head, std::string_view key, std::string& word);
bool GetHeaderString(const CHeaderKeyIndex& head, std::string_view key, std::string& value);
bool GetHeaderWordString(const CHeaderKeyIndex& head, std::string_view key, std::string& word);

// Numbers that must fit the field they are read into. The text after the key
// is read as "%d", "%u" or "%f" would read it (leading white space skipped,
// the number ending at the first character that does not belong to it), but a
// value the field cannot hold is reported instead of being wrapped or cut:
// "4294967296" is no int and no 32-bit unsigned number, "1e39" no float.
//
// Missing: the key is not in the head; the output is untouched.
// NotANumber: no number follows the key; the output is set to 0, as the
//   plain readers set it.
// OutOfRange: the output is untouched.
enum class HeaderNumber { Missing, NotANumber, OutOfRange, Read };
// An int: -2147483648 .. 2147483647.
HeaderNumber ReadHeaderInt(const CHeaderKeyIndex& head, std::string_view key, int& value);
// A 32-bit unsigned number: 0 .. 4294967295. As "%u" does, a negative value
// counts from the top ("-1" is 4294967295), for peers that write the field as
// a signed one, so -2147483648 .. -1 are taken too.
HeaderNumber ReadHeaderUInt32(const CHeaderKeyIndex& head, std::string_view key, uint32_t& value);
// A float: a value beyond the largest float is out of range; one too small to
// tell from 0 reads as 0 (or the nearest float), and "inf" and "nan" as they
// are written.
HeaderNumber ReadHeaderFloat(const CHeaderKeyIndex& head, std::string_view key, float& value);

// Host part of a URL: everything after "://" up to the next '/' or the end; a
// port or user part stays in it ("rtsp://10.0.0.1:554/x" gives
// "10.0.0.1:554"). Without "://" the host is empty and the result false.
bool GetUrlHost(std::string_view url, std::string& host);
