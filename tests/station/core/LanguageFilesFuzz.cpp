// Fuzz target: any bytes as a language table and as a translation file.
// Reading must never crash; the tree read from a file must be the tree read
// from the same bytes in memory, and every translation must fit its limit.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/DebugOutput.h"
#include "station/core/SupportedLangTable.h"
#include "station/core/XaLang.h"
#include "station/core/XmlTree.h"
#include "tests/support/FuzzScratch.h"

namespace {

size_t CountElements(const XmlElement* root)
{
    size_t count = 0;
    std::vector<const XmlElement*> pending{root};
    while (!pending.empty()) {
        const XmlElement* element = pending.back();
        pending.pop_back();
        ++count;
        for (const XmlElement* child = element->FirstChild(); child != nullptr; child = child->NextSibling())
            pending.push_back(child);
    }
    return count;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Every broken input logs a line; millions of them say nothing.
    static const bool quiet = (platform::SetDebugSink([](std::string_view) {}), true);
    (void)quiet;
    const std::string& path = xatest::WriteFuzzScratch(data, size);
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);

    XmlTree fromFile;
    XmlTree fromMemory;
    const XmlTree::Error fileResult = fromFile.LoadFile(path);
    xatest::FuzzCheck(fileResult == fromMemory.LoadBuffer(bytes));
    if (fileResult == XmlTree::Error::kNone) {
        xatest::FuzzCheck(fromFile.ElementCount() == fromMemory.ElementCount());
        xatest::FuzzCheck(CountElements(fromFile.Root()) == fromFile.ElementCount());
    } else {
        xatest::FuzzCheck(fromFile.Root() == nullptr);
    }

    const SupportedLangTable table(path);
    xatest::FuzzCheck(table.LoadResult() == 0 || table.Entries().empty());

    for (const bool useCodePage : {false, true}) {
        CXaLang lang;
        lang.SetCodePage(useCodePage, 1258);
        xatest::FuzzCheck(lang.Load(path) == (fileResult == XmlTree::Error::kNone));
        if (fileResult != XmlTree::Error::kNone)
            continue;
        for (const XmlAttribute& attribute : fromFile.Root()->Attributes()) {
            std::string key = attribute.value;
            EscapeXmlText(key);
            xatest::FuzzCheck(lang.Lookup(key, "").size() <= CXaLang::kMaxTextBytes);
        }
    }
    return 0;
}
