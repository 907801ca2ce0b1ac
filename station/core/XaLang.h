#pragma once
// The dictionary of one language, read from its translation file:
//
//   <Resource from="Error" to="Fehler">
//     <String from="Password incorrect. Please enter again." to="..."/>
//   </Resource>
//
// The root and each direct child of the root is one entry (element names are
// free, deeper elements are ignored); "from" is the English source text and
// "to" its translation (attribute names compared without regard to case).
// Source texts are matched in the escaped form of EscapeXmlText, so a line
// break is written "/r/n" or "/n" in the file.
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>

#include "station/core/XmlTree.h"

class CXaLang {
public:
    // A file holds the root and at most 65534 children; elements beyond are
    // left out with a log line.
    static constexpr size_t kMaxPairs = 65535;
    // A translated text holds at most 520 UTF-16 units when decoded, and at
    // most 519 bytes after conversion; longer texts are cut.
    static constexpr size_t kMaxWideUnits = 520;
    static constexpr size_t kMaxTextBytes = 519;

    CXaLang() = default;
    virtual ~CXaLang() = default;
    CXaLang(const CXaLang&) = delete;
    CXaLang& operator=(const CXaLang&) = delete;

    // Adds the file's entries to the dictionary (a later entry of the same
    // source text wins, here and across loads). False when the file cannot be
    // read or is not well-formed; the dictionary is then unchanged.
    bool Load(const std::string& path);

    // The translation of `key` (an escaped source text), or `defaultText` when
    // there is none or it is empty. A key with a tab after its first
    // character is looked up by the part before the tab ("Open\tCtrl+O").
    std::string Lookup(const std::string& key, const std::string& defaultText) const;

    // When set, translations are converted into `codePage` instead of the
    // system code page; set before Load.
    void SetCodePage(bool useCodePage, uint32_t codePage)
    {
        m_useCodePage = useCodePage;
        m_codePage = codePage;
    }
    bool UseCodePage() const { return m_useCodePage; }
    uint32_t CodePage() const { return m_codePage; }

    const std::string& Path() const { return m_path; }
    size_t Size() const { return m_map.size(); }

private:
    std::string ConvertTranslation(const std::string& utf8) const;

    std::string m_path;
    XmlTree m_tree;
    std::map<std::string, std::string> m_map;
    bool m_useCodePage = false;
    uint32_t m_codePage = 0;
};

// In place, each a full pass in this order: CR LF -> "/r/n", LF -> "/n",
// "&" -> "&amp;", "<" -> "&lt;", ">" -> "&gt;", '"' -> "&quot;".
void EscapeXmlText(std::string& text);
// The reverse passes: "/r/n" -> CR LF, "/n" -> LF, "&amp;" -> "&", "&lt;",
// "&gt;", "&quot;".
void UnescapeXmlText(std::string& text);
