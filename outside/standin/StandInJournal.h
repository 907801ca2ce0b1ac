#pragma once
// The call journal of the stand-ins of outside libraries: a library that
// speaks no wire protocol shows what it was called with by appending one
// line per call to the file named by the environment variable
// XA_STANDIN_JOURNAL (nothing is written without it):
//
//   <operation> TAB <target> [TAB <hex>]... LF
//
// <operation> is the called entry's name, <target> the sensor id, channel or
// other object the call addresses ("-" for none), and each <hex> field is one
// passed record's bytes, lower-case hex, two digits a byte, as they lay in
// memory (an empty record is an empty field). Tabs and line ends in the
// operation or target are written as spaces, so a line is always one call.
// A line is appended in a single write to a file opened for appending, so
// calls from several threads or processes never interleave.
//
// Never pass a password or a record holding one: the journal is plain text.
#include <cstddef>
#include <string>
#include <string_view>
#include <type_traits>

namespace xastandin {

class CJournalEntry {
public:
    explicit CJournalEntry(std::string_view operation, std::string_view target = "-");
    CJournalEntry(std::string_view operation, long long target);

    // Adds one record's bytes as the next hex field.
    CJournalEntry& Record(const void* bytes, std::size_t size);
    template <class T>
    CJournalEntry& Record(const T& record)
    {
        static_assert(std::is_trivially_copyable_v<T>, "a record is its bytes");
        return Record(&record, sizeof record);
    }

    // Appends the line to the journal; true when written or when no journal
    // is asked for.
    bool Write() const;

    // The line as it is written, LF included.
    const std::string& Line() const { return m_line; }

private:
    std::string m_line;
};

// The hex field of `size` bytes.
std::string HexOf(const void* bytes, std::size_t size);

} // namespace xastandin
