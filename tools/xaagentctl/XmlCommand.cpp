#include "XmlCommand.h"

#include <QList>

#include <cstdio>
#include <functional>
#include <iostream>
#include <iterator>
#include <map>
#include <memory>

#include "agent/wrappers/DataListWrappers.h"
#include "agent/wrappers/DeviceGroupsWrapper.h"
#include "agent/wrappers/LayoutWrapper.h"
#include "agent/wrappers/PanoramaWrapper.h"
#include "agent/wrappers/ViewCarouselInfo.h"
#include "agent/wrappers/ViewFolderWrapper.h"
#include "agent/wrappers/XmlForm.h"
#include "ExitCodes.h"

const char* const kXmlKinds = "launchers|bookmarks|groups|layout|folder|carousel|panoramas";

namespace {

// Reads the text into a fresh wrapper and writes it back out; false when the
// text was not read.
using RoundTrip = std::function<bool(const std::string& text, std::string& out)>;

template <class Entry>
RoundTrip ListRoundTrip(bool (*read)(const std::string&, QList<Entry*>&),
                        void (*write)(std::string&, const QList<Entry*>&))
{
    return [read, write](const std::string& text, std::string& out) {
        QList<Entry*> entries;
        const bool ok = read(text, entries);
        if (ok)
            write(out, entries);
        qDeleteAll(entries);
        return ok;
    };
}

template <class Wrapper, class Write>
RoundTrip WrapperRoundTrip(Write write)
{
    return [write](const std::string& text, std::string& out) {
        Wrapper wrapper;
        if (!wrapper.ReadXml(text))
            return false;
        write(wrapper, out);
        return true;
    };
}

const std::map<std::string, RoundTrip>& RoundTrips()
{
    static const std::map<std::string, RoundTrip> trips{
        {"launchers", ListRoundTrip<CAPPDataWrapper>(ReadAPPLaunchersXml, WriteAPPLaunchersXml)},
        {"bookmarks", ListRoundTrip<CWebDataWrapper>(ReadWebBookmarksXml, WriteWebBookmarksXml)},
        {"panoramas", ListRoundTrip<CPanoramaWrapper>(ReadPanoramasXml, WritePanoramasXml)},
        {"groups", WrapperRoundTrip<CDeviceGroupsWrapper>(
                       [](const CDeviceGroupsWrapper& w, std::string& out) { w.WriteXml(out); })},
        {"layout", WrapperRoundTrip<CLayoutWrapper>(
                       [](const CLayoutWrapper& w, std::string& out) { w.WriteLayoutXml(out); })},
        {"folder", WrapperRoundTrip<CViewFolderWrapper>(
                       [](const CViewFolderWrapper& w, std::string& out) { w.WriteXml(out); })},
        {"carousel", WrapperRoundTrip<CViewCarouselInfo>(
                         [](const CViewCarouselInfo& w, std::string& out) { w.WriteXml(out); })},
    };
    return trips;
}

} // namespace

int RunXml(const std::vector<std::string>& args)
{
    if (args.size() != 1 || !RoundTrips().count(args[0])) {
        std::cerr << "xaagentctl: xml needs one kind of " << kXmlKinds << "\n";
        return kExitUsage;
    }
    // One byte past the readers' limit is enough to be refused by them.
    std::string text;
    char buffer[65536];
    while (text.size() <= xawrappers::kMaxXmlText && std::cin.read(buffer, sizeof buffer).gcount() > 0)
        text.append(buffer, static_cast<size_t>(std::cin.gcount()));
    // A folder or a broken pipe fails the read; what came before it is no
    // whole text. The standard streams share stdio's buffers here, so the
    // failure shows on stdin, not as the stream's bad bit.
    if (std::cin.bad() || std::ferror(stdin)) {
        std::cerr << "xaagentctl: cannot read the " << args[0] << " text from standard input\n";
        return kExitFailed;
    }
    std::string out;
    if (!RoundTrips().at(args[0])(text, out)) {
        std::cerr << "xaagentctl: the text is not a readable " << args[0] << " text\n";
        return kExitFailed;
    }
    std::cout << out << "\n";
    return kExitOk;
}
