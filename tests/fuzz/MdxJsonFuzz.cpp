// Fuzz target of the Mdx shape overlays: the input is a text as a server
// sends it in a point-of-sale text or a METADATAEXTENSION entry. Its "Mdx="
// line (or else the whole input) is read as a document, drawn into a
// rectangle on a painter that draws nothing, and its first line is read as a
// camera id list.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "station/overlay/MdxDraw.h"
#include "station/overlay/MdxRecord.h"
#include "tests/support/RecordingPainter.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    MdxTextSpan before, after, mdx;
    const std::string json = SplitMdxText(text.c_str(), text.size(), before, after, mdx) ? std::string(mdx.View())
                                                                                          : text;
    CMdxRecord record;
    ParseMdxJson(json.c_str(), record);
    xatest::RecordingPainter painter;
    DrawMdxShapes(painter, 10, 20, 650, 500, record);
    DrawMdxShapes(painter, 0, 0, 0, 0, record);
    std::vector<uint64_t> ids;
    ParseMdxIdList(text.substr(0, text.find('\n')), ids, [](const std::string&) {});
    return 0;
}
