// Fuzz target of the data wrappers' XML readers: the input is a text the
// management server keeps as client-defined data or a local form. Every
// reader takes it; whatever it read must write out again.
#include <QList>

#include <cstddef>
#include <cstdint>
#include <string>

#include "agent/wrappers/DataListWrappers.h"
#include "agent/wrappers/DeviceGroupsWrapper.h"
#include "agent/wrappers/LayoutWrapper.h"
#include "agent/wrappers/PanoramaWrapper.h"
#include "agent/wrappers/ViewCarouselInfo.h"
#include "agent/wrappers/ViewFolderWrapper.h"

namespace {

template <class Entry>
void ListRoundTrip(const std::string& text, bool (*read)(const std::string&, QList<Entry*>&),
                   void (*write)(std::string&, const QList<Entry*>&))
{
    QList<Entry*> entries;
    read(text, entries);
    std::string out;
    write(out, entries);
    qDeleteAll(entries);
}

template <class Wrapper, class Write>
void WrapperRoundTrip(const std::string& text, Write write)
{
    Wrapper wrapper;
    wrapper.ReadXml(text);
    std::string out;
    write(wrapper, out);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    ListRoundTrip<CAPPDataWrapper>(text, ReadAPPLaunchersXml, WriteAPPLaunchersXml);
    ListRoundTrip<CWebDataWrapper>(text, ReadWebBookmarksXml, WriteWebBookmarksXml);
    ListRoundTrip<CPanoramaWrapper>(text, ReadPanoramasXml, WritePanoramasXml);
    WrapperRoundTrip<CDeviceGroupsWrapper>(text, [](const auto& w, std::string& out) { w.WriteXml(out); });
    WrapperRoundTrip<CLayoutWrapper>(text, [](const auto& w, std::string& out) { w.WriteLayoutXml(out); });
    WrapperRoundTrip<CViewFolderWrapper>(text, [](const auto& w, std::string& out) { w.WriteXml(out); });
    WrapperRoundTrip<CViewCarouselInfo>(text, [](const auto& w, std::string& out) { w.WriteXml(out); });
    return 0;
}
