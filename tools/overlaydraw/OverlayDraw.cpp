// overlaydraw: draws an Mdx shape document (the JSON a server sends in
// METADATAEXTENSION messages and "Mdx=" lines), or a camera's analytics
// overlay (its Base64 configuration block and a metadata document), the way
// the station draws them over a pane, with the renderer's painter, and saves
// the picture.
//
//   overlaydraw --size WxH [--background F.png] --mdx F.json --out O.png
//   overlaydraw --size WxH [--background F.png] --vca-config F.b64 --vca-meta F.xml
//               [--flags N] [--zones] [--lines] [--counters] [--frames N] --out O.png
//
// The overlay covers the whole picture; the background (scaled to the size)
// or black lies under it. The analytics overlay is drawn --frames times
// (default 1; the tamper banner blinks 15 drawings on, 15 off) and the last
// drawing is saved. Exit status 0 when the picture was written, 1 for a
// document or block that cannot be used or a picture that cannot be written,
// 2 for bad arguments or files that cannot be read.
#include <QBuffer>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QImageWriter>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "renderer/ImagePainter.h"
#include "station/core/Base64Decode.h"
#include "station/overlay/D3DIVSDrawHelper.h"
#include "station/overlay/IVSConfigStore.h"
#include "station/overlay/MdxDraw.h"
#include "station/overlay/MdxRecord.h"
#include "station/overlay/VCAMetaParser.h"
#include "tools/support/OutputFile.h"

namespace {

constexpr const char* kUsage =
    "usage: overlaydraw --size WxH [--background F.png] --mdx F.json --out O.png\n"
    "       overlaydraw --size WxH [--background F.png] --vca-config F.b64 --vca-meta F.xml\n"
    "                   [--flags N] [--zones] [--lines] [--counters] [--frames N] --out O.png\n";
constexpr int kMaxFrames = 100000;

struct Options {
    int width = 0;
    int height = 0;
    QString background;
    QString mdx;
    QString vcaConfig;
    QString vcaMeta;
    uint32_t flags = 0;
    bool zones = false;
    bool lines = false;
    bool counters = false;
    int frames = 1;
    QString out;
};

int Usage(const char* problem)
{
    std::fprintf(stderr, "overlaydraw: %s\n%s", problem, kUsage);
    return 2;
}

bool ParseSize(const char* text, int& width, int& height)
{
    char tail = 0;
    return std::sscanf(text, "%dx%d%c", &width, &height, &tail) == 2 && width > 0 && height > 0 &&
           width <= 16384 && height <= 16384;
}

// A decimal number 0..max, nothing else.
bool ParseNumber(const char* text, unsigned long max, unsigned long& value)
{
    if (text == nullptr || *text < '0' || *text > '9')
        return false;
    char* end = nullptr;
    value = std::strtoul(text, &end, 10);
    return *end == '\0' && value <= max;
}

// Parses the command line into `options`; an empty text when it is usable,
// else what is wrong.
std::string ParseOptions(int argc, char** argv, Options& options)
{
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        if (std::strcmp(arg, "--zones") == 0) {
            options.zones = true;
            continue;
        }
        if (std::strcmp(arg, "--lines") == 0) {
            options.lines = true;
            continue;
        }
        if (std::strcmp(arg, "--counters") == 0) {
            options.counters = true;
            continue;
        }
        const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
        if (value == nullptr)
            return "an option lacks its value";
        unsigned long number = 0;
        if (std::strcmp(arg, "--size") == 0) {
            if (!ParseSize(value, options.width, options.height))
                return "--size wants WxH, each 1..16384";
        } else if (std::strcmp(arg, "--background") == 0) {
            options.background = QString::fromLocal8Bit(value);
        } else if (std::strcmp(arg, "--mdx") == 0) {
            options.mdx = QString::fromLocal8Bit(value);
        } else if (std::strcmp(arg, "--vca-config") == 0) {
            options.vcaConfig = QString::fromLocal8Bit(value);
        } else if (std::strcmp(arg, "--vca-meta") == 0) {
            options.vcaMeta = QString::fromLocal8Bit(value);
        } else if (std::strcmp(arg, "--flags") == 0) {
            if (!ParseNumber(value, 0xFFFFFFFFul, number))
                return "--flags wants a number 0..4294967295";
            options.flags = static_cast<uint32_t>(number);
        } else if (std::strcmp(arg, "--frames") == 0) {
            if (!ParseNumber(value, kMaxFrames, number) || number == 0)
                return "--frames wants a number 1..100000";
            options.frames = static_cast<int>(number);
        } else if (std::strcmp(arg, "--out") == 0) {
            options.out = QString::fromLocal8Bit(value);
        } else {
            return "unknown option";
        }
        ++i;
    }
    const bool vca = !options.vcaConfig.isEmpty() || !options.vcaMeta.isEmpty();
    if (options.width == 0 || options.out.isEmpty() || options.mdx.isEmpty() == !vca)
        return "--size, --out and either --mdx or the --vca options are needed";
    if (vca && (options.vcaConfig.isEmpty() || options.vcaMeta.isEmpty()))
        return "--vca-config and --vca-meta go together";
    return {};
}

