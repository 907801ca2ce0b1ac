#pragma once
// The head of a text message before it is sent or stored: a first line and
// header lines "Name: value". Peers read the headers in byte order of their
// names (the login request relies on "CSeq" and "Client-GUID" coming before
// "ClientCodepageCap"), so the names are kept in a sorted map whatever order
// they were set in; a name occurs once.
#include <map>
#include <sstream>
#include <string>

class CTextHeaderBlock {
public:
    CTextHeaderBlock() = default;
    ~CTextHeaderBlock() { ClearHeaders(); }

    // Written unchanged, so the caller adds its own line end (or none).
    void SetFirstLine(std::string line) { m_firstLine = std::move(line); }

    // Stores the value as a text stream writes it (numbers in decimal),
    // replacing an earlier value of the same name.
    template <typename T>
    void SetHeader(const std::string& name, const T& value)
    {
        std::ostringstream stream;
        stream.imbue(std::locale::classic());
        stream << value;
        m_headers[name] = stream.str();
    }

    // The first line, then "name: value\r\n" for every header in name order.
    // No empty line is added: the sender appends "\r\n" and the body.
    void Format(std::string& out) const;
    void ClearHeaders() { m_headers.clear(); }
    // Overwrites the stored value with zeros before it is removed, for a
    // header that carried a secret.
    void WipeHeader(const std::string& name);

    // Ordered by std::string's comparison, which compares bytes as unsigned
    // values: upper-case letters before lower-case ones.
    const std::map<std::string, std::string>& Headers() const { return m_headers; }

private:
    std::string m_firstLine;
    std::map<std::string, std::string> m_headers;
};
