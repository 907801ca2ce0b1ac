/*
 * Builds one language's dictionary from a translation file and answers lookups from it. Load
 * parses the file into an XmlTree and collects a from/to pair per entry. Each translation passes
 * through ConvertTranslation, which decodes it to UTF-16 and then re-encodes it to UTF-8 or
 * converts it to the set code page, cut to the size limits. Pairs are stored in m_map under the
 * source text in EscapeXmlText form, the same form TranslateText builds for its keys.
 */
#include "station/core/XaLang.h"

#include <vector>

#include "common/CodePage.h"
#include "common/Logger.h"
#include "station/core/WideCodePage.h"
#include "station/core/XmlUtil.h"

namespace {

Logger* LangLogger()
{
    static Logger* logger = LoggerMgr::Instance().GetLogger("Language");
    return logger;
}

// At most `limit` bytes of UTF-8, cut before a character that would not fit.
void CutUtf8(std::string& text, size_t limit)
{
    if (text.size() <= limit)
        return;
    size_t end = limit;
    // text[end] is the first byte dropped; stepping back over continuation bytes keeps a character
    // whole: limit 519 with one character at bytes 518 and 519 cuts at 518.
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
        --end;
    text.resize(end);
}

struct TranslationPair {
    std::string from;
    std::string to;
};

} // namespace

std::string CXaLang::ConvertTranslation(const std::string& utf8) const
{
    const std::u16string wide = Utf8ToWide(utf8, kMaxWideUnits);
    std::string converted;
    if (m_useCodePage) {
        const std::string bytes = WideToLittleEndianBytes(wide);
        if (ConvertWideToCodePage(bytes.data(), bytes.size(), m_codePage, converted) < 0)
            return {};
        // Code page 0 or the ANSI code page is cut on character boundaries; any other target is
        // cut at exactly kMaxTextBytes bytes.
        const bool utf8Target = m_codePage == 0 || m_codePage == kAnsiCodePage;
        if (utf8Target)
            CutUtf8(converted, kMaxTextBytes);
        else if (converted.size() > kMaxTextBytes)
            converted.resize(kMaxTextBytes);
        return converted;
    }
    // The system code page is UTF-8, which holds every character: no
    // composing or best-fit mapping is needed on the way.
    converted = WideToUtf8(wide);
    CutUtf8(converted, kMaxTextBytes);
    return converted;
}

bool CXaLang::Load(const std::string& path)
{
    // Set before reading, so Path names the last file tried even when it failed.
    m_path = path;
    XmlTree tree;
    if (tree.LoadFile(path) != XmlTree::Error::kNone) {
        LogStream(LangLogger()) << "cannot read the translation file " << path << ": " << tree.ErrorText();
        return false;
    }
    // Every load starts from empty pairs, so an element without "from" or
    // "to" never inherits a text of an earlier file.
    std::vector<TranslationPair> pairs;
    const XmlElement* root = tree.Root();
    const auto visit = [&](const XmlElement& element) {
        TranslationPair& pair = pairs.emplace_back();
        if (const XmlAttribute* from = FindAttributeNoCase(element, "from"))
            pair.from = from->value;
        if (const XmlAttribute* to = FindAttributeNoCase(element, "to"))
            pair.to = ConvertTranslation(to->value);
    };
    // The root is visited first and takes one of the kMaxPairs slots.
    visit(*root);
    for (const XmlElement* child = root->FirstChild(); child != nullptr; child = child->NextSibling()) {
        if (pairs.size() == kMaxPairs) {
            LogStream(LangLogger()) << path << " holds more than " << kMaxPairs
                                    << " entries; the rest are left out";
            break;
        }
        visit(*child);
    }
    for (TranslationPair& pair : pairs) {
        std::string key = pair.from;
        // Escaped so a source text holding '&' or a line break matches the escaped key a lookup
        // uses.
        EscapeXmlText(key);
        // operator[] overwrites, so a later duplicate wins; an entry without "from" lands under
        // the empty key.
        m_map[key] = std::move(pair.to);
    }
    m_tree = std::move(tree);
    return true;
}

std::string CXaLang::Lookup(const std::string& key, const std::string& defaultText) const
{
    std::string wanted = key;
    const size_t tab = wanted.find('\t');
    // A tab at position 0 is not cut; such a key is looked up whole.
    if (tab != std::string::npos && tab > 0)
        wanted.resize(tab);
    const auto found = m_map.find(wanted);
    if (found == m_map.end() || found->second.empty())
        return defaultText;
    return found->second;
}

void EscapeXmlText(std::string& text)
{
    // CR LF goes before LF, else its LF would become "\r/n"; "&" goes before the other entities so
    // their own "&" is not escaped again.
    ReplaceEvery(text, "\r\n", "/r/n");
    ReplaceEvery(text, "\n", "/n");
    ReplaceEvery(text, "&", "&amp;");
    ReplaceEvery(text, "<", "&lt;");
    ReplaceEvery(text, ">", "&gt;");
    ReplaceEvery(text, "\"", "&quot;");
}

void UnescapeXmlText(std::string& text)
{
    // "/r/n" before "/n" so the "/n" inside "/r/n" is not taken alone.
    ReplaceEvery(text, "/r/n", "\r\n");
    ReplaceEvery(text, "/n", "\n");
    ReplaceEvery(text, "&amp;", "&");
    ReplaceEvery(text, "&lt;", "<");
    ReplaceEvery(text, "&gt;", ">");
    ReplaceEvery(text, "&quot;", "\"");
}