bool ReadFile(const QString& path, QByteArray& bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    bytes = file.readAll();
    return true;
}

int DrawMdx(const Options& options, QImage& picture)
{
    QByteArray json;
    if (!ReadFile(options.mdx, json))
        return Usage("the Mdx document cannot be read");
    CMdxRecord record;
    if (!ParseMdxJson(json.constData(), record)) {
        std::fprintf(stderr, "overlaydraw: the Mdx document is not a JSON object\n");
        return 1;
    }
    CImagePainter painter;
    painter.Begin(&picture, nullptr);
    DrawMdxShapes(painter, 0, 0, options.width, options.height, record);
    painter.End();
    std::printf("lines %zu polygons %zu rectangles %zu trails %zu texts %zu\n", record.lines.size(),
                record.polygons.size(), record.rectangles.size(), record.trails.size(), record.texts.size());
    return 0;
}

int DrawAnalytics(const Options& options, const QImage& background, QImage& picture)
{
    QByteArray text;
    QByteArray xml;
    if (!ReadFile(options.vcaConfig, text))
        return Usage("the configuration block cannot be read");
    if (!ReadFile(options.vcaMeta, xml))
        return Usage("the metadata document cannot be read");
    std::vector<uint8_t> block(static_cast<size_t>(text.size()) + 1);
    size_t size = block.size();
    CIVSConfigStore store;
    if (!DecodeBase64(text.constData(), static_cast<size_t>(text.size()), block.data(), &size) ||
        !store.Load(block.data(), size)) {
        std::fprintf(stderr, "overlaydraw: the configuration block decodes to %zu bytes, not %zu\n", size,
                     CIVSConfigStore::kBlockSize);
        return 1;
    }
    auto parser = CreateVCAMetaParser();
    if (!parser)
        return 1;
    parser->Parse(xml.constData(), static_cast<size_t>(xml.size()));
    const VCAMetadataRecord& record = parser->Record();
    const int tamper = record.tamperCountdown;

    CD3DIVSDrawHelper drawer;
    CImagePainter painter;
    drawer.SetPainter(&painter);
    const PainterRect view{0, 0, options.width, options.height};
    for (int frame = 0; frame < options.frames; ++frame) {
        picture = background;
        painter.Begin(&picture, nullptr);
        drawer.DrawVCAOverlay(0, view, store, *parser, options.zones, options.lines, options.counters,
                              options.flags);
        painter.End();
    }
    std::printf("zones %u counters %u objects %u events %u state %u tamper %d\n", store.ZoneCount(),
                store.CounterCount(), record.objectCount, record.eventCount, record.engineState, tamper);
    return 0;
}

// Writes the picture as the PNG file `path`. The picture is encoded first and
// the file opened only then, so that an encoding that fails leaves a file
// written in place as it was. False, with the reason, unless every byte
// reached the file (a write that fails at the last flush counts).
bool SavePng(const QImage& picture, const std::string& path, std::string& reason)
{
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    if (!writer.write(picture)) {
        reason = writer.errorString().toStdString();
        return false;
    }
    return xatools::WriteOutputFile(path, std::string(png.constData(), static_cast<size_t>(png.size())), reason);
}

} // namespace

int main(int argc, char** argv)
{
    // Fonts need a GUI application; no display is needed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    Options options;
    const std::string problem = ParseOptions(argc, argv, options);
    if (!problem.empty())
        return Usage(problem.c_str());

    QImage picture(options.width, options.height, QImage::Format_RGB32);
    picture.fill(Qt::black);
    if (!options.background.isEmpty()) {
        const QImage background(options.background);
        if (background.isNull())
            return Usage("the background picture cannot be read");
        picture = background.scaled(options.width, options.height).convertToFormat(QImage::Format_RGB32);
    }
    const int status = options.mdx.isEmpty() ? DrawAnalytics(options, QImage(picture), picture)
                                             : DrawMdx(options, picture);
    if (status != 0)
        return status;
    const std::string out = options.out.toLocal8Bit().toStdString();
    std::string reason;
    if (!SavePng(picture, out, reason)) {
        std::fprintf(stderr, "overlaydraw: the picture cannot be written to %s: %s\n", out.c_str(), reason.c_str());
        return 1;
    }
    return 0;
}
